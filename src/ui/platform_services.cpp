#include "ui/platform_services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QApplication>
#include <QWidget>

namespace dorzan {

namespace {
QString& base_dir_ref() {
    static QString d;
    return d;
}
}  // namespace

bool is_windows() { return platform().is_windows(); }

const QString& exe_dir() {
    static QString d;
    if (d.isEmpty()) {
        d = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    }
    return d;
}

const QString& base_dir() {
    QString& d = base_dir_ref();
    if (d.isEmpty()) d = data_home();
    return d;
}

void set_base_dir(const QString& dir) { base_dir_ref() = dir; }

QString data_home() {
    QString parent = qEnvironmentVariable("LOCALAPPDATA");
    if (parent.isEmpty()) parent = qEnvironmentVariable("APPDATA");
    if (parent.isEmpty()) parent = qEnvironmentVariable("XDG_DATA_HOME");
    if (parent.isEmpty()) parent = QDir::homePath() + "/.local/share";
    const QString dir = parent + "/" + QString::fromUtf8("도르잔");
    if (!QDir().mkpath(dir)) return exe_dir();
    platform().set_hidden_attribute(dir);
    return dir;
}

void diag(const QString& text) {
    try {
        const QDateTime now = QDateTime::currentDateTime();
        const QByteArray line = (now.toString("HH:mm:ss.zzz") + "  " + text + "\n").toUtf8();
        QFile f(base_dir() + "/" + QString::fromUtf8(DIAG_FILE_NAME));
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(line);  // one append per line
    } catch (...) {
    }
}

std::array<int, 3> version_number(const QString& version) {
    QString t = version.toLower();
    while (t.startsWith('v')) t.remove(0, 1);
    std::array<int, 3> out{0, 0, 0};
    const QStringList parts = t.split('.');
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        QString digits;
        for (QChar c : parts[i])
            if (c >= '0' && c <= '9') digits += c;
        out[i] = digits.isEmpty() ? 0 : digits.left(9).toInt();
    }
    return out;
}

unsigned color_ref(const QString& colour) {
    QString c = colour.startsWith('#') ? colour.mid(1) : colour;
    const unsigned r = c.mid(0, 2).toUInt(nullptr, 16), g = c.mid(2, 2).toUInt(nullptr, 16),
                   b = c.mid(4, 2).toUInt(nullptr, 16);
    return b * 65536u + g * 256u + r;
}

// The rest are first cuts that the platform work replaces.
QSslConfiguration make_ssl() { return QSslConfiguration::defaultConfiguration(); }
void move_old_files() {}
void drop_old_icons() {}
void play_ding() {}
void enable_dpi_awareness() { platform().enable_dpi_awareness(); }
void dark_title(QWidget*, const QString&, const QString&, const QString&) {}
std::uintptr_t hwnd_of(QWidget* w) { return w ? platform().native_handle(w) : 0; }
void flash(QWidget* w) {
    if (w) platform().flash(w);
}
bool has_focus(QWidget* w) {
    QWidget* f = QApplication::focusWidget();
    return w && f && (f == w || w->isAncestorOf(f));
}
WorkArea work_area(QWidget*) {
    if (auto a = platform().work_area()) return *a;
    QScreen* s = QGuiApplication::primaryScreen();
    const QSize sz = s ? s->size() : QSize(1920, 1080);
    return {0, 0, sz.width(), sz.height() - 40};
}
QString front_info() { return QString::fromUtf8("윈도우 아님"); }
bool set_owner(QWidget* win, QWidget* owner) { return platform().set_owner(win, owner); }
bool app_is_front() { return true; }
QJsonObject read_app_config() { return {}; }
void open_discord(const QString& link) { platform().open_link(link); }
QByteArray shrink_shot(const QString&) { return {}; }
QByteArray rank_shot(const QString&) { return {}; }
std::optional<GameRect> game_rect() { return std::nullopt; }

void process_setup() {
    make_ssl();
    exe_dir();
    base_dir();
    // theme, old files and palette: see theme.h
}

}  // namespace dorzan
