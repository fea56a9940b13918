/*
 * Builds the home page: a greeting that stays put above a scrolling column of cards, which holds
 * the player's profile, the Discord link and whatever the app_card hook adds. build_home reads the
 * hub's state once and makes widgets to match; their content is not refreshed in place, so a
 * change becomes visible when the hub is asked for the page again. The two edit functions rely on
 * this: they change the editing state first and request the page second, because build_home reads
 * that state to choose between form and view. page_head is separate from all this and lays a title
 * with an empty tab frame into another page.
 */
#include "shell/home_page.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <functional>

#include "community/discord.h"
#include "community/profiles.h"
#include "hub/app.h"
#include "hub/app_const.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "shell/shell_state.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// A small canvas drawn by a function.
class PaintBox : public QWidget {
  public:
    // The draw function runs again on each repaint, long after the code that built the page has
    // returned, so it must own what it uses. The letter for the linked account is captured by
    // value for this reason.
    PaintBox(QWidget* parent, int w, int h, std::function<void(QPainter&)> draw)
        : QWidget(parent), draw_(std::move(draw)) {
        // The size is fixed because the draw functions use absolute coordinates, such as a circle
        // from 1 to 35 in a 36 px box.
        setFixedSize(w, h);
    }

  protected:
    // Each repaint makes a new painter, so pens, brushes and fonts set by the draw function do not
    // carry over to the next one.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        draw_(p);
    }

  private:
    std::function<void(QPainter&)> draw_;
};

// Keeps a label in the bottom-right corner of its parent.
class CornerPin : public QObject {
  public:
    // The pin is a child of the label it moves, so the label deletes it and Qt then drops the
    // event filter. The label must already have a parent widget when it is pinned.
    CornerPin(QWidget* pinned, int right, int bottom)
        : QObject(pinned), w_(pinned), right_(right), bottom_(bottom) {
        pinned->parentWidget()->installEventFilter(this);
        // Placed once by hand, since a parent that already has its size may send no further
        // resize.
        place();
    }

  protected:
    // Returning false lets the parent handle its own resize as usual.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) place();
        return false;
    }

  private:
    // In a parent of 800 by 600, a label of 90 by 12 with right 10 and bottom 6 lands at x 700 and
    // y 582. The label's size has to be settled first, as both coordinates depend on it.
    void place() {
        w_->adjustSize();
        const QWidget* p = w_->parentWidget();
        w_->move(p->width() - right_ - w_->width(), p->height() - bottom_ - w_->height());
        // The label lies over its siblings and outside their layout, so it is kept on top of them.
        w_->raise();
    }
    QWidget* w_;
    int right_, bottom_;
};

// The style rule is tied to the object name. QLabel is itself a QFrame, so a rule for plain QFrame
// would also draw a border round the labels inside the card.
QFrame* card(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName("home_card");
    f->setStyleSheet(QString("QFrame#home_card{background:%1;border:1px solid %2;}").arg(T(HOME_CARD), LINE));
    return f;
}

// The caller must have checked that discord_record gives a record, because it is dereferenced at
// once. A linked account gets its name and an unlink button; otherwise the card explains the link,
// offers the button for it and adds a footnote.
void discord_card(App& app, QWidget* parent, QVBoxLayout* cards) {
    const QJsonObject d = *discord_record(app);
    auto* c = card(parent);
    auto* lay = new QVBoxLayout(c);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* row = new QWidget(c);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(16, 12, 16, 12);
    rl->setSpacing(12);
    const bool linked = truthy(d, "linked");
    const QString name = str(d, "name");
    // The guarded pointer becomes null when the hub is destroyed, so a button pressed after that
    // does nothing.
    QPointer<App> ap(&app);
    auto* text = new QWidget(row);
    auto* tl = new QVBoxLayout(text);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(2);
    if (linked) {
        // A name "kim" gives the letter "K", and an empty name gives "?".
        const QString letter = name.isEmpty() ? "?" : name.left(1).toUpper();
        rl->addWidget(new PaintBox(row, 36, 36, [letter](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(T("#3a3f5a")));
            p.drawEllipse(QRectF(1, 1, 34, 34));
            p.setPen(QColor(SILVER));
            p.setFont(FONT(12, true));
            p.drawText(QRectF(0, 0, 36, 36), Qt::AlignCenter, letter);
        }));
        auto* head = new QWidget(text);
        auto* hl = new QHBoxLayout(head);
        hl->setContentsMargins(0, 0, 0, 0);
        hl->setSpacing(0);
        hl->addWidget(label(head, name.isEmpty() ? "디스코드" : name, SILVER, 10, true));
        hl->addWidget(label(head, "  ● 연결됨", GREEN, 8));
        hl->addStretch(1);
        tl->addWidget(head);
        tl->addWidget(label(text, "파티 음성 채널에 이 계정으로 들어갑니다", DIM, 8));
        // The text takes the spare width, which keeps the button at the right edge of the row.
        rl->addWidget(text, 1);
        rl->addWidget(new Btn(
            row, "연결 끊기",
            [ap] {
                // The hook is looked up at the press and not while the card is built, so one set
                // later still works.
                if (ap && ap->hooks.discord_unlink) ap->hooks.discord_unlink(*ap);
            },
            false, 9, 0, 24));
    } else {
        rl->addWidget(new PaintBox(row, 36, 36, [](QPainter& p) {
            QPainterPath path;
            path.addRoundedRect(QRectF(1, 1, 34, 34), 8, 8);
            p.fillPath(path, QColor(DISCORD));
            p.setPen(Qt::white);
            p.setFont(FONT(13, true));
            p.drawText(QRectF(0, 0, 36, 36), Qt::AlignCenter, "D");
        }));
        tl->addWidget(label(text, "디스코드", SILVER, 10, true));
        auto* why = label(
            text, "연결하면 파티에 들어갔을 때 그 파티만 보이는 음성 채널로 바로 들어갈 수 있습니다", DIM, 8);
        why->setWordWrap(true);
        // The cap makes the long sentence wrap within 430 px instead of asking for the whole row.
        why->setMaximumWidth(430);
        tl->addWidget(why);
        rl->addWidget(text, 1);
        rl->addWidget(new Btn(
            row, "디스코드 연결",
            [ap] {
                if (ap && ap->hooks.discord_link) ap->hooks.discord_link(*ap);
            },
            false, 9, 0, 24, {}, "#ffffff", 14, DISCORD));
    }
    lay->addWidget(row);
    if (!linked) {
        auto* foot = label(c,
                           "처음 한 번만 · 브라우저에서 디스코드 허락 창이 뜹니다 · 디스코드 이름은 다른 "
                           "사람에게 보이지 않습니다",
                           FAINT, 8);
        foot->setWordWrap(true);
        foot->setContentsMargins(16, 0, 16, 10);
        lay->addWidget(foot);
    }
    cards->addWidget(c);
}

}  // namespace

// The page must already have its column layout, since column_of fetches it. The caller gets the
// inner tab frame, not the head, and adds its tabs to that frame's layout.
QWidget* page_head(QWidget* page, const QString& title) {
    QVBoxLayout* col = column_of(page);
    auto* head = new QWidget(page);
    auto* hl = new QVBoxLayout(head);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    auto* t = label(head, title, SILVER, 13, true);
    t->setContentsMargins(24, 16, 0, 6);
    hl->addWidget(t);
    auto* tabs_slot = new QWidget(head);
    auto* sl = new QHBoxLayout(tabs_slot);
    sl->setContentsMargins(20, 0, 20, 0);
    auto* tabs = new QFrame(tabs_slot);
    tabs->setObjectName("page_tabs");
    set_bg(tabs, MAIN_BG);
    // Passing the frame to the constructor installs the layout, so the next line can reach it
    // through tabs->layout().
    new QHBoxLayout(tabs);
    tabs->layout()->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(tabs);
    hl->addWidget(tabs_slot);
    hl->addSpacing(10);
    auto* line = new QFrame(head);
    line->setFixedHeight(1);
    set_bg(line, LINE);
    hl->addWidget(line);
    col->addWidget(head, 0, Qt::AlignTop);
    return tabs;
}

// Must be given a page with a column layout. Order matters here, since the column shows its parts
// in the order they are added.
void build_home(App& app, QWidget* page) {
    MainView* mv = main_view(app);
    Hooks& h = app.hooks;
    QVBoxLayout* col = column_of(page);

    auto* head = new QWidget(page);
    auto* hl = new QVBoxLayout(head);
    hl->setContentsMargins(28, 22, 28, 0);
    hl->setSpacing(4);
    hl->addWidget(label(head, "도르잔에 오신 것을 환영합니다", SILVER, 15, true));
    // Without a main view the greeting line is simply empty. Otherwise it is the text
    // MainView::show_me last composed.
    auto* greet = label(head, mv ? mv->me_text() : QString(), DIM, 10);
    greet->setObjectName("me_text");
    hl->addWidget(greet);
    col->addWidget(head);
    col->addSpacing(12);

    auto* scroll = new Scroller(page, MAIN_BG);
    scroll->setObjectName("home_scroll");
    auto* scroll_slot = new QWidget(page);
    auto* ssl = new QVBoxLayout(scroll_slot);
    ssl->setContentsMargins(24, 0, 12, 26);
    ssl->addWidget(scroll);
    // The stretch gives the scroll area the height left over, so only the cards scroll and the
    // greeting does not.
    col->addWidget(scroll_slot, 1);

    auto* cards_box = new QWidget(scroll->inner());
    auto* cards = new QVBoxLayout(cards_box);
    cards->setContentsMargins(4, 0, 12, 0);
    cards->setSpacing(8);
    scroll->box()->addWidget(cards_box);

    // Profile card.
    auto* prof = card(cards_box);
    auto* pl = new QVBoxLayout(prof);
    pl->setContentsMargins(16, 14, 16, 14);
    if (profile_editing(app)) {
        // The hook may be absent or return nothing. profile_form_shown is told the result in
        // either case, and the card then stays empty.
        QWidget* form = h.profile_form ? h.profile_form(app, prof) : nullptr;
        profile_form_shown(app, form);
        if (form) pl->addWidget(form);
    } else {
        // Passing null reports that this build has no form, so each build makes exactly one such
        // report.
        profile_form_shown(app, nullptr);
        if (!my_profile(app)) {
            auto* wait = label(prof, "불러오는 중…", FAINT, 9);
            wait->setObjectName("profile_loading");
            wait->setContentsMargins(0, 16, 0, 16);
            pl->addWidget(wait);
        } else if (h.profile_view) {
            // Unlike the form, the view is drawn by the hook straight into the card, and no
            // returned widget is added here.
            h.profile_view(app, prof);
        }
    }
    cards->addWidget(prof);

    // Discord card, once the link state is known and ready.
    if (const QJsonObject* d = discord_record(app); d && !(d->contains("ready") && !truthy(*d, "ready")))
        discord_card(app, cards_box, cards);

    // The hook receives the card colour after T has mapped it to the theme, not the raw HOME_CARD
    // value.
    if (h.app_card) h.app_card(app, cards_box, T(HOME_CARD));

    // A child of the page but not part of its column, so scrolling leaves it where it is.
    auto* ver = label(page, APP_NAME + " " + APP_VERSION, FAINT, 8);
    ver->setObjectName("home_version");
    new CornerPin(ver, 10, 6);
    // A child made outside a layout on a page already visible would stay hidden without this call.
    ver->show();
}

// Forced, because the form being left is on the home page itself and has to be replaced by the
// view.
void home_edit_cancel(App& app) {
    profile_edit_end(app);
    app.show_page("home", true);
}

// The second argument of show_page is true just when home is the page on show. Coming from another
// page, such as info, this is an ordinary switch; on home it forces a rebuild so that the form
// replaces the view.
void profile_edit_open(App& app) {
    profile_edit_begin(app);  // editing anew starts from the stored profile
    // The home page's requests ask for a missing profile, forced or not: asked once.
    app.show_page("home", app.shell_state().page == QLatin1String("home"));
}

}  // namespace dorzan
