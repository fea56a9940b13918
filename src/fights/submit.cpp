/*
 * Lets the user submit a cleared run for ranking and reports what became of it. rank_submit_open
 * checks for the pictures and opens a window, where add and drop edit the list of mates and paint
 * redraws it. send reads the pictures on a pool thread and returns to the main thread for the
 * request. The immediate answer arrives in rank_submit_result, the later decision in
 * got_rank_result. Both can ask for the fight records again, so that the page shows the new state.
 */
#include "fights/submit.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QThreadPool>
#include <QVBoxLayout>
#include <memory>

#include "fights/fight_state.h"
#include "fights/recorder.h"
#include "fights/records.h"
#include "hub/app.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/json_util.h"
#include "ui/pill.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// Each row pairs a reason code with the sentence shown for it. Codes that carry a nickname are
// handled in rank_fail_text, as their sentences are put together there.
const char* const WHY[][2] = {
    {"not_clear", "클리어한 판만 등록할 수 있습니다."},
    {"already", "이미 등록한 판입니다."},
    {"mates", "파티원은 나를 포함해 1~4명이어야 합니다."},
    {"no_shot", "확인 그림이 없어 등록할 수 없습니다."},
    {"bad_shot", "확인 그림을 보내지 못했습니다."},
    {"no_log", "서버에 없는 기록입니다."},
    {"not_admin", "제작자만 할 수 있습니다."},
    {"busy", "잠시 뒤 다시 해 주세요."},
};

}  // namespace

// An unknown code gives an empty text, which rank_fail_text replaces with a general sentence.
QString fight_why(const QString& why) {
    for (const auto& w : WHY)
        if (why == QLatin1String(w[0])) return QString::fromUtf8(w[1]);
    return {};
}

// Handles the codes with a nickname behind a colon first, then the fixed ones. Whatever the code,
// the result is a text that can be shown.
QString rank_fail_text(const QString& why) {
    // Cuts by the byte length of the prefix, which equals its length in characters because the
    // prefixes are plain ASCII.
    auto after = [&](const char* head) { return why.mid(int(qstrlen(head))); };
    if (why.startsWith("same_run:")) {
        const QString rest = after("same_run:");
        // The status follows the last colon, so a nickname may contain one itself:
        // "same_run:a:b:ok" gives "a:b" and "ok". Without a second colon the whole rest is the
        // nickname, and the empty status leads to the waiting text.
        const int cut = rest.lastIndexOf(':');
        const QString nick = cut < 0 ? rest : rest.left(cut),
                      status = cut < 0 ? QString() : rest.mid(cut + 1);
        return "파티원 " + bare(nick) + " 님이 이미 " +
               (status == "ok" ? "순위 인정받은 판입니다." : "신청한 판입니다 (검증 대기).");
    }
    if (why.startsWith("alt_mate:"))
        return "'" + show_nick(after("alt_mate:")) + "' 은(는) 부계정이라 파티원으로 넣을 수 없습니다.";
    if (why == "alt") return "부계정으로 돈 판은 순위 등록을 할 수 없습니다.";
    if (why.startsWith("no_nick:")) return "'" + show_nick(after("no_nick:")) + "' 은(는) 없는 닉네임입니다.";
    if (why.startsWith("other_srv:"))
        return "'" + show_nick(after("other_srv:")) + "' 은(는) 다른 서버라 넣을 수 없습니다.";
    const QString t = fight_why(why);
    return t.isEmpty() ? QStringLiteral("하지 못했습니다.") : t;
}

// Checked before the window opens, so that nobody fills in a party for a run that cannot be
// submitted. The window is not stored here: it shows itself and is deleted on closing.
void rank_submit_open(App& app, const QJsonObject& run) {
    if (!fight_shots_of(app, run.value("id"))) {
        app.notice(fight_why("no_shot"), false);
        return;
    }
    new RankSubmitWindow(app, run);
}

RankSubmitWindow::RankSubmitWindow(App& app, const QJsonObject& run)
    : ChildWindow(&app.kit(), QStringLiteral("순위 등록"), 440, 330), app_(app), run_(run) {
    setObjectName("rank_submit");
    setAttribute(Qt::WA_DeleteOnClose);
    const QString me = app.me.nick, world = world_of(me);
    // Fills in the current party, leaving out the user, who is counted separately, and mates from
    // another world, whom add would refuse too.
    for (const QString& n : party_mates_now(app))
        if (n != me && world_of(n) == world) others_ << n;

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(18, 14, 18, 14);
    col->setSpacing(8);
    QLabel* head = label(
        this, str(run, "boss") + " · " + fmt_secs(num(run, "secs")) + " · " + when_text(run.value("at")),
        SILVER, 10);
    head->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    col->addWidget(head);
    QLabel* who = label(this, "함께한 파티원 (나 포함, 최대 4명)", DIM, 8);
    who->setAlignment(Qt::AlignLeft);
    col->addWidget(who);
    chips_ = new QWidget(this);
    chip_row_ = new QHBoxLayout(chips_);
    chip_row_->setContentsMargins(0, 0, 0, 0);
    chip_row_->setSpacing(6);
    col->addWidget(chips_);
    auto* er = new QHBoxLayout;
    er->setSpacing(6);
    entry_ = new HintEntry(
        this, "파티원 닉네임 (같은 서버 · 예: " + bare(me.isEmpty() ? "LT하늘" : me) + "2)", {}, 24);
    // Enter and the button both call add without a text, which makes it read the entry field.
    connect(entry_, &QLineEdit::returnPressed, this, [this] { add(); });
    er->addWidget(entry_);
    er->addWidget(new Btn(
        this, "넣기", [this] { add(); }, false, 9, 0, 24));
    er->addStretch(1);
    col->addLayout(er);
    size_ = label(this, {}, DIM, 8);
    size_->setAlignment(Qt::AlignLeft);
    col->addWidget(size_);
    QLabel* note = label(
        this,
        "파티모집 파티로 들어간 판이면 파티원이 저절로 채워집니다 · 함께 보냄 : 시작 · 5% 아래 · 끝 그림",
        FAINT, 8);
    note->setWordWrap(true);
    note->setFixedWidth(400);
    note->setAlignment(Qt::AlignLeft);
    col->addWidget(note);
    col->addStretch(1);
    auto* br = new QHBoxLayout;
    br->addStretch(1);
    send_ = new Btn(
        this, "보내기", [this] { send(); }, true, 9, 0, 28);
    br->addWidget(send_);
    br->addWidget(new Btn(
        this, "취소", [this] { close(); }, false, 9, 0, 28));
    col->addLayout(br);
    // Must come after the chip row and the size label have been made, since paint writes to both.
    paint();
    show();
}

// Gives an empty text when there is no size label.
QString RankSubmitWindow::size_text() const {
    return size_ ? size_->text() : QString();
}

// Empties the chip row and fills it again from others_, then brings the size text in line with it.
// Call it after each change to others_.
void RankSubmitWindow::paint() {
    while (QLayoutItem* it = chip_row_->takeAt(0)) {
        // A chip's own click can lead here through drop, so the widget is deleted later and not in
        // the middle of its handler. The layout item taken out belongs to the caller and is
        // deleted by hand.
        if (QWidget* w = it->widget()) w->deleteLater();
        delete it;
    }
    const QString me = app_.me.nick;
    chip_row_->addWidget(srv_tag(chips_, me));
    chip_row_->addWidget(chip(chips_, bare(me) + " · 나", T("#1e2640"), T("#96beff"), T("#3c4a70"), 9));
    for (const QString& n : others_) {
        Pill* c = new Pill(chips_, bare(n) + "  ✕", SILVER, T("#1a1f2e"), T("#2e344a"), 9, false, 8, 2, {},
                           Qt::PointingHandCursor);
        c->setObjectName("mate");
        QPointer<RankSubmitWindow> self(this);
        on_click(c, [self, n] {
            if (self) self->drop(n);
        });
        chip_row_->addWidget(c);
    }
    chip_row_->addStretch(1);
    // The user is not in others_, hence the one more: two mates make a party of three.
    size_->setText("인원 : " + QString::number(others_.size() + 1) + "인 (파티원 수로 저절로)");
}

// Adds a mate by nickname, from the argument or, if that is empty, from the entry field. On a
// refusal the typed text stays in the field for correcting.
void RankSubmitWindow::add(const QString& typed) {
    const QString text = typed.isEmpty() ? entry_->value() : typed;
    if (text.trimmed().isEmpty()) return;
    const QString me = app_.me.nick;
    const QString nick = full_nick(text, me);
    if (world_of(nick) != world_of(me)) {
        app_.notice("같은 서버(" + world_of(me) + ") 파티원만 넣을 수 있습니다.", false);
        return;
    }
    // The user's own name and a mate already listed are dropped without a notice. This comes
    // before the limit, so repeating a name in a full party does not bring up the message about
    // four people.
    if (nick == me || others_.contains(nick)) {
        entry_->set_value({});
        return;
    }
    // Three others and the user make the four allowed.
    if (others_.size() >= 3) {
        app_.notice("파티원은 나를 포함해 4명까지입니다.", false);
        return;
    }
    others_ << nick;
    entry_->set_value({});
    paint();
}

void RankSubmitWindow::drop(const QString& nick) {
    others_.removeAll(nick);
    paint();
}

// Looks the pictures up again, because they may have gone since the window was opened.
void RankSubmitWindow::send() {
    const auto paths = fight_shots_of(app_, run_.value("id"));
    if (!paths) {
        app_.notice(fight_why("no_shot"), false);
        return;
    }
    // The pictures are made ready off the main thread; the request leaves from the main loop, and
    // only while this window still lives.
    send_->setEnabled(false);
    // The work on the pool thread gets copies of all it needs and reads no member of the window.
    // The QPointers are just carried along there and are looked at on the main thread.
    const QJsonObject p = *paths;
    QPointer<RankSubmitWindow> self(this);
    QPointer<App> ap(&app_);
    const QJsonValue id = run_.value("id");
    const QStringList mates = others_;
    QThreadPool::globalInstance()->start([self, ap, p, id, mates] {
        auto shots = std::make_shared<QJsonObject>();
        auto fails = std::make_shared<QStringList>();
        for (const char* kind : {"start", "near", "end"}) {
            const QString path = str(p, kind);
            // "near" may be missing from a run, and is then left out of the request.
            if (path.isEmpty()) continue;
            // Caught for each picture, so one that cannot be read does not stop the others and no
            // such exception leaves the pool thread.
            try {
                shots->insert(QLatin1String(kind), QString::fromLatin1(rank_shot(path).toBase64()));
            } catch (const std::exception& e) {
                fails->append(
                    QStringLiteral("순위 등록 그림을 읽지 못했습니다 (%1) : %2").arg(kind, e.what()));
            }
        }
        // Queued to the application object, so this part runs in the main loop, where widgets and
        // the link may be used.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ap, shots, fails, id, mates] {
                // Failures are logged before the window is checked, so they are kept even if it
                // was closed meanwhile.
                for (const QString& f : *fails) diag(f);
                if (!self || !ap) return;
                // Enabled again ahead of the checks, so that the early returns below leave a
                // button that works.
                self->send_->setEnabled(true);
                // The request needs the start and end pictures; if just "near" failed, it still
                // goes out.
                if (!shots->contains("start") || !shots->contains("end")) {
                    ap->notice(fight_why("no_shot"), false);
                    return;
                }
                const bool sent = ap->send({{"do", "rank_submit"},
                                            {"log_id", id},
                                            {"mates", QJsonArray::fromStringList(mates)},
                                            {"shots", *shots}});
                if (!sent) {
                    // The party stays for another try once the link is back.
                    ap->notice("연결이 끊겨 있습니다.", false);
                    return;
                }
                ap->notice("순위 등록을 보냈습니다. 제작자가 확인하면 알려 드립니다.");
                // Closing also deletes the window, so nothing may use it after this.
                self->close();
            },
            Qt::QueuedConnection);
    });
}

// Tells the user the decision on a submission. The records are asked for again whether it was
// accepted or not, as the status of the run has changed in both cases.
void got_rank_result(App& app, const QJsonObject& ev) {
    if (truthy(ev, "ok")) {
        app.notice("순위 등록이 인정되었습니다 · " + str(ev, "boss") + " " + fmt_secs(num(ev, "secs")) +
                   " · " + QString::number(inum(ev, "size")) + "인");
    } else {
        QString t = "순위 등록이 인정되지 않았습니다 · " + str(ev, "boss");
        if (!str(ev, "reason").isEmpty()) t += " · " + str(ev, "reason");
        app.notice(t, false);
    }
    fight_ask(app);
}

// Answers both sending a submission and deciding on one; "what" tells them apart. Just the
// decision gets a notice on success.
void rank_submit_result(App& app, const QJsonObject& r) {
    if (truthy(r, "ok")) {
        // A submission already told its sender; the list changes with the next rank_wait.
        if (str(r, "what") == "rank_decide") app.notice("처리했습니다.");
        return;
    }
    const QString why = str(r, "why");
    app.notice(rank_fail_text(why), false);
    // A mate has already submitted this run, so fresh records let its row show that submission in
    // place of the button.
    if (why.startsWith("same_run:")) fight_ask(app);
}

}  // namespace dorzan
