# The plain Win32 calls join the library only where they can run.
if(WIN32)
  target_sources(dorzan_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/win32_api.cpp
                                     ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/process_win32.cpp)
  target_link_libraries(dorzan_core PUBLIC user32 gdi32 dwmapi winmm shell32)
endif()
