/*
 * Builds and runs the main window's frame: a top bar, a menu column and an area where pages are
 * placed. Presses leave through the host interface, and news comes in through the show methods,
 * which change existing widgets. All menu rows are made in the constructor and kept in maps by
 * key; afterwards they are only shown, hidden or resized, so lookups by known key hold. show_admin
 * drives the layout: it selects the staff rows, then fit_min measures the result, then menu_slide
 * moves the selection marker, each step needing the one before. Separate timers run the marker,
 * the page slide and the end of a notice.
 */
#include "shell/main_view.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/main_view_widgets.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/texts.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// Only the text role is changed, on a copy of the palette that is then set back, so the label's
// other colours stay.
void set_fg(QLabel* l, const QString& colour) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(colour));
    l->setPalette(p);
}

// Reports the press in screen coordinates, which the character menu needs in order to open at the
// pointer.
class ClickLabel : public QLabel {
  public:
    using QLabel::QLabel;
    std::function<void(QPoint)> on_click;

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && on_click) on_click(e->globalPosition().toPoint());
    }
};

}  // namespace

// One widget in the menu column together with the pads around it; fit_min sums these.
struct MainView::Slot : QWidget {
    // The wrapper owns the widget through its layout, so hiding the slot removes the widget
    // together with its pads and leaves no gap in the column.
    Slot(QWidget* parent, QWidget* w, int padx, int above, int below) : QWidget(parent), child(w) {
        auto* lay = new QVBoxLayout(this);
        lay->setSpacing(0);
        lay->addWidget(w);
        set_pads(padx, above, below);
    }
    // Can be called again later: show_admin uses it to tighten the headings when the staff group
    // appears.
    void set_pads(int padx, int above, int below) {
        layout()->setContentsMargins(padx, above, padx, below);
        pad_above = above;
        pad_below = below;
    }
    QWidget* child;
    int pad_above = 0, pad_below = 0;
};

// Takes over the given root: sets its title, colour, minimum size and place, then fills it. The
// parts are built in screen order, and show_admin comes last because it needs them.
MainView::MainView(QWidget* root, MainViewHost& host) : QWidget(root), root_(root), host_(host) {
    setObjectName("main_view");
    // Window: title, colour, size and place.
    root->setWindowTitle(host.window_title());
    set_bg(root, MAIN_BG);
    set_bg(this, MAIN_BG);
    const QRect screen = root->screen() ? root->screen()->geometry() : QRect(0, 0, 1920, 1080);
    root->setMinimumSize(MAIN_MIN_WIDTH, MAIN_MIN_HEIGHT);
    // Centred across, with a third of the spare height above. On a screen of 1920 by 1080 the
    // window of 1060 by 720 opens at x 430 and y 120.
    root->setGeometry(screen.x() + (screen.width() - 1060) / 2, screen.y() + (screen.height() - 720) / 3,
                      1060, 720);
    // A widget can have one layout only, so a root that already has one keeps it.
    if (!root->layout()) {
        auto* rl = new QVBoxLayout(root);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(0);
    }
    root->layout()->addWidget(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Top bar.
    top_ = new QFrame(this);
    top_->setObjectName("top_bar");
    top_->setFixedHeight(52);
    set_bg(top_, TOPBAR);
    top_lay_ = new QHBoxLayout(top_);
    // The last button brings 4 px of spacing on its right, so the margin is 4 less to give 14 px
    // in all.
    top_lay_->setContentsMargins(18, 0, 14 - 4, 0);
    top_lay_->setSpacing(0);
    dot_ = new StateDot(top_, 14, 2, GREEN);
    top_lay_->addWidget(dot_);
    top_lay_->addSpacing(6);
    state_ = label(top_, "접속됨", GREEN, 10);
    top_lay_->addWidget(state_);
    top_lay_->addSpacing(40);
    auto* nick = new ClickLabel(top_);
    // Plain text keeps a nickname that contains markup from being rendered as such.
    nick->setTextFormat(Qt::PlainText);
    nick->setFont(FONT(12, true));
    set_fg(nick, SILVER);
    nick->setCursor(Qt::PointingHandCursor);
    nick->on_click = [this](QPoint at) { host_.char_menu(at); };
    nick_ = nick;
    top_lay_->addWidget(nick_);
    top_lay_->addSpacing(6);
    world_ = label(top_, "", DIM, 9);
    world_->setTextFormat(Qt::PlainText);
    top_lay_->addWidget(world_);
    top_lay_->addStretch(1);
    // Each button becomes three layout items: spacing, button, spacing. show_update counts on this
    // order to find its place.
    auto add_btn = [this](Btn* b) {
        top_lay_->addSpacing(4);
        top_lay_->addWidget(b);
        top_lay_->addSpacing(4);
    };
    chat_btn_ = new Btn(
        top_, "메시지", [this] { host_.show_page("chats"); }, false, 9, 76);
    friend_btn_ = new Btn(
        top_, "친구", [this] { host_.show_page("friends"); }, false, 9, 76);
    inbox_btn_ = new Btn(
        top_, "쪽지함", [this] { host_.show_page("inbox"); }, false, 9, 76);
    online_btn_ = new Btn(
        top_, "접속자 0명", [this] { host_.toggle_online(); }, false, 9, 100);
    auto* again = new Btn(top_, "다시 접속", [this] { host_.reconnect(); });
    for (Btn* b : {chat_btn_, friend_btn_, inbox_btn_, online_btn_, again}) add_btn(b);
    outer->addWidget(top_);
    outer->addWidget(hline(this));

    // Body: menu column, its line, the placed page area.
    auto* body = new MainBody(this);
    body->setObjectName("body");
    outer->addWidget(body, 1);
    side_ = new QFrame(body);
    side_->setObjectName("side");
    set_bg(side_, PANEL);
    body->side = side_;
    body->line = new QFrame(body);
    set_bg(body->line, LINE);
    side_lay_ = new QVBoxLayout(side_);
    side_lay_->setContentsMargins(0, 0, 0, 0);
    side_lay_->setSpacing(0);

    const QPixmap big = host.emblem_badge(56), small = host.emblem_badge(49);
    logo_ = new MainLogo(side_, big, small, [this] { host_.show_page("home"); });
    // The slot spans the whole column, so the logo is centred inside it rather than stretched.
    auto* logo_slot = pack(logo_, 0, 10, 6);
    logo_slot->layout()->setAlignment(logo_, Qt::AlignHCenter);

    for (const auto& g : menu_groups()) {
        add_group_head(g.title);
        for (const auto& r : g.rows) menu_item(r.key, r.label);
    }
    // The staff group is made for everyone, whatever the role; show_admin then hides what the
    // account may not use.
    add_group_head(STAFF_GROUP_TITLE);
    for (const auto& r : staff_rows()) menu_item(r.key, r.label);
    // The stretch pushes the rows that follow down to the foot of the column.
    side_lay_->addStretch(1);
    // Foot: separator, "문의하기", "정보", and a last line 6 px above the bottom edge.
    pack(hline(side_), 0, 0, 0);
    menu_item("ask", "문의하기", true);
    menu_item("info", "정보", true);
    pack(hline(side_), 0, 0, 6);

    center_ = new PageArea(body);
    body->center = center_;
    // The body and slide_in have to agree on the page area's resting place, so both take it from
    // center_x_.
    body->center_x = center_x_;
    center_->move(center_x_, 0);
    // The notice bar is in no layout, so it has to be placed again whenever the area changes size.
    center_->on_resize = [this] { place_notice(); };

    // Notice bar, shown only by notice().
    note_bar_ = new QFrame(center_);
    note_bar_->setObjectName("note_bar");
    note_bar_->setStyleSheet(
        QString("QFrame#note_bar{background:%1;border:1px solid %2;}").arg(T("#1c2030"), T("#464e64")));
    auto* nl = new QHBoxLayout(note_bar_);
    nl->setContentsMargins(12, 8, 14, 8);
    nl->setSpacing(8);
    note_dot_ = new StateDot(note_bar_, 12, 1, GREEN);
    nl->addWidget(note_dot_);
    note_text_ = label(note_bar_, "", SILVER, 9);
    note_text_->setTextFormat(Qt::PlainText);
    nl->addWidget(note_text_);
    note_bar_->hide();
    slide_job_ = new Stepper(this);
    page_job_ = new Stepper(this);
    note_job_ = new QTimer(this);
    note_job_->setSingleShot(true);
    connect(note_job_, &QTimer::timeout, this, &MainView::hide_notice);

    // Has to stay last: it looks up every staff row and heading, measures the slots and the top
    // bar, and stops slide_job_, all of which must exist by now.
    show_admin(host.role(), host.perms());
}

MainView::~MainView() = default;

// Everything in the menu column goes through here. A widget added straight to side_lay_ would be
// missing from slots_, and needed_height would come out too small.
MainView::Slot* MainView::pack(QWidget* w, int padx, int above, int below, bool) {
    auto* s = new Slot(side_, w, padx, above, below);
    side_lay_->addWidget(s);
    slots_.push_back(s);
    return s;
}

// The title doubles as the map key, so two groups must not share one. show_admin finds the staff
// heading by it.
void MainView::add_group_head(const QString& title) {
    auto* head = label(side_, title, T("#68708a"), 8);
    head->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    groups_[title] = pack(head, 16, 6, 1);
}

MenuRow* MainView::menu_item(const QString& key, const QString& label_text, bool bottom) {
    auto* row = new MenuRow(side_, key, label_text, [this, key] { host_.show_page(key); });
    menus_[key] = row;
    // Rows have 1 px above and below, except "info" at the foot, which gets 8 below to stand clear
    // of the closing line.
    row_slots_[key] = pack(row, 10, 1, bottom && key == "info" ? 8 : 1, bottom);
    return row;
}

// ---- menu rows

const MenuRowState* MainView::menu_state(const QString& key) const {
    // An unknown key gives null. The state belongs to the row, so the pointer is good as long as
    // the row lives.
    auto it = menus_.find(key);
    return it == menus_.end() ? nullptr : &it->second->state();
}

MenuRow* MainView::menu_row(const QString& key) const {
    auto it = menus_.find(key);
    return it == menus_.end() ? nullptr : it->second;
}

bool MainView::menu_fading(const QString& key) const {
    auto* r = menu_row(key);
    return r && r->fading();
}

// A key without a row is ignored. The row's state takes the new values and answers whether the
// selection changed; that answer sets the direction of the fade, from PANEL to HOV on selection
// and back on leaving.
void MainView::set_menu(const QString& key, std::optional<bool> on, std::optional<bool> dot,
                        std::optional<int> count) {
    MenuRow* r = menu_row(key);
    if (!r) return;
    switch (r->state().set(on, dot, count)) {
        case MenuRowState::Fade::ToSelected:
            r->menu_fade(PANEL, HOV);
            break;
        case MenuRowState::Fade::ToPlain:
            r->menu_fade(HOV, PANEL);
            break;
        case MenuRowState::Fade::None:
            break;
    }
    // While a fade is running the row is only asked to redraw; paint() is used when none is.
    if (!r->fading())
        r->paint();
    else
        r->update();
}

void MainView::logo_on(bool on) {
    logo_->logo_on(on);
}
bool MainView::logo_lit() const {
    return logo_->on();
}

// Moves the marker to the first selected row, searched in the order groups, staff, foot. at()
// throws on a missing key, so each key these lists name needs its menu_item call in the
// constructor.
void MainView::menu_slide() {
    MenuRow* sel = nullptr;
    for (const auto& g : menu_groups())
        for (const auto& r : g.rows)
            if (!sel && menus_.at(r.key)->state().on) sel = menus_.at(r.key);
    for (const auto& r : staff_rows())
        if (!sel && menus_.at(r.key)->state().on) sel = menus_.at(r.key);
    for (const auto& r : bottom_rows())
        if (!sel && menus_.at(r.key)->state().on) sel = menus_.at(r.key);
    // Stopped before anything else, so that an older slide cannot go on moving the marker towards
    // a row no longer selected.
    slide_job_->stop();
    // With nothing selected, or the selected row hidden, the marker goes and its position is
    // forgotten. The next one then appears in place instead of sliding. Visibility is asked
    // relative to the column, so the test also works before the window is shown.
    if (!sel || sel->isHidden() || !row_slots_.at(sel->key())->isVisibleTo(side_)) {
        if (slider_) slider_->hide();
        slider_y_.reset();
        return;
    }
    // Rows may just have been hidden or resized; without this the position read next could be the
    // old one.
    side_lay_->activate();
    const QPoint at = sel->mapTo(side_, QPoint(0, 0));
    if (!slider_) {
        slider_ = new QFrame(side_);
        slider_->setObjectName("slider");
        set_bg(slider_, BLUE);
    }
    // Starts from the last known height on the column, or directly at the row when there is none.
    slider_->setGeometry(at.x(), slider_y_.value_or(at.y()), 3, sel->height());
    slider_->show();
    slider_->raise();
    if (!slider_y_) {
        slider_y_ = at.y();
        return;
    }
    const int from = *slider_y_, to = at.y();
    // Moves by the eased share of the distance: from 100 to 160 with a share of 0.5 gives 130.
    // Each step saves the position, so a slide cut short by another selection goes on from where
    // the marker stands.
    slide_job_->start(10, 18, 0, [this, from, to](int i, int n) {
        const int y = int(std::lround(from + (to - from) * ease(double(i) / n)));
        slider_->move(slider_->x(), y);
        slider_y_ = y;
    });
}

bool MainView::slider_shown() const {
    return slider_ && !slider_->isHidden();
}

void MainView::slide_in(int dx, int steps) {
    // Moved at once, so the area is not seen at rest before the first step.
    center_->move(center_x_ + dx, 0);
    page_job_->start(steps, 16, 16, [this, dx](int i, int n) {
        center_->move(center_x_ + int(std::lround(dx * (1 - ease(double(i) / n)))), 0);
    });
}

int MainView::page_x() const {
    return center_->x();
}

// ---- top bar

void MainView::show_update(const QString& ver) {
    // One button per window; later calls leave it as it is.
    if (upd_btn_) return;
    upd_btn_ = new Btn(
        top_, "새 버전 v" + ver + " · 업데이트", [this] { host_.update_now(); }, true);
    // Left of "메시지": the stretch sits just before that button's leading spacing.
    const int at = top_lay_->indexOf(chat_btn_) - 1;
    // In the bar as first built, the stretch is item 7, the spacing 8 and the chat button 9, so
    // the new items go in at 8, 9 and 10. The old spacing and button move to 11 and 12, and the
    // three-item pattern holds.
    top_lay_->insertSpacing(at, 4);
    top_lay_->insertWidget(at + 1, upd_btn_);
    top_lay_->insertSpacing(at + 2, 4);
}

// Can be called again with any role. All staff rows are hidden first and only the permitted ones
// shown again, so a right that was withdrawn also loses its row.
void MainView::show_admin(const QString& role, const QStringList& perms) {
    const QStringList kept = staff_keys_for(role, perms);
    for (const auto& r : staff_rows()) row_slots_.at(r.key)->hide();
    // One height serves all rows, staff or not, and depends on how many staff rows are kept.
    const int h = menu_row_height(int(kept.size()));
    for (auto& [key, row] : menus_) row->setFixedHeight(h);
    const bool staff = !kept.isEmpty();
    // With staff rows present the other headings go from pads of 6 and 1 to 3 and 0, which saves 4
    // px for each heading.
    for (auto& [title, slot] : groups_)
        if (title != STAFF_GROUP_TITLE) slot->set_pads(16, staff ? 3 : 6, staff ? 0 : 1);
    Slot* head = groups_.at(STAFF_GROUP_TITLE);
    head->set_pads(16, 3, 0);
    head->setVisible(staff);
    for (const auto& k : kept) row_slots_.at(k)->show();
    // Measured only after heights, pads and visibility are final; the marker follows, since its
    // row may have moved.
    fit_min();
    menu_slide();
}

// Adds up the slots that are not hidden, so staff rows count only when shown. isHidden looks at
// the slot's own flag, which gives the right sum even before the window appears. The column's
// stretch is no slot and adds nothing.
int MainView::needed_height() const {
    side_lay_->activate();
    int sum = 0;
    for (auto* s : slots_)
        if (!s->isHidden()) sum += s->sizeHint().height();
    return sum + top_->sizeHint().height() + 1 + 12;
}

void MainView::fit_min() {
    if (!root_) return;
    const int screen_h = root_->screen() ? root_->screen()->geometry().height() : 1080;
    const int need = fit_min_height(needed_height(), screen_h);
    root_->setMinimumSize(MAIN_MIN_WIDTH, need);
    const auto st = root_->windowState();
    // Only a visible window in its normal state is enlarged; a maximized, minimized or full-screen
    // one keeps its size. With a need of 700, a window 640 high grows to 700 and keeps its width.
    if (root_->isVisible() && !(st & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) &&
        root_->height() > 1 && root_->height() < need)
        root_->resize(root_->width(), need);
}

// Refreshes everything that depends on who is logged in. Guild, role and rights are not passed in
// but asked of the host, so they must be up to date before this call.
void MainView::show_me(const QString& nick, const QString& world) {
    const QString name = bare(nick);
    nick_->setText(name);
    const QString role = host_.role();
    const QString guild = host_.guild_name();
    QString w = world;
    // The parts are appended in a fixed order: world, guild, role. World "A" with guild "B" reads
    // "A · B", and a staff role adds its word after that.
    if (!guild.isEmpty()) w += " · " + guild;
    if (role == "admin")
        w += " · 관리자";
    else if (role == "mod")
        w += " · 운영자";
    world_->setText(w);
    // A staff role outranks a guild for the colour: gold first, then guild green, and the dim
    // colour for neither.
    set_fg(world_, (role == "admin" || role == "mod") ? GOLD : !guild.isEmpty() ? GUILD_GREEN : DIM);
    show_admin(role, host_.perms());
    // Composed before home is rebuilt below, because build_home takes its greeting from this text.
    me_text_ = name + "님";
    if (!world.isEmpty()) me_text_ += " · " + world;
    // Before the first page there is no home page on screen to rebuild.
    if (page_shown_ && host_.page() == "home") host_.show_home_forced();
}

void MainView::show_online(int n) {
    online_btn_->set_text(QString("접속자 %1명").arg(n));
}

void MainView::show_state(const QString& kind) {
    // Connected is the default, so a kind other than "retry" and "off" shows as connected.
    QString word = "접속됨", colour = GREEN;
    if (kind == "retry")
        word = "다시 붙는 중", colour = YELLOW;
    else if (kind == "off")
        word = "끊김", colour = RED;
    state_->setText(word);
    set_fg(state_, colour);
    dot_->set_colour(colour);
}

QString MainView::state_word() const {
    return state_->text();
}
QString MainView::world_text() const {
    return world_->text();
}
QString MainView::nick_text() const {
    return nick_->text();
}

// ---- page area

QWidget* MainView::page() const {
    return center_->page();
}
QWidget* MainView::center() const {
    return center_;
}

// Replaces the page widget with an empty one. The new page is stacked above older siblings, so a
// notice still showing has to be raised over it.
void MainView::clear() {
    page_shown_ = true;
    center_->renew_page();
    if (note_bar_->isVisible()) note_bar_->raise();
}

// A new notice replaces the current one and gets its full time: the timer is stopped first and
// started anew at the end. The bar is shown before it is placed, because place_notice does nothing
// for a hidden bar.
void MainView::notice(const QString& text, bool ok) {
    note_job_->stop();
    note_ok_ = ok;
    note_dot_->set_colour(ok ? GREEN : RED);
    note_text_->setText(text);
    note_bar_->show();
    place_notice();
    note_bar_->raise();
    note_job_->start(3000);
}

void MainView::place_notice() {
    // The constructor sets on_resize before it makes the bar, hence the null test.
    if (!note_bar_ || note_bar_->isHidden()) return;
    note_bar_->adjustSize();
    const QSize s = note_bar_->sizeHint();
    // Centred across and 22 px above the bottom edge. In an area of 860 by 660, a bar of 300 by 32
    // goes to x 280 and y 606.
    note_bar_->setGeometry((center_->width() - s.width()) / 2, center_->height() - 22 - s.height(), s.width(),
                           s.height());
}

// Also stops the timer, so a direct call leaves no timeout pending.
void MainView::hide_notice() {
    note_job_->stop();
    note_bar_->hide();
}

// Gives the full length set for the notice, 3000, and not the time remaining; nothing once the
// timer has ended.
std::optional<int> MainView::notice_hide_ms() const {
    if (!note_job_->isActive()) return std::nullopt;
    return note_job_->interval();
}

// Asked relative to the page area, so the answer does not depend on the window itself being on
// screen.
bool MainView::notice_shown() const {
    return note_bar_->isVisibleTo(center_);
}
QString MainView::notice_text() const {
    return note_text_->text();
}

}  // namespace dorzan
