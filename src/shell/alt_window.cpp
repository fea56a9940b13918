/*
 * Registers an alternate character in two steps inside one window: server and nickname first, then
 * a word to shout in the game. Each step throws away the old page through fresh() and builds its
 * own in frame_, while srv_, name_ and word_ outlive the pages. The user's presses send requests,
 * and got() turns the replies into the next step, an error text or the end. A timer runs the
 * countdown of step two against until_. Closing goes through close(bool), whose argument decides
 * whether the service is told to cancel.
 */
#include "shell/alt_window.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "hub/app.h"
#include "hub/servers.h"
#include "shell/own_chars.h"
#include "shell/shell_state.h"
#include "shell/signup_rules.h"
#include "shell/signup_word.h"
#include "ui/btn.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

// Returned by reference so the time source can be swapped. It is one static for all windows, and a
// replacement must also count in seconds, since tick() takes the difference as seconds.
std::function<qint64()>& AltWindow::clock() {
    static std::function<qint64()> c = [] { return QDateTime::currentSecsSinceEpoch(); };
    return c;
}

AltWindow::AltWindow(App& app) : ChildWindow(&app.kit(), QStringLiteral("부계정 등록"), W, H), app_(app) {
    move(centred(parentWidget(), W, H));
    const QString own = world_of(app.main_nick());
    // Falls back to the first server when the main's world is not in the list, so step one opens
    // with one of its buttons marked.
    srv_ = HORN_SERVERS.contains(own) ? own : HORN_SERVERS.first();
    tick_job_.setSingleShot(true);
    connect(&tick_job_, &QTimer::timeout, this, &AltWindow::tick);
    // Must exist before step_one(), because fresh() adds the page to layout().
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    step_one();
    show();
}

AltWindow::~AltWindow() {
    // Compared with this so that a newer window already in the slot is not wiped out by the old
    // one's late deletion.
    if (app_.shell_state().alt_window == this) app_.shell_state().alt_window.clear();
}

void AltWindow::fresh() {
    if (frame_) {
        // Deletion waits for the event loop, so the old page is hidden now; otherwise both pages
        // would share the layout until then.
        frame_->hide();
        frame_->deleteLater();  // the old step's button may be the caller
    }
    frame_ = new QWidget(this);
    set_bg(frame_, MAIN_BG);
    layout()->addWidget(frame_);
    frame_->show();
}

// Needs fresh() to have run first, as the layout is installed on the current frame_.
QVBoxLayout* AltWindow::column() {
    auto* col = new QVBoxLayout(frame_);
    col->setContentsMargins(0, 24, 0, 0);
    col->setSpacing(0);
    return col;
}

void AltWindow::bottom(QVBoxLayout* col, QWidget* left, QWidget* right, int edge) {
    col->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(22, 0, 22, edge);
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(right);
    col->addLayout(row);
}

QString AltWindow::time_text() const {
    return time_ ? time_->text() : QString();
}
QString AltWindow::state_text() const {
    return state_ ? state_->text() : QString();
}

void AltWindow::step_one(const QString& note) {
    // Stopped before the page changes, so no tick writes to a countdown label that is on its way
    // out.
    stop_tick();
    step_ = 1;
    fresh();
    QVBoxLayout* col = column();
    auto centred = [&](QWidget* w) { col->addWidget(w, 0, Qt::AlignHCenter); };
    centred(label(frame_, QStringLiteral("부계정 등록"), SILVER, 15, true));
    centred(
        label(frame_,
              QStringLiteral("등록할 캐릭터의 서버와 닉네임을 넣어 주세요 · 다음 단계에서 거뿔로 확인합니다"),
              DIM, 9));
    col->addSpacing(18);
    centred(label(frame_, QStringLiteral("① 게임 서버"), DIM, 9, true));
    col->addSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    // Emptied so that pick() walks only the buttons of the page being built.
    srv_btns_.clear();
    for (const QString& s : HORN_SERVERS) {
        auto* b = new Btn(
            frame_, s, [this, s] { pick(s); }, s == srv_, 10, 108, 40);
        srv_btns_ << b;
        row->addWidget(b);
    }
    row->addStretch(1);
    col->addLayout(row);
    col->addSpacing(14);
    centred(label(frame_, QStringLiteral("② 캐릭터 닉네임"), DIM, 9, true));
    col->addSpacing(6);
    // Filled with the last name that passed go(), so coming back from step two keeps what was
    // typed.
    name_box_ = entry(frame_, name_, 40, 12);
    name_box_->setFixedHeight(name_box_->sizeHint().height() + 6);
    connect(name_box_, &QLineEdit::returnPressed, this, [this] { go(); });
    centred(name_box_);
    col->addSpacing(10);
    const int alts = alt_count(app_);
    for (const QString& hint :
         {QStringLiteral("· 게임 캐릭터 닉네임 그대로 (서버 약자 없이)"),
          QStringLiteral("· 이미 도르잔에 가입한 캐릭터는 등록할 수 없습니다"),
          QStringLiteral("· 부계정은 %1개까지 (지금 %2개) · 부계정으로 돈 판은 본캐 기록에 합쳐지고 "
                         "순위 등록은 안 됩니다")
              .arg(ALT_MAX)
              .arg(alts)})
        centred(label(frame_, hint, FAINT, 8));
    col->addSpacing(12);
    // The note line is tied to this page's new label before set() is called, or the text would go
    // to the old page.
    note_.attach(label(frame_, QString(), RED, 9))->setAlignment(Qt::AlignCenter);
    col->addWidget(note_.label());
    note_.set(note, RED);
    auto* cancel = new Btn(
        frame_, QStringLiteral("취소"), [this] { close(true); }, false, 9);
    auto* next = new Btn(
        frame_, QStringLiteral("다음 : 거뿔 확인 ›"), [this] { go(); }, true, 9);
    bottom(col, cancel, next, 16);
    name_box_->setFocus();
}

void AltWindow::pick(const QString& srv) {
    srv_ = srv;
    // A button's text is its server name, so comparing the texts is enough to mark one and unmark
    // the rest.
    for (const auto& b : srv_btns_)
        if (b) b->set_strong(b->text() == srv);
}

void AltWindow::go() {
    const QString name = signup_clean_name(name_box_ ? name_box_->text() : name_);
    if (!signup_name_ok(name)) return note_.set(alt_why("bad_name"), RED);
    // Stored only after the name rule passes, so a rejected entry never reaches the request or
    // step two. It is kept even if sending fails.
    name_ = name;
    if (!app_.send({{"do", "alt_add"}, {"srv", srv_}, {"name", name_}}))
        return note_.set(QStringLiteral("연결이 끊겨 있습니다."), RED);
    note_.set(QStringLiteral("확인하는 중…"), DIM);
}

// Also runs while step two is already open: a further word rebuilds the page and restarts the
// countdown from the new left.
void AltWindow::step_two(const QString& word, double left) {
    stop_tick();
    step_ = 2;
    word_ = word;
    fresh();
    QVBoxLayout* col = column();
    auto centred = [&](QWidget* w) { col->addWidget(w, 0, Qt::AlignHCenter); };
    centred(label(frame_, name_ + QStringLiteral(" 캐릭터 확인"), SILVER, 15, true));
    centred(label(frame_, QStringLiteral("게임에서 아래 글을 거대한 외침의 뿔피리로 외쳐 주세요"), DIM, 10));
    col->addSpacing(16);
    QFrame* wbox = inset_frame(frame_, col, "altword", T("#12172a"), T("#46608c"), 90);
    auto* wl = new QVBoxLayout(wbox);
    wl->setContentsMargins(1, 6, 1, 6);
    QLabel* w = label(wbox, word, T("#6ee0f0"), 20, true);
    w->setAlignment(Qt::AlignCenter);
    w->setTextInteractionFlags(Qt::TextSelectableByMouse);
    wl->addWidget(w);
    col->addSpacing(8);
    centred(new Btn(
        frame_, QStringLiteral("글 복사하기"), [this] { copy(); }, true, 9, 140));
    col->addSpacing(8);
    time_ = label(frame_, QString(), GOLD, 10);
    time_->setAlignment(Qt::AlignCenter);
    col->addWidget(time_);
    col->addSpacing(12);
    QFrame* gbox = inset_frame(frame_, col, "altguide", T("#101320"), LINE, 56);
    auto* gl = new QVBoxLayout(gbox);
    gl->setContentsMargins(22, 8, 8, 10);
    gl->setSpacing(2);
    for (const QString& line :
         {QStringLiteral("1.  ") + srv_ + " · " + name_ + QStringLiteral(" 캐릭터로 게임에 접속합니다."),
          QStringLiteral("2.  거대한 외침의 뿔피리로 위 글을 그대로 외칩니다."),
          QStringLiteral("3.  외치면 자동으로 확인되고, 내 캐릭터 목록에 들어갑니다.")})
        gl->addWidget(label(gbox, line, SILVER, 9));
    col->addSpacing(12);
    state_ = label(frame_, QStringLiteral("● 거뿔을 기다리는 중…"), GREEN, 10);
    state_->setAlignment(Qt::AlignCenter);
    col->addWidget(state_);
    auto* back = new Btn(
        frame_, QStringLiteral("‹ 서버 · 닉네임 고치기"), [this] { back_one(); }, false, 9);
    auto* again = new Btn(
        frame_, QStringLiteral("새 번호 받기"),
        [this] {
            // Only asks. The page changes when an alt_word event reaches got().
            app_.send({{"do", "alt_new"}});
        },
        false, 9);
    bottom(col, back, again, 14);
    // A deadline is kept instead of a falling counter, so late timer shots do not add up to a
    // wrong time.
    until_ = word_until(clock()(), left);
    // Called directly so that the label is filled at once and the timer gets its first start.
    tick();
}

void AltWindow::copy() {
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(word_);
    app_.notice(QStringLiteral("글을 복사했습니다."));
}

void AltWindow::tick() {
    tick_job_.stop();
    if (!time_) return;
    const qint64 left = until_ - clock()();
    // The timer is not started again here, so the expired text stays until a page is rebuilt.
    if (left <= 0) {
        time_->setText(QStringLiteral("시간이 지났습니다 · [새 번호 받기] 를 눌러 주세요"));
        time_->setStyleSheet(QStringLiteral("color: %1;").arg(RED));
        return;
    }
    // With 125 seconds left this shows 2:05: 125 / 60 is 2, and the remainder 5 is padded to two
    // digits.
    time_->setText(QStringLiteral("남은 시간 %1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0')));
    time_->setStyleSheet(QStringLiteral("color: %1;").arg(GOLD));
    // The timer is single-shot, so each tick has to arm the next one.
    tick_job_.start(1000);
}

void AltWindow::stop_tick() {
    tick_job_.stop();
}

void AltWindow::back_one() {
    // The result is not checked: the user returns to step one even when the connection is down.
    app_.send({{"do", "alt_cancel"}});
    step_one();
}

void AltWindow::got(const QJsonObject& ev) {
    const QString kind = ev.value("ev").toString();
    if (kind == QLatin1String("alt_word")) {
        const QString srv = ev.value("srv").toString();
        // An event without a server keeps the one picked in step one.
        if (!srv.isEmpty()) srv_ = srv;
        step_two(ev.value("word").toString(), ev.value("left").toDouble());
    } else if (kind == QLatin1String("alt_fail")) {
        const QString text = alt_fail_text(ev.value("why").toString(), ev.value("char").toString());
        // The failure goes to the label of the visible page, since the note line belongs to step
        // one. In step two the countdown keeps running beside it.
        if (step_ == 2 && state_) {
            state_->setText(QStringLiteral("● ") + text);
            state_->setStyleSheet(QStringLiteral("color: %1;").arg(RED));
        } else {
            note_.set(text, RED);
        }
    } else if (kind == QLatin1String("alt_added")) {
        // The registration is finished, so there is nothing to cancel.
        close(false);
    }
}

void AltWindow::close(bool tell) {
    // Later calls do nothing, so alt_cancel cannot go out twice, nor after a successful
    // registration has closed the window.
    if (closing_) return;
    closing_ = true;
    stop_tick();
    if (tell) app_.send({{"do", "alt_cancel"}});
    // Cleared here and not left to the destructor, which runs only once the event loop gets to the
    // deletion.
    if (app_.shell_state().alt_window == this) app_.shell_state().alt_window.clear();
    hide();
    deleteLater();
}

void AltWindow::closeEvent(QCloseEvent* e) {
    // Qt's own closing is refused because close(true) does the hiding and deleting itself, after
    // telling the service.
    e->ignore();
    close(true);
}

}  // namespace dorzan
