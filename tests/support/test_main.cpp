// gtest main that owns a QApplication, so widget and network tests share one event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "ui/platform_services.h"

int main(int argc, char** argv) {
    // Every test process, and every process it starts, keeps its files in folders of its own: the
    // data folder the program chooses by default (the fight folder lives there) is a temporary one
    // too, so tests running side by side never share the user's real folder.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qunsetenv("LOCALAPPDATA");
    qunsetenv("APPDATA");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir data;
    dorzan::set_base_dir(data.path());
    return RUN_ALL_TESTS();
}
