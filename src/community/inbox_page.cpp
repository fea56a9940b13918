/*
 * Builds the page that shows a user's notes: a scrolling list on the left and the chosen note on
 * the right. What is drawn comes from people_state: inbox_box names the box, notes holds the
 * fetched list of each box and inbox_sel holds the selection. Clicks change that state, send a
 * request where one is needed and, for choosing a box or a note, show the page again. Deleting
 * only sends a request and clears the selection, so the held lists stay as they are here.
 */
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "community/people_pages.h"
#include "community/people_state.h"
#include "hub/app.h"
#include "hub/hooks.h"
#include "shell/floating_menus.h"
#include "shell/home_page.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/dialogs.h"
#include "ui/json_util.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/tips.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// The selection may be a whole note, as pick_note stores it, or a bare id, and both give the id
// here. The result is null with no selection and undefined for a note without an id, so callers
// have to test for both.
QJsonValue selected_id(const App& app) {
    if (!app.people_state().inbox_sel) return {};
    return app.people_state().inbox_sel->isObject() ? app.people_state().inbox_sel->toObject().value("id")
                                                    : *app.people_state().inbox_sel;
}

QString preview_of(const QString& text) {
    QString flat = text;
    // The pair goes first so that one Windows line break becomes one space: "a\r\nb" gives "a b".
    // Replacing the single characters first would leave two spaces.
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return cut_with_dots(flat, 28);
}

// Builds one list entry. Except for the time, the children are placed by hand with move, so each
// needs adjustSize to get its real size, and the fixed height keeps room for them.
QWidget* note_row(App& app, QWidget* parent, const QJsonObject& note, bool selected, bool fresh) {
    // Selection wins over freshness for the background, but a fresh row that is selected still
    // gets its dot and brighter preview.
    const QString bg = selected ? HOV : fresh ? PANEL : MAIN_BG;
    auto* row = new QWidget(parent);
    row->setObjectName(fresh ? QStringLiteral("note_row_new") : QStringLiteral("note_row"));
    set_bg(row, bg);
    row->setFixedHeight(62);
    if (fresh) {
        QWidget* d = dot(row, BLUE, bg, 7);
        d->setObjectName(QStringLiteral("new_dot"));
        d->move(12, 14);
    }
    const QString nick = str(note, "nick");
    QLabel* name = label(row, bare(nick), SILVER, 9, true, bg);
    name->adjustSize();
    name->move(30, 6);
    nick_tip(name, nick);
    QWidget* tag = srv_tag(row, nick);
    tag->adjustSize();
    // The tag follows the name, so the name must have its final width by now. A name 50 px wide
    // puts the tag at 30 + 50 + 4 = 84.
    tag->move(30 + name->width() + 4, 6 + 9);
    QLabel* prev = label(row, preview_of(str(note, "text")), fresh ? SILVER : DIM, 8, false, bg);
    prev->setObjectName(QStringLiteral("preview"));
    prev->adjustSize();
    prev->move(30, 32);
    // This layout manages the time label alone and pins it to the top right. The widgets placed by
    // hand are not in it and keep their positions.
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 12, 0);
    h->addStretch(1);
    h->addWidget(label(row, when_short(str(note, "at")), FAINT, 7, false, bg), 0, Qt::AlignTop);
    App* a = &app;
    // The closure needs its own copy, because the list that note refers to is local to build_inbox
    // and is gone when a click comes.
    const QJsonObject n = note;
    hoverable({row}, bg, HOV, [a, n](QMouseEvent*) { pick_note(*a, n); });
    return row;
}

void reading_pane(App& app, QWidget* pane, const std::optional<QJsonObject>& note) {
    auto* col = new QVBoxLayout(pane);
    if (!note) {
        col->setContentsMargins(0, 0, 0, 0);
        // The 40 to 60 split sets the hint a little above the middle of the pane.
        col->addStretch(40);
        QLabel* l =
            label(pane, QStringLiteral("쪽지를 고르면 여기에 내용이 나옵니다"), FAINT, 9, false, MAIN_BG);
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l);
        col->addStretch(60);
        return;
    }
    // In the sent box the nick is the receiver, so it gets a prefix, and the reply and message
    // buttons are left out further down.
    const bool sent = app.people_state().inbox_box == QLatin1String("out");
    col->setContentsMargins(24, 16, 24, 16);
    col->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(0);
    if (sent)
        head->addWidget(label(pane, QStringLiteral("받는 사람 · "), DIM, 8, false, MAIN_BG), 0,
                        Qt::AlignBottom);
    QLabel* who = label(pane, str(*note, "nick"), SILVER, 11, true, MAIN_BG);
    who->setObjectName(QStringLiteral("note_from"));
    head->addWidget(who);
    head->addSpacing(8);
    QLabel* meta = label(pane, str(*note, "srv") + QStringLiteral(" · ") + when_short(str(*note, "at")), DIM,
                         8, false, MAIN_BG);
    head->addWidget(meta, 0, Qt::AlignBottom);
    head->addStretch(1);
    col->addLayout(head);
    col->addSpacing(10);
    col->addWidget(hline(pane));
    col->addSpacing(10);
    auto* text = new QTextEdit(pane);
    text->setObjectName(QStringLiteral("note_text"));
    text->setReadOnly(true);
    text->setAcceptRichText(false);
    text->setFont(FONT(10));
    // Set as plain text, so markup in a note shows as typed. This has to come before the block
    // format below, which is merged into the blocks that exist at that moment.
    text->setPlainText(str(*note, "text"));
    text->setFrameShape(QFrame::NoFrame);
    // 4 px after every line, and room for ten of them.
    QTextCursor all(text->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spaced;
    spaced.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(spaced);
    // The font is already set, so its real height counts. With a height of 16 and a document
    // margin of 4, a line takes 20 and the minimum height is 10 * 20 + 2 * 4 = 208.
    const int line = QFontMetrics(text->font()).height() + 4;
    text->setMinimumHeight(10 * line + 2 * int(text->document()->documentMargin()));
    text->setStyleSheet(
        QStringLiteral("QTextEdit { background: %1; color: %2; border: none; }").arg(MAIN_BG, SILVER));
    col->addWidget(text, 1);
    col->addSpacing(16);
    auto* foot = new QHBoxLayout;
    foot->setSpacing(6);
    App* a = &app;
    const QJsonObject n = *note;
    const QString nick = str(n, "nick");
    if (!sent) {
        foot->addWidget(new Btn(
            pane, QStringLiteral("답장"), [a, nick] { open_note(*a, nick); }, true, 9, 0, 28, MAIN_BG));
        foot->addWidget(new Btn(
            pane, QStringLiteral("메시지"), [a, nick] { open_msg(*a, nick); }, false, 9, 0, 28, MAIN_BG));
    }
    foot->addStretch(1);
    foot->addWidget(new Btn(
        pane, QStringLiteral("지우기"), [a, n] { delete_note(*a, n); }, false, 9, 0, 28, MAIN_BG));
    col->addLayout(foot);
}

}  // namespace

// Builds the header buttons, then the two panes, then fills them from the held notes. The page
// must already have a QVBoxLayout and page_head must return a widget with a QHBoxLayout, since
// both are cast without a check.
void build_inbox(App& app, QWidget* page) {
    QWidget* tabs = page_head(page, QStringLiteral("쪽지함"));
    App* a = &app;
    auto* tl = static_cast<QHBoxLayout*>(tabs->layout());
    tl->setSpacing(4);
    // Any value other than "out" counts as the received box, both for the lit button and for the
    // unread marks.
    const bool in_box = app.people_state().inbox_box != QLatin1String("out");
    Btn* got = new Btn(
        tabs, QStringLiteral("받은 쪽지 %1").arg(app.people_state().counts.notes),
        [a] { set_inbox_box(*a, QStringLiteral("in")); }, in_box, 9, 0, 28, MAIN_BG);
    got->setObjectName(QStringLiteral("box_in"));
    Btn* sent = new Btn(
        tabs, QStringLiteral("보낸 쪽지"), [a] { set_inbox_box(*a, QStringLiteral("out")); }, !in_box, 9, 0,
        28, MAIN_BG);
    sent->setObjectName(QStringLiteral("box_out"));
    tl->addWidget(got);
    tl->addWidget(sent);
    tl->addStretch(1);
    Btn* all = new Btn(
        tabs, QStringLiteral("전체 삭제"), [a] { delete_all_notes(*a); }, false, 9, 0, 28, MAIN_BG, RED);
    all->setObjectName(QStringLiteral("delete_all"));
    tl->addWidget(all);

    auto* body = new QWidget(page);
    set_bg(body, MAIN_BG);
    auto* bl = new QHBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    auto* scroll = new Scroller(body, MAIN_BG);
    scroll->setObjectName(QStringLiteral("inbox_list"));
    scroll->setFixedWidth(330);
    bl->addWidget(scroll);
    auto* vline = new QFrame(body);
    vline->setFixedWidth(1);
    set_bg(vline, LINE);
    bl->addWidget(vline);
    auto* pane = new QWidget(body);
    pane->setObjectName(QStringLiteral("reading_pane"));
    set_bg(pane, MAIN_BG);
    bl->addWidget(pane, 1);
    page->layout()->addWidget(body);
    static_cast<QVBoxLayout*>(page->layout())->setStretchFactor(body, 1);

    // No value means the box has not been loaded yet, while an empty array means it has no notes.
    // The two cases show different texts below.
    const auto held = app.people_state().notes.value(app.people_state().inbox_box);
    const QJsonValue sel = selected_id(app);
    std::optional<QJsonObject> open;
    QWidget* in = scroll->inner();
    QList<QJsonObject> notes;
    if (held)
        for (const QJsonValue& v : *held)
            if (v.isObject()) notes << v.toObject();
    if (notes.isEmpty()) {
        QLabel* l = label(in, held ? QStringLiteral("쪽지가 없습니다.") : QStringLiteral("불러오는 중…"),
                          FAINT, 9, false, MAIN_BG);
        l->setObjectName(QStringLiteral("empty"));
        l->setAlignment(Qt::AlignCenter);
        l->setContentsMargins(0, 30, 0, 30);
        scroll->box()->addWidget(l);
    }
    for (const QJsonObject& n : notes) {
        // The undefined test matters: a selected note without an id would otherwise equal each
        // listed note that has none.
        const bool selected = !sel.isUndefined() && !sel.isNull() && n.value("id") == sel;
        // The pane shows the note from the current list, not the copy in inbox_sel. If the
        // selected id is no longer listed, open stays empty and the pane shows its hint.
        if (selected) open = n;
        const bool fresh = in_box && !truthy(n, "read");
        scroll->box()->addWidget(note_row(app, in, n, selected, fresh));
        scroll->box()->addWidget(hline(in));
    }
    scroll->box()->addStretch(1);
    reading_pane(app, pane, open);
}

void set_inbox_box(App& app, const QString& box) {
    app.people_state().inbox_box = box;
    // The old selection belongs to the other box. Notes already held for the new box can be drawn
    // at once, while the request asks for them again.
    app.people_state().inbox_sel.reset();
    app.send({{"do", "notes"}, {"box", box}});
    app.show_page("inbox", true);
}

// Opens a note. An unread one in the received box is first marked read in the held list and
// reported with note_read, without waiting for an answer. A read or sent note is just selected.
void pick_note(App& app, const QJsonObject& note) {
    QJsonObject sel = note;
    if (app.people_state().inbox_box == "in" && !truthy(note, "read")) {
        // Mark it read in place in the stored box.
        if (auto& box = app.people_state().notes["in"]; box) {
            // Array elements come out as copies, so the changed note has to be put back with
            // replace. The loop runs on after a match and marks each entry with that id.
            for (int i = 0; i < box->size(); ++i) {
                QJsonObject n = box->at(i).toObject();
                if (n.value("id") == note.value("id")) {
                    n["read"] = true;
                    box->replace(i, n);
                }
            }
        }
        sel["read"] = true;
        app.send({{"do", "note_read"}, {"id", note.value("id")}});
    }
    app.people_state().inbox_sel = sel;
    app.show_page("inbox", true);
}

void delete_all_notes(App& app) {
    // Box and list are copied before the question, so the request names the box the user was asked
    // about.
    const QString box = app.people_state().inbox_box;
    const QString word = box == "out" ? "보낸 쪽지" : "받은 쪽지";
    const auto held = app.people_state().notes.value(box);
    if (!held || held->isEmpty()) {
        app.notice("지울 " + word + "가 없습니다.", false);
        return;
    }
    close_floating(app);
    const QString text = word + " " + QString::number(held->size()) + "개를 모두 지울까요?";
    Hooks& h = app.hooks;
    // The question may stay open for a while and the app may be gone when it returns, so ap is
    // tested before app is used again. Without an ask hook the answer counts as no.
    QPointer<App> ap(&app);
    const bool yes = h.ask && h.ask(app, "전체 삭제", text, "지운 쪽지는 되돌릴 수 없습니다.");
    if (!ap || !yes) return;
    // If sending fails, the user is told and the open note stays selected.
    if (!app.send({{"do", "note_del_all"}, {"box", box}})) {
        app.notice("연결이 끊겨 있습니다.", false);
        return;
    }
    app.people_state().inbox_sel.reset();
}

// Sends the request without a question of its own. The box goes along with the id, and the
// selection is cleared so that the pane no longer points at this note.
void delete_note(App& app, const QJsonObject& note) {
    app.send({{"do", "note_del"}, {"id", note.value("id")}, {"box", app.people_state().inbox_box}});
    app.people_state().inbox_sel.reset();
}

}  // namespace dorzan
