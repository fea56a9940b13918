// Reports: the lines around a reported one, the report window's sending and results, and the
// staff page's groups, choice and actions.
#include "community/reports.h"

#include <QPlainTextEdit>

#include "community/chat_state.h"
#include "community/report_state.h"
#include "staff_fixture.h"
#include "ui/widgets.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

// Both ends are included and the ids run without gaps, so channel(1, 30) gives 30 lines whose
// neighbours can be checked by id alone.
QJsonArray channel(int from, int to) {
    QJsonArray out;
    for (int i = from; i <= to; ++i)
        out.append(
            QJsonObject{{"id", i}, {"ch", "전체"}, {"from", "LT말" + QString::number(i)}, {"text", "줄"}});
    return out;
}

// Keeps the order of the lines, so comparing the result checks the sequence as well as the
// membership. A line without an id would show up as 0.
QList<int> ids_of(const QJsonArray& a) {
    QList<int> out;
    for (const QJsonValue& v : a) out << v.toObject().value("id").toInt();
    return out;
}

// Null when the slot is empty or holds another kind of widget, so tests assert on it before using
// it.
ReportWindow* window(App& app) {
    return qobject_cast<ReportWindow*>(app.report_state().report_win.data());
}

// The ids are what an action on the group sends back; msg_id is the number of the chat message.
// There is no "context" key, so the detail view has only msg_text to show.
QJsonObject group(int msg_id, const QString& ch, const QString& nick, QJsonArray ids) {
    return {{"msg_id", msg_id},
            {"ch", ch},
            {"nick", nick},
            {"reasons", QJsonArray{"도배"}},
            {"reporters", QJsonArray{"LT가", "LT나", "LT다"}},
            {"ids", ids},
            {"msg_text", "나쁜 말"},
            {"at", "2026-10-24T03:00:00Z"},
            {"srv", "류트"}};
}

}  // namespace

TEST_F(StaffTest, ChatContextTakesFiveEachSideWhereTheBufferHasThem) {
    app->chat_state().chat_buf["전체"] = channel(1, 30);
    struct Row {
        QJsonObject line;
        QList<int> ids;
    };
    // Five on each side of 15 is 10 to 20, eleven lines. Id 3 has only two lines before it, giving
    // 1 to 8, and id 29 only one after it, giving 24 to 30. A line that cannot be found in a
    // buffer comes back alone.
    const Row rows[] = {
        {{{"id", 15}, {"ch", "전체"}}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {{{"id", 3}, {"ch", "전체"}}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {{{"id", 29}, {"ch", "전체"}}, {24, 25, 26, 27, 28, 29, 30}},
        {{{"id", 99}, {"ch", "전체"}}, {99}},        // left the buffer
        {{{"id", 15}, {"ch", "류트"}}, {15}},        // another channel without a buffer
        {{{"id", 15}}, {15}},                        // a guild line has no channel
        {{{"id", -15}, {"ch", "cmt:검|1"}}, {-15}},  // an auction comment
    };
    for (const Row& r : rows)
        EXPECT_EQ(ids_of(chat_context(*app, r.line)), r.ids) << r.line.value("id").toInt();
    // The limit is 34 characters including the ellipsis: 34 pass unchanged, while 35 become the
    // first 33 plus "…".
    EXPECT_EQ(report_cut(QString(34, QChar(0xAC00))), QString(34, QChar(0xAC00)));
    EXPECT_EQ(report_cut(QString(35, QChar(0xAC00))), QString(33, QChar(0xAC00)) + "…");
}

TEST_F(StaffTest, ReportWindowSendsOnceAndWarnsOnRefusals) {
    const QJsonObject line{
        {"from", "LT욕쟁이"}, {"text", "나쁜 말"}, {"id", 15}, {"at", "2026-10-24T03:00:00Z"}};
    // The line has no "ch", which the request must turn into an explicit null.
    open_report(*app, line);  // the hub slot
    ReportWindow* w = window(*app);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->reason(), "욕설·비하");
    w->pick("사칭");
    // The blanks must be trimmed before the cut: 404 characters become 400, then the first 300,
    // all of them x.
    w->details()->setPlainText("  " + QString(400, 'x') + "  ");
    link_up = false;
    w->send();
    EXPECT_EQ(w->hint()->text(), "연결이 끊겨 신고하지 못했습니다.");
    EXPECT_FALSE(w->sending());
    // The send hook records a request even when it returns false, so the failed attempt has to be
    // dropped before counting.
    sent.clear();
    link_up = true;
    w->send();
    w->send();  // a second press while sending
    ASSERT_EQ(sent.size(), 1u);
    // A missing key would read as Undefined, which does not equal Null, so this also proves that
    // the key is sent.
    EXPECT_EQ(sent[0].value("ch"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(sent[0].value("msg_id"), 15);
    EXPECT_EQ(sent[0].value("reason"), "사칭");
    EXPECT_EQ(sent[0].value("detail").toString(), QString(300, 'x'));
    EXPECT_EQ(w->send_btn()->text(), "보내는 중");

    struct Row {
        const char* why;
        const char* hint;
    };
    // The last row is a reason the window does not know, which must fall back to the general text.
    const Row rows[] = {{"too_fast", "잠시 뒤 다시 신고해 주세요."},
                        {"no_chat", "지워졌거나 오래된 채팅이라 신고할 수 없습니다."},
                        {"busy", "서버가 바쁩니다. 잠시 뒤 다시 해 주세요."},
                        {"zzz", "신고하지 못했습니다."}};
    for (const Row& r : rows) {
        done({{"what", "report"}, {"ok", false}, {"why", r.why}});
        EXPECT_EQ(w->hint()->text(), r.hint);
        EXPECT_FALSE(w->sending());
        EXPECT_EQ(w->reason(), "사칭");  // the form stays
        // Each refusal ends the sending state, so the form is sent again to have a request under
        // way for the next row, and after the last row for the success below.
        w->send();
    }
    done({{"what", "report"}, {"ok", true}});
    EXPECT_EQ(notice(), "ok:LT욕쟁이님을 신고했습니다. 관리자가 확인합니다.");
    // Success closes the window and empties its slot, unlike the refusals, which leave the form
    // open for another try.
    EXPECT_FALSE(app->report_state().report_win);
}

// The result carries nothing that names its report. The first window has sent and the second has
// not, so a result arriving now must neither close the second nor show a notice.
TEST_F(StaffTest, ALateResultLeavesANewerWindowAlone) {
    open_report(*app, {{"from", "LT가"}, {"id", 1}, {"ch", "전체"}});
    window(*app)->send();
    open_report(*app, {{"from", "LT나"}, {"id", 2}, {"ch", "전체"}});
    ReportWindow* newer = window(*app);
    done({{"what", "report"}, {"ok", true}});
    EXPECT_EQ(window(*app), newer);
    EXPECT_EQ(notice(), "");
}

TEST_F(StaffTest, TwoGroupsOfOneMessageNumberAreChosenAndActedOnApart) {
    ev({{"ev", "report_count"}, {"n", 3}});
    app->show_page("reports");
    // QJsonObject keeps its keys sorted, so the expected text lists them alphabetically whatever
    // order the code set them in.
    EXPECT_EQ(take(), R"({"do":"reports","status":"open"})");
    EXPECT_TRUE(shows(page(), "불러오는 중…"));
    // Both groups have message number 512 and differ in channel, nick and ids, so a choice made by
    // number alone would hit the wrong one.
    ev({{"ev", "reports"},
        {"list", QJsonArray{group(512, "전체", "LT가해", {1, 2}), group(512, "류트", "LT다른이", {3})}}});
    EXPECT_TRUE(shows(page(), "신고를 고르면 여기에 내용이 나옵니다"));
    EXPECT_TRUE(btn(page(), "처리 대기 3")->strong());
    // Three reporters are shown as the first name and "2 others".
    EXPECT_TRUE(shows(page(), "신고 LT가 외 2명"));
    // The group is built anew here, so the choice has to be matched by its content.
    pick_report(*app, group(512, "류트", "LT다른이", {3}));
    EXPECT_TRUE(shows(page(), "LT다른이"));
    EXPECT_TRUE(shows(page(), "류트 · 도배 · 류트 채널"));
    EXPECT_FALSE(shows(page(), "전체 채널"));
    // The chosen row alone is marked.
    QStringList chosen;
    for (QWidget* w : page()->findChildren<QWidget*>("report_row"))
        if (w->property("chosen").toBool()) chosen << texts(w).value(0);
    EXPECT_EQ(chosen, QStringList{"LT다른이"});
    sent.clear();
    // Deleting goes out without a question, and with the ids of the chosen group only: 3, not 1
    // and 2.
    click(btn(page(), "채팅 지우기"));
    EXPECT_EQ(take(), R"({"action":"delete","do":"report_act","ids":[3]})");
    // The permanent ban asks first. Answering no must send nothing, and the same press answered
    // yes sends the request.
    yes = false;
    click(btn(page(), "영구"));
    EXPECT_EQ(asked.last(),
              "채팅 금지 영구|이 사람의 채팅을 영구히 금지할까요?\n신고된 채팅도 함께 지워집니다.");
    EXPECT_EQ(take(), "");
    yes = true;
    click(btn(page(), "영구"));
    EXPECT_EQ(take(), R"({"action":"muteforever","do":"report_act","ids":[3]})");
    // An update that still lists it keeps the choice.
    ev({{"ev", "reports"}, {"status", "open"}, {"list", QJsonArray{group(512, "류트", "LT다른이", {3})}}});
    EXPECT_TRUE(shows(page(), "류트 · 도배 · 류트 채널"));

    // On success "why" holds the action that was taken, here mute1d, which the notice puts into
    // words. The choice is then cleared and the open list asked for again.
    done({{"what", "report_act"}, {"ok", true}, {"nick", "LT다른이"}, {"why", "mute1d"}});
    EXPECT_EQ(notice(), "ok:처리했습니다 : LT다른이 · 채팅 금지 1일");
    EXPECT_FALSE(app->report_state().report_sel);
    EXPECT_EQ(take(), R"({"do":"reports","status":"open"})");
    // A refusal shows a red notice and does not reload the list.
    done({{"what", "report_act"}, {"ok", false}, {"why", "zzz"}});
    EXPECT_EQ(notice(), "red:처리하지 못했습니다.");
    EXPECT_EQ(take(), "");
}

TEST_F(StaffTest, ReportCountOnTheDoneTabSetsOnlyTheBadge) {
    app->show_page("reports");
    set_report_tab(*app, "done");
    // Opening the page asks for the open list and changing the tab asks for the done one, so both
    // requests are waiting here.
    EXPECT_EQ(take(), R"({"do":"reports","status":"open"} {"do":"reports","status":"done"})");
    ev({{"ev", "reports"}, {"status", "done"}, {"list", QJsonArray{}}});
    EXPECT_TRUE(shows(page(), "처리한 신고가 없습니다."));
    ev({{"ev", "report_count"}, {"n", 4}});
    EXPECT_EQ(mv->menu_state("reports")->count, 4);
    EXPECT_EQ(take(), "");
    EXPECT_TRUE(btn(page(), "처리 대기 0"));  // the button follows at the next build
    set_report_tab(*app, "open");
    // Drops the request made by the tab change, so that the last check sees only what the count
    // event causes.
    take();
    // A count without "n" reads as 0. On the open tab it also reloads the list, which it did not
    // do on the done tab.
    ev({{"ev", "report_count"}});
    EXPECT_EQ(mv->menu_state("reports")->count, 0);
    EXPECT_EQ(take(), R"({"do":"reports","status":"open"})");
}

TEST_F(StaffTest, HandledGroupsShowTheActionAndAuctionCommentsTheirPlace) {
    // The "cmt:" channel is what marks an auction comment; the detail view names the auction house
    // in place of a channel.
    QJsonObject done_group = group(-40, "cmt:검|3", "MD장사꾼", {9});
    done_group["action"] = "mute7d";
    done_group["handled_by"] = "LT관리";
    done_group["reporters"] = QJsonArray{"LT혼자"};
    done_group["details"] = QJsonArray{"현금 거래", "두 번째"};
    // Set before the page is shown, so it opens on the done tab and no tab change is needed.
    app->report_state().report_tab = "done";
    app->show_page("reports");
    ev({{"ev", "reports"}, {"status", "done"}, {"list", QJsonArray{done_group}}});
    EXPECT_TRUE(shows(page(), "채팅 금지 7일 · LT관리"));
    pick_report(*app, done_group);
    EXPECT_TRUE(shows(page(), "류트 · 도배 · 경매장 코멘트"));
    // A single reporter stands without the "others" count, and each detail is quoted and joined
    // with a slash.
    EXPECT_TRUE(shows(page(), "신고한 사람 LT혼자 · \"현금 거래\" / \"두 번째\""));
    EXPECT_TRUE(shows(page(), "나쁜 말"));  // no context: the line itself
    // btn returns null when no button has the text: a handled group offers no delete action.
    EXPECT_FALSE(btn(page(), "채팅 지우기"));
}
