/*
 * Lets staff correct the members of an accepted record or withdraw it. Opening the window
 * registers it in rank_state; saving or withdrawing only sends a request and leaves it open. The
 * result row comes back through rank_fix_result, which finds the window there and either shows the
 * refusal in it or announces success, asks for the current list again and closes it.
 */
#include "fights/rank_fix.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

#include "fights/claims.h"
#include "fights/rank_state.h"
#include "hub/app.h"
#include "hub/hooks.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/layout.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// Compares exactly, so the caller upper-cases the two characters first.
bool is_code(const QString& two) {
    for (const auto& [code, name] : server_names())
        if (code == two) return true;
    return false;
}

// A success asks again for the list the rankings page shows now, which may differ from the one
// the window was opened on.
void fix_done(App& app, const QString& what) {
    app.notice(what == "rank_undo" ? "순위에서 뺐습니다." : "기록을 고쳤습니다.");
    app.send(
        {{"do", "rank_list"}, {"boss", app.rank_state().rank_boss}, {"size", app.rank_state().rank_size}});
}

}  // namespace

QStringList rank_fix_names(const QString& text, const QString& head) {
    QStringList out;
    for (const QString& p : party_parts(text)) {
        const QString two = p.left(2).toUpper();
        // If "AB" is a server code and head is "CD", "abfox, owl" becomes "ABfox" and "CDowl". The
        // size test keeps a one-character name from being looked up as a code.
        out << (p.size() >= 2 && is_code(two) ? two + p.mid(2) : head + p);
    }
    return out;
}

QString rank_fix_why(const QString& why) {
    if (why == "size") return "인원 수가 달라요.";
    if (why == "gone") return "이미 바뀐 기록입니다. 새로 불러와 주세요.";
    // mid skips the prefix, 8 characters here and 4 for "srv:", leaving the nick the refusal is
    // about.
    if (why.startsWith("no_nick:")) return bare(why.mid(8)) + " 님은 가입하지 않은 닉네임입니다.";
    if (why.startsWith("srv:")) return bare(why.mid(4)) + " : 올린 사람과 같은 서버여야 합니다.";
    return "고치지 못했습니다.";
}

RankFixWindow::RankFixWindow(App& app, const QJsonObject& row, const QJsonObject& list)
    : ChildWindow(&app.kit(), QStringLiteral("인정된 기록 고치기"), 460, 230),
      app_(app),
      row_(row),
      list_(list) {
    setObjectName("rank_fix");
    setFixedSize(460, 230);
    move(centred(app.kit().root(), 460, 230));
    app.rank_state().rank_fix_win = this;
    // The qualified name is needed because the parameter list hides the function; the entry member
    // does the same to dorzan::entry below.
    for (const QJsonValue& v : dorzan::list(row, "mates")) members_ << v.toString();
    const QString n = QString::number(members_.size());

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 14);
    col->setSpacing(8);
    col->addWidget(left_label(this,
                              str(list, "boss") + " · " + n + "인 · " + fmt_secs(row.value("secs")) + " · " +
                                  when_text(row.value("at")),
                              DIM, 9));
    col->addWidget(left_label(this, "파티원 (쉼표로 나눔 · 인원 수는 그대로 " + n + "명)", DIM, 9));
    entry_ = dorzan::entry(this, members_.join(", "), 48);
    entry_->setObjectName("fix_names");
    col->addWidget(entry_, 0, Qt::AlignLeft);
    note_ = left_label(this, {}, RED, 9);
    note_->setObjectName("fix_note");
    col->addWidget(note_);
    col->addStretch(1);
    auto* foot = new QHBoxLayout;
    foot->setSpacing(6);
    foot->addWidget(new Btn(
        this, "순위에서 빼기", [this] { undo(); }, false, 9, 0, 28, {}, RED));
    foot->addStretch(1);
    foot->addWidget(new Btn(this, "취소", [this] { close(); }));
    foot->addWidget(new Btn(
        this, "저장", [this] { save(); }, true));
    col->addLayout(foot);
    show();
}

QString RankFixWindow::note() const {
    return note_->text();
}

void RankFixWindow::save() {
    // The first member's two leading characters serve as the server code for names typed without
    // one.
    const QString head = members_.isEmpty() ? QString() : members_.first().left(2);
    const QStringList names = rank_fix_names(entry_->text(), head);
    // A differing count stops here with a note, and the window keeps what was typed.
    if (names.size() != members_.size()) {
        note_->setText("인원 수가 달라요. 같은 수로 넣어 주세요.");
        return;
    }
    app_.send({{"do", "rank_fix"}, {"id", row_.value("id")}, {"mates", QJsonArray::fromStringList(names)}});
}

void RankFixWindow::undo() {
    if (!sys_ask(app_, this, "순위에서 빼기",
                 "이 기록을 순위에서 뺄까요?\n올린 사람 전투기록에는 '인정 취소'로 표시됩니다."))
        return;
    app_.send({{"do", "rank_undo"}, {"id", row_.value("id")}});
}

// A refusal leaves the window open with its reason, so the names can be changed and sent again.
void RankFixWindow::result(const QString& what, bool ok, const QString& why) {
    if (!ok) {
        note_->setText(rank_fix_why(why));
        return;
    }
    fix_done(app_, what);
    close();
}

void rank_fix_open(App& app, const QJsonObject& row, const QJsonObject& list) {
    // The constructor registers and shows the window, so the pointer is not needed here.
    new RankFixWindow(app, row, list);
}

void rank_fix_result(App& app, const QJsonObject& r) {
    const QString what = str(r, "what");
    const bool ok = truthy(r, "ok");
    // An emptied QPointer yields null, which the cast passes on, so one test covers a window that
    // is gone.
    if (auto* w = qobject_cast<RankFixWindow*>(app.rank_state().rank_fix_win.data()))
        return w->result(what, ok, str(r, "why"));
    // The window was closed meanwhile: a success still tells and refreshes; a failure has nowhere to go.
    if (ok) fix_done(app, what);
}

}  // namespace dorzan
