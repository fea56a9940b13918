#include <QApplication>

#include "ui/platform_services.h"
#include "ui/theme.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    dorzan::process_setup();
    dorzan::theme_set_current(dorzan::theme_load());
    dorzan::palette_init();
    return 0;
}
