#pragma once
// Small services that touch the operating system: data folder, diagnostic log, window functions,
// version numbers, remote configuration, screenshots for upload, the game-window locator.
#include <QByteArray>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

#include "platform/platform.h"

class QWidget;

namespace dorzan {

struct GameRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const GameRect&) const = default;
};

inline constexpr int RANK_SHOT_SIDE = 2560;
inline constexpr int RANK_SHOT_LIMIT = 3800000;
inline constexpr const char* DIAG_FILE_NAME = "진단기록.txt";
inline constexpr const char* DING_FILE_NAME = "알림음_딩동.wav";
inline constexpr const char* DATA_FOLDER_NAME = "도르잔";
inline constexpr const char* OLD_FAVOURITES_NAME = "경매장_즐겨찾기.json";

// Process set-up, run first by the client and by both worker processes: trust store, program
// folder, data folder, theme, old files, old icons (background), palette. A worker leaves the old
// files to its hub, which tidies the same data folder: it passes `keep`.
enum class SetupFiles { tidy, keep };
void process_setup(SetupFiles files = SetupFiles::tidy);

bool is_windows();
// Copies: another thread may point the folders elsewhere at any time.
QString exe_dir();
QString base_dir();
// Tests point the data folder and the program folder elsewhere.
void set_base_dir(const QString& dir);
void set_exe_dir(const QString& dir);

// A resource file beside the executable, else in the "resources" folder beside it; empty when missing.
QString res_path(const QString& name);
// A web address of the service: the server's ws/wss address turned into http/https with its host and
// port, any path dropped, then `path`. Empty when the server address is empty or unreadable.
QString web_url(const QString& path);
QString web_url(const QString& server, const QString& path);

// Trust store: the system roots plus the two ISRG roots and a CA bundle beside the program; also
// made the default of every HTTPS request. Built by the first call, from any thread; every secure
// request of the program sets it.
QSslConfiguration make_ssl();
QList<QSslCertificate> isrg_roots();
QString data_home();
void move_old_files();
void drop_old_icons();

// The chime, generated: 0.32 s of 22,050 Hz mono 16-bit PCM in a RIFF/WAVE file.
QByteArray ding_wav();
QString ding_file();
void play_ding();

void enable_dpi_awareness();
unsigned color_ref(const QString& colour);
void dark_title(QWidget* w, const QString& caption, const QString& text, const QString& border);
std::uintptr_t hwnd_of(QWidget* w);
void flash(QWidget* w);
bool has_focus(QWidget* w);
WorkArea work_area(QWidget* root);
// Appends one line to the diagnostic log; never fails, safe from any thread and process.
void diag(const QString& text);
QString front_info();
bool set_owner(QWidget* win, QWidget* owner);
bool app_is_front();
std::array<int, 3> version_number(const QString& version);
QJsonObject read_app_config();

// Opens an http/https link in the browser; anything else writes a diagnostic line and opens nothing.
bool open_web_link(const QString& link);
// The Discord channel form of a Discord web link ("discord://-/channels/<server>/<channel>"), or empty.
QString discord_app_link(const QString& web_link);
void open_discord(const QString& link);

QByteArray shrink_shot(const QString& path);  // throws std::runtime_error on a bad picture
QByteArray rank_shot(const QString& path);    // throws std::runtime_error on a bad picture

// The game window among listed windows (frontmost first), or nothing.
std::optional<GameRect> pick_game_window(const QVector<WindowRecord>& windows);
std::optional<GameRect> game_rect();

}  // namespace dorzan
