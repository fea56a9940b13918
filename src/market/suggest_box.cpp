#include "market/suggest_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include "hub/app.h"
#include "market/auction_page.h"
#include "market/item_suggest.h"
#include "ui/fonts.h"
#include "ui/theme.h"

namespace dorzan {

SuggestBox::SuggestBox(App& app) : QFrame(app.root), app_(app) {
    setObjectName("suggest_box");
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    setFont(FONT(9));
}

void SuggestBox::fill(const QStringList& names, QWidget* box) {
    names_ = names;
    sel_ = -1;
    top_ = 0;
    place_under(box);
    update();
}

void SuggestBox::place_under(QWidget* box) {
    if (!box || !parentWidget()) return;
    const QPoint at = box->mapTo(parentWidget(), QPoint(0, box->height()));
    const int rows = std::min<int>(int(names_.size()), ROWS);
    setGeometry(at.x(), at.y(), std::max(300, box->width()), rows * ROW_H + 2);
    show();
    raise();
}

int SuggestBox::row_at(int y) const {
    if (names_.isEmpty()) return -1;
    return std::clamp(top_ + (y - 1) / ROW_H, 0, int(names_.size()) - 1);
}

void SuggestBox::show_row(int i) {
    if (i < top_) top_ = i;
    if (i >= top_ + ROWS) top_ = i - ROWS + 1;
}

void SuggestBox::hover(int y) {
    const int r = row_at(y);
    if (r < 0 || r == sel_) return;
    sel_ = r;
    update();
}

void SuggestBox::click(int y) {
    if (y < 1 || y >= height() - 1) return;
    const int r = row_at(y);
    if (r < 0) return;
    suggest_pick(app_, names_[r]);
}

void SuggestBox::move(int step) {
    if (names_.isEmpty()) return;
    const int next = sel_ < 0 ? (step > 0 ? 0 : int(names_.size()) - 1) : sel_ + step;
    sel_ = std::clamp(next, 0, int(names_.size()) - 1);
    show_row(sel_);
    update();
}

std::optional<QString> SuggestBox::chosen() const {
    if (sel_ < 0 || sel_ >= names_.size()) return std::nullopt;
    return names_[sel_];
}

void SuggestBox::close() {
    hide();
    deleteLater();
}

void SuggestBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(POP));
    p.setPen(QColor(T("#464e6c")));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(font());
    const int end = std::min<int>(int(names_.size()), top_ + ROWS);
    for (int i = top_; i < end; ++i) {
        const QRect r(1, 1 + (i - top_) * ROW_H, width() - 2, ROW_H);
        if (i == sel_) p.fillRect(r, QColor(T("#2a3350")));
        p.setPen(QColor(SILVER));
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, "  " + names_[i]);
    }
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
void SuggestBox::wheelEvent(QWheelEvent* e) {
    const int n = int(names_.size());
    top_ = std::clamp(top_ - e->angleDelta().y() / 40, 0, std::max(0, n - ROWS));
    update();
    e->accept();
}

SuggestBox* suggest_box(App& app) {
    return qobject_cast<SuggestBox*>(app.suggest.data());
}

namespace {
AucNameBox* name_box(App& app) {
    return qobject_cast<AucNameBox*>(app.auc_box.data());
}
}  // namespace

void suggest_show(App& app, const QString& text) {
    const QStringList names = suggest_find(app.auc_index, text, 60);
    if (names.isEmpty()) return suggest_close(app);
    SuggestBox* box = suggest_box(app);
    if (!box) {
        if (!app.root) return;
        box = new SuggestBox(app);
        app.suggest = box;
    }
    box->fill(names, app.auc_box);
}

void suggest_key(App& app) {
    AucNameBox* box = name_box(app);
    if (!box) return;
    app.auc_typing = box->value();
    suggest_show(app, box->typed());
}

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
    app.suggest.clear();
}

void suggest_focus_out(App& app) {
    app.auc_focus = false;
    suggest_later_close(app);
}

void suggest_later_close(App& app) {
    if (app.suggest_job) {
        app.suggest_job->stop();
        app.suggest_job->deleteLater();
    }
    auto* t = new QTimer(&app);
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, &app, [&app] { suggest_check(app); });
    app.suggest_job = t;
    t->start(SUGGEST_CLOSE_MS);
}

void suggest_check(App& app) {
    if (app.suggest_job) app.suggest_job->deleteLater();
    app.suggest_job.clear();
    if (suggest_box(app) && app.auc_box && app.auc_box->hasFocus()) return;
    suggest_close(app);
}

void suggest_follow(App& app) {
    if (SuggestBox* box = suggest_box(app)) box->place_under(app.auc_box);
}

void suggest_pick(App& app, const QString& name) {
    suggest_close(app);
    app.auc_typing = name;
    if (AucNameBox* box = name_box(app)) {
        box->set_value(name);
        box->setFocus(Qt::OtherFocusReason);
    }
    auc_search(app);
}

void suggest_click_away(App& app, QWidget* pressed) {
    SuggestBox* box = suggest_box(app);
    if (!box || !pressed) return;
    if (box == pressed || box->isAncestorOf(pressed)) return;
    if (app.auc_box && (app.auc_box == pressed || app.auc_box->isAncestorOf(pressed))) return;
    suggest_close(app);
}

}  // namespace dorzan
