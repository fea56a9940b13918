/*
 * Runs sign-up in two steps within one widget: entering server and nickname, then showing the word
 * to shout. go() checks the input, builds step two and starts the connection; its events come back
 * through got(), which updates the word or state, returns to step one with a reason, or hands the
 * finished account to the host. step_ decides which input counts: go() works in step one and got()
 * in step two. Each step rebuilds its widgets, while srv_ and name_ carry the choices across.
 */
#include "shell/signup_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "hub/servers.h"
#include "hub/signup_link.h"
#include "shell/signup_host.h"
#include "shell/signup_rules.h"
#include "ui/btn.h"
#include "ui/widgets.h"

namespace dorzan {

// The link is only created here and starts in go(). srv_ is set before step_one() because the
// server buttons compare against it to mark the first one.
SignupView::SignupView(SignupHost& host, QWidget* root)
    : WordScreen(host, root),
      srv_(HORN_SERVERS.value(0)),
      link_(std::make_unique<SignupLink>(host.signup_out(), host.signup_options())) {
    step_one();
}

SignupView::~SignupView() {
    stop_tick();
}

// Also the way back from step two: the note carries a refusal text, and the earlier server and
// nickname are used again so that they can be corrected.
void SignupView::step_one(const QString& note) {
    stop_tick();
    step_ = 1;
    // These are plain pointers into the old box, which fresh() is about to delete, so they are
    // dropped first.
    srv_btns_.clear();
    QVBoxLayout* col = fresh();
    QWidget* box = box_;
    auto centred = [&](QWidget* w) { col->addWidget(w, 0, Qt::AlignHCenter); };
    centred(label(box, "신규 가입", SILVER, 15, true));
    centred(
        label(box, "게임 캐릭터의 서버와 닉네임을 넣어 주세요 · 다음 단계에서 거뿔로 확인합니다", DIM, 9));
    col->addSpacing(20);

    // The block: captions left-aligned over the server row and the field.
    auto* block = new QWidget(box);
    auto* bl = new QVBoxLayout(block);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    bl->addWidget(label(block, "① 게임 서버", DIM, 9));
    bl->addSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);  // each button's canvas carries 4 px around its body
    for (const QString& s : HORN_SERVERS) {
        auto* b = new Btn(
            block, s, [this, s] { pick(s); }, s == srv_, 9, 108, 40);
        srv_btns_.emplace_back(s, b);
        row->addWidget(b);
    }
    row->addStretch(1);
    bl->addLayout(row);
    bl->addSpacing(14);
    bl->addWidget(label(block, "② 캐릭터 닉네임", DIM, 9));
    bl->addSpacing(4);
    name_var_ = entry(block, name_, 40, 12);
    name_var_->setFixedHeight(name_var_->sizeHint().height() + 6);
    // Enter in the field takes the same path as the next button, including its checks.
    connect(name_var_, &QLineEdit::returnPressed, this, [this] { go(); });
    bl->addWidget(name_var_);
    bl->addSpacing(6);
    bl->addWidget(label(block, "· 게임 캐릭터 닉네임 그대로 (서버 약자 없이)", FAINT, 8));
    bl->addWidget(label(block, "· 이미 가입한 캐릭터면 이 PC 로 옮겨지고, 예전 PC 는 끊깁니다", FAINT, 8));
    centred(block);
    col->addSpacing(12);
    note_ = label(box, note, RED, 9);
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    col->addWidget(note_);

    bottom_row(col,
               new Btn(
                   box, "‹ 처음으로", [this] { host_.signup_back(); }, false, 9),
               new Btn(
                   box, "다음 : 거뿔 확인 ›", [this] { go(); }, true, 9));
    name_var_->setFocus();
}

// Marks the one button whose server matches and unmarks the others. The choice takes effect when
// go() starts the link.
void SignupView::pick(const QString& srv) {
    srv_ = srv;
    for (auto& [s, b] : srv_btns_) b->set_strong(s == srv);
}

// Spaces are forgiven rather than refused: "홍 길동" becomes "홍길동" and passes. A name that still
// breaks the rule leaves name_ and the step unchanged and shows the reason.
void SignupView::go() {
    if (step_ != 1 || !name_var_) return;
    const QString name = signup_clean_name(name_var_->text());
    if (!signup_name_ok(name)) {
        if (note_) note_->setText(signup_why("bad_name"));
        return;
    }
    name_ = name;
    // Step two comes before the start, since got() drops events in any other step and the word's
    // label must exist when the first one arrives.
    step_two();
    link_->start(srv_, name_, host_.device_id());
}

void SignupView::step_two() {
    stop_tick();
    step_ = 2;
    // With no word yet, the copy button does nothing; a word from an earlier attempt cannot be
    // copied by mistake.
    word_.clear();
    srv_btns_.clear();
    QVBoxLayout* col = fresh();
    build_word(col,
               {"1.  " + srv_ + " · " + name_ + " 캐릭터로 게임에 접속합니다.",
                "2.  거대한 외침의 뿔피리를 사용해 위 글을 그대로 외칩니다.",
                "3.  외치면 자동으로 확인되고, 계정이 만들어져 바로 시작합니다."},
               {"· 넣은 서버 · 닉네임과 외친 캐릭터가 같아야 합니다"}, "● 서버에 접속하는 중…", GREEN);
    QWidget* box = box_;
    bottom_row(col,
               new Btn(
                   box, "‹ 서버 · 닉네임 고치기", [this] { back_one(); }, false, 9),
               new Btn(
                   box, "새 번호 받기",
                   [this] {
                       // Nothing changes on screen at once; the old word and its countdown stay
                       // until a new verify event replaces them.
                       link_->send({{"do", "verify_new"}});
                   },
                   false, 9));
}

// Closes the connection first; events already queued from it are then ignored because step_ is no
// longer 2.
void SignupView::back_one() {
    link_->close();
    step_one();
}

void SignupView::got(const QJsonObject& ev) {
    if (step_ != 2) return;
    const QString kind = ev.value("ev").toString();
    if (kind == QLatin1String("verify")) {
        set_word(ev.value("word").toString(), ev.value("left").toDouble(0));
        set_state("● 거뿔을 기다리는 중…", GREEN);
    } else if (kind == QLatin1String("verify_fail")) {
        // The connection, the word and the countdown are left as they are, so the player can
        // simply shout again.
        set_state("● " + signup_shout_text(ev.value("why").toString(), ev.value("char").toString(),
                                           ev.value("srv").toString(), name_, srv_),
                  RED);
    } else if (kind == QLatin1String("signup_fail")) {
        // A refusal ends this attempt: the next go() starts the link anew with the corrected
        // input.
        link_->close();
        step_one(signup_why(ev.value("why").toString()));
    } else if (kind == QLatin1String("signup_done")) {
        // The link has done its work and is closed before the host takes over, which calls done()
        // on this view for the closing text.
        link_->close();
        host_.signup_done(ev);
    }
}

// Stops the countdown so that it cannot report an expired word beneath the success line.
void SignupView::done(bool moved) {
    stop_tick();
    set_state(QString("● 확인되었습니다. ") + (moved ? "이 PC 로 옮겼습니다. " : "계정을 만들었습니다. ") +
                  "들어갑니다…",
              GREEN);
}

// Deletion is deferred because the call can come from one of this view's own buttons; until then
// the view is hidden, and its timer and link are stopped.
void SignupView::close() {
    stop_tick();
    link_->close();
    hide();
    deleteLater();
}

QString SignupView::note_text() const {
    return note_ ? note_->text() : QString();
}

}  // namespace dorzan
