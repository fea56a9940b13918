#pragma once
// The data folder of a fuzz run: a temporary one of its own, made at the first call and kept for
// the run, so that nothing an entry saves reaches the user's own settings.
#include <QTemporaryDir>

#include "ui/platform_services.h"

namespace dorzan::test {

inline const QString& fuzz_data_folder() {
    static const QString path = [] {
        auto* d = new QTemporaryDir;  // kept to the end of the run
        set_base_dir(d->path());
        return d->path();
    }();
    return path;
}

}  // namespace dorzan::test
