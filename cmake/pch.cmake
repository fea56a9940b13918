# The system headers parsed by most files; only these, so a change to our own headers never
# rebuilds the precompiled one.
set(DORZAN_PCH_HEADERS
  <QString> <QStringList> <QJsonObject> <QJsonArray> <QJsonValue> <QJsonDocument> <QPointer>
  <QTimer> <QWidget> <QLabel> <QFrame> <QVBoxLayout> <QHBoxLayout> <QPainter> <QPainterPath>
  <QMouseEvent> <QKeyEvent> <QDateTime> <QHash> <QMap> <QSet> <QList> <QFile> <QImage> <QPixmap>
  <QApplication> <QRegularExpression>
  <algorithm> <functional> <map> <memory> <optional> <string> <utility> <vector>)
target_precompile_headers(dorzan_core PRIVATE ${DORZAN_PCH_HEADERS})

# Every C++ target under dir reuses the core's.
function(dorzan_pch_reuse dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${_targets})
    get_target_property(_type ${t} TYPE)
    if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(_imported ${t} IMPORTED)
    if(_imported)
      continue()
    endif()
    target_precompile_headers(${t} REUSE_FROM dorzan_core)
  endforeach()
  get_property(_subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s ${_subs})
    dorzan_pch_reuse(${s})
  endforeach()
endfunction()
