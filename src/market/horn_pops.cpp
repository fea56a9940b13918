/*
 * Runs the megaphone page's popups: a sender's menu, the list of hidden senders and the keyword
 * entry. The open one is tracked in horn_state().kw_pop: horn_pop opens or toggles it, close() and
 * kw_pop_close drop it, and kw_pop_click_away shuts it on a press elsewhere. The three popups fill
 * and place themselves in their constructors, so they are on screen before horn_pop stores them.
 * Deletion goes through deleteLater, which lets a popup close from inside its own click or key
 * handler.
 */
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include "hub/app.h"
#include "market/horn_alert.h"
#include "market/horn_state.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/layout.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// A main window coordinate of the anchor's bottom-left corner.
QWidget* pop_parent(App& app) {
    // A child widget is clipped to its parent, so popups hang on the main view, or on the root
    // while there is none, and not on the anchor.
    if (QWidget* mv = main_view(app)) return mv;
    return app.root;
}

// Keeps edits that leave at most HORN_WORD_LEN code points.
class CodePointLimit : public QValidator {
  public:
    using QValidator::QValidator;
    // QLineEdit refuses an edit judged Invalid. Counting code points makes an emoji of two UTF-16
    // units count once, where setMaxLength would count two.
    State validate(QString& input, int&) const override {
        return code_points(input) <= HORN_WORD_LEN ? Acceptable : Invalid;
    }
};

}  // namespace

QPair<QString, QString> horn_tag_colours(const QString& srv) {
    for (const auto& t : SERVER_TAG)
        if (QString::fromUtf8(t.server) == srv) return {T(t.bg), T(t.fg)};
    // A server outside the table still gets a readable neutral tag.
    return {T("#1a1f2e"), SILVER};
}

// ---- popups

HornPop::HornPop(App& app, QWidget* anchor)
    : RoundBox(pop_parent(app), T(HORN_POP_FILL), T(HORN_POP_LINE), 10, 5), app_(app), anchor_(anchor) {
    setObjectName("horn_pop");
}

void HornPop::close() {
    // Cleared only if it still points here, so a popup opened since stays tracked.
    if (app_.horn_state().kw_pop == this) app_.horn_state().kw_pop.clear();
    hide();
    deleteLater();
}

void pop_place(QWidget* pop, QWidget* anchor, int width) {
    QWidget* host = pop->parentWidget();
    if (!host) return;
    // The width is fixed before adjustSize, so the height is worked out for that width.
    pop->setFixedWidth(width);
    pop->adjustSize();
    QPoint at(4, 4);
    // Anchor and host may sit in different branches of the widget tree, so the point 4 px below
    // the anchor goes through global coordinates.
    if (anchor) at = host->mapFromGlobal(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    // With a host 800 wide and a popup of 260, x stays within 4 to 536. In a host 200 wide the
    // upper bound would be -64; the inner max lifts it to 4, as std::clamp needs its bounds in
    // order.
    const int x = std::clamp(at.x(), 4, std::max(4, host->width() - width - 4));
    pop->move(x, at.y());
    pop->show();
    pop->raise();
}

HornNamePop::HornNamePop(App& app, QWidget* anchor, const QString& srv, const QString& name)
    : SmallPop(app, anchor) {
    setObjectName("horn_name_pop");
    QWidget* in = inner();
    QWidget* head = row_widget(in);
    row_of(head)->addWidget(label(head, name, SILVER, 9, true, T(HORN_POP_FILL)));
    const auto [bg, fg] = horn_tag_colours(srv);
    row_of(head)->addWidget(new Pill(head, srv, fg, bg));
    row_of(head)->addStretch();
    box()->addWidget(head);
    auto* hide_row = label(in, QStringLiteral("  이 사람 거뿔 숨기기"), RED, 9, false, T(HORN_POP_FILL));
    hide_row->setObjectName("horn_hide_row");
    hide_row->setContentsMargins(0, 3, 0, 3);
    hoverable({hide_row}, T(HORN_POP_FILL), HOV);
    QPointer<App> ap(&app);
    // Should horn_hide redraw the page and so close this popup, its deletion is still only
    // scheduled, and the close() after it works on a live object.
    on_click(hide_row, [this, ap, srv, name] {
        if (!ap) return;
        horn_hide(*ap, srv, name);
        close();
    });
    box()->addWidget(hide_row);
    pop_place(this, anchor, W);
}

HiddenPop::HiddenPop(App& app, QWidget* anchor) : SmallPop(app, anchor) {
    setObjectName("horn_hidden_pop");
    QWidget* in = inner();
    const QString fill = T(HORN_POP_FILL);
    box()->addWidget(
        label(in, QStringLiteral("숨긴 사람 (거뿔 목록 · 키워드 알림에서 빠짐)"), DIM, 8, false, fill));
    QList<QPair<QString, QString>> pairs(app.horn_state().horn_hidden.begin(),
                                         app.horn_state().horn_hidden.end());
    // A QSet has no fixed order; sorting by server, then name, gives the same list at each
    // opening.
    std::sort(pairs.begin(), pairs.end());
    if (pairs.isEmpty()) box()->addWidget(label(in, QStringLiteral("없습니다"), FAINT, 9, false, fill));
    QPointer<App> ap(&app);
    for (int i = 0; i < std::min<int>(SHOW, pairs.size()); ++i) {
        const auto [srv, name] = pairs[i];
        auto* rule = new QWidget(in);
        rule->setFixedHeight(1);
        set_bg(rule, LINE);
        box()->addWidget(rule);
        QWidget* r = row_widget(in);
        r->setObjectName("horn_hidden_row");
        row_of(r)->addWidget(label(r, name, SILVER, 9, false, fill));
        const auto [bg, fg] = horn_tag_colours(srv);
        row_of(r)->addWidget(new Pill(r, srv, fg, bg));
        row_of(r)->addStretch();
        auto* back = label(r, QStringLiteral("다시 보이기"), T("#96beff"), 8, false, fill);
        back->setObjectName("horn_unhide");
        // The init captures copy the pair out of the structured binding, so each row's handler
        // keeps its own server and name.
        on_click(back, [this, ap, srv = srv, name = name] {
            if (!ap) return;
            horn_unhide(*ap, srv, name);
            close();
        });
        row_of(r)->addWidget(back);
        box()->addWidget(r);
    }
    // With SHOW + 3 hidden senders, SHOW rows are listed and this line counts the other 3.
    if (pairs.size() > SHOW) {
        auto* more = label(in, QStringLiteral("외 %1명").arg(pairs.size() - SHOW), FAINT, 8, false, fill);
        more->setObjectName("horn_hidden_more");
        box()->addWidget(more);
    }
    pop_place(this, anchor, W);
}

KeywordPop::KeywordPop(App& app, QWidget* anchor, std::function<void(const QString&)> callback)
    : HornPop(app, anchor), callback_(std::move(callback)) {
    setObjectName("horn_keyword_pop");
    QWidget* in = inner();
    box()->addWidget(label(in, QStringLiteral("새 키워드 (20자)"), DIM, 8, false, T(HORN_POP_FILL)));
    QWidget* r = row_widget(in);
    field_ = new QLineEdit(r);
    field_->setObjectName("horn_keyword_entry");
    field_->setFont(FONT(10));
    // Room for twenty digits; of the 12 px added, the style's padding and border take 10.
    field_->setFixedWidth(QFontMetrics(FONT(10)).horizontalAdvance(QLatin1Char('0')) * 20 + 12);
    field_->setStyleSheet(QString("QLineEdit{color:%1;background:%2;border:1px solid %3;padding:2px 4px;}"
                                  "QLineEdit:focus{border:1px solid %4;}")
                              .arg(T("#eef1f8"), T("#16192a"), T("#3c4260"), T("#6f8fe8")));
    field_->setValidator(new CodePointLimit(field_));
    field_->installEventFilter(this);
    row_of(r)->addWidget(field_);
    row_of(r)->addWidget(new Btn(
        r, QStringLiteral("넣기"), [this] { submit(); }, true, 9, 0, 26));
    box()->addWidget(r);
    pop_place(this, anchor, W);
    // Comes after pop_place has shown the popup, since a hidden widget cannot hold the focus.
    field_->setFocus();
}

// Takes Return, keypad Enter and Escape before the field sees them; returning true ends the event
// there.
bool KeywordPop::eventFilter(QObject* o, QEvent* e) {
    if (o == field_ && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            submit();
            return true;
        }
        if (k == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return RoundBox::eventFilter(o, e);
}

void KeywordPop::submit() {
    // Trimmed before the cut, so blanks at the ends do not use up the limit.
    const QString word = cut_code_points(field_->text().trimmed(), HORN_WORD_LEN);
    // The popup is closed before the callback runs, so a popup or redraw started by it does not
    // meet this one as still open. An empty word only closes.
    auto cb = callback_;
    close();
    if (!word.isEmpty() && cb) cb(word);
}

void horn_pop(App& app, const PopMaker& make, QWidget* anchor) {
    if (app.horn_state().kw_pop) {
        auto* open = qobject_cast<HornPop*>(app.horn_state().kw_pop.data());
        // Compared before kw_pop_close clears the pointer. A second click on the same anchor thus
        // closes the popup and opens nothing.
        const bool same = open && open->anchor() == anchor;
        kw_pop_close(app);
        if (same) return;
    }
    app.horn_state().kw_pop = make(app, anchor);
}

void kw_pop_close(App& app) {
    QWidget* w = app.horn_state().kw_pop.data();
    app.horn_state().kw_pop.clear();
    if (!w) return;
    w->hide();
    w->deleteLater();
}

void kw_pop_click_away(App& app, QWidget* clicked) {
    // Reset at each press, so it names a widget only when the latest press closed a popup.
    app.horn_state().kw_pop_shut_by.clear();
    QWidget* pop = app.horn_state().kw_pop.data();
    if (!pop || !clicked) return;
    if (clicked == pop || pop->isAncestorOf(clicked)) return;
    auto* hp = qobject_cast<HornPop*>(pop);
    // A press on the anchor is left to horn_pop: closing here would make the click that follows
    // open the popup again.
    if (hp && clicked == hp->anchor()) return;
    kw_pop_close(app);
    app.horn_state().kw_pop_shut_by = clicked;
}

}  // namespace dorzan
