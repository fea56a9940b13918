#pragma once
// Small services that touch the operating system: data folder, diagnostic log, window functions,
// version numbers, remote configuration, screenshots for upload, the game-window locator.
#include <QByteArray>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QString>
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

// Process set-up, run first by the client and by both worker processes.
void process_setup();

bool is_windows();
const QString& exe_dir();
const QString& base_dir();
// Tests point the data folder elsewhere.
void set_base_dir(const QString& dir);

QSslConfiguration make_ssl();
QString data_home();
void move_old_files();
void drop_old_icons();
void play_ding();
void enable_dpi_awareness();
unsigned color_ref(const QString& colour);
void dark_title(QWidget* w, const QString& caption, const QString& text, const QString& border);
std::uintptr_t hwnd_of(QWidget* w);
void flash(QWidget* w);
bool has_focus(QWidget* w);
WorkArea work_area(QWidget* root);
void diag(const QString& text);
QString front_info();
bool set_owner(QWidget* win, QWidget* owner);
bool app_is_front();
std::array<int, 3> version_number(const QString& version);
QJsonObject read_app_config();
void open_discord(const QString& link);
QByteArray shrink_shot(const QString& path);  // throws std::runtime_error on a bad picture
QByteArray rank_shot(const QString& path);    // throws std::runtime_error on a bad picture
std::optional<GameRect> game_rect();

}  // namespace dorzan
