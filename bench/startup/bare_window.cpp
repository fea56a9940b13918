// The yardstick of the start-up benchmark: a bare Qt Widgets window with one label, traced like
// the client.
#include <QApplication>
#include <QLabel>

#include "hub/start_trace.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    dorzan::start_trace_begin(app, "");
    QLabel label(QStringLiteral("도르잔"));
    label.resize(460, 620);
    label.show();
    return app.exec();
}
