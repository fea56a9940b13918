/*
 * Keeps a short list of chat rows and shows it over the game window. Rows come in through add,
 * tick drops them by age, and draw decides whether the windows are painted or hidden. The hotkey
 * thread only leaves notes in a locked queue, which tick empties, so overlay state changes outside
 * that thread. A custom place is stored as fractions of the game area: place turns them into
 * pixels and set_rect_from turns pixels back. Loaded settings and single changes both pass through
 * ovl_merge.
 */
#include "chatlink/overlay.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>

#include "chatlink/overlay_draw.h"
#include "chatlink/overlay_state.h"
#include "chatlink/overlay_window.h"
#include "hub/app.h"
#include "ui/anim.h"
#include "ui/json_util.h"
#include "ui/texts.h"

namespace dorzan {

// ---- settings ----

QJsonObject OverlaySettings::to_json() const {
    QJsonObject o{{"on", on},     {"pos", pos},   {"alpha", alpha}, {"color", color},
                  {"size", size}, {"life", life}, {"mine", mine}};
    if (rect) {
        QJsonObject r;
        // A fraction without a value is left out, so after a reload it is still missing and place
        // uses its own default for it.
        if (rect->x) r["x"] = *rect->x;
        if (rect->y) r["y"] = *rect->y;
        if (rect->w) r["w"] = *rect->w;
        o["rect"] = r;
    } else {
        o["rect"] = QJsonValue::Null;
    }
    return o;
}

namespace {

std::optional<double> in_range(const QJsonObject& o, const char* key, double lo, double hi) {
    const QJsonValue v = o.value(QLatin1String(key));
    // A JSON string such as "55" is not a double and counts as missing; both bounds are allowed.
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < lo || d > hi) return std::nullopt;
    return d;
}

}  // namespace

// Starts from the defaults, so a key that is absent or rejected keeps its default. The pos string
// is taken as it is, because place has a fallback for names it does not know.
OverlaySettings ovl_merge(const QJsonObject& o) {
    OverlaySettings s = OVL_DEFAULT;
    if (o.contains("on")) s.on = truthy(o.value("on"));
    if (o.value("pos").isString()) s.pos = o.value("pos").toString();
    if (o.value("rect").isObject()) {
        const QJsonObject r = o.value("rect").toObject();
        s.rect = OvlRect{in_range(r, "x", -1, 2), in_range(r, "y", -1, 2), in_range(r, "w", 0, 2)};
    }
    // Rounds halves to even, so 54.5 becomes 54, while life below drops its fraction, so 10.9
    // becomes 10.
    if (auto a = in_range(o, "alpha", 0, 90)) s.alpha = static_cast<int>(std::nearbyint(*a));
    static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    if (o.value("color").isString() && hex.match(o.value("color").toString()).hasMatch())
        s.color = o.value("color").toString();
    if (auto z = in_range(o, "size", 0.5, 2)) s.size = *z;
    if (auto l = in_range(o, "life", 1, 86400)) s.life = static_cast<int>(*l);
    if (o.contains("mine")) s.mine = truthy(o.value("mine"));
    return s;
}

QString ovl_path() {
    return QDir(base_dir()).filePath(QString::fromUtf8(OVERLAY_FILE));
}

OverlaySettings ovl_load() {
    QFile f(ovl_path());
    if (!f.open(QIODevice::ReadOnly)) return OVL_DEFAULT;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return OVL_DEFAULT;
    return ovl_merge(doc.object());
}

void ovl_save(const OverlaySettings& opt) {
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a
    // half-written file does not take its place.
    QSaveFile f(ovl_path());
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(QJsonDocument(opt.to_json()).toJson(QJsonDocument::Indented));
    f.commit();  // a failure leaves the old file; the settings in memory hold for the run
}

// The leading # is optional. Each pair of hex digits is one channel, so "#3ec95a" gives 62, 201,
// 90; a pair that does not parse gives 0.
std::array<int, 3> ovl_rgb(const QString& c) {
    const QString h = c.startsWith('#') ? c.mid(1) : c;
    return {h.mid(0, 2).toInt(nullptr, 16), h.mid(2, 2).toInt(nullptr, 16), h.mid(4, 2).toInt(nullptr, 16)};
}

QString ovl_mix(const QString& c1, const QString& c2, double f) {
    const auto a = ovl_rgb(c1), b = ovl_rgb(c2);
    QString out = QStringLiteral("#");
    for (int i = 0; i < 3; ++i) {
        // Mixing "#ffffff" and "#000000" at f = 0.5 gives 127.5 per channel, which rounds to the
        // even 128 and yields "#808080".
        const int v = static_cast<int>(std::nearbyint(a[i] * f + b[i] * (1 - f)));
        out += QStringLiteral("%1").arg(std::clamp(v, 0, 255), 2, 16, QChar('0'));
    }
    return out;
}

void ovl_click_through(QWidget* win, bool on) {
    if (win) platform().click_through(win, on);
}

bool ovl_fg_ok() {
    Platform& p = platform();
    if (!p.window_services()) return true;
    const std::uintptr_t h = p.foreground_window();
    if (!h) return true;  // no answer allows
    const std::int64_t pid = p.window_process(h);
    // Our own process is accepted before the title is looked at, because the title test below
    // turns down titles that contain the second Korean word. A process id of 0 falls through to
    // the title.
    if (pid && pid == QCoreApplication::applicationPid()) return true;
    const QString title = p.window_title(h);
    const bool game = title.contains(QString::fromUtf8("케르노아")) || title.toLower().contains("kernoa");
    return game && !title.contains(QString::fromUtf8("도르잔"));
}

void OvlQueue::put(const QString& note) {
    std::lock_guard<std::mutex> lock(m_);
    notes_.push_back(note);
}

// Copies and clears under one lock, so a note put by the other thread meanwhile is neither lost
// nor returned twice. Notes come out in the order they were put in.
QStringList OvlQueue::take() {
    std::lock_guard<std::mutex> lock(m_);
    QStringList out(notes_.begin(), notes_.end());
    notes_.clear();
    return out;
}

void ovl_hotkey_thread(OvlQueue& q, HotkeyWake& wake, Platform& p) {
    p.hotkey_loop([&q](const char* note) { q.put(QString::fromLatin1(note)); }, wake);
}

// ---- the overlay ----

GameChatOverlay::GameChatOverlay(App& a) : app(a), opt(ovl_load()) {
    ulw = platform().is_windows() || platform().has_compositor();
    clock = [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; };
    locate = [] { return game_rect(); };
    front_ok = [] { return ovl_fg_ok(); };
    bg = new OvlWindow(this, app.root, true);
    fg = new OvlWindow(this, app.root, false);
    // Single shot: tick arms the timer again as its last step, so the next wait starts only after
    // the work is done.
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
    start_hotkey();
    timer_.start(300);
}

GameChatOverlay::~GameChatOverlay() {
    // The thread uses q and wake_, so it must be stopped and joined before these members are
    // destroyed.
    wake_.stop();
    if (hot_thread_.joinable()) hot_thread_.join();
    // QPointer turns null if Qt has already destroyed the window, and deleting null does nothing.
    delete bg.data();
    delete fg.data();
}

void GameChatOverlay::start_hotkey() {
    Platform* p = &platform();
    hot_thread_ = std::thread([this, p] { ovl_hotkey_thread(q, wake_, *p); });
}

double GameChatOverlay::now() const {
    return clock();
}

// Samples skip the on, focus and own-message checks, so a preview can be added even while the
// overlay is turned off. Other rows are dropped here and not kept for later.
void GameChatOverlay::add(const QJsonObject& got, bool is_sample) {
    if (!is_sample && (!opt.on || focus)) return;
    const QString from = str(got, "from");
    QString name = bare(from);
    const QString ally = str(got, "ally");
    if (!ally.isEmpty()) name = "[" + ally + "] " + name;
    const bool mine = app.is_me(from);
    if (!is_sample && mine && !opt.mine) return;
    // A truthy "game" field wins over "dev"; with neither, the row counts as "pc".
    QString dev = truthy(got, "game") ? QStringLiteral("game") : str(got, "dev");
    if (dev.isEmpty()) dev = QStringLiteral("pc");
    OverlayRow row;
    row.dev = dev;
    row.name = name;
    row.text = str(got, "text");
    row.t = now();
    row.mine = mine;
    row.sample = is_sample;
    // Appending keeps rows oldest first, so the trim that follows removes from the front.
    rows.push_back(std::move(row));
    while (rows.size() > static_cast<size_t>(OVL_MAX)) rows.erase(rows.begin());
    draw();
}

// While the overlay is off only the flag changes. Otherwise the rows are replaced by one notice,
// marked as a sample so that draw shows it without the game in front.
void GameChatOverlay::set_focus(bool on) {
    if (on == focus) return;
    focus = on;
    if (!opt.on) return;
    rows.clear();
    OverlayRow row;
    row.dev = QStringLiteral("pc");
    row.sample = true;
    row.name = on ? QStringLiteral("집중 모드") : QStringLiteral("집중 모드 끝");
    row.text = on ? QStringLiteral("게임 위 채팅창을 쉬어요 · 길드 채팅을 다시 치면 켜져요")
                  : QStringLiteral("게임 위 채팅창을 다시 보여요");
    // Back-dates the notice so it lasts about three seconds: with a life of 20 it starts 17
    // seconds old, and tick removes it at 20. A life under three seconds is used whole.
    row.t = now() - std::max(0.0, life() - 3);
    rows.push_back(std::move(row));
    draw();
}

void GameChatOverlay::sample() {
    struct Line {
        int at;
        const char* from;
        const char* dev;
        const char* text;
    };
    static const Line lines[] = {{0, "별빛나무", "pc", "오늘 9시 탈라 가흐 가실 분"},
                                 {700, "달콤한곰", "phone", "저 갈게요!"},
                                 {1400, "초록방패", "pc", "저는 힐러로 갈게요"}};
    for (const Line& l : lines) {
        const QJsonObject got{{"from", QString::fromUtf8(l.from)},
                              {"dev", QString::fromLatin1(l.dev)},
                              {"text", QString::fromUtf8(l.text)}};
        after(&timer_, l.at, [this, got] { add(got, true); });
    }
}

std::optional<GameRect> GameChatOverlay::game() {
    const double t = now();
    // The locator runs at most about once a second, since placing and drawing ask for the
    // rectangle several times. A result of no game is kept for that second as well.
    if (t - rect_at > 1.0) {
        rect_at = t;
        ++locator_calls;
        try {
            rect = locate();
        } catch (...) {
            rect.reset();  // a failing locator counts as no game
        }
    }
    return rect;
}

std::array<int, 4> GameChatOverlay::reference() {
    if (const auto g = game()) return {g->left, g->top, g->width, g->height};
    const WorkArea a = work_area(app.root);
    return {a.left, a.top, a.right - a.left, a.bottom - a.top};
}

// Takes 30% of the game width times the size setting, held to 300..720. A 1920 wide game at size 1
// gives 576; at 1.36 it would be 783 and is cut to 720. Without a game the base width is 1600.
int GameChatOverlay::width_now() {
    const auto g = game();
    const double gw = g ? g->width : 1600;
    const double size = opt.size != 0 ? opt.size : 1.0;
    return std::max(300, std::min(720, static_cast<int>(gw * 0.3 * size)));
}

OvlBox GameChatOverlay::place(int W, int H) {
    const auto [gl, gt, gw, gh] = reference();
    if (opt.pos == QLatin1String("custom") && opt.rect) {
        // The stored y is the bottom edge, so H is subtracted and a taller box grows upward. In a
        // 1920x1080 area at 0,0, x 0.25, y 0.5, w 0.25 and H 100 give left 480, top 440, width
        // 480.
        const double x = opt.rect->x.value_or(0.29), y = opt.rect->y.value_or(0.745),
                     w = opt.rect->w.value_or(0.3);
        const int width = std::max(260, static_cast<int>(w * gw));
        return {gl + static_cast<int>(x * gw), gt + static_cast<int>(y * gh) - H, width, H};
    }
    if (opt.pos == QLatin1String("lt"))
        return {gl + static_cast<int>(0.015 * gw), gt + static_cast<int>(0.15 * gh), W, H};
    if (opt.pos == QLatin1String("rt"))
        return {gl + gw - static_cast<int>(0.015 * gw) - W, gt + static_cast<int>(0.24 * gh), W, H};
    // Handles "chat", unknown names and "custom" without a rect. The width is capped at 27% of the
    // area, so 576 becomes 518 on a 1920 wide game, and the bottom edge is fixed at 93.5% of the
    // height.
    const int width = std::min(W, static_cast<int>(0.27 * gw));
    return {gl + static_cast<int>(0.015 * gw), gt + static_cast<int>(0.935 * gh) - H, width, H};
}

void GameChatOverlay::draw() {
    // Moving mode overrides both hidden and an empty list, since the user needs something to drag.
    // The hidden flag holds back samples too.
    if (!((!hidden && !rows.empty()) || moving)) {
        hide();
        return;
    }
    const bool any_sample =
        std::any_of(rows.begin(), rows.end(), [](const OverlayRow& r) { return r.sample; });
    // Moving or one sample row is enough to skip the game and front window tests, so previews work
    // with no game running.
    if (!(moving || any_sample || (game() && front_ok()))) {
        hide();
        return;
    }
    if (ulw) {
        try {
            draw_ulw();
            return;
        } catch (const std::exception& e) {
            ulw = false;  // for the rest of the run
            diag(QStringLiteral("게임 위 채팅창 : 한 장 그림 방식 실패 → 예전 방식 (") +
                 QString::fromUtf8(e.what()) + ")");
            // Takes down what the picture form has put up before the canvas form draws in the same
            // call.
            hide();
        }
    }
    draw_canvas();
}

void GameChatOverlay::style() {
    // Clicks pass through to the game except in moving mode, when the windows must receive the
    // drag.
    ovl_click_through(bg, !moving);
    ovl_click_through(fg, !moving);
}

void GameChatOverlay::hide() {
    if (!shown) return;
    if (bg) bg->hide();
    if (fg) fg->hide();
    shown = false;
}

void GameChatOverlay::tick() {
    for (const QString& note : q.take()) {
        if (note == QLatin1String("fail")) {
            hot_ok = false;
        } else if (note == QLatin1String("hot")) {
            // In moving mode the hotkey ends the move and keeps the place; it toggles hidden only
            // outside that mode.
            if (moving) {
                set_moving(false);
            } else {
                hidden = !hidden;
                app.notice(QStringLiteral("게임 위 채팅창을 ") +
                               (hidden ? QStringLiteral("숨겼습니다") : QStringLiteral("다시 보입니다")),
                           true);
            }
        }
    }
    // Noted before rows expire: when the last one goes, draw must run once more to hide the
    // windows, or the old picture would stay on screen.
    const bool had = !rows.empty();
    const double t = now(), span = life();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const OverlayRow& r) { return t - r.t >= span; }),
               rows.end());
    if (!rows.empty() || moving || had) draw();
    timer_.start(250);
}

// Builds a log line with the stored box, the origin the platform reports for visible windows, and
// Qt's own geometry for both, so that differences between them show. Standard exceptions become
// text, so logging does not interrupt a move or drag.
QString GameChatOverlay::ovl_where() {
    try {
        QString out = QStringLiteral("자리 ");
        if (box) out += QStringLiteral("(%1, %2, %3, %4)").arg(box->x).arg(box->y).arg(box->w).arg(box->h);
        const std::pair<OvlWindow*, const char*> wins[] = {{bg.data(), "배경"}, {fg.data(), "글자"}};
        for (const auto& [w, word] : wins) {
            if (!w || !w->isVisible()) continue;
            if (const auto at = platform().window_origin(w))
                out += QStringLiteral(" · 실제 %1 %2,%3")
                           .arg(QString::fromUtf8(word))
                           .arg(at->first)
                           .arg(at->second);
        }
        for (const auto& [w, word] : wins) {
            const QRect g = w ? w->geometry() : QRect();
            out += QStringLiteral(" · %1 %2,%3 %4x%5")
                       .arg(QString::fromUtf8(word))
                       .arg(g.x())
                       .arg(g.y())
                       .arg(g.width())
                       .arg(g.height());
        }
        const QJsonObject r = opt.to_json();
        const QString rect_text =
            r.value("rect").isObject()
                ? QString::fromUtf8(QJsonDocument(r.value("rect").toObject()).toJson(QJsonDocument::Compact))
                : QStringLiteral("null");
        out += QStringLiteral(" · 위치 ") + opt.pos + " " + rect_text;
        return out;
    } catch (const std::exception& e) {
        return QStringLiteral("자리 확인 실패 ") + QString::fromUtf8(e.what());
    }
}

namespace {
double round4(double v) {
    return std::nearbyint(v * 10000.0) / 10000.0;
}
}  // namespace

// The reverse of the custom branch in place: a box at 480,440 sized 480x100 in a 1920x1080 area at
// 0,0 gives x 0.25, y 0.5, w 0.25, with y measured at the bottom edge. It also switches pos to
// "custom".
void GameChatOverlay::set_rect_from(const OvlBox& b, bool rounded) {
    const auto [gl, gt, gw, gh] = reference();
    double x = double(b.x - gl) / gw, y = double(b.y + b.h - gt) / gh, w = double(b.w) / gw;
    if (rounded) x = round4(x), y = round4(y), w = round4(w);
    opt.pos = QStringLiteral("custom");
    opt.rect = OvlRect{x, y, w};
}

void GameChatOverlay::set_moving(bool on) {
    // Logged before the flag changes, so the line describes the windows as they were.
    diag(QStringLiteral("게임 위 채팅창 옮기기 ") + (on ? QStringLiteral("시작") : QStringLiteral("끝")) +
         QStringLiteral(" · ") + ovl_where());
    moving = on;
    // Ending the mode stores the current box as the custom place even if nothing was dragged. Four
    // decimals keep the file short.
    if (!on && box) {
        set_rect_from(*box, true);
        ovl_save(opt);
    }
    draw();
    ovl_click_through(bg, !moving);
    ovl_click_through(fg, !moving);
    // Redraws the settings window if it is open, since moving and the place may have changed.
    if (auto* w = qobject_cast<OverlayWindow*>(app.overlay_state().ovl_win.data())) w->render();
}

void GameChatOverlay::drag_start(QPoint in_window, QPoint on_screen, bool on_bg) {
    diag(QStringLiteral("게임 위 채팅창 누름 · ") +
         (on_bg ? QStringLiteral("배경") : QStringLiteral("글자")) +
         QStringLiteral(" 창 %1,%2 · 옮기는 중=%3 · ")
             .arg(in_window.x())
             .arg(in_window.y())
             .arg(moving ? QStringLiteral("True") : QStringLiteral("False")) +
         ovl_where());
    if (!moving || !box) return;
    // The bottom right 22 pixels are the resize grip: in a 480x100 box a press at 470,90 resizes,
    // while one at 400,90 moves.
    const bool size = in_window.x() > box->w - 22 && in_window.y() > box->h - 22;
    drag_ = Drag{size, on_screen, box->x, box->y, box->w};
}

void GameChatOverlay::drag_move(QPoint on_screen) {
    if (!moving || !drag_) return;
    // Measured from the press in screen coordinates, because the window itself moves under the
    // mouse. Each step starts from the box saved at the press, so errors do not add up.
    const int dx = on_screen.x() - drag_->at.x(), dy = on_screen.y() - drag_->at.y();
    const int H = box ? box->h : 0;
    // Resizing keeps the left edge and stops at 260, the same minimum place uses: 480 dragged left
    // by 300 gives 260, not 180.
    const OvlBox nb = drag_->size ? OvlBox{drag_->x, drag_->y, std::max(260, drag_->w + dx), H}
                                  : OvlBox{drag_->x + dx, drag_->y + dy, drag_->w, H};
    // Unrounded for smooth motion, and in memory only; leaving moving mode writes the file.
    set_rect_from(nb, false);
    draw();
}

void GameChatOverlay::drag_end() {
    if (!drag_) return;
    diag(QStringLiteral("게임 위 채팅창 놓음 · ") + ovl_where());
    drag_.reset();
}

// Passes the change through JSON and ovl_merge, so it meets the same checks as the file. A
// rejected value falls back to the default, not the previous setting: size 5 gives 1.0.
void GameChatOverlay::set(const QString& key, const QJsonValue& value) {
    QJsonObject o = opt.to_json();
    o[key] = value;
    // Choosing a named place discards the custom fractions.
    if (key == QLatin1String("pos") && value.toString() != QLatin1String("custom"))
        o["rect"] = QJsonValue::Null;
    opt = ovl_merge(o);
    ovl_save(opt);
    draw();
}

// ---- the hub's side ----

OverlayState::OverlayState() = default;
OverlayState::~OverlayState() = default;

GameChatOverlay& game_overlay(App& app) {
    auto& s = app.overlay_state();
    // Built on the first call; later calls return the same object, so its timer and hotkey thread
    // are not started again.
    if (!s.ovl) s.ovl = std::make_unique<GameChatOverlay>(app);
    return *s.ovl;
}

void overlay_open(App& app) {
    // An open settings window is brought to the front, so a second one is not created.
    if (app.overlay_state().ovl_win) {
        app.overlay_state().ovl_win->raise();
        app.overlay_state().ovl_win->activateWindow();
        return;
    }
    app.overlay_state().ovl_win = new OverlayWindow(app);
}

}  // namespace dorzan
