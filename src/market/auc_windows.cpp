/*
 * Builds the option filter window and the saved-search window, both of which work on the AucState
 * held by App. The filter window fills its rows from auc_filters and writes them back on apply or
 * clear; the other window stores copies of the current conditions in favors and puts a chosen one
 * back. Applying filters or using a saved search first updates the state, then closes the window,
 * then calls auc_search. auc_win and fav_win point to the open window of each kind, which is
 * closed before another is made.
 */
#include "market/auc_windows.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QVBoxLayout>
#include <cmath>

#include "hub/app.h"
#include "market/auc_state.h"
#include "market/auc_texts.h"
#include "market/auction_page.h"
#include "ui/btn.h"
#include "ui/floating.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/platform_services.h"
#include "ui/text_cut.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {
// Whole numbers are printed in full, without an exponent. The limit of 9.0e15 is just under 2^53,
// up to which a double holds every integer exactly. Others get up to 15 significant digits, so
// 0.25 stays "0.25"; a missing or non-numeric value gives empty text.
QString number_text(const QJsonValue& v) {
    if (!v.isDouble()) return {};
    const double d = v.toDouble();
    return d == std::trunc(d) && std::fabs(d) < 9.0e15 ? QString::number(qint64(d))
                                                       : QString::number(d, 'g', 15);
}
}  // namespace

bool favor_save(App& app) {
    QSaveFile f(base_dir() + "/" + QString::fromUtf8(FAVOR_FILE));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QJsonDocument(app.auc_state().favors).toJson(QJsonDocument::Indented));
    // QSaveFile writes to a temporary file and puts it in place only here, so a failed write
    // leaves the earlier file as it was. commit() also returns false when the write before it
    // failed.
    return f.commit();
}

void auc_options(App& app) {
    if (auc_list(app.auc_state()).isEmpty())
        return app.notice("먼저 아이템을 찾아 주세요. 찾은 매물에 있는 옵션만 고를 수 있습니다.", false);
    // QWidget::close is not virtual and auc_win is a plain QWidget pointer, so the cast is needed
    // to reach this class's own close().
    if (auto* old = qobject_cast<OptionWindow*>(app.auc_state().auc_win.data())) old->close();
    auto* w = new OptionWindow(app);
    app.auc_state().auc_win = w;
    w->show();
}

void auc_favors(App& app) {
    if (auto* old = qobject_cast<FavorWindow*>(app.auc_state().fav_win.data())) old->close();
    auto* w = new FavorWindow(app);
    app.auc_state().fav_win = w;
    w->show();
}

// ---- option filters

OptionWindow::OptionWindow(App& app) : ChildWindow(&app.kit(), "세부 옵션 검색", 430, 500), app_(app) {
    setObjectName("option_window");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(8);
    col->addWidget(label(this, "옵션을 고르고 조건을 넣은 뒤 찾기를 누르세요", DIM, 9));
    list_ = new QWidget(this);
    auto* ll = new QVBoxLayout(list_);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(8);
    col->addWidget(list_);
    col->addStretch(1);
    auto* foot = new QHBoxLayout;
    foot->addWidget(new Btn(this, "조건 추가", [this] { add_row(); }));
    foot->addStretch(1);
    foot->addWidget(new Btn(this, "초기화", [this] { clear(); }));
    foot->addWidget(new Btn(
        this, "찾기", [this] { apply(); }, true));
    col->addLayout(foot);
    // Filters past the fifth get no row, and apply() writes back only what the rows hold. Entries
    // that are not objects are passed over without using up a row, and one blank row appears when
    // nothing was restored.
    int n = 0;
    for (const QJsonValue& f : app_.auc_state().auc_filters)
        if (f.isObject() && n < ROWS) {
            add_row(f.toObject());
            ++n;
        }
    if (n == 0) add_row();
}

void OptionWindow::add_row(const std::optional<QJsonObject>& start) {
    if (rows_.size() >= ROWS) return;
    Row r;
    // The button callbacks keep this index. It stays right because rows are only added at the end
    // or cleared all together; removing a single row would leave later callbacks pointing at the
    // wrong one.
    const int i = int(rows_.size());
    r.box = new QWidget(list_);
    auto* rc = new QVBoxLayout(r.box);
    rc->setContentsMargins(0, 0, 0, 0);
    rc->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->addWidget(label(r.box, QString("옵션 검색 %1").arg(i + 1), SILVER, 9, true));
    if (start) {
        // The row keeps the sent name; only the button's text uses the shown one.
        r.opt = str(*start, "opt");
        r.grade = str(*start, "grade");
    }
    r.opt_btn = new Btn(
        r.box, r.opt.isEmpty() ? "없음" : AUC_SHOW_NAME(r.opt), [this, i] { choose(i); }, false, 9, 150);
    top->addWidget(r.opt_btn);
    top->addStretch(1);
    rc->addLayout(top);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(4);
    auto* name = new HintEntry(r.box, "이름 (예: 체력)", {}, 16);
    auto* mn = new HintEntry(r.box, "최소", {}, 8);
    auto* mx = new HintEntry(r.box, "최대", {}, 8);
    r.name = name;
    r.min = mn;
    r.max = mx;
    r.tilde = label(r.box, "~", DIM, 9);
    r.grade_btn = new Btn(
        r.box, r.grade.isEmpty() ? "등급 전체" : r.grade, [this, i] { choose_grade(i); }, false, 8, 80);
    if (start) {
        name->set_value(str(*start, "name"));
        mn->set_value(number_text(start->value("min")));
        mx->set_value(number_text(start->value("max")));
    }
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(mn), static_cast<QWidget*>(r.tilde),
                       static_cast<QWidget*>(mx), static_cast<QWidget*>(r.grade_btn)})
        fields->addWidget(w);
    fields->addStretch(1);
    rc->addLayout(fields);
    qobject_cast<QVBoxLayout*>(list_->layout())->addWidget(r.box);
    rows_.append(r);
    // shape() looks the row up in rows_, so it can run only after the append.
    shape(i);
}

void OptionWindow::choose(int row) {
    if (row < 0 || row >= rows_.size()) return;
    QStringList items{"없음"};
    // The choices come from the listings now held, not from the full table, so without results
    // only "없음" is offered.
    for (const QString& o : auc_have_opts(app_.auc_state())) items << AUC_SHOW_NAME(o);
    Btn* b = rows_[row].opt_btn;
    const QPoint at = b->mapToGlobal(QPoint(0, 30));
    // The pick list answers later through its callback, so the window is held by a guarded pointer
    // and an answer after its deletion is ignored.
    QPointer<OptionWindow> self(this);
    new PickList(
        &app_.kit(), items, at.x(), at.y(),
        [self, row](const QString& picked) {
            if (self) self->pick_option(row, picked);
        },
        180, this);
}

void OptionWindow::choose_grade(int row) {
    if (row < 0 || row >= rows_.size()) return;
    Btn* b = rows_[row].grade_btn;
    const QPoint at = b->mapToGlobal(QPoint(0, 30));
    QPointer<OptionWindow> self(this);
    new PickList(
        &app_.kit(), {"등급 전체", "S", "R", "A", "B", "C"}, at.x(), at.y(),
        [self, row](const QString& picked) {
            if (self) self->pick_grade(row, picked);
        },
        120, this);
}

void OptionWindow::pick_option(int row, const QString& shown) {
    if (row < 0 || row >= rows_.size()) return;
    // The list hands back the shown name, so it is translated before it is stored: "최대 공격력"
    // becomes "공격". "없음" is stored as empty, which makes apply() skip the row.
    rows_[row].opt = shown == "없음" ? QString() : AUC_REAL_NAME(shown);
    rows_[row].opt_btn->set_text(shown);
    shape(row);
}

void OptionWindow::pick_grade(int row, const QString& grade) {
    if (row < 0 || row >= rows_.size()) return;
    // "등급 전체" is kept as empty, so no grade condition is written for it.
    rows_[row].grade = grade == "등급 전체" ? QString() : grade;
    rows_[row].grade_btn->set_text(grade);
}

// Shows only the fields the option kind takes; no option, or one missing from the table, hides
// them all. Text in a hidden field is kept and comes back if a fitting kind is picked again.
void OptionWindow::shape(int row) {
    if (row < 0 || row >= rows_.size()) return;
    Row& r = rows_[row];
    const AucOpt* o = r.opt.isEmpty() ? nullptr : auc_opt(r.opt);
    r.name->setVisible(o && o->name);
    r.grade_btn->setVisible(o && o->grade);
    for (QWidget* w :
         {static_cast<QWidget*>(r.min), static_cast<QWidget*>(r.tilde), static_cast<QWidget*>(r.max)})
        w->setVisible(o && o->range);
}

void OptionWindow::clear() {
    for (Row& r : rows_) {
        r.box->hide();
        // deleteLater() waits for the event loop, so the box is unparented now, which takes it out
        // of the list's layout before the new first row goes in.
        r.box->setParent(nullptr);
        r.box->deleteLater();
    }
    rows_.clear();
    // The stored filters are emptied at once, but no search is started and the window stays open.
    app_.auc_state().auc_filters = QJsonArray();
    add_row();
}

// Turns the rows into filters, with only the fields the option kind takes, so text left in hidden
// fields has no effect. A row with "공격", minimum "1,200" and an empty maximum becomes opt "공격" and
// min 1200. A bound that is not a finite number is left out, but its row still makes a filter.
void OptionWindow::apply() {
    QJsonArray filters;
    for (const Row& r : rows_) {
        if (r.opt.isEmpty()) continue;
        const AucOpt* o = auc_opt(r.opt);
        QJsonObject f{{"opt", r.opt}};
        // The cast holds because add_row() puts only HintEntry objects in these fields.
        auto value = [](QLineEdit* e) { return static_cast<HintEntry*>(e)->value(); };
        if (o && o->name && !value(r.name).isEmpty()) f["name"] = value(r.name);
        if (o && o->grade && !r.grade.isEmpty()) f["grade"] = r.grade;
        if (o && o->range) {
            if (const auto v = auc_bound(value(r.min))) f["min"] = *v;
            if (const auto v = auc_bound(value(r.max))) f["max"] = *v;
        }
        filters << f;
    }
    app_.auc_state().auc_filters = filters;
    // The reference is taken first so that nothing after close() goes through this window.
    App& app = app_;
    close();
    auc_search(app);
}

// Hides QWidget::close. The window's own buttons lead here, so deletion is put off until their
// callbacks have returned. auc_win is cleared only if it still points here, which keeps a newer
// window's entry intact.
void OptionWindow::close() {
    if (app_.auc_state().auc_win == this) app_.auc_state().auc_win.clear();
    hide();
    deleteLater();
}

// A close that comes as a window event does not pass through close() above, so the pointer is
// cleared here as well.
void OptionWindow::closeEvent(QCloseEvent* e) {
    if (app_.auc_state().auc_win == this) app_.auc_state().auc_win.clear();
    ChildWindow::closeEvent(e);
}

// ---- saved searches

FavorWindow::FavorWindow(App& app) : ChildWindow(&app.kit(), "즐겨찾기 ★", 330, 470), app_(app) {
    setObjectName("favor_window");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 10);
    col->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(label(this, "저장한 검색", SILVER, 10, true));
    head->addStretch(1);
    head->addWidget(new Btn(
        this, "지금 조건 저장", [this] { save(); }, true, 8));
    col->addLayout(head);
    list_ = new Scroller(this, MAIN_BG);
    list_->box()->setSpacing(2);
    col->addWidget(list_, 1);
    col->addWidget(label(this, "줄을 누르면 그 조건으로 바로 찾습니다", FAINT, 8));
    render();
}

// Rebuilds the whole list. The rows' callbacks hold positions in favors, so this must run after
// each change to that array, as save_as() and drop() do.
void FavorWindow::render() {
    list_->clear();
    int shown = 0;
    const QString bg = T("#141724");
    for (int i = 0; i < app_.auc_state().favors.size(); ++i) {
        if (!app_.auc_state().favors[i].isObject()) continue;  // kept in the file, never listed
        const QJsonObject saved = app_.auc_state().favors[i].toObject();
        auto* row = new QWidget(list_->inner());
        row->setObjectName("favor_row");
        row->setFixedHeight(46);
        dorzan::set_bg(row, bg);
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(10, 4, 10, 4);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        const QString name = favor_str(saved, "name");
        QLabel* n = label(row, name.isEmpty() ? "이름 없음" : name, SILVER, 9, true);
        QLabel* t = label(row, favor_text(saved), DIM, 8);
        words->addWidget(n);
        words->addWidget(t);
        rl->addLayout(words, 1);
        QLabel* x = label(row, "×", FAINT, 10);
        x->setObjectName("favor_drop");
        rl->addWidget(x);
        // The index is the place in favors, not the place on screen. If entry 0 is not an object,
        // the first visible row carries index 1.
        hoverable({row, n, t}, bg, HOV, [this, i](QMouseEvent*) { use(i); });
        hoverable({x}, bg, HOV, [this, i](QMouseEvent*) { drop(i); });
        list_->box()->addWidget(row);
        ++shown;
    }
    // Counts the rows made, not the size of favors, so a list holding only unusable entries also
    // gets the empty text.
    if (shown == 0) {
        QLabel* none = label(list_->inner(), "저장한 검색이 없습니다", FAINT, 9);
        none->setObjectName("favor_none");
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 30, 0, 30);
        list_->box()->addWidget(none);
    }
    list_->box()->addStretch(1);
}

void FavorWindow::save() {
    // The name dialog is a separate window that may answer after this one is gone, hence the
    // guarded pointer.
    QPointer<FavorWindow> self(this);
    auto* ask =
        new AskName(&app_.kit(), "즐겨찾기 저장", "이 검색을 뭐라고 부를까요?", [self](const QString& name) {
            if (self) self->save_as(name);
        });
    ask->show();
}

// Stores the conditions as they stand when the name is given, not when the button was pressed.
// Text in auc_typing, typed but not yet searched, is not included. A blank name saves nothing, and
// a name already in use adds a second entry.
void FavorWindow::save_as(const QString& name) {
    const QString n = cut_code_points(name.trimmed(), 24);
    if (n.isEmpty()) return;
    app_.auc_state().favors.append(QJsonObject{{"name", n},
                                               {"q", app_.auc_state().auc_q},
                                               {"exact", app_.auc_state().auc_exact},
                                               {"cat", app_.auc_state().auc_cat},
                                               {"sort", app_.auc_state().auc_sort},
                                               {"desc", app_.auc_state().auc_desc},
                                               {"filters", app_.auc_state().auc_filters}});
    favor_save(app_);
    render();
}

void FavorWindow::drop(int index) {
    if (index < 0 || index >= app_.auc_state().favors.size()) return;
    // Later entries move down by one here, so the old rows' indexes are wrong until render()
    // replaces them.
    app_.auc_state().favors.removeAt(index);
    favor_save(app_);
    render();
}

// Replaces every condition of the current search, including those the saved entry lacks: a missing
// query becomes empty and an unknown sort becomes "price". The favor_ readers are used because the
// file may have been edited by hand.
void FavorWindow::use(int index) {
    if (index < 0 || index >= app_.auc_state().favors.size() || !app_.auc_state().favors[index].isObject())
        return;
    const QJsonObject saved = app_.auc_state().favors[index].toObject();
    App& app = app_;
    app.auc_state().auc_q = favor_str(saved, "q").trimmed();
    app.auc_state().auc_exact = favor_bool(saved, "exact");
    app.auc_state().auc_cat = favor_str(saved, "cat");
    app.auc_state().auc_sort = favor_sort(saved);
    app.auc_state().auc_desc = favor_bool(saved, "desc");
    app.auc_state().auc_filters = favor_filters(saved);
    // Unsearched text is dropped so that it does not outlast the restored query; the name box is
    // brought in line only after the state is complete.
    app.auc_state().auc_typing.reset();
    auc_mirror_box(app);
    close();
    auc_search(app);
}

// Reached from a click on one of the window's own rows, so the object must outlive this call;
// deleteLater() sees to that.
void FavorWindow::close() {
    if (app_.auc_state().fav_win == this) app_.auc_state().fav_win.clear();
    hide();
    deleteLater();
}

// Clears the pointer for closes that arrive as events and so bypass close().
void FavorWindow::closeEvent(QCloseEvent* e) {
    if (app_.auc_state().fav_win == this) app_.auc_state().fav_win.clear();
    ChildWindow::closeEvent(e);
}

}  // namespace dorzan
