# The system headers parsed by most files; only these, so a change to our own headers never
# rebuilds a precompiled one.
set(DORZAN_PCH_HEADERS
  <QString> <QStringList> <QJsonObject> <QJsonArray> <QJsonValue> <QJsonDocument> <QPointer>
  <QTimer> <QWidget> <QLabel> <QFrame> <QVBoxLayout> <QHBoxLayout> <QPainter> <QPainterPath>
  <QMouseEvent> <QKeyEvent> <QDateTime> <QHash> <QMap> <QSet> <QList> <QFile> <QImage> <QPixmap>
  <QApplication> <QRegularExpression>
  <algorithm> <functional> <map> <memory> <optional> <string> <utility> <vector>)
target_precompile_headers(dorzan_core PRIVATE ${DORZAN_PCH_HEADERS})

# A precompiled header serves only files built with the same definitions. The tests' differ by
# folder (Qt's test library names the folder), so the first test of a folder makes one for the
# rest; the benchmarks share the chat kit's. Other targets parse the headers themselves.
if(TARGET dorzan_chat_kit)
  target_precompile_headers(dorzan_chat_kit PRIVATE ${DORZAN_PCH_HEADERS})
endif()

function(dorzan_pch_reuse dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(_owner "")
  foreach(t ${_targets})
    get_target_property(_type ${t} TYPE)
    if(t STREQUAL "dorzan_chat_kit" OR NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(_libs ${t} LINK_LIBRARIES)
    if(NOT _libs)
      set(_libs "")
    endif()
    if(t STREQUAL "dorzan_test_support" OR "dorzan_test_support" IN_LIST _libs)
      if(_owner STREQUAL "")
        target_precompile_headers(${t} PRIVATE ${DORZAN_PCH_HEADERS})
        set(_owner ${t})
      else()
        target_precompile_headers(${t} REUSE_FROM ${_owner})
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
