/*
 * Gathers the program's dealings with the system: where its files live, its log, window calls,
 * links and start-up. The data and program folders are worked out on first use and cached behind
 * one mutex, and the log, file clean-up and resource lookup read them from there. Window functions
 * check their arguments and pass the work to the platform layer, with a plain fallback where it
 * offers no window services. Start-up fills the folder cache first, then sets the theme and ends
 * with the palette.
 */
#include "ui/platform_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScreen>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>
#include <mutex>

#include "dorzan_config.h"
#include "platform/link_check.h"
#include "ui/call_server.h"
#include "ui/theme.h"

#if defined(_WIN32)
#include "platform/win32/win32_api.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace dorzan {

namespace {

// Both paths are read and written under lock; an empty one means it is still to be worked out.
struct Folders {
    std::mutex lock;
    QString base, exe;
};

// Never destroyed: a worker's pipe reader may still write a diagnostic line while the process's
// statics are being torn down at exit.
Folders& folders() {
    static Folders* f = new Folders;
    return *f;
}

QString in_dir(const QString& dir, const char* name) {
    return dir + "/" + QString::fromUtf8(name);
}

}  // namespace

bool is_windows() {
    return platform().is_windows();
}

QString exe_dir() {
    Folders& f = folders();
    std::lock_guard g(f.lock);
    // The first answer is kept: a call made before the application object exists fixes the current
    // directory until set_exe_dir changes it.
    if (f.exe.isEmpty())
        f.exe = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return f.exe;
}

QString base_dir() {
    Folders& f = folders();
    {
        std::lock_guard g(f.lock);
        if (!f.base.isEmpty()) return f.base;
    }
    // Called without the lock, because data_home can fall back to exe_dir, which takes the same
    // non-recursive mutex and would deadlock. The second test below keeps a folder that another
    // thread stored in the meantime.
    const QString home = data_home();
    std::lock_guard g(f.lock);
    if (f.base.isEmpty()) f.base = home;
    return f.base;
}

// An empty dir clears the cache, so the next base_dir works the folder out again.
void set_base_dir(const QString& dir) {
    std::lock_guard g(folders().lock);
    folders().base = dir;
}

void set_exe_dir(const QString& dir) {
    std::lock_guard g(folders().lock);
    folders().exe = dir;
}

QString res_path(const QString& name) {
    if (name.isEmpty()) return {};
    // A file beside the executable wins over one of the same name in resources, and a folder of
    // that name does not count.
    for (const QString& p : {exe_dir() + "/" + name, exe_dir() + "/resources/" + name})
        if (QFileInfo(p).isFile()) return p;
    return {};
}

QString web_url(const QString& server, const QString& path) {
    const QUrl u(server.trimmed(), QUrl::StrictMode);
    // A server text without a scheme yields no host and so ends here with an empty result.
    if (!u.isValid() || u.host().isEmpty()) return {};
    QString scheme = u.scheme().toLower();
    if (scheme == "wss")
        scheme = "https";
    else if (scheme == "ws")
        scheme = "http";
    if (scheme != "https" && scheme != "http") return {};
    QString host = u.host(QUrl::FullyEncoded);
    if (host.contains(':')) host = "[" + host + "]";  // IPv6 literal
    QString out = scheme + "://" + host;
    // port() is -1 when the address names none, and then none is written. A path of "login" gets
    // its missing slash below; an empty path adds nothing.
    if (u.port() != -1) out += ":" + QString::number(u.port());
    if (!path.isEmpty() && !path.startsWith('/')) out += '/';
    return out + path;
}

QString web_url(const QString& path) {
    return web_url(QString::fromUtf8(config::SERVER), path);
}

// Tries the two Windows variables first on every system, then the system's own default, and
// creates the folder. When it cannot be created, the program folder serves instead, so callers get
// a path either way.
QString data_home() {
    QString parent = qEnvironmentVariable("LOCALAPPDATA");
    if (parent.isEmpty()) parent = qEnvironmentVariable("APPDATA");
    if (parent.isEmpty()) {
#if defined(_WIN32)
        parent = QDir::homePath();
#else
        // Off Windows the per-user application data lives under the XDG data folder.
        parent = qEnvironmentVariable("XDG_DATA_HOME");
        // The XDG rules tell programs to ignore a relative path here, so it counts as unset.
        if (parent.isEmpty() || QDir::isRelativePath(parent)) parent = QDir::homePath() + "/.local/share";
#endif
    }
    const QString dir = in_dir(parent, DATA_FOLDER_NAME);
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) return exe_dir();
    // Its result does not decide the folder: a failed attribute call must not hide saved settings.
    platform().set_hidden_attribute(dir);
    return dir;
}

void move_old_files() {
    // Cleaning removes differences such as a trailing slash, so one folder spelt two ways is still
    // seen as the same and nothing is moved.
    const QString base = QDir::cleanPath(base_dir()), exe = QDir::cleanPath(exe_dir());
    if (base == exe) return;
    const QString old_file = in_dir(exe, OLD_FAVOURITES_NAME), new_file = in_dir(base, OLD_FAVOURITES_NAME);
    // A file already in the data folder wins; the old one then stays where it is.
    if (QFileInfo(old_file).isFile() && !QFileInfo::exists(new_file)) QFile::rename(old_file, new_file);
}

void drop_old_icons() {
    // Only the item pictures older versions left there: a user's own "icons" folder keeps its other files.
    for (const QString& root : {base_dir(), exe_dir()}) {
        QDir d(root + "/icons");
        if (!d.exists()) continue;
        for (const QString& name : d.entryList({"*.png"}, QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(d.filePath(name));
        QDir(root).rmdir("icons");  // only when nothing else is left
    }
}

void enable_dpi_awareness() {
    platform().enable_dpi_awareness();
}

// Windows wants blue in the high byte and red in the low one: "#1a1f2e" becomes 0x2e1f1a. A pair
// that is missing or not hexadecimal counts as 0.
unsigned color_ref(const QString& colour) {
    const QString c = colour.startsWith('#') ? colour.mid(1) : colour;
    const unsigned r = c.mid(0, 2).toUInt(nullptr, 16), g = c.mid(2, 2).toUInt(nullptr, 16),
                   b = c.mid(4, 2).toUInt(nullptr, 16);
    return b * 65536u + g * 256u + r;
}

std::uintptr_t hwnd_of(QWidget* w) {
    // Qt's top-level window is already the frame the system decorates.
    if (!w) return 0;
    return platform().native_handle(w->window());
}

void dark_title(QWidget* w, const QString& caption, const QString& text, const QString& border) {
    if (!w || !platform().window_services()) return;
    // Delivers layout requests still queued for the window, so its layout is settled before the
    // platform call.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(w->window(), QEvent::LayoutRequest);
    platform().dark_title(w->window(), !theme_light(), color_ref(caption), color_ref(text),
                          color_ref(border));
}

void flash(QWidget* w) {
    if (w && platform().window_services()) platform().flash(w->window());
}

bool has_focus(QWidget* w) {
    QWidget* f = QApplication::focusWidget();
    // Focus on a descendant counts too, such as a text field inside a panel. isAncestorOf stops at
    // window borders, so a separate child window does not count.
    return w && f && (f == w || w->isAncestorOf(f));
}

WorkArea work_area(QWidget*) {
    if (auto a = platform().work_area()) return *a;
    QScreen* s = QGuiApplication::primaryScreen();
    // Without an answer from the platform, the whole primary screen less 40 pixels at the bottom
    // is used; with no screen at all that gives 1920 x 1040.
    const QSize sz = s ? s->size() : QSize(1920, 1080);
    return {0, 0, sz.width(), sz.height() - 40};
}

void diag(const QString& text) {
    // Logging must not disturb its caller, so exceptions end here and a file that cannot be opened
    // just loses the line. The path comes from base_dir, which locks the folder mutex, so diag
    // must not be called with that mutex held.
    try {
        const QByteArray line =
            (QDateTime::currentDateTime().toString("HH:mm:ss.zzz") + "  " + text + "\n").toUtf8();
        const QString path = in_dir(base_dir(), DIAG_FILE_NAME);
        // One write to a file opened for appending, so lines of threads and processes never mix.
#if defined(_WIN32)
        win32::append_bytes(reinterpret_cast<const wchar_t*>(path.utf16()), line.constData(),
                            static_cast<unsigned long>(line.size()));
#else
        // O_APPEND makes the system place each write at the current end of the file, and O_CLOEXEC
        // keeps the descriptor out of programs started meanwhile.
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;
        [[maybe_unused]] const ssize_t n = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
        ::close(fd);
#endif
    } catch (...) {
    }
}

QString front_info() {
    if (!platform().window_services()) return QString::fromUtf8("윈도우 아님");
    const std::uintptr_t h = platform().foreground_window();
    const std::int64_t pid = h ? platform().window_process(h) : 0;
    return QString::fromUtf8("앞 창=%1 그 프로그램=%2 이 프로그램=%3")
        .arg(static_cast<qulonglong>(h))
        .arg(pid)
        .arg(QCoreApplication::applicationPid());
}

bool set_owner(QWidget* win, QWidget* owner) {
    // A different owner read back is a plain false; the layer writes the line for a failed call.
    if (!win || !owner || !platform().window_services()) return false;
    return platform().set_owner(win->window(), owner->window());
}

bool app_is_front() {
    // With no way to ask which window is in front, the program counts as being there.
    if (!platform().window_services()) return true;
    const std::uintptr_t h = platform().foreground_window();
    if (!h) return false;
    return platform().window_process(h) == QCoreApplication::applicationPid();
}

// Missing parts count as 0, so "v2.10" gives {2, 10, 0}. Arrays compare part by part as numbers,
// which ranks 2.10 above 2.9, unlike a comparison of the texts.
std::array<int, 3> version_number(const QString& version) {
    QString t = version.toLower();
    while (t.startsWith('v')) t.remove(0, 1);
    std::array<int, 3> out{0, 0, 0};
    const QStringList parts = t.split('.');
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        QString digits;
        for (QChar c : parts[i])
            if (c >= '0' && c <= '9') digits += c;
        // Nine digits at most always fit an int; a longer run would make toInt fail and return 0.
        out[i] = digits.isEmpty() ? 0 : digits.left(9).toInt();
    }
    return out;
}

QJsonObject read_app_config() {
    const auto reply = call_server("get_app_config", QJsonObject{{"p_app", APP_KEY}});
    if (!reply) return {};
    QJsonValue v = *reply;
    // The reply may be one row or a list of rows, of which the first is taken. A failed call, an
    // empty list and a row naming another app all end as an empty object, so callers cannot tell
    // them apart; a row without "app" is accepted.
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        v = a.isEmpty() ? QJsonValue(QJsonObject()) : a.first();
    }
    if (!v.isObject()) return {};
    const QJsonObject row = v.toObject();
    if (row.contains("app") && row.value("app") != QJsonValue(APP_KEY)) return {};
    return row;
}

bool open_web_link(const QString& link) {
    const CheckedLink c = check_link(link);
    if (c.kind != LinkKind::web) {
        diag(QString::fromUtf8("열 수 없는 링크라 열지 않았습니다 : %1").arg(link.left(160)));
        return false;
    }
    // What opens is the text check_link returned, not the raw link.
    return platform().open_link(c.text);
}

QString discord_app_link(const QString& web_link) {
    const QUrl u(web_link.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower(), host = u.host().toLower();
    if (!u.isValid() || (scheme != "https" && scheme != "http")) return {};
    if (host != "discord.com" && host != "www.discord.com") return {};
    // Only two all-digit ids pass, so nothing else from the link reaches the app address. A link
    // with a third part, such as one to a single message, does not match and is left to the
    // browser.
    static const QRegularExpression path_rx(QStringLiteral("^/channels/([0-9]+)/([0-9]+)/?$"));
    const auto m = path_rx.match(u.path());
    if (!m.hasMatch()) return {};
    return "discord://-/channels/" + m.captured(1) + "/" + m.captured(2);
}

// The Discord program is tried only on Windows; a link without an app form, or a failed start,
// goes on to the browser through open_web_link and its check.
void open_discord(const QString& link) {
    if (is_windows()) {
        const QString app = discord_app_link(link);
        if (!app.isEmpty()) {
            if (platform().open_link(app)) return;
            diag(QString::fromUtf8("디스코드 프로그램으로 열지 못해 웹으로 엽니다 : %1")
                     .arg(QString::fromUtf8("연결 프로그램이 없습니다")));
        }
    }
    open_web_link(link);
}

void process_setup(SetupFiles files) {
    // The trust store is read by the first secure request (make_ssl), not here: parsing the system
    // roots is the dearest step of a start, and a start against a plain loopback service never needs it.
    is_windows();
    // The results are dropped on purpose: these calls fill the folder cache before the steps below
    // and the pool thread need it.
    exe_dir();
    base_dir();
    theme_set_current(theme_load());
    if (files == SetupFiles::tidy) {
        move_old_files();
        // Runs on a pool thread so that start-up does not wait for the disk; the lambda captures
        // nothing and may outlive this call.
        QThreadPool::globalInstance()->start([] { drop_old_icons(); });
    }
    palette_init();
}

}  // namespace dorzan
