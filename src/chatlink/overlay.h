#pragma once
// The game overlay: its settings file, the row model, the place over the game window, when it
// shows, moving mode, focus mode and the hotkey thread. The drawing is in overlay_draw.*.
#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "ui/platform_services.h"

class QWidget;

namespace dorzan {

class App;
class OvlWindow;

inline constexpr const char* OVERLAY_FILE = "게임위채팅창.json";
inline constexpr const char* OVL_COLORS[] = {"#ebf0fa", "#3ec95a", "#8cc8ff", "#ffd35a", "#ff9ec7"};
struct OvlChoice {
    const char* label;
    double value;
};
inline constexpr OvlChoice OVL_SIZES[] = {{"작게", 0.85}, {"보통", 1.0}, {"크게", 1.18}, {"아주 크게", 1.36}};
inline constexpr OvlChoice OVL_LIVES[] = {{"10초", 10}, {"20초", 20}, {"30초", 30}, {"1분", 60}};
struct OvlPlace {
    const char* key;
    const char* label;
};
inline constexpr OvlPlace OVL_POS[] = {{"chat", "게임 채팅 왼쪽"}, {"lt", "왼쪽 위"}, {"rt", "오른쪽 위"}};
inline constexpr const char* OVL_BG = "#0b0d14";
inline constexpr const char* OVL_KEY = "#0b0d15";  // one step from OVL_BG in blue
inline constexpr int OVL_MAX = 4;
inline constexpr double OVL_FADE_AT = 5.0;
inline constexpr double OVL_DIM = 0.45;
inline constexpr const char* OVL_HOTKEY = "Ctrl + Shift + G";

// The custom place as fractions of the reference rectangle; a missing field reads as its default.
struct OvlRect {
    std::optional<double> x, y, w;
    bool operator==(const OvlRect&) const = default;
};

struct OverlaySettings {
    bool on = true;
    QString pos = QStringLiteral("chat");
    std::optional<OvlRect> rect;
    int alpha = 55;
    QString color = QStringLiteral("#ebf0fa");
    double size = 1.0;
    int life = 20;
    bool mine = false;
    QJsonObject to_json() const;
    bool operator==(const OverlaySettings&) const = default;
};
inline const OverlaySettings OVL_DEFAULT{};

// The defaults overwritten by the known keys of o. A value the overlay could not use (a size off
// 0.5..2, an alpha off 0..90, a colour that is not #rrggbb, a place field off -1..2 or a width off
// 0..2) reads as its default, so a damaged file never asks for a huge window.
OverlaySettings ovl_merge(const QJsonObject& o);
QString ovl_path();
OverlaySettings ovl_load();
void ovl_save(const OverlaySettings& opt);
// c1 * f + c2 * (1 - f) per channel, halves to even, lower-case hex.
QString ovl_mix(const QString& c1, const QString& c2, double f);
std::array<int, 3> ovl_rgb(const QString& c);
// The mouse passes through the window (on) or reaches it (off); no taskbar button, no focus.
void ovl_click_through(QWidget* win, bool on);
// The front window is ours or the game's; any failure to tell allows.
bool ovl_fg_ok();

// Hotkey notes from the hotkey thread ("hot", "fail"), taken on the main thread.
class OvlQueue {
  public:
    void put(const QString& note);
    QStringList take();

  private:
    std::mutex m_;
    std::deque<QString> notes_;
};
// The hotkey thread's body.
void ovl_hotkey_thread(OvlQueue& q, HotkeyWake& wake, Platform& p);

struct OverlayRow {
    QString dev, name, text;
    double t = 0;
    bool mine = false, sample = false;
    // The drawing's wrap of this row, kept while the width and fonts stay.
    QString wrap_key;
    double name_w = 0;
    QStringList lines;
};

struct OvlBox {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const OvlBox&) const = default;
};

// The last picture of the picture form and what it was made from.
struct OvlCache {
    QString sig;
    QImage pic;        // premultiplied
    QByteArray bytes;  // its BGRA bytes for the layered push
};

class GameChatOverlay {
  public:
    explicit GameChatOverlay(App& app);
    ~GameChatOverlay();
    GameChatOverlay(const GameChatOverlay&) = delete;
    GameChatOverlay& operator=(const GameChatOverlay&) = delete;

    App& app;
    OverlaySettings opt;
    std::vector<OverlayRow> rows;  // oldest first
    bool hidden = false;
    bool moving = false;
    std::optional<GameRect> rect;
    double rect_at = 0;
    std::optional<OvlBox> box;
    OvlQueue q;
    bool hot_ok = true;
    QPointer<OvlWindow> bg, fg;
    bool shown = false;
    std::map<QWidget*, std::uintptr_t> hwnds;
    bool focus = false;
    bool ulw = false;
    OvlCache ulw_cache;

    // Seams for tests and benchmarks: the clock (epoch seconds), the locator, the front test.
    std::function<double()> clock;
    std::function<std::optional<GameRect>()> locate;
    std::function<bool()> front_ok;
    int locator_calls = 0;

    void add(const QJsonObject& got, bool sample = false);
    void set_focus(bool on);
    void sample();
    std::optional<GameRect> game();
    OvlBox place(int W, int H);
    int width_now();
    void draw();
    void style();
    void hide();
    void tick();
    QString ovl_where();
    void set_moving(bool on);
    void drag_start(QPoint in_window, QPoint on_screen, bool on_bg);
    void drag_move(QPoint on_screen);
    void drag_end();
    void set(const QString& key, const QJsonValue& value);

    // The drawing (overlay_draw.cpp).
    void draw_ulw();
    void draw_canvas();
    QString guild_name() const;
    double now() const;
    double life() const { return opt.life > 0 ? opt.life : 20; }
    // The game's client area, else the work area: left, top, width, height.
    std::array<int, 4> reference();

  private:
    struct Drag {
        bool size;
        QPoint at;
        int x, y, w;
    };
    void set_rect_from(const OvlBox& b, bool rounded);
    void start_hotkey();

    std::optional<Drag> drag_;
    QTimer timer_;
    HotkeyWake wake_;
    std::thread hot_thread_;
    bool fail_told_ = false;
};

// The hub's overlay, made (with its windows, timer and hotkey thread) on first use.
GameChatOverlay& game_overlay(App& app);

}  // namespace dorzan
