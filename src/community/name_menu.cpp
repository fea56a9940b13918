/*
 * Builds a pop-up menu of coloured rows and runs the action of the row that is clicked.
 * name_menu_rows decides the rows, and the separator count and height are worked out from their
 * colours before any widget is made. A click goes through choose(), which closes the menu and then
 * runs the action. The menu also closes when keyboard focus leaves it, after a short delay and a
 * second look.
 */
#include "community/name_menu.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "community/friends.h"
#include "hub/app.h"
#include "hub/hooks.h"
#include "shell/floating_menus.h"
#include "ui/anim.h"
#include "ui/kit_host.h"
#include "ui/pill.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

QString profile_colour() {
    return T(QStringLiteral("#96beff"));
}

QFrame* menu_line(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    set_bg(line, LINE);
    return line;
}

}  // namespace

// The default rows come in only when the caller gives none. The profile row is added in front of
// either set and shifts the others by one, so row indexes always refer to the finished list.
QList<MenuItem> name_menu_rows(App& app, const QString& nick, const QList<MenuItem>& items, bool profile) {
    QList<MenuItem> rows = items;
    App* a = &app;
    if (rows.isEmpty())
        rows = {
            {QStringLiteral("친구 신청"), SILVER, [a, nick] { friend_add(*a, nick); }},
            {QStringLiteral("메시지 보내기"), SILVER, [a, nick] { open_msg(*a, nick); }},
            {QStringLiteral("쪽지 보내기"), SILVER, [a, nick] { open_note(*a, nick); }},
            {QStringLiteral("차단하기"), RED, [a, nick] { block(*a, nick); }},
        };
    if (profile)
        rows.prepend(
            {QStringLiteral("프로필 보기"), profile_colour(), [a, nick] { profile_open(*a, nick); }});
    return rows;
}

// A line goes under the profile row and wherever a red or gold row follows a silver one. For the
// default rows with profile, the colours are profile, silver, silver, silver, red, so rows 1 and 4
// get a line.
bool menu_break_before(const QStringList& colours, int i, bool profile) {
    if (i <= 0 || i >= colours.size()) return false;
    if (profile && i == 1) return true;
    const QString& c = colours[i];
    return (c == RED || c == GOLD) && colours[i - 1] == SILVER;
}

// The count must match the lines that menu_break_before lets the constructor draw, because the
// fixed height is computed from it. The default rows with profile give 1 for the profile row and 1
// for the red row, so 2.
int menu_separators(const QStringList& colours, bool profile) {
    int n = profile && colours.size() > 1 ? 1 : 0;
    for (int i = 1; i < colours.size(); ++i) {
        const QString& c = colours[i];
        if ((c == RED || c == GOLD) && colours[i - 1] == SILVER) ++n;
    }
    return n;
}

// Five rows with two separators give 44 + 155 + 16 + 10 = 225 pixels. A change to the margins in
// the constructor has to be carried over here.
int menu_height(int rows, int separators) {
    return 44 + 31 * rows + 8 * separators + 10;
}

namespace {
QStringList colours_of(const QList<MenuItem>& rows) {
    QStringList out;
    for (const MenuItem& r : rows) out << r.colour;
    return out;
}
}  // namespace

NameMenu::NameMenu(App& app, const QString& nick, int x, int y, const QList<MenuItem>& items, bool profile,
                   int width, const QString& title)
    : Floating(&app.kit(), width, 10, x, y), app_(&app), rows_(name_menu_rows(app, nick, items, profile)) {
    const QStringList colours = colours_of(rows_);
    seps_ = menu_separators(colours, profile);
    setFixedSize(width, menu_height(int(rows_.size()), seps_));

    // The earlier menu is closed before this one is registered as the open menu, so the close
    // cannot fall on the new one.
    close_menu(app, true);
    menu_panel_set(app, this);
    setProperty("born", menu_clock());
    watch_front(app);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(12, 8, 12, 4);
    head->setSpacing(0);
    // A title takes the place of the nick; with neither, the head holds only a pixel of space.
    if (!title.isEmpty()) {
        head->addWidget(label(this, title, FAINT, 8, false, POP));
    } else if (!nick.isEmpty()) {
        head->addWidget(label(this, bare(nick), SILVER, 10, true, POP));
        head->addSpacing(5);
        head->addWidget(srv_tag(this, nick), 0, Qt::AlignVCenter);
    } else {
        head->addSpacing(1);
    }
    head->addStretch(1);
    col->addLayout(head);
    auto* under = new QHBoxLayout;
    under->setContentsMargins(8, 0, 8, 0);
    under->addWidget(menu_line(this));
    col->addLayout(under);

    for (int i = 0; i < rows_.size(); ++i) {
        if (menu_break_before(colours, i, profile)) {
            auto* sep = new QHBoxLayout;
            sep->setContentsMargins(8, 3, 8, 0);
            sep->addWidget(menu_line(this));
            col->addLayout(sep);
        }
        QLabel* row = label(this, QStringLiteral("  ") + rows_[i].text, rows_[i].colour, 9, false, POP);
        row->setObjectName(QStringLiteral("menu_row"));
        row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->setContentsMargins(6, 5, 6, 5);
        auto* wrap = new QHBoxLayout;
        wrap->setContentsMargins(6, 1, 6, 1);
        wrap->addWidget(row);
        col->addLayout(wrap);
        // choose() ends the menu, so the handler holds a guarded pointer and does nothing once the
        // menu is gone.
        QPointer<NameMenu> self(this);
        hoverable({row}, POP, HOV, [self, i](QMouseEvent*) {
            if (self) self->choose(i);
        });
    }
    col->addStretch(1);

    connect(qApp, &QApplication::focusChanged, this, &NameMenu::focus_moved);
    QPointer<NameMenu> self(this);
    // The menu takes the focus a moment after it is built. It may have been closed by then, hence
    // the guard.
    after(this, 30, [self] {
        if (!self) return;
        self->activateWindow();
        self->setFocus(Qt::OtherFocusReason);
    });
}

// The application's focus signal still fires while the widget part goes down.
NameMenu::~NameMenu() {
    disconnect(qApp, nullptr, this, nullptr);
}

// The menu is unregistered and hidden at once but deleted later, because end() can run inside a
// click handler of one of its own rows.
void NameMenu::end() {
    if (app_) floating_gone(*app_, this);
    hide();
    deleteLater();
}

void NameMenu::choose(int i) {
    if (i < 0 || i >= rows_.size()) return;
    // The action is copied out before end(), so running it no longer depends on the menu or its
    // rows. It may open another menu or window.
    auto action = rows_[i].action;
    end();
    if (action) action();
}

void NameMenu::close_if_away() {
    if (!has_focus(this)) end();
}

// Only a move from inside the menu to outside it counts, and focus going to no widget is outside
// too. The check is repeated after 80 ms, so focus that has come back by then keeps the menu open.
void NameMenu::focus_moved(QWidget* old, QWidget* now) {
    const bool was_in = old && (old == this || isAncestorOf(old));
    const bool is_in = now && (now == this || isAncestorOf(now));
    if (!was_in || is_in) return;
    QPointer<NameMenu> self(this);
    after(this, 80, [self] {
        if (self) self->close_if_away();
    });
}

}  // namespace dorzan
