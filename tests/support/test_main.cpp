// gtest main that owns a QApplication, so widget and network tests share one event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "ui/platform_services.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Every test process writes its data files into a folder of its own.
    QTemporaryDir data;
    dorzan::set_base_dir(data.path());
    return RUN_ALL_TESTS();
}
