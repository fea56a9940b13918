// Questions to the operators: the typed draft across rebuilds, sending and its results, the
// screenshot checks, and the staff list.
#include "community/ask.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "community/ask_state.h"
#include "community/reports.h"
#include "shell/shell_state.h"
#include "staff_fixture.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

// Looked up again for each use, since the page is rebuilt during the tests and a pointer kept from
// before could belong to a deleted widget.
QPlainTextEdit* box(QWidget* page) {
    return page->findChild<QPlainTextEdit*>("ask_box");
}

// The file is closed when f goes out of scope, so the bytes are on disk once the caller has the
// path. It lasts as long as the caller's temporary directory.
QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// Encodes in memory. The same size gives the same bytes again, which lets a test compare a sent
// screenshot with a fresh call.
QByteArray png(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

}  // namespace

TEST_F(StaffTest, TheDraftSurvivesEveryRebuildUntilAnAcceptedSend) {
    app->show_page("ask");
    EXPECT_EQ(take(), R"({"do":"ask_mine"})");
    box(page())->setPlainText("  게임이 멈춰요\n");
    // Choosing a kind rebuilds the page, and the typed text has to come through that. It returns
    // trimmed, without the leading spaces and the line break.
    click(btn(page(), "건의"));
    EXPECT_EQ(app->ask_state().ask_kind, "건의");
    EXPECT_EQ(box(page())->toPlainText(), "게임이 멈춰요");
    EXPECT_TRUE(btn(page(), "건의")->strong());

    QTemporaryDir dir;
    const QString shot = write_file(dir, "멈춤.png", png(30, 20));
    // An empty path is how the picker reports a cancel; neither the screenshot nor the draft may
    // change.
    set_file_picker([](QWidget*, const QString&, const QString&) { return QString(); });
    click(btn(page(), "캡쳐 붙이기"));  // cancelled
    EXPECT_TRUE(app->ask_state().ask_shot.isEmpty());
    EXPECT_EQ(box(page())->toPlainText(), "게임이 멈춰요");
    set_file_picker([&](QWidget*, const QString&, const QString&) { return shot; });
    click(btn(page(), "캡쳐 붙이기"));
    EXPECT_EQ(app->ask_state().ask_shot, shot);
    EXPECT_TRUE(shows(page(), "멈춤.png"));
    press(page()->findChild<QLabel*>("ask_drop"));
    EXPECT_TRUE(app->ask_state().ask_shot.isEmpty());
    EXPECT_TRUE(shows(page(), "선택 · 한 장"));
    EXPECT_EQ(box(page())->toPlainText(), "게임이 멈춰요");

    // Leaving for another page and coming back makes the box anew, so its text can only come from
    // the stored draft.
    app->show_page("info");
    app->show_page("ask");
    EXPECT_EQ(box(page())->toPlainText(), "게임이 멈춰요");
    // Drops the requests made by opening the pages, so that take() sees the send alone.
    sent.clear();
    click(btn(page(), "보내기"));
    EXPECT_EQ(take(), R"({"do":"ask_send","kind":"건의","text":"게임이 멈춰요"})");
    // A refusal explains itself and leaves the text in place for another try. Only the accepted
    // result below empties the draft and the box.
    done({{"what", "ask_send"}, {"ok", false}, {"why", "too_many"}});
    EXPECT_EQ(notice(), "red:답을 기다리는 문의가 5개 있어 더 보낼 수 없습니다.");
    EXPECT_EQ(box(page())->toPlainText(), "게임이 멈춰요");
    done({{"what", "ask_send"}, {"ok", true}});
    EXPECT_EQ(notice(), "ok:문의를 보냈습니다. 답이 오면 알려 드립니다.");
    EXPECT_TRUE(app->ask_state().ask_draft.isEmpty());
    EXPECT_EQ(box(page())->toPlainText(), "");
}

TEST_F(StaffTest, SendingChecksLengthAndCutsAtFiveHundred) {
    app->show_page("ask");
    sent.clear();
    // One character is refused before anything is sent; two are the shortest text that goes out.
    box(page())->setPlainText("가");
    ask_send(*app);
    EXPECT_EQ(notice(), "red:내용을 두 글자 넘게 적어 주세요.");
    EXPECT_EQ(take(), "");
    box(page())->setPlainText("가나");
    ask_send(*app);
    EXPECT_EQ(kinds(), QStringList{"ask_send"});
    box(page())->setPlainText(QString(600, QChar(0xB098)));
    ask_send(*app);
    // The earlier request was already taken out by kinds(), so the one here belongs to the long
    // text. Of its 600 characters the first 500 are sent.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("text").toString(), QString(500, QChar(0xB098)));
    EXPECT_EQ(app->ask_state().ask_draft.size(), 600);  // the draft stays whole until accepted
}

TEST_F(StaffTest, AScreenshotOverTheLimitOrUnreadableStopsTheSend) {
    QTemporaryDir dir;
    QByteArray big = png(8, 8);
    // The picture itself is valid and the zeros come after it, so it is the file size that goes
    // over the limit: ASK_SHOT_MAX plus the length of the small PNG.
    big.append(QByteArray(int(ASK_SHOT_MAX), '\0'));
    const QString huge = write_file(dir, "big.png", big);
    const QString junk = write_file(dir, "junk.png", "no picture");
    const QString good = write_file(dir, "ok.png", png(20, 20));
    app->show_page("ask");
    // The text is long enough to send, so only the screenshot can stop the two attempts below.
    box(page())->setPlainText("캡쳐 붙여요");
    sent.clear();
    for (const QString& path : {huge, junk}) {
        // Set directly, without the picker, so the check under test is the one made at sending.
        app->ask_state().ask_shot = path;
        ask_send(*app);
        EXPECT_TRUE(notice().startsWith("red:캡쳐를 읽지 못했습니다 : ")) << path.toStdString();
        EXPECT_EQ(take(), "");
        EXPECT_EQ(app->ask_state().ask_shot, path);  // kept, so it can be dropped
    }
    app->ask_state().ask_shot = good;
    ask_send(*app);
    ASSERT_EQ(sent.size(), 1u);
    // The file travels as base64 of its own bytes, not as a picture encoded again.
    EXPECT_EQ(QByteArray::fromBase64(sent[0].value("shot").toString().toLatin1()), png(20, 20));
}

TEST_F(StaffTest, StaffListPutsWaitingFirstAndAnswersTrimmed) {
    // One answered, one waiting and one marked done with an empty reply, the waiting one
    // deliberately not first. The last has no nick at all.
    const QJsonArray list{
        QJsonObject{{"id", 1}, {"status", "done"}, {"text", "답한 것"}, {"reply", "네"}, {"nick", "LT가"}},
        QJsonObject{{"id", 2}, {"status", "wait"}, {"text", "기다리는 것"}, {"nick", "WF나"}},
        QJsonObject{{"id", 3}, {"status", "done"}, {"text", "답이 빈 것"}, {"reply", ""}},
    };
    app->show_page("ask_wait");
    EXPECT_EQ(take(), R"({"do":"ask_wait"})");
    EXPECT_TRUE(shows(page(), "불러오는 중…"));
    ev({{"ev", "ask_wait"}, {"list", list}});
    // Keeps just the three question texts, in the order the page holds them. The waiting one moves
    // to the front and the other two stay in the order they came.
    QStringList order;
    for (const QString& t : texts(page()))
        if (t == "답한 것" || t == "기다리는 것" || t == "답이 빈 것") order << t;
    EXPECT_EQ(order, (QStringList{"기다리는 것", "답한 것", "답이 빈 것"}));
    EXPECT_EQ(page()->findChildren<HintEntry*>("ask_answer").size(),
              2);  // the waiting one and the empty reply
    EXPECT_TRUE(shows(page(), "제작자 : 네"));
    // The nick came as "WF나": the two-letter prefix is shown as the server's name in brackets
    // after the rest.
    EXPECT_TRUE(shows(page(), "나 (울프)"));

    // A reply of spaces alone sends nothing. The next one goes out trimmed, under the id of the
    // record it was given.
    ask_reply(*app, list[1].toObject(), "   ");
    EXPECT_EQ(take(), "");
    ask_reply(*app, list[1].toObject(), "  확인했어요  ");
    EXPECT_EQ(take(), R"({"do":"ask_reply","id":2,"text":"확인했어요"})");
    done({{"what", "ask_reply"}, {"ok", true}});
    EXPECT_EQ(notice(), "ok:답을 보냈습니다.");
    EXPECT_EQ(take(), "");  // the staff list is not asked for again

    // The new list replaces the old one and holds nothing that waits; the pill must still be there
    // and say 0, not vanish.
    ev({{"ev", "ask_wait"}, {"list", QJsonArray{list[0]}}});
    const auto tags = page()->findChildren<Pill*>();
    bool none_waiting = false;
    for (Pill* p : tags) none_waiting |= p->text() == "대기 0";
    EXPECT_TRUE(none_waiting);
}

TEST_F(StaffTest, AnAnswerLightsTheDotAndAsksForTheOwnList) {
    // The waiting count goes to the staff entry of the menu, while an answer to one's own question
    // puts a dot on the "ask" entry.
    ev({{"ev", "ask_count"}, {"n", 2}});
    EXPECT_EQ(mv->menu_state("ask_wait")->count, 2);
    ev({{"ev", "ask_reply"}, {"text", "고쳤어요"}});
    EXPECT_EQ(notice(), "ok:문의에 답이 왔습니다 · 고쳤어요");
    // The event brings only the answer's text, so the own list is asked for again. The dot stays
    // until the page is opened.
    EXPECT_EQ(take(), R"({"do":"ask_mine"})");
    EXPECT_TRUE(mv->menu_state("ask")->dot);
    app->show_page("ask");
    EXPECT_FALSE(mv->menu_state("ask")->dot);
}

TEST_F(StaffTest, CountsBeforeTheMainWindowShowWhenItOpens) {
    // A hub whose window opens after the counts came.
    app.reset();
    AppOptions o;
    o.autostart = false;
    o.send_hook = [](const QJsonObject&) { return true; };
    app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
    // No main window exists yet, so the app itself has to hold both counts until open_main builds
    // the menu.
    app->on_event({{"ev", "report_count"}, {"n", 5}});
    app->on_event({{"ev", "ask_count"}, {"n", 3}});
    open_main(*app);
    // The old pointer belonged to the app that was reset above, so it must be fetched again before
    // use.
    mv = main_view(*app);
    EXPECT_EQ(mv->menu_state("reports")->count, 5);
    EXPECT_EQ(mv->menu_state("ask_wait")->count, 3);
}

TEST_F(StaffTest, HostileRecordsDrawWithoutTrouble) {
    // Each entry is a page and an event for it, with wrong types, nulls, missing fields, negative
    // ids, impossible dates and numbers far beyond an int such as 1e300.
    const char* frames[][2] = {
        {"reports",
         R"({"ev":"reports","status":"open","list":[{"msg_id":512,"nick":7,"ch":"전체","reasons":["도배",3,null],"reporters":[],"details":"x","context":[{"id":"5","from":7}],"ids":[1,2]},{"msg_id":-3,"ch":null},7,"x"]})"},
        {"members",
         R"({"ev":"members","stats":{"all":"12","today":-1,"online":1e300},"list":[{"nick":"LT가","joined":"2026-99-99","seen":5,"role":"admin","blocked":"yes"},{},null],"total":-450,"page":"2","more":1})"},
        {"guilds_adm",
         R"({"ev":"adm_guilds","list":[{"id":1,"name":"별","server":"류트","master":null,"mates":"3","made":"nope","last":"x","relay":{"on":"1"},"stat":{"senders":"a","small":[1,2,3,4],"last":1e300}},{"id":{}},[]]})"},
        {"ask_wait",
         R"({"ev":"ask_wait","list":[{"id":1,"status":"done","kind":"","nick":"","at":"오늘","shot":"../../x","text":null,"reply":""},{"status":7},"s",null]})"},
        {"mods", R"({"ev":"mods","list":[{"nick":null,"perms":"report","at":"x"},3]})"},
        {"guild_new", R"({"ev":"guild_news","list":{"a":1}})"},
        {"rank",
         R"({"ev":"rank_list","boss":"브리 레흐 3관","size":4,"rows":[{"mates":"x","secs":"y","at":null},5,{"mates":[1,null]}],"prev":[7,{"mates":[],"word":3}],"days_left":"z","month":"99"})"},
    };
    for (const auto& f : frames) {
        // The page is opened first, so the event is drawn at once into a visible page.
        app->show_page(f[0]);
        // Text that does not parse would become an empty object and test nothing, so a new entry
        // must be valid JSON however odd its values are.
        ev(QJsonDocument::fromJson(QByteArray(f[1])).object());
        // What was drawn is not checked, only that the app got through it and stayed on the page.
        EXPECT_EQ(app->shell_state().page, f[0]);
    }
    // Picks a report with the negative id and null channel used in the list above, then draws the
    // reports page with that choice in place.
    pick_report(*app, {{"msg_id", -3}, {"ch", QJsonValue::Null}});
    app->show_page("reports", true);
}
