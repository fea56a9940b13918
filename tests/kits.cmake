# The kits that the tests and the benchmarks both link: the loopback stand-in of the service (and
# the program to run it by hand), a hostile raw peer, the synthetic frame kits and a window that
# plays the game. Included once from the top level, before tests/ and bench/.
set(_kits ${PROJECT_SOURCE_DIR}/tests)

add_library(dorzan_peer STATIC ${_kits}/peer/peer.cpp ${_kits}/peer/peer.h ${_kits}/peer/signup_path.cpp
                               ${_kits}/peer/signup_path.h)
target_include_directories(dorzan_peer PUBLIC ${_kits}/peer)
target_link_libraries(dorzan_peer PUBLIC Qt6::Core Qt6::Network Qt6::WebSockets)

# Each feature's demo answers live in demo_<feature>.cpp; an object library keeps every file's
# self-registration in the program.
file(GLOB _kits_demo CONFIGURE_DEPENDS ${_kits}/peer/demo_*.cpp)
add_library(dorzan_peer_demo OBJECT ${_kits}/peer/demo.cpp ${_kits}/peer/demo.h ${_kits_demo})
target_link_libraries(dorzan_peer_demo PUBLIC dorzan_peer Qt6::Gui)

add_executable(dorzan_peer_main ${_kits}/peer/peer_main.cpp $<TARGET_OBJECTS:dorzan_peer_demo>)
target_link_libraries(dorzan_peer_main PRIVATE dorzan_peer Qt6::Gui)
set_target_properties(dorzan_peer_main PROPERTIES OUTPUT_NAME dorzan_peer RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

add_library(dorzan_raw_peer STATIC ${_kits}/hardening/raw_peer.cpp ${_kits}/hardening/raw_peer.h)
target_include_directories(dorzan_raw_peer PUBLIC ${_kits}/hardening)
target_link_libraries(dorzan_raw_peer PUBLIC Qt6::Core Qt6::Network)

add_library(dorzan_chat_kit STATIC ${_kits}/chatlink/chat_kit.cpp ${_kits}/chatlink/chat_kit.h)
target_include_directories(dorzan_chat_kit PUBLIC ${_kits}/chatlink)
target_link_libraries(dorzan_chat_kit PUBLIC dorzan_core)

add_library(dorzan_bar_kit STATIC ${_kits}/fights/bar_kit.cpp ${_kits}/fights/bar_kit.h ${_kits}/fights/cover_kit.cpp
                               ${_kits}/fights/cover_kit.h)
target_include_directories(dorzan_bar_kit PUBLIC ${_kits}/fights)
target_link_libraries(dorzan_bar_kit PUBLIC dorzan_core)

add_library(dorzan_game_window STATIC ${_kits}/support/game_window.cpp ${_kits}/support/game_window.h)
target_include_directories(dorzan_game_window PUBLIC ${_kits})
target_link_libraries(dorzan_game_window PUBLIC dorzan_core Qt6::Widgets)

# No moc step, as for the tests (tests/CMakeLists.txt): the kits declare no QObject class.
set_target_properties(dorzan_peer dorzan_peer_demo dorzan_peer_main dorzan_raw_peer dorzan_chat_kit dorzan_bar_kit
                      dorzan_game_window PROPERTIES AUTOMOC OFF AUTORCC OFF)
# The test build batches the kits' files as it does the tests'.
if(DORZAN_UNITY)
  set_target_properties(dorzan_peer dorzan_peer_demo dorzan_bar_kit PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(t dorzan_peer dorzan_peer_demo dorzan_bar_kit)
    target_compile_options(${t} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endforeach()
endif()
