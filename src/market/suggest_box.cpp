/*
 * Shows name suggestions under the auction search box and runs the search when one is chosen.
 * Typing leads from suggest_key through suggest_find to the list; a click or Enter on a row goes
 * through suggest_pick, which fills the box and searches. At most one list is current, held in
 * auc_state, and it is reused while the user types. Losing focus closes it after a short delay,
 * unless the focus has returned by then.
 */
#include "market/suggest_box.h"

#include <QMouseEvent>
#include <QTimer>

#include "hub/app.h"
#include "market/auc_state.h"
#include "market/auction_page.h"
#include "market/item_suggest.h"

namespace dorzan {

SuggestBox::SuggestBox(App& app) : NameRows(app.root, ROWS, "#464e6c"), app_(app) {
    setObjectName("suggest_box");
    // The list must appear without taking activation, or typing in the search box would be
    // interrupted. Mouse tracking lets rows light up with no button held.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
}

void SuggestBox::fill(const QStringList& names, QWidget* box) {
    // Starts with no row selected, so Enter searches for the typed text until the user moves onto
    // a row.
    set_names(names, -1);
    place_under(box);
}

void SuggestBox::place_under(QWidget* box) {
    if (!box || !parentWidget()) return;
    // The list is a child of the root window, so the position just below the search box is
    // converted to the root's coordinates.
    const QPoint at = box->mapTo(parentWidget(), QPoint(0, box->height()));
    const int rows = std::min<int>(int(names_.size()), ROWS);
    // The height fits the names up to ROWS rows, plus 1 for the border at the top and bottom.
    // Three names give 3 * ROW_H + 2.
    setGeometry(at.x(), at.y(), std::max(300, box->width()), rows * ROW_H + 2);
    show();
    raise();
}

void SuggestBox::hover(int y) {
    const int r = row_at(y);
    if (r < 0 || r == sel_) return;
    sel_ = r;
    update();
}

void SuggestBox::click(int y) {
    // The first and last pixel lines are border and belong to no row.
    if (y < 1 || y >= height() - 1) return;
    const int r = row_at(y);
    if (r < 0) return;
    suggest_pick(app_, names_[r]);
}

void SuggestBox::move(int step) {
    if (names_.isEmpty()) return;
    // With nothing selected, a step down starts at the first name and a step up at the last.
    select(sel_ < 0 ? (step > 0 ? 0 : int(names_.size()) - 1) : sel_ + step);
}

std::optional<QString> SuggestBox::chosen() const {
    if (sel_ < 0 || sel_ >= names_.size()) return std::nullopt;
    return names_[sel_];
}

void SuggestBox::close() {
    hide();
    deleteLater();
}

// Press, drag and double-click are swallowed so neither the selection nor the focus moves; the
// release picks.
void SuggestBox::mousePressEvent(QMouseEvent* e) {
    e->accept();
}
void SuggestBox::mouseMoveEvent(QMouseEvent* e) {
    hover(int(e->position().y()));
    e->accept();
}
void SuggestBox::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() == Qt::LeftButton) click(int(e->position().y()));
}
void SuggestBox::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
}

SuggestBox* suggest_box(App& app) {
    return qobject_cast<SuggestBox*>(app.auc_state().suggest.data());
}

namespace {
AucNameBox* name_box(App& app) {
    return qobject_cast<AucNameBox*>(app.auc_state().auc_box.data());
}
}  // namespace

void suggest_show(App& app, const QString& text) {
    const QStringList names = suggest_find(app.auc_state().auc_index, text, 60);
    if (names.isEmpty()) return suggest_close(app);
    SuggestBox* box = suggest_box(app);
    if (!box) {
        // The list needs the root window as its parent, so nothing is shown before that exists.
        if (!app.root) return;
        box = new SuggestBox(app);
        app.auc_state().suggest = box;
    }
    box->fill(names, app.auc_state().auc_box);
}

void suggest_key(App& app) {
    AucNameBox* box = name_box(app);
    if (!box) return;
    app.auc_state().auc_typing = box->value();
    suggest_show(app, box->typed());
}

// With the list closed, a step down opens it for the typed text without selecting a row; a step up
// does nothing.
void suggest_move(App& app, int step) {
    if (SuggestBox* box = suggest_box(app)) return box->move(step);
    if (step > 0)
        if (AucNameBox* nb = name_box(app)) suggest_show(app, nb->typed());
}

void suggest_enter(App& app) {
    if (SuggestBox* box = suggest_box(app))
        if (const auto name = box->chosen()) return suggest_pick(app, *name);
    auc_search(app);
}

void suggest_close(App& app) {
    if (SuggestBox* box = suggest_box(app)) box->close();
    // The pointer is cleared by hand because the deletion is delayed. Otherwise the next
    // suggest_show would refill a list that is about to be destroyed.
    app.auc_state().suggest.clear();
}

void suggest_focus_out(App& app) {
    app.auc_state().auc_focus = false;
    suggest_later_close(app);
}

void suggest_later_close(App& app) {
    // A newer request restarts the wait, so the earlier timer is stopped and only one check is
    // pending.
    if (app.auc_state().suggest_job) {
        app.auc_state().suggest_job->stop();
        app.auc_state().suggest_job->deleteLater();
    }
    auto* t = new QTimer(&app);
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, &app, [&app] { suggest_check(app); });
    app.auc_state().suggest_job = t;
    t->start(SUGGEST_CLOSE_MS);
}

void suggest_check(App& app) {
    if (app.auc_state().suggest_job) app.auc_state().suggest_job->deleteLater();
    app.auc_state().suggest_job.clear();
    // Focus came back to the search box during the delay, so the list stays open.
    if (suggest_box(app) && app.auc_state().auc_box && app.auc_state().auc_box->hasFocus()) return;
    suggest_close(app);
}

void suggest_follow(App& app) {
    if (SuggestBox* box = suggest_box(app)) box->place_under(app.auc_state().auc_box);
}

void suggest_pick(App& app, const QString& name) {
    // The name may refer to a string inside the list being closed. It remains valid here because
    // close only schedules the deletion.
    suggest_close(app);
    app.auc_state().auc_typing = name;
    if (AucNameBox* box = name_box(app)) {
        box->set_value(name);
        box->setFocus(Qt::OtherFocusReason);
    }
    auc_search(app);
}

void suggest_click_away(App& app, QWidget* pressed) {
    SuggestBox* box = suggest_box(app);
    if (!box || !pressed) return;
    // A press inside the list must not close it, since the release is what picks the name. Presses
    // in the search box are exempt as well.
    if (box == pressed || box->isAncestorOf(pressed)) return;
    if (app.auc_state().auc_box &&
        (app.auc_state().auc_box == pressed || app.auc_state().auc_box->isAncestorOf(pressed)))
        return;
    suggest_close(app);
}

}  // namespace dorzan
