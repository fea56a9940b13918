// Shows the widget gallery in one theme: dorzan_gallery [theme]
#include <QApplication>

#include "gallery.h"
#include "ui/theme.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    dorzan::theme_set_current(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("night"));
    dorzan::palette_init();
    auto g = dorzan::gallery::build_gallery();
    return app.exec();
}
