#pragma once
// How the hub starts one worker process: the program, its arguments and the first frame.
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace dorzan {

struct WorkerSpawn {
    QString program;    // empty: this executable
    QStringList args;   // empty: the worker marker and name
    QJsonObject first;  // the first frame; the data folder is added as `data`
};

}  // namespace dorzan
