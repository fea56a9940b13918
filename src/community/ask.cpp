/*
 * Builds the question page and the staff page from AskState, and turns clicks into JSON requests
 * through app.send. Replies arrive later in the router functions at the end, which store lists and
 * counts and redraw a page if it is on screen. Widgets are thrown away on each rebuild, so
 * anything that must outlive one, such as the typed text, the chosen kind and the picture path, is
 * kept in AskState. That is why the picking functions call ask_keep before they change the state
 * and show the page again.
 */
#include "community/ask.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <stdexcept>

#include "community/ask_state.h"
#include "community/staff_tools.h"
#include "hub/app.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/dialogs.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/platform_services.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

// build_ask compares ask_kind with these texts to mark the chosen button. The starting value in
// AskState has to equal one of them, or no button is marked at first.
const QStringList ASK_KINDS = {"오류", "건의", "계정 · 코드", "기타"};

namespace {

// Call it after changing AskState, because build_ask reads the state only while building.
void rebuild_ask(App& app) {
    app.show_page("ask", true);
}

}  // namespace

// Turns a reason code into text. ask_send uses "short" itself before sending; the other codes come
// with the reply, and an unknown or empty one gets the general text.
QString ask_why(const QString& why) {
    if (why == "short") return "내용을 두 글자 넘게 적어 주세요.";
    if (why == "too_many") return "답을 기다리는 문의가 5개 있어 더 보낼 수 없습니다.";
    if (why == "bad_shot") return "캡쳐를 보내지 못했습니다.";
    return "보내지 못했습니다.";
}

// The QPointer is null once the box is gone, and then the cast gives null and the draft stays as
// it was. Trimming means that blanks at either end of the text do not survive a rebuild.
void ask_keep(App& app) {
    if (auto* box = qobject_cast<QPlainTextEdit*>(app.ask_state().ask_text.data()))
        app.ask_state().ask_draft = box->toPlainText().trimmed();
}

void ask_pick(App& app, const QString& kind) {
    ask_keep(app);
    app.ask_state().ask_kind = kind;
    rebuild_ask(app);
}

void ask_shot_pick(App& app) {
    ask_keep(app);
    const QString path =
        pick_file(app.root, "캡쳐 고르기", "그림 (*.png *.jpg *.jpeg *.bmp);;모든 파일 (*.*)");
    // An empty path leaves an earlier picture attached; removing one is the job of ask_shot_drop.
    if (!path.isEmpty()) app.ask_state().ask_shot = path;
    rebuild_ask(app);
}

void ask_shot_drop(App& app) {
    ask_keep(app);
    app.ask_state().ask_shot.clear();
    rebuild_ask(app);
}

// Checks everything locally before sending, and each failed check ends with a notice and no
// request. Draft and picture stay in AskState until ask_send_result reports success, so a refused
// question can be corrected and sent again.
void ask_send(App& app) {
    ask_keep(app);
    const QString body = app.ask_state().ask_draft;
    // Length is counted in code points, not in QString's UTF-16 units: a single emoji may be two
    // units but is still too short.
    if (code_points(body) < 2) return app.notice(ask_why("short"), false);
    QJsonObject req{
        {"do", "ask_send"}, {"kind", app.ask_state().ask_kind}, {"text", cut_code_points(body, ASK_MAX)}};
    if (!app.ask_state().ask_shot.isEmpty()) {
        // An empty answer means the picture is accepted. The refusal check comes first, so
        // shrink_shot never gets a refused file.
        QString why = picture_refusal(app.ask_state().ask_shot, ASK_SHOT_MAX);
        QByteArray data;
        if (why.isEmpty()) {
            // The exception is turned into a notice here, because Qt does not support exceptions
            // leaving an event handler.
            try {
                data = shrink_shot(app.ask_state().ask_shot);
            } catch (const std::exception& e) {
                why = QString::fromUtf8(e.what());
            }
        }
        if (!why.isEmpty()) return app.notice("캡쳐를 읽지 못했습니다 : " + why, false);
        // JSON has no binary type, so the bytes travel as Base64, four characters for every three
        // bytes.
        req.insert("shot", QString::fromLatin1(data.toBase64()));
    }
    app.send(req);
}

void ask_reply(App& app, const QJsonObject& q, const QString& s) {
    const QString t = s.trimmed();
    // A blank answer is dropped without a notice.
    if (t.isEmpty()) return;
    // The id is passed on as the JSON value it came as, whether number or text.
    app.send({{"do", "ask_reply"}, {"id", q.value("id")}, {"text", cut_code_points(t, ASK_MAX)}});
}

// ---- pages

QWidget* ask_row(App& app, QWidget* parent, const QJsonObject& q, bool staff) {
    auto* w = new QWidget(parent);
    QVBoxLayout* col = vcol(w, 0, 0, 0, 8, 6);
    col->addWidget(hline(w, T("#1c2030")));
    const bool done = str(q, "status") == "done";
    QWidget* top = row_in(w, col, 6);
    auto* tl = static_cast<QHBoxLayout*>(top->layout());
    tl->addWidget(done ? tag_label(top, "답변 완료", GREEN, T("#1c3128"))
                       : tag_label(top, "답변 대기", GOLD, T("#2e2818")));
    const QString kind = str(q, "kind");
    tl->addWidget(new Pill(top, kind.isEmpty() ? QString("기타") : kind, DIM, T("#1a1f2e")));
    if (staff) tl->addWidget(label(top, show_nick(str(q, "nick")), SILVER, 9, true));
    tl->addStretch(1);
    tl->addWidget(label(top, when_text(q.value("at")), FAINT, 8));
    if (!str(q, "shot").isEmpty())
        tl->addWidget(new Btn(
            top, "캡쳐 보기",
            [ap = QPointer<App>(&app), q] {
                if (ap) guild_shot_open(*ap, q);
            },
            false, 8, 0, 20));
    QLabel* body = label(w, str(q, "text"), SILVER, 10);
    body->setWordWrap(true);
    body->setMaximumWidth(560);
    col->addWidget(body);
    const QString reply = str(q, "reply");
    // A finished question with an answer shows it. Any other question gives staff an input row,
    // even one marked done whose answer is empty, and gives the asker nothing more.
    if (done && !reply.isEmpty()) {
        auto* box = new RoundBox(w, T("#141a28"), T("#141a28"), 8, 4);
        const QString said = "제작자 : " + reply;
        QLabel* r = label(box->inner(), said, T("#dfe5f5"), 9);
        r->setWordWrap(true);
        // As wide as the answer's longest line, wrapping only past 520 px.
        int widest = 0;
        for (const QString& line : said.split('\n'))
            widest = std::max(widest, QFontMetrics(r->font()).horizontalAdvance(line));
        // A longest line of 300 px gives a width of 302; one of 700 px gives 520 and wraps.
        r->setFixedWidth(std::min(widest + 2, 520));
        box->box()->addWidget(r);
        col->addWidget(box, 0, Qt::AlignLeft);
    } else if (staff) {
        QWidget* ans = row_in(w, col, 6);
        HintEntry* in = hint_entry(ans, "답을 적어 주세요 (Enter 로 보내기)", {}, 40);
        in->setObjectName("ask_answer");
        QPointer<App> ap(&app);
        // Shared by the Enter key and the button. The raw pointer in holds because the input, the
        // button and the connection's context all belong to ans and go away with it.
        auto go = [ap, q, in] {
            if (ap) ask_reply(*ap, q, in->value());
        };
        QObject::connect(in, &QLineEdit::returnPressed, ans, go);
        ans->layout()->addWidget(in);
        ans->layout()->addWidget(new Btn(ans, "답하기", go, true, 9, 0, 26));
        static_cast<QHBoxLayout*>(ans->layout())->addStretch(1);
    }
    return w;
}

void build_ask(App& app, QWidget* page) {
    QVBoxLayout* col = vcol(page, 20, 14, 20, 10, 8);
    QWidget* head = row_in(page, col, 10);
    head->layout()->addWidget(label(head, "문의하기", SILVER, 13, true));
    head->layout()->addWidget(label(head, "오류 · 건의 · 계정 문제를 제작자에게 보냅니다", DIM, 8));
    static_cast<QHBoxLayout*>(head->layout())->addStretch(1);
    QPointer<App> ap(&app);

    auto* form = new RoundBox(page, T("#12151f"), LINE, 12, 8, true);
    QVBoxLayout* fl = form->box();
    fl->setSpacing(8);
    QWidget* kinds = row_in(form->inner(), fl, 6);
    kinds->layout()->addWidget(label(kinds, "종류", DIM, 9));
    for (const QString& k : ASK_KINDS)
        kinds->layout()->addWidget(new Btn(
            kinds, k,
            [ap, k] {
                if (ap) ask_pick(*ap, k);
            },
            k == app.ask_state().ask_kind, 9, 0, 24));
    static_cast<QHBoxLayout*>(kinds->layout())->addStretch(1);
    auto* box = new QPlainTextEdit(form->inner());
    box->setObjectName("ask_box");
    box->setFont(FONT(10));
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setFixedHeight(QFontMetrics(FONT(10)).lineSpacing() * 5 + 14);
    box->setStyleSheet(QString("QPlainTextEdit#ask_box{color:%1;background:%2;border:1px solid %3;}"
                               "QPlainTextEdit#ask_box:focus{border:1px solid %4;}")
                           .arg(SILVER, T("#16192a"), T("#3c4260"), T("#5a6aa0")));
    // Refills the new box from the draft, which is how typed text gets through a rebuild.
    box->setPlainText(app.ask_state().ask_draft);
    // ask_keep reads through this pointer, so it has to be moved to the new box on every build;
    // otherwise later typing would not reach the draft.
    app.ask_state().ask_text = box;
    fl->addWidget(box);
    QWidget* foot = row_in(form->inner(), fl, 8);
    auto* ftl = static_cast<QHBoxLayout*>(foot->layout());
    ftl->addWidget(new Btn(
        foot, "캡쳐 붙이기",
        [ap] {
            if (ap) ask_shot_pick(*ap);
        },
        false, 9, 0, 26));
    if (app.ask_state().ask_shot.isEmpty()) {
        ftl->addWidget(label(foot, "선택 · 한 장", FAINT, 9));
    } else {
        ftl->addWidget(label(foot, QFileInfo(app.ask_state().ask_shot).fileName(), SILVER, 9));
        QLabel* x = label(foot, "✕", FAINT, 9);
        x->setObjectName("ask_drop");
        on_click(x, [ap] {
            if (ap) ask_shot_drop(*ap);
        });
        ftl->addWidget(x);
    }
    ftl->addStretch(1);
    ftl->addWidget(label(foot, "500자까지", FAINT, 8));
    ftl->addWidget(new Btn(
        foot, "보내기",
        [ap] {
            if (ap) ask_send(*ap);
        },
        true));
    col->addWidget(form);

    col->addWidget(label(page, "내 문의", DIM, 9));
    // No value means the list has not come yet, an empty list means there are no questions; the
    // label tells the two apart.
    if (!app.ask_state().ask_list || app.ask_state().ask_list->isEmpty()) {
        col->addWidget(
            label(page, app.ask_state().ask_list ? "보낸 문의가 없습니다" : "불러오는 중…", FAINT, 9));
        col->addStretch(1);
        return;
    }
    auto* sc = new Scroller(page);
    for (const QJsonValue& v : *app.ask_state().ask_list)
        sc->box()->addWidget(ask_row(app, sc->inner(), v.toObject(), false));
    sc->box()->addStretch(1);
    col->addWidget(sc, 1);
}

void build_ask_wait(App& app, QWidget* page) {
    QVBoxLayout* col = vcol(page, 20, 14, 20, 10, 8);
    col->addWidget(label(page, "문의 처리", SILVER, 13, true));
    if (!app.ask_state().ask_wait_list) {
        col->addWidget(label(page, "불러오는 중…", FAINT, 9));
        col->addStretch(1);
        return;
    }
    // Splits the list by status and keeps the received order inside each half, so that open
    // questions can be shown before answered ones.
    QJsonArray waiting, answered;
    for (const QJsonValue& v : *app.ask_state().ask_wait_list)
        (str(v.toObject(), "status") == "done" ? answered : waiting).append(v);
    QWidget* bar = row_in(page, col, 8);
    auto* bl = static_cast<QHBoxLayout*>(bar->layout());
    const QString n = "대기 " + QString::number(waiting.size());
    bl->addWidget(waiting.isEmpty() ? tag_label(bar, n, DIM, T("#1c2030"))
                                    : tag_label(bar, n, RED, T("#3a2028")));
    bl->addStretch(1);
    bl->addWidget(label(bar, "답을 달면 보낸 사람에게 알림이 갑니다 · 답한 것은 7일 동안 보임", DIM, 8));
    if (app.ask_state().ask_wait_list->isEmpty()) {
        col->addWidget(label(page, "문의가 없습니다", FAINT, 9));
        col->addStretch(1);
        return;
    }
    auto* sc = new Scroller(page);
    // Walks pointers to the two arrays, waiting first, so neither is copied.
    for (const QJsonArray* part : {&waiting, &answered})
        for (const QJsonValue& v : *part) sc->box()->addWidget(ask_row(app, sc->inner(), v.toObject(), true));
    sc->box()->addStretch(1);
    col->addWidget(sc, 1);
}

// ---- router branches

void got_ask_mine(App& app, const QJsonObject& ev) {
    // From here on the optional holds a value, so even an empty list replaces the loading text.
    app.ask_state().ask_list = list(ev, "list");
    redraw_if_shown(app, "ask");
}

void got_ask_wait(App& app, const QJsonObject& ev) {
    app.ask_state().ask_wait_list = list(ev, "list");
    redraw_if_shown(app, "ask_wait");
}

void got_ask_count(App& app, const QJsonObject& ev) {
    // The number is stored as well as shown, because the hook on the home page sets the mark again
    // from it.
    app.ask_state().ask_wait_n = inum<int>(ev, "n");
    menu_mark(app, "ask_wait", std::nullopt, app.ask_state().ask_wait_n);
}

void got_ask_reply(App& app, const QJsonObject& ev) {
    app.notice("문의에 답이 왔습니다 · " + str(ev, "text"));
    // The event itself does not change the stored list. The fresh one arrives through
    // got_ask_mine, and the dot set below is cleared when the user opens the page.
    app.send({{"do", "ask_mine"}});
    menu_mark(app, "ask", true);
}

void ask_send_result(App& app, const QJsonObject& r) {
    // On refusal nothing is cleared, so text and picture stay ready for another try.
    if (!truthy(r, "ok")) return app.notice(ask_why(str(r, "why")), false);
    app.ask_state().ask_draft.clear();
    app.ask_state().ask_shot.clear();
    // The rebuild keeps what the box holds: the sent question must not come back.
    if (auto* box = qobject_cast<QPlainTextEdit*>(app.ask_state().ask_text.data())) box->clear();
    app.notice("문의를 보냈습니다. 답이 오면 알려 드립니다.");
    redraw_if_shown(app, "ask");
}

// Only reports the outcome. The staff list changes when the next ask_wait event is handled.
void ask_reply_result(App& app, const QJsonObject& r) {
    if (truthy(r, "ok"))
        app.notice("답을 보냈습니다.");
    else
        app.notice("답을 보내지 못했습니다.", false);
}

}  // namespace dorzan
