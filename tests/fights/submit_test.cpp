// Submitting a clear: the party the window starts with, adding and dropping names, sending with the
// pictures, the reasons of a refusal and the decision's notice.
#include "fights/submit.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>

#include "community/people_fixture.h"
#include "fights/fight_state.h"
#include "fights/fight_worker.h"
#include "fights/recorder.h"
#include "market/party_state.h"
#include "ui/btn.h"
#include "ui/pill.h"
#include "ui/widgets.h"

using namespace dorzan;

namespace {

// Plays a clear from the moment it is noted to the press of send. clear() makes the run known to
// the hub, open() brings up the window for it, and submitted() finds the request that came out.
class Submit : public test::PeopleFixture {
  protected:
    // Writes a real image, as the window sends the picture itself and a test decodes what arrives.
    QString picture(const QString& name) {
        const QString dir = QDir(fight_folder()).filePath("확인");
        QDir().mkpath(dir);
        QImage img(64, 36, QImage::Format_RGB32);
        img.fill(QColor(90, 40, 160));
        const QString p = QDir(dir).filePath(name);
        EXPECT_TRUE(img.save(p, "PNG"));
        return p;
    }
    // A clear of this run, logged as `id`, with the pictures given.
    QJsonObject clear(int id, QJsonObject shots) {
        // The note gets the next local number, and the event below reads that number back from
        // `fight_seq` to tie the pictures to `id`. The order matters: sent earlier, the event
        // would name the previous note. The row returned carries the same boss and time as the
        // note.
        fight_note(*app, {{"kind", "clear"}, {"boss", "탈라 가흐"}, {"secs", 245.25}, {"shots", shots}});
        app->on_event({{"ev", "fight_logged"}, {"local", app->fight_state().fight_seq}, {"id", id}});
        sent.clear();
        return {{"id", id}, {"boss", "탈라 가흐"}, {"secs", 245.25}, {"at", 1765000000}, {"result", "clear"}};
    }
    // Gives null when no window came up, which is how a refusal at opening is seen. Hidden windows
    // are passed over, so one closed earlier but not yet deleted is not taken for the new one.
    RankSubmitWindow* open(const QJsonObject& run) {
        rank_submit_open(*app, run);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<RankSubmitWindow*>(w); r && r->isVisible()) return r;
        return nullptr;
    }
    // Finds the first such request, so `sent` has to be cleared before a second one can be told
    // apart.
    std::optional<QJsonObject> submitted() {
        for (const QJsonObject& r : sent)
            if (r.value("do") == "rank_submit") return r;
        return std::nullopt;
    }
};

}  // namespace

TEST_F(Submit, ThePartyItStartsWithAndWhatAddTakes) {
    app->party_state().parties = QJsonArray{QJsonObject{
        {"mates", QJsonArray{"LT1", "LT2", "WF3", "LT4", "LT5", "LT하늘", "LT7", "LT8"}}, {"at", 1}}};
    const QJsonObject run = clear(7, {{"start", picture("s.png")}, {"end", picture("e.png")}});
    RankSubmitWindow* w = open(run);
    ASSERT_TRUE(w);
    // The first four of the party without the other server's name; the user is not among them.
    EXPECT_EQ(w->others(), (QStringList{"LT1", "LT2", "LT4"}));
    // Three others and the user make four.
    EXPECT_EQ(w->size_text(), "인원 : 4인 (파티원 수로 저절로)");
    // Makes room for exactly one more name.
    w->drop("LT2");
    struct Case {
        const char* typed;
        QStringList after;
        const char* notice;  // "" : none
        bool emptied;
    };
    // The cases run in order on one window, and each starts from the list the last one left. "바람"
    // has no prefix and gets the user's own server, which fills the party. "WF별" is then refused
    // for its server and not for lack of room, so that check comes first. The user's own name and
    // a name already listed are cleared without a word, and a new name on the same server meets
    // the limit.
    const Case cases[] = {
        {"", {"LT1", "LT4"}, "", false},
        {"바람", {"LT1", "LT4", "LT바람"}, "", true},
        {"WF별", {"LT1", "LT4", "LT바람"}, "같은 서버(류트) 파티원만 넣을 수 있습니다.", false},
        {"LT하늘", {"LT1", "LT4", "LT바람"}, "", true},
        {"LT1", {"LT1", "LT4", "LT바람"}, "", true},
        {"LT새싹", {"LT1", "LT4", "LT바람"}, "파티원은 나를 포함해 4명까지입니다.", false},
    };
    for (const Case& c : cases) {
        // A notice left by the case before would otherwise be read as this one's.
        mv->hide_notice();
        w->entry()->set_value(QString::fromUtf8(c.typed));
        w->add();
        EXPECT_EQ(w->others(), c.after) << c.typed;
        EXPECT_EQ(mv->notice_shown() ? mv->notice_text() : QString(), QString::fromUtf8(c.notice)) << c.typed;
        if (c.emptied) EXPECT_TRUE(w->entry()->value().isEmpty()) << c.typed;
    }
    w->close();
}

TEST_F(Submit, SendingWithAndWithoutPictures) {
    // "near" missing still sends, in the chips' order, with the user left out.
    app->party_state().parties =
        QJsonArray{QJsonObject{{"mates", QJsonArray{"LT하늘", "LT바람"}}, {"at", 1}}};
    RankSubmitWindow* w =
        open(clear(7, {{"start", picture("s.png")}, {"near", ""}, {"end", picture("e.png")}}));
    ASSERT_TRUE(w);
    // Sending may close and delete the window, so it is watched through a pointer that turns null
    // by itself.
    QPointer<RankSubmitWindow> wp(w);
    w->send();
    // The request does not go out within send() itself, so the test runs the event loop until it
    // appears.
    ASSERT_TRUE(test::wait_until([&] { return submitted().has_value(); }, 20000));
    const QJsonObject r = *submitted();
    EXPECT_EQ(r.value("log_id").toInt(), 7);
    EXPECT_EQ(r.value("mates").toArray(), QJsonArray{"LT바람"});
    // QJsonObject keeps its keys sorted, hence "end" before "start". The empty "near" is left out
    // and not sent as a blank.
    EXPECT_EQ(r.value("shots").toObject().keys(), (QStringList{"end", "start"}));
    EXPECT_TRUE(QImage::fromData(
                    QByteArray::fromBase64(r.value("shots").toObject().value("start").toString().toLatin1()))
                    .width() > 0);
    EXPECT_EQ(mv->notice_text(), "순위 등록을 보냈습니다. 제작자가 확인하면 알려 드립니다.");
    flush();
    EXPECT_TRUE(!wp || !wp->isVisible());

    // Offline: the window stays with its party.
    const QString start = picture("s2.png"), end = picture("e2.png");
    link_up = false;
    w = open(clear(8, {{"start", start}, {"end", end}}));
    ASSERT_TRUE(w);
    wp = w;
    w->send();
    ASSERT_TRUE(test::wait_until([&] { return mv->notice_text() == "연결이 끊겨 있습니다."; }, 20000));
    EXPECT_TRUE(wp && wp->isVisible());
    // Enabled again after the failure, so the same window can be used for another try.
    EXPECT_TRUE(wp->send_button()->isEnabled());
    // The link is back before the next press, so the missing picture is what stops it.
    link_up = true;

    // The end picture gone by the press: the no_shot text and nothing sent; a gone start at opening too.
    QFile::remove(end);
    sent.clear();
    w->send();
    // Read without waiting: the files are checked during the press, before any work is handed on.
    EXPECT_EQ(mv->notice_text(), "확인 그림이 없어 등록할 수 없습니다.");
    EXPECT_FALSE(submitted());
    w->close();
    mv->hide_notice();
    EXPECT_FALSE(open(
        clear(9, {{"start", QDir(fight_folder()).filePath("확인/none.png")}, {"end", picture("e3.png")}})));
    EXPECT_EQ(mv->notice_text(), "확인 그림이 없어 등록할 수 없습니다.");
}

TEST_F(Submit, RefusalsAndDecisions) {
    struct Case {
        const char* why;
        const char* text;
        bool asks;
    };
    // A reason is a code, then a name, then for same_run a status, parted by colons. With name and
    // status missing the text still forms: the name is blank and the run counts as waiting. "LT"
    // and "WF" come out as the server names in brackets. An unknown or empty code gives the
    // general text.
    const Case cases[] = {
        {"same_run:LT바람:ok", "파티원 바람 님이 이미 순위 인정받은 판입니다.", true},
        {"same_run:LT바람:wait", "파티원 바람 님이 이미 신청한 판입니다 (검증 대기).", true},
        {"same_run:", "파티원  님이 이미 신청한 판입니다 (검증 대기).", true},
        {"alt_mate:LT구름", "'구름 (류트)' 은(는) 부계정이라 파티원으로 넣을 수 없습니다.", false},
        {"alt", "부계정으로 돈 판은 순위 등록을 할 수 없습니다.", false},
        {"no_nick:WF별", "'별 (울프)' 은(는) 없는 닉네임입니다.", false},
        {"other_srv:WF별", "'별 (울프)' 은(는) 다른 서버라 넣을 수 없습니다.", false},
        {"mates", "파티원은 나를 포함해 1~4명이어야 합니다.", false},
        {"busy", "잠시 뒤 다시 해 주세요.", false},
        {"strange", "하지 못했습니다.", false},
        {"", "하지 못했습니다.", false},
    };
    // Both requests share one set of texts, and for both a same_run refusal alone makes the page
    // ask for its runs again, since the list shown is then out of date.
    for (const char* what : {"rank_submit", "rank_decide"})
        for (const Case& c : cases) {
            sent.clear();
            app->done({{"ev", "done"}, {"what", what}, {"ok", false}, {"why", c.why}});
            EXPECT_EQ(mv->notice_text(), QString::fromUtf8(c.text)) << what << " " << c.why;
            EXPECT_EQ(take().contains("fight_mine"), c.asks) << what << " " << c.why;
        }
    sent.clear();
    // 245.25 seconds is 4 minutes and 5.25 seconds. The refusal further down has neither time nor
    // size and shows the reason in their place.
    app->on_event(
        {{"ev", "rank_result"}, {"ok", true}, {"boss", "탈라 가흐"}, {"secs", 245.25}, {"size", 3}});
    EXPECT_EQ(mv->notice_text(), "순위 등록이 인정되었습니다 · 탈라 가흐 4:05.25 · 3인");
    EXPECT_TRUE(mv->notice_ok());
    app->on_event(
        {{"ev", "rank_result"}, {"ok", false}, {"boss", "탈라 가흐"}, {"reason", "끝 그림이 흐립니다"}});
    EXPECT_EQ(mv->notice_text(), "순위 등록이 인정되지 않았습니다 · 탈라 가흐 · 끝 그림이 흐립니다");
    EXPECT_FALSE(mv->notice_ok());
    // One request for each decision, whether accepted or not.
    EXPECT_EQ(take(), R"({"day":null,"do":"fight_mine"} {"day":null,"do":"fight_mine"})");
}

// Pictures: DORZAN_SHOT_DIR=/tmp/shots test_fight_records --gtest_filter=*Submit*Shots*
TEST_F(Submit, Shots) {
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "DORZAN_SHOT_DIR not set";
    for (const QString theme : {"night", "light"}) {
        // The hub stays as it was; the window opened below is made after the change and is the one
        // pictured.
        theme_set_current(theme);
        palette_init();
        app->party_state().parties =
            QJsonArray{QJsonObject{{"mates", QJsonArray{"LT하늘", "LT바람", "LT구름", "LT새벽"}}, {"at", 1}}};
        RankSubmitWindow* w = open(clear(20, {{"start", picture("s.png")}, {"end", picture("e.png")}}));
        ASSERT_TRUE(w);
        // Typed but not added, so the picture shows a full party with text in the field.
        w->entry()->set_value("WF별");
        test::spin(300);
        w->grab().save(QDir(dir).filePath("rank-submit-" + theme + ".png"));
        w->close();
        flush();
    }
}
