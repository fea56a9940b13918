/*
 * Lets a user report a chat line and lets staff work through the grouped reports. The report
 * window sends one request and stays in its sending state until report_result hands it the answer,
 * which closes it or shows the reason in the hint line. The staff page is built from ReportState:
 * tab and row clicks change the state first and then ask for the page again, while got_reports
 * stores a list and redraws. An accepted action drops the choice and asks for the current tab's
 * list again, so rows change through that list and not by local edits.
 */
#include "community/reports.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "community/chat.h"
#include "community/people_texts.h"
#include "community/report_state.h"
#include "community/staff_tools.h"
#include "hub/app.h"
#include "hub/main_ask.h"
#include "shell/home_page.h"
#include "shell/page_routing.h"
#include "ui/anim.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

// The report window preselects the first entry, so the list must not be empty.
const QStringList REASONS = {"욕설·비하", "도배", "사칭", "음란·광고", "현금 거래", "기타"};

namespace {

const QString HINT_TEXT = QStringLiteral("허위 신고는 제재될 수 있습니다");

struct Action {
    const char* key;
    const char* text;
};
// The keys are the words that the buttons in group_detail send. A key missing here would reach the
// notice and the detail pane as the raw word.
constexpr Action ACTIONS[] = {
    {"delete", "채팅 지우기"},   {"mute1h", "채팅 금지 1시간"},     {"mute1d", "채팅 금지 1일"},
    {"mute7d", "채팅 금지 7일"}, {"muteforever", "채팅 금지 영구"}, {"ignore", "신고 무시"},
};

// One line of a chat excerpt: the clock, the writer, the text.
QWidget* excerpt_row(QWidget* parent, const QJsonObject& l, bool marked, bool cut, int wrap) {
    auto* r = new QWidget(parent);
    // The tint picks out the reported line among its neighbours.
    if (marked) set_bg(r, T("#3c2828"));
    QHBoxLayout* rl = hrow(r, 6, 2, 6, 2, 6);
    QLabel* t = label(r, clock(str(l, "at")), FAINT, 7);
    // Eight characters of the clock, the widest one ("오후 12:00") included.
    t->setFixedWidth(std::max(QFontMetrics(t->font()).averageCharWidth() * 8,
                              QFontMetrics(t->font()).horizontalAdvance("오후 12:00")) +
                     4);
    rl->addWidget(t, 0, Qt::AlignTop);
    QLabel* who = label(r, str(l, "from"), SILVER, 8, true);
    // The fixed policy holds the writer's name at its full width, so a long text beside it cannot
    // squeeze it.
    who->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    rl->addWidget(who, 0, Qt::AlignTop);
    QLabel* body = label(r, cut ? report_cut(str(l, "text")) : str(l, "text"), SILVER, 8);
    // A wrap of 0 leaves the text on one line, which suits the report window because it also cuts
    // the text; the staff page passes 330 and shows the text whole.
    if (wrap > 0) {
        body->setWordWrap(true);
        body->setMaximumWidth(wrap);
    }
    rl->addWidget(body, 0, Qt::AlignTop);
    rl->addStretch(1);
    return r;
}

QFrame* excerpt_box(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName("excerpt");
    // A QLabel is a QFrame too, so the rule needs the object name: a plain QFrame rule would also
    // draw the border round the labels inside the rows.
    f->setStyleSheet(
        QString("QFrame#excerpt{background:%1;border:1px solid %2;}").arg(T("#10121c"), FIELD_LINE));
    vcol(f, 4, 4, 4, 4, 0);
    return f;
}

}  // namespace

QString action_text(const QString& action) {
    for (const Action& a : ACTIONS)
        if (action == QLatin1String(a.key)) return QString::fromUtf8(a.text);
    return action;
}

QString report_cut(const QString& s) {
    return cut_with_dots(s, 34);
}

// Looks the line up by its id in the held lines of its channel and copies the slice around it,
// clipped at both ends. With n = 5 and the line at index 2 of 10, indexes 0 to 7 come back. When
// ch is not a string, the channel has no held lines or the id is not among them, the result is the
// given line alone, so it is never empty.
QJsonArray chat_context(const App& app, const QJsonObject& line, int n) {
    const QJsonValue ch = line.value("ch");
    const QJsonValue id = line.value("id");
    if (const QJsonArray* held = ch.isString() ? chat_lines(app, ch.toString()) : nullptr) {
        const QJsonArray& buf = *held;
        for (int i = 0; i < buf.size(); ++i) {
            if (buf[i].toObject().value("id") != id) continue;
            QJsonArray out;
            for (int j = std::max(0, i - n); j <= std::min(int(buf.size()) - 1, i + n); ++j)
                out.append(buf[j]);
            return out;
        }
    }
    return QJsonArray{line};
}

void open_report_window(App& app, const QJsonObject& line) {
    if (QWidget* old = app.report_state().report_win.data()) {
        // Cleared before closing, so the old window's closeEvent finds nothing of its own to
        // clear. The call below goes through a QWidget pointer and so runs QWidget::close, not
        // ReportWindow::close.
        app.report_state().report_win.clear();
        old->close();
    }
    auto* w = new ReportWindow(app, line);
    app.report_state().report_win = w;
    w->show();
}

// line_ is a copy, so sending still works when the chat has moved on and the line has left the
// channel's held lines. The window has no parent widget; report_win is how the rest of the code
// reaches it.
ReportWindow::ReportWindow(App& app, const QJsonObject& line)
    : ChildWindow(nullptr, "신고하기", 420, 500), app_(app), line_(line), reason_(REASONS.first()) {
    QVBoxLayout* col = vcol(this, 20, 16, 20, 14, 6);
    QWidget* who = row_in(this, col, 8);
    const QString from = str(line, "from");
    who->layout()->addWidget(label(who, "신고할 사람", DIM, 9));
    who->layout()->addWidget(label(who, bare(from), SILVER, 11, true));
    who->layout()->addWidget(srv_tag(who, from));
    static_cast<QHBoxLayout*>(who->layout())->addStretch(1);
    col->addSpacing(4);
    col->addWidget(label(this, "까닭", DIM, 9));
    QWidget* reasons = row_in(this, col, 4);
    for (const QString& r : REASONS) {
        auto* b = new Btn(
            reasons, r, [this, r] { pick(r); }, r == reason_, 8, 0, 24, {}, {}, 8);
        reason_btns_ << b;
        reasons->layout()->addWidget(b);
    }
    static_cast<QHBoxLayout*>(reasons->layout())->addStretch(1);
    col->addSpacing(4);
    col->addWidget(label(this, "함께 보내질 채팅 (신고한 줄과 앞뒤 대화)", DIM, 9));
    QFrame* box = excerpt_box(this);
    const QJsonValue id = line.value("id");
    // The excerpt is for the user to look at: send() passes the channel and the message id, and
    // these lines are not part of the request. The row whose id equals the reported one is marked.
    for (const QJsonValue& v : chat_context(app, line)) {
        const QJsonObject l = v.toObject();
        box->layout()->addWidget(excerpt_row(box, l, l.value("id") == id, true, 0));
    }
    col->addWidget(box);
    col->addSpacing(4);
    col->addWidget(label(this, "자세한 내용 (선택)", DIM, 9));
    detail_ = new QPlainTextEdit(this);
    detail_->setObjectName("report_detail");
    detail_->setFont(FONT(9));
    detail_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Room for four lines of text plus 12 pixels; the stretch given below lets the field grow
    // beyond that.
    detail_->setMinimumHeight(QFontMetrics(FONT(9)).lineSpacing() * 4 + 12);
    detail_->setStyleSheet(QString("QPlainTextEdit#report_detail{color:%1;background:%2;border:1px solid %3;}"
                                   "QPlainTextEdit#report_detail:focus{border:1px solid %4;}")
                               .arg(SILVER, FIELD, FIELD_LINE, T("#6a7494")));
    col->addWidget(detail_, 1);
    QWidget* foot = row_in(this, col, 8);
    hint_ = label(foot, HINT_TEXT, FAINT, 8);
    foot->layout()->addWidget(hint_);
    static_cast<QHBoxLayout*>(foot->layout())->addStretch(1);
    send_btn_ = new Btn(
        foot, "신고하기", [this] { send(); }, true);
    foot->layout()->addWidget(send_btn_);
}

// Buttons are matched by their text, so the reasons must differ from each other for just one
// button to be strong.
void ReportWindow::pick(const QString& reason) {
    reason_ = reason;
    for (Btn* b : reason_btns_) b->set_strong(b->text() == reason);
}

// Allows one request at a time: sending_ is set only after app_.send has taken the request, and
// result() clears it. A failed send leaves the window as it was, with the typed details kept for
// another try.
void ReportWindow::send() {
    if (sending_) return;
    // A line without ch sends an explicit null. Plain value() would give Undefined, which
    // QJsonObject does not store, and the key would be missing from the request.
    const QJsonValue ch = line_.contains("ch") ? line_.value("ch") : QJsonValue(QJsonValue::Null);
    // The details are trimmed before they are cut to 300 code points, so blanks at the start do
    // not use up the limit.
    const QJsonObject req{
        {"do", "report"},    {"nick", str(line_, "from")},
        {"ch", ch},          {"msg_id", line_.value("id")},
        {"reason", reason_}, {"detail", cut_code_points(detail_->toPlainText().trimmed(), 300)}};
    if (!app_.send(req)) {
        warn("연결이 끊겨 신고하지 못했습니다.");
        return;
    }
    sending_ = true;
    send_btn_->set_text("보내는 중");
}

// Borrows the hint line for a message in red; the delayed callback puts the standing text and its
// colour back.
void ReportWindow::warn(const QString& s) {
    hint_->setText(s);
    hint_->setStyleSheet(QString("color:%1;").arg(RED));
    // The guarded pointer covers a label that is deleted before the delay is over.
    QPointer<QLabel> h(hint_);
    after(this, 3000, [h] {
        if (!h) return;
        h->setText(HINT_TEXT);
        h->setStyleSheet(QString("color:%1;").arg(FAINT));
    });
}

// Leaves the sending state first, so that a refused report can be sent again from the same window.
// Success gives a notice through the App, because the hint line goes away with the window.
void ReportWindow::result(bool ok, const QString& why) {
    sending_ = false;
    send_btn_->set_text("신고하기");
    if (ok) {
        app_.notice(str(line_, "from") + "님을 신고했습니다. 관리자가 확인합니다.");
        close();
        return;
    }
    if (why == "too_fast") return warn("잠시 뒤 다시 신고해 주세요.");
    if (why == "no_chat") return warn("지워졌거나 오래된 채팅이라 신고할 수 없습니다.");
    // The two codes above have wording made for reports; other codes take the shared texts, with
    // this sentence as the fallback.
    warn(done_why_text(why, "신고하지 못했습니다."));
}

// Hides QWidget::close for callers that hold a ReportWindow, and frees the slot before closing.
// Closing by the window frame does not pass here, which is why closeEvent makes the same check.
void ReportWindow::close() {
    if (app_.report_state().report_win == this) app_.report_state().report_win.clear();
    QWidget::close();
}

void ReportWindow::closeEvent(QCloseEvent* e) {
    // The slot may already hold a newer window, so it is cleared only while it still points to
    // this one.
    if (app_.report_state().report_win == this) app_.report_state().report_win.clear();
    ChildWindow::closeEvent(e);
}

// ---- the staff page

QJsonObject report_key(const QJsonObject& g) {
    return {{"ch", g.value("ch")}, {"msg_id", g.value("msg_id")}, {"nick", g.value("nick")}};
}

// Compares the JSON values as they are, so a msg_id of 5 and one of "5" do not match. All three
// fields must agree: reports on the same message with another nick are another group.
bool same_group(const QJsonObject& g, const QJsonObject& key) {
    return g.value("ch") == key.value("ch") && g.value("msg_id") == key.value("msg_id") &&
           g.value("nick") == key.value("nick");
}

namespace {

// A value that is not a string becomes an empty string and keeps its place, so the size stays that
// of the array. The count of further reporters in group_row rests on this.
QStringList texts_of(const QJsonArray& a) {
    QStringList out;
    for (const QJsonValue& v : a) out << v.toString();
    return out;
}

// Builds one row of the left list. The second line depends on the tab: who reported for a waiting
// group, what was done and by whom for a handled one.
void group_row(App& app, QWidget* parent, QVBoxLayout* into, const QJsonObject& g, bool chosen, bool open) {
    auto* r = new QWidget(parent);
    r->setObjectName("report_row");
    r->setProperty("chosen", chosen);
    r->setFixedHeight(62);
    QVBoxLayout* rl = vcol(r, 12, 8, 10, 6, 3);
    QWidget* top = row_in(r, rl, 6);
    top->layout()->addWidget(label(top, str(g, "nick"), SILVER, 10, true));
    top->layout()->addWidget(label(top, texts_of(list(g, "reasons")).join(" · "), GOLD, 8));
    static_cast<QHBoxLayout*>(top->layout())->addStretch(1);
    top->layout()->addWidget(label(top, when_short(str(g, "at")), FAINT, 7));
    QString sub;
    if (open) {
        const QStringList who = texts_of(list(g, "reporters"));
        // value(0) gives an empty string when there are no reporters. With reporters A, B and C
        // the line reads "신고 A 외 2명": the first by name, the other two as a number.
        sub = "신고 " + who.value(0);
        if (who.size() > 1) sub += " 외 " + QString::number(who.size() - 1) + "명";
    } else {
        const QString act = str(g, "action");
        // action_text returns an unknown word unchanged, so equality here means there is no text
        // for it, and the action part stays blank instead of showing the raw word.
        sub = (action_text(act) == act ? QString() : action_text(act)) + " · " + str(g, "handled_by");
    }
    QLabel* sl = label(r, sub, DIM, 8);
    sl->setObjectName("group_sub");
    rl->addWidget(sl);
    rl->addStretch(1);
    into->addWidget(r);
    into->addWidget(hline(parent, LINE));
    // A chosen row rests in the hover colour, so moving the pointer away does not wipe out the
    // mark.
    const QString bg = chosen ? HOV : MAIN_BG;
    set_bg(r, bg);
    // The callback holds a guarded App pointer and a copy of the key, not the row or a reference
    // to g, because pick_report rebuilds the page this row stands on.
    hoverable({r}, bg, HOV, [ap = QPointer<App>(&app), key = report_key(g)](QMouseEvent*) {
        if (ap) pick_report(*ap, key);
    });
}

// Fills the right side for the chosen group. Both tabs share the head, the reporters and the
// excerpt; a handled group then ends with a line on how it was handled, while a waiting one gets
// the action buttons.
void group_detail(App& app, QWidget* area, const QJsonObject& g, bool open) {
    QVBoxLayout* col = vcol(area, 20, 14, 20, 14, 6);
    QWidget* head = row_in(area, col, 8);
    head->layout()->addWidget(label(head, str(g, "nick"), SILVER, 12, true));
    const QString ch = str(g, "ch");
    // A ch that starts with "cmt:" is shown as an auction comment without the rest of its value;
    // any other is shown as a channel by its name.
    const QString place = ch.startsWith("cmt:") ? QString("경매장 코멘트") : ch + " 채널";
    head->layout()->addWidget(label(
        head, str(g, "srv") + " · " + texts_of(list(g, "reasons")).join(" · ") + " · " + place, DIM, 8));
    static_cast<QHBoxLayout*>(head->layout())->addStretch(1);
    QString who = "신고한 사람 " + texts_of(list(g, "reporters")).join(", ");
    QStringList details;
    // Empty details are left out and the others quoted. The details "", "a" and "b" become "a" /
    // "b", and with nothing but empty ones the separator is not added either.
    for (const QString& d : texts_of(list(g, "details")))
        if (!d.isEmpty()) details << "\"" + d + "\"";
    if (!details.isEmpty()) who += " · " + details.join(" / ");
    QLabel* wl = label(area, who, DIM, 8);
    wl->setWordWrap(true);
    wl->setMaximumWidth(420);
    col->addWidget(wl);
    QFrame* box = excerpt_box(area);
    const QJsonValue id = g.value("msg_id");
    QJsonArray ctx = list(g, "context");
    // Without stored context, one line is made from the group's own fields. It carries the group's
    // msg_id, so the loop below marks it as the reported line.
    if (ctx.isEmpty())
        ctx.append(QJsonObject{
            {"id", id}, {"from", g.value("nick")}, {"text", g.value("msg_text")}, {"at", g.value("at")}});
    for (const QJsonValue& v : ctx) {
        const QJsonObject l = v.toObject();
        box->layout()->addWidget(excerpt_row(box, l, l.value("id") == id, false, 330));
    }
    col->addWidget(box);
    if (!open) {
        col->addWidget(label(area,
                             "처리 : " + action_text(str(g, "action")) + " · " + str(g, "handled_by") +
                                 " · " + when_short(str(g, "handled_at")),
                             DIM, 9));
        col->addStretch(1);
        return;
    }
    col->addSpacing(6);
    col->addWidget(label(area, "처리", DIM, 9));
    QPointer<App> ap(&app);
    const QJsonArray ids = list(g, "ids");
    // Makes a button callback for one action word. The ids are copied into it, but the word is
    // kept as a bare pointer, so it must be a string literal or live as long as the button.
    auto act = [ap, ids](const char* a) {
        return [ap, ids, a] {
            if (ap) report_act(*ap, ids, a);
        };
    };
    QWidget* btns = row_in(area, col, 6);
    btns->layout()->addWidget(new Btn(btns, "채팅 지우기", act("delete"), true));
    btns->layout()->addWidget(new Btn(btns, "채팅 금지 1시간", act("mute1h")));
    btns->layout()->addWidget(new Btn(btns, "1일", act("mute1d")));
    btns->layout()->addWidget(new Btn(btns, "7일", act("mute7d")));
    btns->layout()->addWidget(new Btn(btns, "영구", act("muteforever"), false, 9, 0, 28, {}, RED));
    static_cast<QHBoxLayout*>(btns->layout())->addStretch(1);
    QWidget* second = row_in(area, col, 6);
    second->layout()->addWidget(new Btn(second, "신고 무시", act("ignore")));
    static_cast<QHBoxLayout*>(second->layout())->addStretch(1);
    col->addWidget(label(area, "채팅 금지를 주면 해당 채팅도 함께 지워집니다", FAINT, 8));
    col->addStretch(1);
}

}  // namespace

// Draws the whole page from ReportState: tabs on top, the list at the left, the chosen group at
// the right. It sends nothing itself, so whoever changes the state must also ask for the list and
// the redraw.
void build_reports(App& app, QWidget* page) {
    QWidget* tabs = page_head(page, "신고 처리");
    QPointer<App> ap(&app);
    // Any tab value other than "done" counts as the waiting tab, and the list below is picked by
    // the same test.
    const bool open = app.report_state().report_tab != "done";
    tabs->layout()->addWidget(new Btn(
        tabs, "처리 대기 " + QString::number(app.report_state().report_n),
        [ap] {
            if (ap) set_report_tab(*ap, "open");
        },
        open));
    tabs->layout()->addWidget(new Btn(
        tabs, "처리 완료",
        [ap] {
            if (ap) set_report_tab(*ap, "done");
        },
        !open));
    static_cast<QHBoxLayout*>(tabs->layout())->addStretch(1);

    auto* body = new QWidget(page);
    QHBoxLayout* bl = hrow(body);
    page->layout()->addWidget(body);
    static_cast<QVBoxLayout*>(page->layout())->setStretchFactor(body, 1);
    auto* sc = new Scroller(body);
    sc->setFixedWidth(300);
    bl->addWidget(sc);
    bl->addWidget(vline(body, LINE));
    auto* area = new QWidget(body);
    bl->addWidget(area, 1);

    // value() returns a copy, and a missing key gives nullopt, which reads as not loaded yet.
    const std::optional<QJsonArray> held = app.report_state().reports.value(open ? "open" : "done");
    if (!held) {
        QLabel* l = label(sc->inner(), "불러오는 중…", FAINT, 9);
        l->setContentsMargins(14, 12, 0, 0);
        sc->box()->addWidget(l);
        sc->box()->addStretch(1);
        return;
    }
    // There is no return here: the loop below has nothing to do for an empty list, and the right
    // side still gets its prompt.
    if (held->isEmpty()) {
        QLabel* l =
            label(sc->inner(), open ? "처리할 신고가 없습니다." : "처리한 신고가 없습니다.", FAINT, 9);
        l->setContentsMargins(14, 12, 0, 0);
        sc->box()->addWidget(l);
    }
    std::optional<QJsonObject> chosen;
    for (const QJsonValue& v : *held) {
        const QJsonObject g = v.toObject();
        // Testing !chosen marks only the first match, should the list hold the same key twice.
        const bool is =
            app.report_state().report_sel && !chosen && same_group(g, *app.report_state().report_sel);
        if (is) chosen = g;
        group_row(app, sc->inner(), sc->box(), g, is, open);
    }
    sc->box()->addStretch(1);
    // Also reached when report_sel is set but its group is not in this list; the prompt then
    // stands in for the detail.
    if (!chosen) {
        QVBoxLayout* al = vcol(area);
        QLabel* l = label(area, "신고를 고르면 여기에 내용이 나옵니다", FAINT, 9);
        l->setAlignment(Qt::AlignCenter);
        al->addWidget(l, 1);
        return;
    }
    group_detail(app, area, *chosen, open);
}

// Drops the choice, since it was made in the other list. The page can be drawn at once from the
// held list, or as loading, and got_reports redraws it when the new one arrives.
void set_report_tab(App& app, const QString& tab) {
    app.report_state().report_tab = tab;
    app.report_state().report_sel.reset();
    app.send({{"do", "reports"}, {"status", tab}});
    app.show_page("reports", true);
}

void pick_report(App& app, const QJsonObject& group) {
    // Only the key is stored; build_reports finds the group again in the held list, so the detail
    // shows that list's current data.
    app.report_state().report_sel = report_key(group);
    app.show_page("reports", true);
}

void report_act(App& app, const QJsonArray& ids, const QString& action) {
    if (action == "muteforever") {
        QPointer<App> ap(&app);
        const bool yes = main_ask(app, "채팅 금지 영구",
                                  "이 사람의 채팅을 영구히 금지할까요?\n신고된 채팅도 함께 지워집니다.");
        // The App may be gone by the time the question is answered, so the pointer is tested
        // before app is used again.
        if (!ap || !yes) return;
    }
    // Nothing is changed locally here: the row stays until report_act_result asks for the list
    // again.
    if (!app.send({{"do", "report_act"}, {"ids", ids}, {"action", action}}))
        app.notice("연결이 끊겨 있습니다.", false);
}

void got_report_count(App& app, const QJsonObject& ev) {
    app.report_state().report_n = inum<int>(ev, "n");
    menu_mark(app, "reports", std::nullopt, app.report_state().report_n);
    // The list is fetched again only while the waiting tab is on screen; otherwise the new number
    // is enough.
    if (shown_page(app) == "reports" && app.report_state().report_tab == "open")
        app.send({{"do", "reports"}, {"status", "open"}});
}

void got_reports(App& app, const QJsonObject& ev) {
    QString status = str(ev, "status");
    // An answer without a status is filed as the waiting list.
    if (status.isEmpty()) status = "open";
    // A list for the tab that is not chosen is stored as well; the redraw still follows
    // report_tab.
    app.report_state().reports[status] = list(ev, "list");
    redraw_if_shown(app, "reports");
}

void report_result(App& app, const QJsonObject& r) {
    // The cast gives null for an empty slot, so one test covers a closed window. A new window that
    // has not sent anything is passed over by the sending() test.
    auto* w = qobject_cast<ReportWindow*>(app.report_state().report_win.data());
    if (!w || !w->sending()) return;  // a late answer: the window it was for is gone
    w->result(truthy(r, "ok"), str(r, "why"));
}

void report_act_result(App& app, const QJsonObject& r) {
    if (!truthy(r, "ok")) return app.notice(done_why_text(str(r, "why"), "처리하지 못했습니다."), false);
    // On success why carries the action word, not an error code, so "mute1h" comes out as "채팅 금지
    // 1시간".
    app.notice("처리했습니다 : " + str(r, "nick") + " · " + action_text(str(r, "why")));
    app.report_state().report_sel.reset();
    // Only the current tab is asked for; the other list stays as held until its own tab is opened.
    app.send({{"do", "reports"}, {"status", app.report_state().report_tab}});
}

}  // namespace dorzan
