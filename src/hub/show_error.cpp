/*
 * Saves an error's text to a file under base_dir(), then reports it through the first channel that
 * applies: the replacement box, a message box, or standard output. The exception overload only
 * builds the text from type name and message and hands it on.
 */
#include "hub/show_error.h"

#include <QApplication>
#include <QMessageBox>
#include <QSaveFile>
#include <cstdio>
#include <typeinfo>

#include "hub/app_const.h"
#include "ui/platform_services.h"

namespace dorzan {

namespace {
std::function<void(const QString&, const QString&)>& box_ref() {
    static std::function<void(const QString&, const QString&)> box;
    return box;
}
}  // namespace

void set_error_box(std::function<void(const QString&, const QString&)> box) {
    box_ref() = std::move(box);
}

void show_error(const std::exception& e) {
    show_error(QString::fromUtf8(typeid(e).name()) + ": " + QString::fromUtf8(e.what()));
}

void show_error(const QString& trace) {
    {
        // Replaced whole: a failed write keeps the last error readable.
        QSaveFile f(base_dir() + "/" + QString::fromUtf8(ERROR_FILE_NAME));
        // Without commit() the temporary file is discarded; the report below goes ahead either
        // way.
        if (f.open(QIODevice::WriteOnly) && f.write(trace.toUtf8()) >= 0) f.commit();
    }
    const QString title = APP_NAME + QStringLiteral(" - 오류");
    // The box shows just the last 800 characters, while the file gets the whole trace.
    const QString text = QStringLiteral("문제가 생겼습니다.\n데이터 폴더(") + base_dir() +
                         QStringLiteral(")의 \"오류기록.txt\" 파일을 제작자에게 보내 주세요.\n\n") +
                         trace.right(800);
    if (box_ref()) return box_ref()(title, text);
    // The cast also gives null for a plain QCoreApplication, which cannot show widgets.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Plain text: the trace may hold anything, and the static helper would guess rich text.
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    std::fputs(trace.toUtf8().constData(), stdout);
    std::fputs("\n", stdout);
}

}  // namespace dorzan
