/*
 * Builds the megaphone page and refreshes it from the hub's state. The constructor lays out the
 * widgets and wires their callbacks; redraw then reads the server, search text, rows and "more"
 * flags from horn_state and pushes them into those widgets, replacing the alert card. redraw_horn
 * reuses the page it finds by object name and otherwise falls back to build_horn, and both end in
 * redraw.
 */
#include "market/horn_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "hub/app.h"
#include "hub/servers.h"
#include "market/horn_alert.h"
#include "market/horn_feed.h"
#include "market/horn_state.h"
#include "ui/btn.h"
#include "ui/widgets.h"

namespace dorzan {

HornRow horn_row(const App& app, const HornLine& line) {
    HornRow r;
    r.time = horn_clock(line.t);
    r.sender = line.n;
    r.ch = line.ch;
    r.cnt = line.cnt;
    r.msg = line.msg;
    r.hit = !horn_hit(app, line.msg_low).isEmpty();
    return r;
}

HornPage::HornPage(App& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("horn_page");
    set_bg(this, MAIN_BG);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* head = new QWidget(this);
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(24, 16, 24, 6);
    hl->setSpacing(10);
    hl->addWidget(label(head, QStringLiteral("거뿔 확인"), SILVER, 13, true));
    state_ = label(head, {}, FAINT, 9);
    state_->setObjectName("horn_state");
    hl->addWidget(state_, 0, Qt::AlignBottom);
    hl->addStretch();
    col->addWidget(head);

    auto* tabs = new QWidget(this);
    auto* tl = new QHBoxLayout(tabs);
    tl->setContentsMargins(20, 0, 20, 6);
    tl->setSpacing(4);
    // The callbacks below test this pointer, so a click or a typed search that arrives after the
    // app is gone does nothing.
    QPointer<App> ap(&app);
    for (const QString& s : HORN_SERVERS) {
        auto* b = new Btn(tabs, s, [ap, s] {
            if (ap) set_horn_srv(*ap, s);
        });
        b->setObjectName("horn_tab");
        tabs_.insert(s, b);
        tl->addWidget(b);
    }
    tl->addStretch();
    search_ = hint_entry(
        tabs, QStringLiteral("찾기 (예: 브리, 글렌)"),
        [ap] {
            if (ap) horn_typed(*ap);
        },
        26);
    search_->setObjectName("horn_search");
    // A rebuilt page takes over the search still in force, so the box and the rows agree.
    if (!app.horn_state().horn_find.isEmpty()) search_->set_value(app.horn_state().horn_find);
    tl->addWidget(search_);
    col->addWidget(tabs);

    card_slot_ = new QWidget(this);
    auto* cl = new QVBoxLayout(card_slot_);
    cl->setContentsMargins(20, 2, 20, 8);
    col->addWidget(card_slot_);
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    set_bg(line, LINE);
    col->addWidget(line);

    list_ = new HornList(this);
    list_->on_more = [ap] {
        if (ap) horn_more_ask(*ap, ap->horn_state().horn_srv);
    };
    list_->on_sender = [ap](QWidget* anchor, const QString& name) {
        if (!ap) return;
        // Read at click time, as the chosen server can change while the page stays open.
        const QString srv = ap->horn_state().horn_srv;
        horn_pop(
            *ap, [srv, name](App& a, QWidget* at) -> HornPop* { return new HornNamePop(a, at, srv, name); },
            anchor);
    };
    col->addWidget(list_, 1);

    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    set_bg(rule, LINE);
    col->addWidget(rule);
    auto* foot = new QWidget(this);
    set_bg(foot, PANEL);
    auto* fl = new QHBoxLayout(foot);
    fl->setContentsMargins(20, 4, 20, 4);
    note_ = label(foot, {}, FAINT, 8);
    note_->setObjectName("horn_note");
    fl->addWidget(note_);
    fl->addStretch();
    fl->addWidget(label(foot, QStringLiteral("Data based on TURBEN Open API"), FAINT, 8));
    col->addWidget(foot);
}

void HornPage::set_note(const QString& text) {
    note_->setText(text);
}

void HornPage::redraw() {
    App& app = app_;
    const QString srv = app.horn_state().horn_srv;
    for (auto it = tabs_.begin(); it != tabs_.end(); ++it) it.value()->set_strong(it.key() == srv);
    const auto [text, colour] = horn_state_text(app);
    state_->setText(text);
    state_->setStyleSheet(QString("color:%1;").arg(colour));

    // deleteLater frees the old card only back in the event loop, so it is hidden now to keep two
    // cards from showing together.
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
    card_ = horn_alert_card(app, card_slot_);
    card_slot_->layout()->addWidget(card_);

    const QList<HornLine> rows = horn_rows(app, srv);
    // Counts every matching row, not just those inside the window.
    app.horn_state().horn_count = {srv, app.horn_state().horn_find, int(rows.size()), true};
    const int window = app.horn_state().horn_show.value(srv, HORN_SHOW);
    // A search whose result box exists goes by that box's flag; without a search, or before its
    // box is there, the server's own flag decides.
    const bool service_more = !app.horn_state().horn_find.isEmpty() &&
                                      app.horn_state().horn_found.contains({srv, app.horn_state().horn_find})
                                  ? app.horn_state().horn_found.value({srv, app.horn_state().horn_find}).more
                                  : app.horn_state().horn_more.value(srv);
    const int shown = std::min<int>(window, rows.size());
    std::vector<HornRow> out;
    out.reserve(size_t(shown));
    // The list wants the oldest row first while index 0 is the newest: with 500 rows and a window
    // of 200, indices 199 down to 0 are pushed.
    for (int i = shown - 1; i >= 0; --i) out.push_back(horn_row(app, rows[i]));
    // "More" stands for rows held here but outside the window as well as for rows the service
    // still has.
    list_->set_rows(std::move(out), rows.size() > window || service_more);
    set_note(horn_note(app, int(rows.size())));
    // Good for one redraw: the flag is cleared as it is read, and the next redraw goes to the
    // bottom again.
    if (app.horn_state().horn_keep_top) {
        app.horn_state().horn_keep_top = false;
        list_->to_top();
    } else {
        list_->to_bottom();
    }
}

void build_horn(App& app, QWidget* page) {
    auto* col = qobject_cast<QVBoxLayout*>(page->layout());
    if (!col) {
        col = new QVBoxLayout(page);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
    }
    auto* p = new HornPage(app, page);
    col->addWidget(p);
    // Set before redraw, so code reached from there already finds the new page.
    app.horn_state().horn_view = p;
    p->redraw();
}

void redraw_horn(App& app, QWidget* page) {
    auto* p = page->findChild<HornPage*>("horn_page");
    if (!p) return build_horn(app, page);
    app.horn_state().horn_view = p;
    // Closed first, because the redraw may replace the widget the popup is anchored to.
    kw_pop_close(app);
    p->redraw();
}

}  // namespace dorzan
