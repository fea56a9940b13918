# The system headers parsed by most files; only these, so a change to our own headers never
# rebuilds a precompiled one.
set(DORZAN_PCH_HEADERS
  <QString> <QStringList> <QJsonObject> <QJsonArray> <QJsonValue> <QJsonDocument> <QPointer>
  <QTimer> <QWidget> <QLabel> <QFrame> <QVBoxLayout> <QHBoxLayout> <QPainter> <QPainterPath>
  <QMouseEvent> <QKeyEvent> <QDateTime> <QHash> <QMap> <QSet> <QList> <QFile> <QImage> <QPixmap>
  <QApplication> <QRegularExpression>
  <algorithm> <functional> <map> <memory> <optional> <string> <utility> <vector>)
target_precompile_headers(dorzan_core PRIVATE ${DORZAN_PCH_HEADERS})

# A precompiled header serves only files built with the same flags and definitions. The tests share
# two, whatever their folder: one for the unoptimised tests and one for the rest, each with the test
# libraries' headers too (a third of a test file's compile time was parsing them); the benchmarks
# share the chat kit's. Other targets parse the headers themselves.
set(DORZAN_TEST_PCH_HEADERS ${DORZAN_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h> <QTest> <QSignalSpy>)
if(TARGET dorzan_chat_kit)
  target_precompile_headers(dorzan_chat_kit PRIVATE ${DORZAN_PCH_HEADERS})
endif()

function(dorzan_pch_reuse dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${_targets})
    get_target_property(_type ${t} TYPE)
    if(t STREQUAL "dorzan_chat_kit" OR NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(_libs ${t} LINK_LIBRARIES)
    if(NOT _libs)
      set(_libs "")
    endif()
    if(t STREQUAL "dorzan_test_support" OR t STREQUAL "dorzan_test_pch_plain")
      # The two owners (tests/CMakeLists.txt): the support library and an empty unoptimised file.
      target_precompile_headers(${t} PRIVATE ${DORZAN_TEST_PCH_HEADERS})
    elseif("dorzan_test_support" IN_LIST _libs)
      get_target_property(_group ${t} DORZAN_PCH_GROUP)
      if(_group STREQUAL "plain")
        target_precompile_headers(${t} REUSE_FROM dorzan_test_pch_plain)
      else()
        target_precompile_headers(${t} REUSE_FROM dorzan_test_support)
      endif()
    elseif(TARGET dorzan_chat_kit AND "dorzan_chat_kit" IN_LIST _libs)
      target_precompile_headers(${t} REUSE_FROM dorzan_chat_kit)
    endif()
  endforeach()
  get_property(_subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s ${_subs})
    dorzan_pch_reuse(${s})
  endforeach()
endfunction()
