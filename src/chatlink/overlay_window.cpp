/*
 * Draws the overlay's settings window and the slider and swatches it uses. The constructor calls
 * render, which builds one body widget from the overlay's current settings; the setting controls
 * write back through ov.set at once, so there is no apply step. Controls whose press changes how
 * the window looks then render again, which replaces the whole body, while the slider and the
 * own-lines switch leave it standing. A close request arrives at closeEvent and so at leave, after
 * which render does nothing.
 */
#include "chatlink/overlay_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "chatlink/overlay.h"
#include "chatlink/overlay_state.h"
#include "hub/app.h"
#include "ui/btn.h"
#include "ui/kit_host.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {
// The track runs from x = 12 to 322. value_at and paintEvent both use these, so the knob is drawn
// where the press was read.
constexpr int SLIDER_X0 = 12, SLIDER_SPAN = 310;

// Numbers match within 1e-9, so a stored size that went through JSON still finds its pill. A null
// never equals a string, which lets render light no pill at all.
bool same(const QJsonValue& a, const QJsonValue& b) {
    if (a.isDouble() && b.isDouble()) return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
    return a == b;
}

// The fixed width gives the word wrap a definite line length; 370 fits inside the 420 window less
// its two margins of 20.
QLabel* wrapped(QWidget* parent, const QString& text, const QString& fg, int size) {
    QLabel* l = label(parent, text, fg, size);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setWordWrap(true);
    l->setFixedWidth(370);
    return l;
}
}  // namespace

// ---- slider ----

OvlSlider::OvlSlider(QWidget* parent, int value, std::function<void(int)> on_change)
    : QWidget(parent), value_(value), on_change_(std::move(on_change)) {
    setObjectName(QStringLiteral("ovl_slider"));
    setFixedSize(370, 30);
    setCursor(Qt::PointingHandCursor);
}

// Maps a position to 0..90 and rounds to the nearest whole number: x = 100 gives 88 / 310 * 90 =
// 25.5, so 26. A drag past either end of the track is clamped to 0 or 90.
int OvlSlider::value_at(double x) {
    const double v = std::clamp((x - SLIDER_X0) / SLIDER_SPAN * 90, 0.0, 90.0);
    return static_cast<int>(std::nearbyint(v));
}

// Stores the value before the callback, so value() is already current inside it. The callback runs
// on every press and motion, even when the rounded value stays the same.
void OvlSlider::pick(double x) {
    value_ = value_at(x);
    update();
    if (on_change_) on_change_(value_);
}

void OvlSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(MAIN_BG));
    QPen track(QColor(LINE), 6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(track);
    p.drawLine(QPointF(SLIDER_X0, 15), QPointF(SLIDER_X0 + SLIDER_SPAN, 15));
    // The inverse of value_at: 45 lands at 12 + 155 = 167, the middle of the track.
    const double kx = SLIDER_X0 + SLIDER_SPAN * value_ / 90.0;
    p.setPen(QPen(QColor(T("#46608c")), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(SLIDER_X0, 15), QPointF(kx, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(T("#96beff")));
    // The knob is 18 wide, so kx - 9 centres it on the value, and y from 6 to 24 centres it on the
    // track at 15.
    p.drawEllipse(QRectF(kx - 9, 6, 18, 18));
    p.setPen(QColor(SILVER));
    p.setFont(FONT(10, true));
    p.drawText(QRectF(322, 0, 38, 30), Qt::AlignRight | Qt::AlignVCenter, QString::number(value_));
}

void OvlSlider::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pick(e->position().x());
}

void OvlSlider::mouseMoveEvent(QMouseEvent* e) {
    // A move event has no button of its own, so the held ones are read from buttons(), not
    // button().
    if (e->buttons() & Qt::LeftButton) pick(e->position().x());
}

// ---- swatch ----

OvlSwatch::OvlSwatch(QWidget* parent, const QString& colour, bool chosen, std::function<void()> on_pick)
    : QWidget(parent), colour_(colour), chosen_(chosen), on_pick_(std::move(on_pick)) {
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
}

// An unchosen colour gets the thin line colour; the chosen one gets width 3, in the theme's accent
// on a light theme and white otherwise.
std::pair<QString, int> OvlSwatch::outline() const {
    if (!chosen_) return {LINE, 1};
    return {theme_light() ? theme_acc() : QStringLiteral("#ffffff"), 3};
}

void OvlSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto [oc, ow] = outline();
    p.setPen(QPen(QColor(oc), ow));
    p.setBrush(QColor(colour_));
    // The 4 pixels left around the circle hold the outer half of the outline, 1.5 at its widest.
    p.drawEllipse(QRectF(4, 4, 22, 22));
}

void OvlSwatch::mouseReleaseEvent(QMouseEvent* e) {
    // The release must still be over the swatch, so dragging off it before letting go cancels the
    // pick.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    auto pick = on_pick_;  // the pick renders the window again
    if (pick) pick();
}

// ---- window ----

OverlayWindow::OverlayWindow(App& app)
    : ChildWindow(&app.kit(), QStringLiteral("게임 위 채팅창"), 420, 690), ov(game_overlay(app)), app_(app) {
    setObjectName(QStringLiteral("overlay_window"));
    // Needed before render, which adds the body to this layout.
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    render();
    show();
}

// Adds itself to the parent's layout only when that is a vertical one; otherwise the label exists
// but is not placed.
QWidget* OverlayWindow::head(QWidget* parent, const QString& text) {
    QLabel* l = label(parent, text, SILVER, 9, true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (auto* lay = qobject_cast<QVBoxLayout*>(parent->layout())) {
        lay->addSpacing(14);
        lay->addWidget(l);
    }
    return l;
}

// Builds a row of buttons, lights the one whose value equals `now` and appends the row to the
// parent's vertical layout. The row is returned so that render can add one more button to it.
QWidget* OverlayWindow::pills(QWidget* parent, const std::vector<std::pair<QString, QJsonValue>>& items,
                              const QJsonValue& now, std::function<void(const QJsonValue&)> pick) {
    auto* row = new QWidget(parent);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    for (const auto& [text, value] : items) {
        // Each button keeps its own copy, because the item list is a local of render and is gone
        // by the time of a press.
        const QJsonValue v = value;
        lay->addWidget(new Btn(
            row, text, [pick, v] { pick(v); }, same(v, now), 9, 0, 28, MAIN_BG));
    }
    // The stretch stays last and keeps the pills to the left; render relies on that position.
    lay->addStretch(1);
    if (auto* outer = qobject_cast<QVBoxLayout*>(parent->layout())) {
        outer->addSpacing(4);
        outer->addWidget(row);
    }
    return row;
}

// Rebuilds everything from the overlay's settings instead of updating single controls, so a
// setting that alters several parts needs no extra wiring. Call it after the setting is stored, as
// it reads only what the overlay holds.
void OverlayWindow::render() {
    if (closing_) return;
    if (body) {
        // Deletion waits for the event loop, so the old body is hidden now and takes no room in
        // the layout beside the new one.
        body->hide();
        body->deleteLater();  // a press inside it may be rendering this very moment
    }
    body = new QWidget(this);
    body->setObjectName(QStringLiteral("ovl_body"));
    set_bg(body, MAIN_BG);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(20, 12, 20, 14);
    v->setSpacing(0);
    const OverlaySettings& o = ov.opt;
    // The guard turns null once the window is destroyed, which makes a late call of `again` or of
    // the close button do nothing.
    QPointer<OverlayWindow> self(this);
    auto again = [self] {
        if (self) self->render();
    };

    // 1, 2: on and off, what it is.
    auto* top = new QHBoxLayout;
    top->addWidget(label(body, QStringLiteral("게임 위 채팅창 켜기"), SILVER, 10, true));
    top->addStretch(1);
    top->addWidget(new Toggle(body, o.on, MAIN_BG, [this, again](bool on) {
        ov.set(QStringLiteral("on"), on);
        again();
    }));
    v->addLayout(top);
    v->addSpacing(4);
    v->addWidget(wrapped(
        body,
        QStringLiteral("길드 채팅 (게임 · 도르잔 PC · 휴대폰) 을 게임 화면 위에 잠깐 띄워요. 아이콘 : "
                       "게임기 = 게임 · 모니터 = PC · 휴대폰 = 휴대폰"),
        DIM, 8));

    // 3, 4: the place and moving mode.
    head(body, QStringLiteral("창 위치"));
    std::vector<std::pair<QString, QJsonValue>> places;
    for (const OvlPlace& p : OVL_POS)
        places.push_back({QString::fromUtf8(p.label), QString::fromLatin1(p.key)});
    const bool custom = o.pos == QLatin1String("custom");
    // A custom place passes null, so no preset lights up; the tick on the moving button shows it
    // instead.
    QWidget* row =
        pills(body, places, custom ? QJsonValue() : QJsonValue(o.pos), [this, again](const QJsonValue& k) {
            ov.set(QStringLiteral("pos"), k);
            again();
        });
    const QString move_text =
        ov.moving ? QStringLiteral("다 옮김")
                  : QStringLiteral("직접 옮기기") + (custom ? QStringLiteral(" ✓") : QString());
    auto* move_btn = new Btn(
        row, move_text, [this] { ov.set_moving(!ov.moving); }, ov.moving, 9, 0, 28, MAIN_BG);
    // The last item is the stretch, so the button goes in just before it: with four pills the
    // count is 5 and the index 4. The cast holds because pills gives its row a horizontal layout.
    static_cast<QHBoxLayout*>(row->layout())->insertWidget(row->layout()->count() - 1, move_btn);
    if (ov.moving) {
        v->addSpacing(4);
        v->addWidget(wrapped(
            body,
            QStringLiteral("창을 끌어서 옮기고, 오른쪽 아래 모서리로 폭을 바꾼 뒤 [다 옮김] 을 누르세요. "
                           "자리는 게임 창 기준으로 저장돼요."),
            T("#96beff"), 8));
    }

    // 5: opacity.
    head(body, QStringLiteral("배경 투명도"));
    v->addSpacing(4);
    // No new render here: it would hide the slider in the middle of a drag.
    v->addWidget(new OvlSlider(body, o.alpha, [this](int a) { ov.set(QStringLiteral("alpha"), a); }));
    QLabel* note = label(body, QStringLiteral("숫자가 클수록 배경이 진해요 (0 = 배경 없음)"), FAINT, 8);
    note->setAlignment(Qt::AlignLeft);
    v->addWidget(note);

    // 6: colour.
    head(body, QStringLiteral("글자 색"));
    auto* sw = new QHBoxLayout;
    sw->setSpacing(6);
    for (const char* c : OVL_COLORS) {
        const QString colour = QString::fromLatin1(c);
        // Only the stored colour is lowered, so the table's entries must be lower case for the
        // chosen one to be outlined.
        sw->addWidget(new OvlSwatch(body, colour, o.color.toLower() == colour, [this, colour, again] {
            ov.set(QStringLiteral("color"), colour);
            again();
        }));
    }
    sw->addStretch(1);
    v->addSpacing(4);
    v->addLayout(sw);

    // 7, 8: size and lifetime.
    head(body, QStringLiteral("글자 크기"));
    std::vector<std::pair<QString, QJsonValue>> sizes, lives;
    for (const OvlChoice& c : OVL_SIZES) sizes.push_back({QString::fromUtf8(c.label), c.value});
    for (const OvlChoice& c : OVL_LIVES) lives.push_back({QString::fromUtf8(c.label), c.value});
    // A stored size of 0 is shown as 1.0, and below a lifetime of 0 or less as 20; the stored
    // value itself stays until a pill is pressed.
    pills(body, sizes, o.size != 0 ? o.size : 1.0, [this, again](const QJsonValue& z) {
        ov.set(QStringLiteral("size"), z);
        again();
    });
    head(body, QStringLiteral("사라지는 시간"));
    pills(body, lives, o.life > 0 ? o.life : 20, [this, again](const QJsonValue& l) {
        ov.set(QStringLiteral("life"), l);
        again();
    });
    v->addSpacing(2);
    QLabel* life_note =
        label(body, QStringLiteral("새 글은 5초 뒤 옅어지고, 고른 시간이 지나면 사라져요 · 최근 4줄까지"),
              FAINT, 8);
    life_note->setAlignment(Qt::AlignLeft);
    v->addWidget(life_note);

    // 9: own lines.
    v->addSpacing(14);
    auto* mine = new QHBoxLayout;
    mine->addWidget(label(body, QStringLiteral("내 채팅도 보이기 (내 이름은 하늘색)"), SILVER, 9, true));
    mine->addStretch(1);
    // Nothing else in the window depends on this setting, so it is stored without a render.
    mine->addWidget(
        new Toggle(body, o.mine, MAIN_BG, [this](bool on) { ov.set(QStringLiteral("mine"), on); }));
    v->addLayout(mine);

    // 10, 11, 12: the hotkey.
    v->addSpacing(16);
    v->addWidget(hline(body));
    v->addSpacing(8);
    const QString hot = QString::fromUtf8(OVL_HOTKEY) + QStringLiteral(" : 보이기 / 숨기기");
    // The registration result is read at render time; a later change shows only after the next
    // one.
    QLabel* hot_line =
        ov.hot_ok ? wrapped(body, hot, SILVER, 9)
                  : wrapped(body,
                            hot + QStringLiteral(
                                      "  (단축키를 등록하지 못했어요 · 다른 프로그램이 쓰고 있을 수 있어요)"),
                            RED, 9);
    hot_line->setObjectName(QStringLiteral("ovl_hotkey"));
    v->addWidget(hot_line);
    v->addSpacing(4);
    v->addWidget(wrapped(
        body,
        QStringLiteral("게임을 창 모드나 테두리 없는 창 모드로 해야 보여요 · 창은 클릭이 통과해서 게임 "
                       "조작을 막지 않아요 · 게임 채팅에 대신 입력하지 않아요"),
        FAINT, 8));

    // 13: preview and close.
    v->addStretch(1);
    v->addSpacing(12);
    auto* foot = new QHBoxLayout;
    foot->addWidget(new Btn(
        body, QStringLiteral("미리 보기"), [this] { ov.sample(); }, true, 9, 0, 28, MAIN_BG));
    foot->addStretch(1);
    foot->addWidget(new Btn(
        body, QStringLiteral("닫기"),
        [self] {
            if (self) self->close();
        },
        false, 9, 0, 28, MAIN_BG));
    v->addLayout(foot);

    layout()->addWidget(body);
    // A child made after its parent was shown stays hidden until it is shown itself, which is the
    // case on every render but the first.
    body->show();
}

void OverlayWindow::leave() {
    if (closing_) return;
    // Set before anything else, so a render reached while moving mode ends returns at once, and a
    // second close event does no work.
    closing_ = true;
    if (ov.moving) ov.set_moving(false);  // saves the place
    // Cleared only when the hub still points to this window, so one registered later is not
    // forgotten by mistake.
    if (app_.overlay_state().ovl_win == this) app_.overlay_state().ovl_win = nullptr;
}

// Goes through the close event rather than calling leave, so this call and the title bar share one
// path.
void OverlayWindow::close() {
    QWidget::close();
}

void OverlayWindow::closeEvent(QCloseEvent* e) {
    leave();
    e->accept();
}

}  // namespace dorzan
