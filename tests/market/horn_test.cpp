// The megaphone feed and its keyword alerts: events in, the page, the list and requests out.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QTest>

#include "market/horn_alert.h"
#include "market/horn_feed.h"
#include "market/horn_list.h"
#include "market/horn_page.h"
#include "market/horn_state.h"
#include "market_fixture.h"
#include "shell/shell_state.h"
#include "ui/widgets.h"

using namespace dorzan;

namespace {

// An id of 0 leaves the "id" key out altogether, which is how the tests build a line that came
// without one. The fixed default time keeps results independent of the clock.
QJsonObject line(qint64 id, const QString& n, const QString& m, const QString& t = "2026-12-15T10:00:00Z") {
    QJsonObject o{{"n", n}, {"m", m}, {"t", t}};
    if (id) o["id"] = id;
    return o;
}

// Lines ids from..to, newest first, by sender "p{id % senders}".
QJsonArray lines(qint64 from, qint64 to, const QString& text = "같이 가요", int senders = 7) {
    // The loop runs downwards because batches list the newest line first. lines(101, 450) gives
    // 350 lines, the first with id 450 from "p2", since 450 % 7 is 2. The text is filled in before
    // the id, so it must not hold a placeholder such as %1 itself.
    QJsonArray a;
    for (qint64 id = to; id >= from; --id)
        a.append(line(id, QString("p%1").arg(id % senders),
                      QString("p%1 : %2 %3").arg(id % senders).arg(text).arg(id)));
    return a;
}

// Two flags steer the page: `more` says that older lines can still be asked for, and `ok` set to
// false stands for a history that could not be fetched.
QJsonObject hist(const QString& srv, const QJsonArray& l, bool more = false, bool ok = true) {
    return {{"ev", "horn_hist"}, {"srv", srv}, {"list", l}, {"more", more}, {"ok", ok}, {"at", "x"}};
}

class HornTest : public test::MarketTest {
  protected:
    // Clearing `sent` last drops the requests made by opening the page, so a test sees only those
    // it causes itself. The assertion ends this helper alone, not the calling test. Tests about
    // the opening requests call open_page directly.
    void open() {
        open_page("horn");
        ASSERT_TRUE(page());
        sent.clear();
    }
    // Looked up on every call instead of kept, so a test that compares a stored pointer with a new
    // lookup can tell whether the widget was replaced.
    HornPage* page() const { return horn_page(*app); }
    HornList* view() const { return page()->list(); }
    QString note() const { return page()->note_line()->text(); }
    QStringList messages() const {
        QStringList out;
        for (int i = 0; i < view()->count(); ++i) out << view()->row(i).msg;
        return out;
    }
    // Both events are delivered synchronously, so their effects can be checked on return. The
    // release carries no held buttons, as Qt reports it once the last button is up. Click-away
    // handling is exercised separately, by calling its hook before this.
    void press_release(QWidget* w, QPointF at = {2, 2}) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent rel(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
        QApplication::sendEvent(w, &rel);
    }
};

}  // namespace

TEST(HornParts, Table) {
    struct Row {
        const char *n, *m, *ch, *msg, *cnt;
    };
    // The rows fix the order of peeling: the "name : " prefix goes only if it equals the sender,
    // then a leading bracketed channel with or without "#", then a trailing count, whose inner
    // spaces are dropped, so "[2 / 4명]" becomes "2/4명". Another name's prefix, an unbracketed
    // channel and a bracket holding no count stay in the message.
    const Row rows[] = {
        {"루나", "루나 : [채널 3] 같이 가요 [2 / 4명]", "채널 3", "같이 가요", "2/4명"},
        {"루나", "루나 : #[채널 12]같이 가요", "채널 12", "같이 가요", ""},
        {"루나", "[채널3] 같이 가요", "채널3", "같이 가요", ""},
        {"루나", "다른이 : 같이 가요 [1/8명]  ", "", "다른이 : 같이 가요", "1/8명"},
        {"루나", "루나 : 채널 3 같이 [가요]", "", "채널 3 같이 [가요]", ""},
        {"", "", "", "", ""},
    };
    for (const Row& r : rows) {
        const HornParts p = horn_parts(QJsonObject{{"n", r.n}, {"m", r.m}});
        EXPECT_EQ(p.sender, QString(r.n)) << r.m;
        EXPECT_EQ(p.ch, QString(r.ch)) << r.m;
        EXPECT_EQ(p.msg, QString(r.msg)) << r.m;
        EXPECT_EQ(p.cnt, QString(r.cnt)) << r.m;
    }
    EXPECT_EQ(horn_parts(QJsonObject{{"n", 3}, {"m", QJsonArray{}}}).msg, "");  // mistyped: empty
    EXPECT_EQ(horn_clock("nonsense"), "");
    // The feed's time is UTC and the clock shows local time: New York is five hours behind in
    // December, so 10:00:05 becomes 05:00:05. Text that is no date gives an empty clock.
    EXPECT_EQ(horn_clock("2026-12-15T10:00:05Z"), "05:00:05");  // TZ America/New_York
}

// Checks how horn_rows joins the buffered lines with the service's search result: by id, without
// duplicates, and with the hidden senders filtered out of both sources.
TEST_F(HornTest, RowsMergeFoundLinesOnceInIdOrderAndNeverShowHiddenSenders) {
    open();
    feed(hist("류트", {line(30, "A", "A : 브리 레흐 GO"), line(20, "B", "B : 브리 가요"),
                       line(0, "C", "C : 브리 레흐")}));
    app->horn_state().horn_hidden.insert({"류트", "B"});
    // The words stand in the opposite order to the messages, so a match needs each word somewhere
    // in the line and not the phrase as typed.
    app->horn_state().horn_find = "레흐 브리";
    horn_find_ask(*app, "류트", "레흐 브리");
    // Reading kinds() also empties the list of sent requests; the isEmpty check after the repeated
    // ask relies on that.
    EXPECT_EQ(kinds(), QStringList{"horn_find"});
    horn_find_ask(*app, "류트", "레흐 브리");  // once per box
    EXPECT_TRUE(sent.isEmpty());
    feed({{"ev", "horn_find"},
          {"srv", "류트"},
          {"q", "레흐 브리"},
          {"more", true},
          {"before", 0},
          {"list", QJsonArray{line(30, "A", "A : 브리 레흐 GO"), line(25, "D", "d : 브리 레흐"),
                              line(15, "B", "B : 브리 레흐")}}});
    QStringList ids;
    for (const HornLine& l : horn_rows(*app, "류트")) ids << QString::number(l.id);
    EXPECT_EQ(ids, (QStringList{"30", "25", "0"}));  // B hidden, buffered and found; C without id last
    // A two-word search in another letter case.
    app->horn_state().horn_find = "go A";
    EXPECT_EQ(horn_rows(*app, "류트").size(), 1);
    app->horn_state().horn_find = "";
    EXPECT_EQ(horn_rows(*app, "류트").size(), 2);
}

// Asking for more has two stages: first the window over the buffered lines grows without a
// request, and only when nothing buffered is left does a request go out, starting from the
// smallest id held.
TEST_F(HornTest, MoreRevealsBufferedRowsThenAsksWithTheSmallestId) {
    open();
    feed(hist("류트", lines(101, 450), true));
    // The buffer holds 350 lines but the window opens at 200, so rows 0 to 199 show ids 251 to
    // 450.
    EXPECT_EQ(view()->count(), 200);
    EXPECT_TRUE(view()->more_row());
    EXPECT_EQ(note(),
              "최근 350개 · 그중 최신 200개만 보입니다. 찾기로 좁혀 보세요 · 새 거뿔이 아래로 들어옵니다");
    EXPECT_EQ(view()->row(199).msg, "같이 가요 450");  // newest at the bottom
    horn_more_ask(*app, "류트");
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(view()->count(), 350);
    EXPECT_EQ(view()->offset(), 0);  // kept at the top
    horn_more_ask(*app, "류트");
    // Whole requests can be compared as text because QJsonObject keeps its keys sorted, which
    // makes the written order predictable.
    EXPECT_EQ(take(), QStringList{R"({"before":101,"do":"horn_more","srv":"류트"})"});
    feed({{"ev", "horn_more"}, {"srv", "류트"}, {"list", lines(1, 101)}, {"more", false}});
    // 350 lines held plus 101 received, less the shared id 101, makes 450. The request's boundary
    // line may come back again, so merging has to go by id.
    EXPECT_EQ(app->horn_state().horn_buf["류트"].size(), 450);  // 101 was held already
    EXPECT_EQ(view()->count(), 450);
    EXPECT_FALSE(view()->more_row());

    // With a search: the found list's smallest id.
    app->horn_state().horn_find = "같이";
    horn_find_ask(*app, "류트", "같이");
    feed({{"ev", "horn_find"},
          {"srv", "류트"},
          {"q", "같이"},
          {"list", QJsonArray{line(7, "x", "같이")}},
          {"more", true},
          {"before", 0}});
    sent.clear();
    // Widens the window beyond the 450 buffered lines, so nothing is left to reveal and the next
    // ask must go to the service.
    app->horn_state().horn_show["류트"] = 1000;
    horn_more_ask(*app, "류트");
    // The buffer reaches down to id 1, yet the request says 7: paging a search goes by the found
    // list, not by the buffer.
    EXPECT_EQ(take(), QStringList{R"({"before":7,"do":"horn_find","q":"같이","srv":"류트"})"});

    // Another tab with the same search: nothing is asked until the text changes.
    set_horn_srv(*app, "울프");
    // Changing the server subscribes to it but does not repeat the search there, even though the
    // search text is still set.
    EXPECT_EQ(kinds(), QStringList{"horns"});
    feed(hist("울프", lines(1, 300)));
    horn_more_ask(*app, "울프");  // reveals buffered rows
    horn_more_ask(*app, "울프");
    EXPECT_TRUE(sent.isEmpty());
}

// Live lines take a cheaper path than a rebuild: they are appended to the existing list, the
// oldest rows are trimmed, and a reader who has scrolled up keeps the same rows in view.
TEST_F(HornTest, LiveLinesAppendWithoutRebuildingTrimAndKeepAViewNotAtTheEnd) {
    open();
    app->root->resize(1000, 700);
    feed(hist("류트", lines(1, 199)));
    test::spin(20);
    HornList* list = view();
    // Counted after the event loop has run, so the layouts for the first 199 rows are already
    // included and the later difference belongs to the new lines alone.
    const int made = list->layouts_made();
    // Written straight into the state with no rebuild, so p1 rows already drawn stay. The later
    // count of 200 depends on this: 199 rows plus two new ones, less one trimmed.
    app->horn_state().horn_hidden.insert({"류트", "p1"});
    feed({{"ev", "horn"},
          {"srv", "류트"},
          {"list", QJsonArray{line(202, "p2", "셋째"), line(201, "p1", "숨김"), line(200, "p3", "첫째")}}});
    EXPECT_EQ(view(), list);  // not rebuilt
    // Three lines arrive but only two are laid out, since 201 is from the hidden p1. A higher
    // figure would mean that old rows were laid out again.
    EXPECT_EQ(list->layouts_made(), made + 2);
    EXPECT_EQ(list->count(), 200);  // trimmed to the window
    // The batch came newest first, so it has to be turned round before appending: 200 lands above
    // 202.
    EXPECT_EQ(list->row(198).msg, "첫째");
    EXPECT_EQ(list->row(199).msg, "셋째");
    EXPECT_EQ(app->horn_state().horn_buf["류트"].size(), 202);  // the hidden line is buffered
    EXPECT_TRUE(list->at_end());

    // A search that does not match the new line: buffered, not drawn.
    app->horn_state().horn_find = "첫째";
    horn_rebuild(*app);
    EXPECT_EQ(messages(), QStringList{"첫째"});
    feed({{"ev", "horn"}, {"srv", "류트"}, {"list", QJsonArray{line(203, "p3", "다른 말")}}});
    EXPECT_EQ(messages(), QStringList{"첫째"});
    EXPECT_EQ(note(), "찾은 거뿔 1개 · 목요일 오전 7시 이후 전체에서 찾습니다");

    // Reading older rows: the view stays where it is.
    app->horn_state().horn_find = "";
    horn_rebuild(*app);
    list->scroll_to(2000);
    // Also proves that the content is tall enough; a shorter list could not hold this offset and
    // the later comparison would mean nothing.
    ASSERT_EQ(list->offset(), 2000);
    const int leave = std::max(0, list->count() + 5 - 200);  // the oldest rows leave from above
    int trimmed = 0;
    // Heights are added up before the feed, because a row that has been trimmed can no longer be
    // measured.
    for (int i = 0; i < leave; ++i) trimmed += list->row(i).h;
    ASSERT_LT(trimmed, 2000);
    feed({{"ev", "horn"}, {"srv", "류트"}, {"list", lines(300, 304)}});
    EXPECT_FALSE(list->at_end());
    test::spin(20);
    EXPECT_EQ(list->offset(), 2000 - trimmed);

    feed({{"ev", "horn_wipe"}});
    EXPECT_EQ(view()->count(), 0);
    EXPECT_EQ(note(), "최근 0개 · 새 거뿔이 아래로 들어옵니다");
}

// A server counts as asked only if the request went out on a live link. A mark set while offline
// would stop the page from ever subscribing after the link returns.
TEST_F(HornTest, SubscriptionIsMarkedOnlyOnALiveSendAndAskedAgainOnReconnection) {
    link_up = false;
    open_page("horn");
    // The attempt is recorded even with the link down, so the request list alone does not show
    // success; the missing mark does.
    EXPECT_EQ(kinds().count("horns"), 1);
    EXPECT_FALSE(app->horn_state().horn_asked.contains("류트"));
    link_up = true;
    app->show_page("horn");
    EXPECT_EQ(kinds(), QStringList{"horns"});
    EXPECT_TRUE(app->horn_state().horn_asked.contains("류트"));
    app->show_page("horn", true);
    // The mark makes opening the page again harmless: the server is already subscribed, so nothing
    // is sent.
    EXPECT_TRUE(sent.isEmpty());
    app->handle(Note{
        "hello", {QJsonObject{{"ok", true}, {"char", "LT하늘"}, {"nick", "LT하늘"}, {"verified", true}}}});
    // A new login must subscribe again despite the existing mark. The kinds are counted, not
    // compared as a whole, since a login may send other requests as well.
    EXPECT_EQ(kinds().count("horns"), 1);
    EXPECT_TRUE(app->horn_state().horn_asked.contains("류트"));
}

// A character switch made on the page never asks the old character's server: the switch takes
// the user home, and the page asks the new character's server when it opens again.
TEST_F(HornTest, ASwitchOnThePageAsksOnlyTheNewCharactersServer) {
    open();
    EXPECT_TRUE(app->horn_state().horn_asked.contains("류트"));
    // Has to be set before the hello arrives. Without it, and with the same character, the hello
    // in the test above subscribes again at once.
    app->shell_state().char_switch = true;
    app->handle(Note{
        "hello", {QJsonObject{{"ok", true}, {"char", "WF하늘별"}, {"nick", "LT하늘"}, {"verified", true}}}});
    EXPECT_EQ(app->shell_state().page, "home");
    EXPECT_FALSE(kinds().contains("horns"));
    EXPECT_TRUE(app->horn_state().horn_asked.isEmpty());
    // The chosen server is cleared along with the marks; left in place, it would make the next
    // opening ask for 류트 again instead of 울프.
    EXPECT_TRUE(app->horn_state().horn_srv.isEmpty());
    app->show_page("horn");
    EXPECT_EQ(take(), QStringList{R"({"do":"horns","srv":"울프"})"});
}

// Runs a table of batches, each against a freshly made app, then checks how toasts from several
// batches and servers share the screen.
TEST_F(HornTest, AlertsRaiseOneToastAndOneChimePerBatch) {
    struct Row {
        const char* what;
        QStringList words, watched;
        QString srv;
        QJsonArray batch;
        int toasts, chimes;
        QString title, text;
    };
    const QString m30 = QString(30, QChar(u'가')), m31 = QString(31, QChar(u'가'));
    const Row rows[] = {
        {"newest hit",
         {"브리", "Abc"},
         {"류트"},
         "류트",
         {line(3, "셋", "셋 : 그냥"), line(2, "둘", "둘 : 브리 가요"), line(1, "하나", "하나 : xABCx")},
         1,
         1,
         "🔔 거뿔 · 브리 · 류트",
         "둘 : 브리 가요"},
        {"case",
         {"Abc"},
         {"류트"},
         "류트",
         {line(1, "하나", "하나 : xabcx")},
         1,
         1,
         "🔔 거뿔 · Abc · 류트",
         "하나 : xabcx"},
        {"unwatched", {"브리"}, {"울프"}, "류트", {line(1, "a", "브리")}, 0, 0, "", ""},
        {"hidden", {"브리"}, {"류트"}, "류트", {line(1, "숨김", "브리")}, 0, 0, "", ""},
        {"no words", {}, {"류트"}, "류트", {line(1, "a", "브리")}, 0, 0, "", ""},
        {"sender only", {"브리"}, {"류트"}, "류트", {line(1, "브리", "브리 : 가요")}, 0, 0, "", ""},
        {"short",
         {"가"},
         {"류트"},
         "류트",
         {line(1, "a", "a : 가가")},
         1,
         1,
         "🔔 거뿔 · 가 · 류트",
         "a : 가가"},
    };
    for (const Row& r : rows) {
        make();
        fake->wavs.clear();
        app->horn_state().horn_alert.words = r.words;
        app->horn_state().horn_alert.srv = r.watched;
        app->horn_state().horn_hidden = {{"류트", "숨김"}};
        feed({{"ev", "horn"}, {"srv", r.srv}, {"list", r.batch}});
        // An assertion, not an expectation, because the checks below read item 0 and must not run
        // on an empty list.
        ASSERT_EQ(app->toasts().items().size(), r.toasts) << r.what;
        EXPECT_EQ(fake->wavs.size(), r.chimes) << r.what;
        if (r.toasts) {
            // The key holds the server, which is why a later batch from the same server replaces
            // its toast while another server gets its own.
            EXPECT_EQ(app->toasts().items()[0].key, "거뿔:" + r.srv) << r.what;
            const QStringList texts = toast_texts(app->toasts().items()[0].win);
            EXPECT_TRUE(texts.contains(r.title)) << r.what << texts.join('|').toStdString();
            EXPECT_TRUE(texts.contains(r.text)) << r.what << texts.join('|').toStdString();
        }
        app->toasts().close_all();
    }
    EXPECT_EQ(horn_toast_text("a", m30), "a : " + m30);
    // Thirty characters fit unchanged. With 31, the first 29 are kept and the ellipsis takes the
    // thirtieth place.
    EXPECT_EQ(horn_toast_text("a", m31), "a : " + m30.left(29) + "…");
    // A second batch replaces the server's toast; another watched server adds one; sound off: no chime.
    make();
    fake->wavs.clear();
    app->horn_state().horn_alert.words = {"브리"};
    app->horn_state().horn_alert.srv = {"류트", "울프"};
    app->horn_state().horn_alert.sound = false;
    feed({{"ev", "horn"}, {"srv", "류트"}, {"list", QJsonArray{line(1, "a", "브리")}}});
    feed({{"ev", "horn"}, {"srv", "류트"}, {"list", QJsonArray{line(2, "b", "브리 2")}}});
    EXPECT_EQ(app->toasts().items().size(), 1);
    feed({{"ev", "horn"}, {"srv", "울프"}, {"list", QJsonArray{line(3, "c", "브리")}}});
    EXPECT_EQ(app->toasts().items().size(), 2);
    EXPECT_TRUE(fake->wavs.isEmpty());
    // History never alerts.
    feed(hist("류트", {line(9, "a", "브리")}));
    EXPECT_EQ(app->toasts().items().size(), 2);
}

// Follows the keyword settings from first login through the service's copy and the local file to
// editing in the popup, ending with a save that fails.
TEST_F(HornTest, KeywordsFirstLoginAndTheFile) {
    // First login without a file or a saved set: the own server watched and pushed, nothing asked.
    app->horn_state().horn_alert = HornAlert{};
    horn_alert_start(*app);
    EXPECT_EQ(app->horn_state().horn_alert.srv, QStringList{"류트"});
    EXPECT_TRUE(sent.isEmpty());
    feed({{"ev", "horn_words"}, {"set", false}});
    // The service reports that it holds no set, so the local one is uploaded. Had it held one, the
    // service's set would have replaced the local one, as the next step shows.
    EXPECT_EQ(take(), QStringList{R"({"do":"horn_words_set","srv":["류트"],"words":[]})"});
    // The service's set: cut, filtered, saved and started.
    feed({{"ev", "horn_words"},
          {"set", true},
          {"words", QJsonArray{QString(25, 'x'), 7, QJsonValue(), "", QJsonObject{}, QString(25, ' '), "창"}},
          {"srv", QJsonArray{"울프", "해외", 3}}});
    // The 25 letters are cut to 20, while the number, null, object, empty and all-blank entries
    // are dropped. Of the servers only 울프 remains: 해외 is not accepted and 3 is not text.
    EXPECT_EQ(app->horn_state().horn_alert.words, (QStringList{QString(20, 'x'), "창"}));
    EXPECT_EQ(app->horn_state().horn_alert.srv, QStringList{"울프"});
    EXPECT_EQ(kinds(), QStringList{"horns"});
    EXPECT_EQ(horn_alert_load().words, app->horn_state().horn_alert.words);
    // Blank keywords in a file written before are dropped too, and leave their places to the rest.
    {
        // The inner scope closes the file before it is loaded; otherwise the written text could
        // still sit in the buffer.
        QFile f(dir.path() + "/" + QString::fromUtf8(HORN_ALERT_FILE));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"words":["", " ", "", "", "", "", "", "", "", "", null, "창"]})");
    }
    // Ten blank entries come before the two others. If the limit of ten were applied before the
    // blanks are dropped, nothing would remain. Unlike in the service's set, a null in the file is
    // kept, as the word "None".
    EXPECT_EQ(horn_alert_load().words, (QStringList{"None", "창"}));

    // The eleventh and the duplicate keyword through the entry.
    open();
    app->horn_state().horn_alert.words = {"a", "b"};
    horn_rebuild(*app);
    auto* add = page()->findChild<QWidget*>("horn_word_add");
    ASSERT_TRUE(add);
    press_release(add);
    auto* pop = qobject_cast<KeywordPop*>(app->horn_state().kw_pop.data());
    ASSERT_TRUE(pop);
    pop->field()->setText("a");
    pop->submit();
    // A duplicate is dropped without being added, and the popup still closes as after a normal
    // entry.
    EXPECT_EQ(app->horn_state().horn_alert.words, (QStringList{"a", "b"}));
    EXPECT_FALSE(app->horn_state().kw_pop);
    pop = new KeywordPop(*app, nullptr, [](const QString&) {});
    pop->field()->setText(QString(20, 'y'));
    QTest::keyClick(pop->field(), 'z');
    EXPECT_EQ(pop->field()->text(), QString(20, 'y'));  // 20 code points at most
    pop->close();
    test::spin(10);
    app->horn_state().horn_alert.words = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    horn_word_add(*app, nullptr);
    pop = qobject_cast<KeywordPop*>(app->horn_state().kw_pop.data());
    ASSERT_TRUE(pop);
    pop->field()->setText("열하나");
    pop->submit();
    EXPECT_EQ(app->horn_state().horn_alert.words.size(), 10);
    EXPECT_EQ(mv->notice_text(), "키워드는 10개까지 넣을 수 있습니다.");

    // A failed save: one diagnostic line, the settings stay.
    QFile::remove(dir.path() + "/" + QString::fromUtf8(HORN_ALERT_FILE));
    ASSERT_TRUE(
        QDir().mkpath(dir.path() + "/" + QString::fromUtf8(HORN_ALERT_FILE)));  // a folder in its place
    horn_sound_toggle(*app);
    EXPECT_FALSE(app->horn_state().horn_alert.sound);
    QFile log(dir.path() + "/" + QString::fromUtf8(DIAG_FILE_NAME));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count("거뿔 키워드를 저장하지 못했습니다 : "), 1);
}

// Each click outside or on an anchor is played in two steps, first the click-away hook and then
// the widget's own press. The order matters: the hook closes the popup, and the press that follows
// must not open it again.
TEST_F(HornTest, PopupsCloseOnTheAnchorsSecondClickAndOnAClickOutside) {
    open();
    feed(hist("류트", lines(1, 5)));
    QWidget* name = view()->name_anchor(4);
    ASSERT_TRUE(name);
    press_release(name);
    auto* pop = qobject_cast<HornNamePop*>(app->horn_state().kw_pop.data());
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->parentWidget(), mv);
    EXPECT_FALSE(pop->isWindow());
    app->hooks.kw_pop_click_away(*app, name);  // the press the input filter sees
    press_release(name);
    EXPECT_FALSE(app->horn_state().kw_pop);

    // A name clicked where the pointer never moved first: no anchor there yet, the list takes it.
    const QRect at = view()->name_anchor(2)->geometry();
    delete view()->name_anchor(2);
    press_release(view(), at.center());
    pop = qobject_cast<HornNamePop*>(app->horn_state().kw_pop.data());
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->anchor(), view()->name_anchor(2));

    press_release(name);
    ASSERT_TRUE(app->horn_state().kw_pop);
    app->hooks.kw_pop_click_away(*app, page()->note_line());
    EXPECT_FALSE(app->horn_state().kw_pop);

    // The "+ 키워드" pill while the sender popup is open only closes it.
    press_release(name);
    auto* add = page()->findChild<QWidget*>("horn_word_add");
    app->hooks.kw_pop_click_away(*app, add);
    horn_word_add(*app, add);
    EXPECT_FALSE(app->horn_state().kw_pop);

    // Hiding from the popup: gone from the list at once, sent.
    press_release(name);
    sent.clear();
    pop = qobject_cast<HornNamePop*>(app->horn_state().kw_pop.data());
    press_release(pop->findChild<QWidget*>("horn_hide_row"));
    EXPECT_EQ(kinds(), QStringList{"horn_hide"});
    test::spin(10);
    // The five lines have five different senders, so hiding p5 removes exactly one row.
    EXPECT_EQ(view()->count(), 4);
    feed({{"ev", "done"}, {"what", "horn_hide"}, {"ok", false}, {"why", "too_many"}});
    // The hide was already applied locally, so after a refusal the service's list is fetched to
    // bring the two back in step.
    EXPECT_EQ(kinds(), QStringList{"horn_hides"});

    // Thirteen hidden senders: twelve rows and one more counted.
    QJsonArray hidden;
    for (int i = 0; i < 13; ++i)
        hidden.append(QJsonObject{{"srv", "울프"}, {"name", QString("n%1").arg(i, 2, 10, QChar('0'))}});
    // This list replaces the local one: were p5 still counted, two would be left over instead of
    // one. The names belong to 울프 while 류트 is open, so the popup covers other servers too.
    feed({{"ev", "horn_hides"}, {"list", hidden}});
    auto* pill = page()->findChild<QWidget*>("horn_hidden_pill");
    press_release(pill);
    auto* list = qobject_cast<HiddenPop*>(app->horn_state().kw_pop.data());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->findChildren<QWidget*>("horn_hidden_row").size(), 12);
    EXPECT_EQ(list->findChild<QLabel*>("horn_hidden_more")->text(), "외 1명");
}

// Replacing the search box, or setting its text, would cancel a syllable still being typed. So
// every event here that refreshes the page has to leave the widget, its text and its focus alone.
TEST_F(HornTest, ASyllableBeingComposedSurvivesTheFeedsRebuilds) {
    open();
    feed(hist("류트", lines(1, 5)));
    HintEntry* box = page()->search();
    // Qt gives keyboard focus only within the active window, so the window is activated before the
    // box takes focus.
    QApplication::setActiveWindow(app->root);
    box->setFocus();
    box->set_value("같이");
    app->horn_state().horn_find = "같이";
    horn_find_ask(*app, "류트", "같이");
    QInputMethodEvent compose("ㄱ", {});
    QApplication::sendEvent(box, &compose);
    feed({{"ev", "horn_find"},
          {"srv", "류트"},
          {"q", "같이"},
          {"list", lines(1, 3)},
          {"more", false},
          {"before", 0}});
    feed(hist("류트", lines(1, 6)));
    feed({{"ev", "horn_hides"}, {"list", QJsonArray{}}});
    set_horn_srv(*app, "류트");
    // The same box, its committed text only, and the syllable still composing: it commits into it.
    EXPECT_EQ(page()->search(), box);
    // The syllable being composed is not part of text() until it is committed, so the search state
    // does not contain it either.
    EXPECT_EQ(box->text(), "같이");
    EXPECT_EQ(app->horn_state().horn_find, "같이");
    EXPECT_TRUE(box->hasFocus());
    QInputMethodEvent commit;
    commit.setCommitString("기");
    QApplication::sendEvent(box, &commit);
    EXPECT_EQ(box->text(), "같이기");
}

// Pictures of the page: DORZAN_SHOT_DIR=/tmp/x ./horn_test --gtest_filter=*Shots*
TEST_F(HornTest, Shots) {
    const QString out = qEnvironmentVariable("DORZAN_SHOT_DIR");
    // Without the variable the test is skipped, so normal runs write no pictures.
    if (out.isEmpty()) GTEST_SKIP();
    // Animations run at real speed here, which is why each picture waits for the event loop before
    // it is taken.
    set_anim_instant(false);
    for (const QString& theme : test::shot_themes()) {
        // Theme and palette are set before make(), so that the new widgets are built with the
        // right colours.
        theme_set_current(theme);
        palette_init();
        make();
        app->horn_state().horn_alert.words = {"브리", "쌍검"};
        app->horn_state().horn_alert.srv = {"류트"};
        app->horn_state().horn_hidden = {{"류트", "초코우유"}, {"울프", "검은고양이"}};
        open_page("horn");
        app->root->resize(1100, 760);
        auto shot = [&](const QString& name) {
            test::spin(150);
            ASSERT_TRUE(app->root->isVisible());
            const QImage img = app->root->grab().toImage();
            // Samples a point near the lower right corner, which must show the plain page
            // background; this catches a picture taken of an unpainted page or in the wrong
            // colours.
            EXPECT_EQ(img.pixelColor(img.width() - 60, img.height() - 80).name(), QColor(MAIN_BG).name())
                << name.toStdString();
            img.save(out + "/horn_" + name + "_" + theme + ".png");
        };
        shot("loading");
        feed(hist("류트", {}, false, false));
        shot("failed");
        QJsonArray l;
        const QStringList bodies = {"[채널 3] 브리 레흐 같이 가실 분 딜러 구해요 [2/4명]",
                                    "쌍검 팝니다 귓 주세요",
                                    "#[채널 7] 글렌 베르나 하드 파티 모집합니다 아주 길게 적은 말이라서 줄이 "
                                    "바뀌어야 하는 거뿔입니다 [5 / 8명]",
                                    "오늘 저녁 9시 길드전 있습니다"};
        for (int i = 260; i >= 1; --i)
            l.append(line(i, QString("달빛%1").arg(i % 9), QString("달빛%1 : ").arg(i % 9) + bodies[i % 4],
                          QString("2026-12-15T10:%1:00Z").arg(i % 60, 2, 10, QChar('0'))));
        feed(hist("류트", l, true));
        shot("feed");
        view()->to_top();
        shot("more");
        press_release(view()->name_anchor(3));
        shot("name_pop");
        press_release(page()->findChild<QWidget*>("horn_hidden_pill"));
        shot("hidden_pop");
        horn_word_add(*app, nullptr);
        horn_word_add(*app, page()->findChild<QWidget*>("horn_word_add"));
        shot("keyword_pop");
        kw_pop_close(*app);
        page()->search()->set_value("브리");
        horn_refind(*app);
        shot("search");
        // The line holds the keyword 브리 on a watched server and comes from a sender who is not
        // hidden, so it raises the toast pictured next.
        feed({{"ev", "horn"},
              {"srv", "류트"},
              {"list", QJsonArray{line(900, "루나", "루나 : 브리 같이 가요 [1/4명]")}}});
        ASSERT_FALSE(app->toasts().items().isEmpty());
        test::spin(400);
        // The toast is grabbed through its own widget and saved apart from the page pictures,
        // after a longer wait for it to appear.
        app->toasts().items().last().win->grab().save(out + "/horn_toast_" + theme + ".png");
        app->toasts().close_all();
    }
    // The theme is shared by the whole process, so tests that run later would otherwise inherit
    // the last one pictured.
    theme_set_current("night");
    palette_init();
}
