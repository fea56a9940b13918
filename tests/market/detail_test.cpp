// Item detail windows, comments, price history, lowest listings and the wish page.
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include "community/name_menu.h"
#include "market/auc_state.h"
#include "market/detail_window.h"
#include "market/icon_slots.h"
#include "market/item_state.h"
#include "market/item_texts.h"
#include "market/price_windows.h"
#include "market/wish_page.h"
#include "market_fixture.h"
#include "shell/shell_state.h"
#include "ui/btn.h"
#include "ui/compose.h"
#include "ui/json_util.h"
#include "ui/tab_bar.h"
#include "ui/widgets.h"

namespace dorzan::test {
namespace {

// A listing with defaults that a test can override. An empty `k` leaves the key out altogether,
// and `more` goes in last, so {"name", QJsonValue()} turns the name into null. The fixed expiry
// keeps window keys predictable, such as "0:롱 소드:100:2030-01-01T00:00:00Z".
QJsonObject listing(const QString& disp, qint64 price, const QString& k = "k1", QJsonObject more = {}) {
    QJsonObject it{{"name", "롱 소드"}, {"disp", disp}, {"price", double(price)},
                   {"count", 1},        {"cat", "검"},  {"expire", "2030-01-01T00:00:00Z"}};
    if (!k.isEmpty()) it["k"] = k;
    for (auto i = more.begin(); i != more.end(); ++i) it[i.key()] = i.value();
    return it;
}

// Tests play the service's part: what the app asks for is read from `sent`, and answers go in
// through feed(). Windows are opened with item_pin() as the app does it, looked up again by their
// key, and judged by the named child widgets they show. Two process-wide settings, the question
// hook and the retry scale, are changed here and put back after each test.
class DetailTest : public MarketTest {
  protected:
    void SetUp() override {
        MarketTest::SetUp();
        open_page("home");
        // Opening the page may send requests of its own; they are dropped so that a test counts
        // what it caused itself.
        sent.clear();
        // Retries come after a hundredth of the usual delay, so a test can wait for one.
        hist_retry_scale = 0.01;
    }
    void TearDown() override {
        // The hook can hold a lambda that refers to a test's local variables, so it must not
        // outlive the test.
        detail_ask = nullptr;
        hist_retry_scale = 1.0;
        for (const auto& w : app->item_state().pins)
            if (w) w->close();
        // Closed windows are deleted from the event loop; this gives them their turn while the app
        // still exists.
        spin(10);
        MarketTest::TearDown();
    }
    // Null when no window has that key, since the lookup then gives an empty pointer.
    DetailWindow* win(const QString& key) {
        return qobject_cast<DetailWindow*>(app->item_state().pins.value(key).data());
    }
    DetailWindow* open(const QJsonObject& it, const QJsonValue& i) {
        item_pin(*app, it, i);
        return win(pin_key(it, i));
    }
    // "title|sub|value" of each price-box row.
    static QStringList rows(DetailWindow* w) {
        // Reads the price box as text, for example "평균 판매가|(최근 4건)|2만5000|더보기". A label that is
        // missing reads as empty, a waiting mark replaces the value with "…", and the last part
        // appears when the row has its button.
        QStringList out;
        for (QWidget* row : w->money()->findChildren<QWidget*>("money_row", Qt::FindDirectChildrenOnly)) {
            // isHidden() is true for a row that was hidden itself, and does not depend on whether
            // the window is on screen.
            if (row->isHidden()) continue;
            auto text = [&](const char* name) {
                auto* l = row->findChild<QLabel*>(name);
                return l ? l->text() : QString();
            };
            QString v = text("money_value");
            if (row->findChild<QLabel*>("money_wait")) v = "…";
            out << text("money_title") + "|" + text("money_sub") + "|" + v +
                       (row->findChild<Btn*>("money_more") ? "|더보기" : "");
        }
        return out;
    }
    static void click(QWidget* w) {
        // A click counts only when released inside the widget: let the pending layout give it its size.
        QCoreApplication::processEvents();
        // Both events go straight to the widget, at a point 2 pixels inside its corner. The
        // release names no held button, because by then the left one is up.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &release);
    }
    QStringList sent_kinds() {
        QStringList out;
        for (const auto& r : sent) out << str(r, "do");
        return out;
    }
};

TEST_F(DetailTest, WindowsRaiseAndTheOldestGoes) {
    DetailWindow* first = open(listing("롱 소드", 100), "0");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "아이템 상세 정보");
    EXPECT_EQ(first->key(), "0:롱 소드:100:2030-01-01T00:00:00Z");
    // The same listing under the same index gives the same key, so the window already there is
    // used and the count stays at one.
    item_pin(*app, listing("롱 소드", 100), "0");
    EXPECT_EQ(app->item_state().pins.size(), 1);
    for (int i = 1; i < 6; ++i) open(listing("롱 소드", 100 + i), QString::number(i));
    EXPECT_EQ(app->item_state().pins.size(), 6);
    item_pin(*app, listing("롱 소드", 103), "3");  // raised, keeps its place
    // The pointer turns null when the window is deleted, so it can be checked after the window has
    // gone.
    QPointer<DetailWindow> gone(first);
    // Six windows are held at most. The seventh pushes out the one opened first, so the order now
    // starts at index 1.
    open(listing("롱 소드", 900), "w0");
    spin(20);
    EXPECT_FALSE(gone);
    EXPECT_EQ(app->item_state().pins.size(), 6);
    EXPECT_EQ(app->item_state().pin_order.first(), "1:롱 소드:101:2030-01-01T00:00:00Z");
    EXPECT_EQ(app->item_state().pin_order.last(), "w0:롱 소드:900:2030-01-01T00:00:00Z");
    // Closing takes a window out.
    win(app->item_state().pin_order.last())->close();
    EXPECT_EQ(app->item_state().pins.size(), 5);
}

TEST_F(DetailTest, SocialFeaturesNeedAListingKey) {
    // An empty `k` leaves the listing without a key, so there is nothing to ask about: no comment
    // tab, no wish button, no request and no row for the wishers.
    DetailWindow* bare_w = open(listing("롱 소드", 100, ""), "0");
    EXPECT_FALSE(bare_w->tabs());
    EXPECT_FALSE(bare_w->wish_btn());
    EXPECT_FALSE(sent_kinds().contains("social"));
    for (const QString& r : rows(bare_w)) EXPECT_FALSE(r.startsWith("장바구니에 담은 사람"));

    sent.clear();
    DetailWindow* w = open(listing("롱 소드", 100, "k7"), "1");
    EXPECT_TRUE(sent_kinds().contains("social"));
    // The row is there from the start and waits until a social event brings `n`.
    EXPECT_EQ(rows(w).last(), "장바구니에 담은 사람||…");
    struct Case {
        QJsonValue same;
        bool shown;
    };
    // The note needs a number above one: 3 shows it, while 1, a null and the text "3" keep it
    // hidden. The cases run on one window, so the second also proves that a note already shown
    // goes away again.
    for (const Case& c : {Case{3, true}, Case{1, false}, Case{QJsonValue(), false}, Case{"3", false}}) {
        QJsonObject ev{{"ev", "social"}, {"k", "k7"}, {"n", 4}, {"on", true}, {"list", QJsonArray{}}};
        if (!c.same.isUndefined()) ev["same"] = c.same;
        feed(ev);
        // isVisibleTo(w) asks whether the note would show if the window did, so the window itself
        // need not be on screen.
        EXPECT_EQ(w->shared_note()->isVisibleTo(w), c.shown);
        if (c.shown) EXPECT_EQ(w->shared_note()->text(), "똑같은 매물 3개 · 코멘트와 장바구니를 함께 씁니다");
    }
    EXPECT_EQ(rows(w).last(), "장바구니에 담은 사람||4");
    EXPECT_EQ(w->wish_btn()->text(), "장바구니 빼기");
    sent.clear();
    // The last event said `on`, so the toggle asks for removal and not for another addition.
    w->wish_toggle();
    EXPECT_EQ(sent.value(0), QJsonObject({{"do", "wish_del"}, {"k", "k7"}}));
    // A social event without `k` is stored under "" and touches no window.
    feed({{"ev", "social"}, {"same", 5}});
    EXPECT_TRUE(app->item_state().social.contains(""));
    EXPECT_FALSE(bare_w->shared_note()->isVisibleTo(bare_w));
}

TEST_F(DetailTest, CommentsByWriterAndAccount) {
    // Ownership goes by `main` and not by the name being played: the first comment counts as the
    // user's own, the alternate's second one does not.
    app->me.main = "LT하늘";
    app->me.nick = "LT바람";  // playing an alternate
    const QJsonArray list{
        QJsonObject{{"id", 1}, {"nick", "LT하늘"}, {"text", "내 글"}, {"at", "2026-01-01T00:00:00Z"}},
        QJsonObject{{"id", 2}, {"nick", "LT바람"}, {"text", "부캐 글"}, {"at", "2026-01-01T00:00:00Z"}},
        QJsonObject{{"id", 3}, {"nick", "WF별빛"}, {"text", "남의 글"}, {"at", "2026-01-01T00:00:00Z"}},
        QJsonObject{{"nick", "WF별빛"}, {"text", 5}}};
    QStringList asked;
    // Stands in for the question box: it notes what was asked and agrees, so the deletion goes on
    // without a real dialog.
    detail_ask = [&](QWidget*, const QString& title, const QString& text) {
        asked << title + "|" + text;
        return true;
    };
    // The two roles use different indexes, so the second round gets a new window filled under the
    // new role.
    for (const QString role : {"", "admin"}) {
        SCOPED_TRACE(role.toStdString());
        app->me.role = role;
        DetailWindow* w = open(listing("롱 소드", 100, "k1"), role.isEmpty() ? "0" : "1");
        feed({{"ev", "social"}, {"k", "k1"}, {"list", list}});
        w->set_tab("cmt");
        EXPECT_EQ(w->tabs()->current(), "cmt");
        auto blocks = w->comments()->inner()->findChildren<QWidget*>("cmt_block");
        ASSERT_EQ(blocks.size(), 4);
        const bool admin = !role.isEmpty();
        // The same for both roles: being an admin adds the right to delete but makes no comment
        // the user's own.
        const bool own[] = {true, false, false, false};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // Another's name opens the nickname menu; the own one opens nothing.
            app->shell_state().menu.clear();
            click(blocks[i]->findChild<QLabel*>("cmt_name"));
            auto* menu = qobject_cast<NameMenu*>(app->shell_state().menu.data());
            EXPECT_EQ(bool(menu), !own[i]);
            if (menu) {
                QStringList rows;
                for (const MenuItem& r : menu->rows()) rows << r.text;
                EXPECT_EQ(rows, (QStringList{"프로필 보기", "친구 추가", "메시지 보내기", "쪽지 보내기",
                                             "차단하기"}));
                QStringList asked_of;
                // The choices below count from zero in the list above: 1 adds a friend, 4 blocks.
                // The name is clicked again between them to get a menu for the second choice.
                app->hooks.friend_add.replace(
                    [&](App&, const QString& nick) { asked_of << "friend " + nick; });
                app->hooks.block.replace([&](App&, const QString& nick) { asked_of << "block " + nick; });
                menu->choose(1);
                click(blocks[i]->findChild<QLabel*>("cmt_name"));
                ASSERT_TRUE(qobject_cast<NameMenu*>(app->shell_state().menu.data()));
                qobject_cast<NameMenu*>(app->shell_state().menu.data())->choose(4);
                const QString nick = str(list[i].toObject(), "nick");
                EXPECT_EQ(asked_of, (QStringList{"friend " + nick, "block " + nick}));
                // The handlers refer to `asked_of`, which ends with this block, so they are taken
                // out first.
                app->hooks.friend_add.replace({});
                app->hooks.block.replace({});
            }
            EXPECT_EQ(bool(blocks[i]->findChild<QLabel*>("cmt_del")), own[i] || admin);
            EXPECT_EQ(bool(blocks[i]->findChild<QLabel*>("cmt_report")), !own[i]);
        }
        // The fourth record has a number for its text, which is shown as empty. The plain text
        // format keeps markup in a comment from being interpreted.
        EXPECT_EQ(blocks[3]->findChild<QLabel*>("cmt_text")->text(), "");
        EXPECT_EQ(blocks[3]->findChild<QLabel*>("cmt_text")->textFormat(), Qt::PlainText);
        if (admin) {
            sent.clear();
            // All three deletions are sent, but one question is asked: the third comment is
            // another player's, the first two belong to the user's characters.
            for (int i = 0; i < 3; ++i) click(blocks[i]->findChild<QLabel*>("cmt_del"));
            // Only the other's comment asks; the alternate is the user's own character.
            EXPECT_EQ(asked, QStringList{"코멘트 지우기|WF별빛님의 코멘트를 지울까요?"});
            ASSERT_EQ(sent.size(), 3);
            EXPECT_EQ(sent[2], QJsonObject({{"do", "cmt_del"}, {"k", "k1"}, {"id", 3}}));
        }
    }
    // The report line: the negative id and the listing's channel.
    QJsonObject reported;
    app->hooks.open_report.replace([&](App&, const QJsonObject& line) { reported = line; });
    // The window opened last, which is the admin's.
    DetailWindow* w = win(app->item_state().pin_order.last());
    w->cmt_report(list[2].toObject());
    EXPECT_EQ(reported.value("id").toInt(), -3);
    EXPECT_EQ(str(reported, "ch"), "cmt:k1");
    EXPECT_EQ(str(reported, "from"), "WF별빛");
    // A comment without an id is reported with 0. The fallback of -1 in the check tells a stored 0
    // from a missing field.
    w->cmt_report(list[3].toObject());
    EXPECT_EQ(reported.value("id").toInt(-1), 0);
}

TEST_F(DetailTest, SendingACommentCountsCodePoints) {
    DetailWindow* w = open(listing("롱 소드", 100, "k1"), "0");
    // 98 syllables, an emoji and "!" are 100 code points but 101 UTF-16 units, because the emoji
    // takes two. Counting by QString's length would refuse this text.
    const QString hundred = QString("가").repeated(98) + "😀!";
    const QString more = hundred + "x";
    sent.clear();
    w->cmt_box()->set_value(more);
    // One code point too many: the user is told the count, nothing is sent, and the text stays in
    // the box to be shortened.
    w->cmt_send();
    EXPECT_EQ(mv->notice_text(), "코멘트는 100자까지 쓸 수 있습니다 (지금 101자)");
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(w->cmt_box()->value(), more);
    // With its blanks the text has 103 characters. It is accepted because the blanks at both ends
    // are cut off before counting.
    w->cmt_box()->set_value("  " + hundred + " ");
    w->cmt_send();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(str(sent[0], "text"), hundred);
    EXPECT_EQ(w->cmt_box()->value(), "");
    // Off-line the text stays and the user hears why.
    link_up = false;
    w->cmt_box()->set_value("안녕");
    w->cmt_send();
    EXPECT_EQ(w->cmt_box()->value(), "안녕");
    EXPECT_EQ(mv->notice_text(), "연결이 끊겨 있습니다.");
    // 남기기 clicked while a syllable is being composed sends it and leaves nothing behind.
    link_up = true;
    sent.clear();
    // The box holds 반가 and 워 is still being composed, so the comment has to be put together from
    // both.
    w->cmt_box()->set_value("반가");
    test::send_preedit(w->cmt_box(), "워");
    Btn* leave = nullptr;
    for (Btn* b : w->findChildren<Btn*>())
        if (b->text() == "남기기") leave = b;
    ASSERT_TRUE(leave);
    // A real mouse click and not a call of cmt_send(), so that the open composition goes through
    // what happens when the user presses the button.
    QTest::mouseClick(leave, Qt::LeftButton, {}, leave->rect().center());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(str(sent[0], "text"), "반가워");
    EXPECT_EQ(w->cmt_box()->value(), "");
    EXPECT_EQ(composing(w->cmt_box()), "");
}

TEST_F(DetailTest, HistoryIsAskedOncePerKeyAndRetried) {
    // The two listings differ in price but share name and display name, so they have one history
    // key and one request serves both windows.
    DetailWindow* a = open(listing("축복받은 롱 소드", 100), "0");
    DetailWindow* b = open(listing("축복받은 롱 소드", 200), "1");
    EXPECT_EQ(sent_kinds().count("auc_hist"), 1);
    EXPECT_EQ(rows(a).first(), "평균 판매가|(최근)|…");
    // The answer repeats the fields of the request; from these the app finds the key it belongs
    // to.
    const QJsonObject echo{
        {"ev", "auc_hist"}, {"name", "롱 소드"}, {"disp", "축복받은 롱 소드"}, {"kind", ""}};
    // "Too fast": still loading, asked again a moment later.
    sent.clear();
    QJsonObject slow = echo;
    slow["why"] = "too_fast";
    feed(slow);
    EXPECT_EQ(rows(a).first(), "평균 판매가|(최근)|…");
    // The retry is not sent at once but after the shortened delay, and it repeats the first
    // request exactly.
    EXPECT_TRUE(sent.isEmpty());
    ASSERT_TRUE(wait_until([&] { return !sent.isEmpty(); }, 2000));
    EXPECT_EQ(
        sent[0],
        QJsonObject({{"do", "auc_hist"}, {"name", "롱 소드"}, {"disp", "축복받은 롱 소드"}, {"kind", ""}}));
    QJsonObject got = echo;
    got["count"] = 4;
    got["avg"] = 25000;
    // `steps` has the wrong type here. The average is still shown, and the steps read as an empty
    // list.
    got["steps"] = "not a list";
    feed(got);
    EXPECT_EQ(rows(a).first(), "평균 판매가|(최근 4건)|2만5000|더보기");
    // One answer fills both windows. 25000 is written in units of ten thousand, as 2만5000.
    EXPECT_EQ(rows(b).first(), "평균 판매가|(최근 4건)|2만5000|더보기");
    EXPECT_TRUE(list(app->item_state().hist.value(hist_key(a->listing())), "steps").isEmpty());

    // A reason word: nothing sold lately.
    QJsonObject it2 = listing("생명력 포션", 50, "k2", {{"name", "생명력 포션"}});
    DetailWindow* c = open(it2, "2");
    // This reason ends the wait, unlike "too_fast": the row shows 0 and has no button, since there
    // are no steps to open.
    feed({{"ev", "auc_hist"}, {"name", "생명력 포션"}, {"disp", "생명력 포션"}, {"why", "no_data"}});
    EXPECT_EQ(rows(c).first(), "평균 판매가|(최근 거래 없음)|0");

    // Without a name nothing is asked.
    sent.clear();
    // The name is null, so no request can be made and the row stays in its waiting state.
    DetailWindow* d = open(listing("이름 없음", 10, "k3", {{"name", QJsonValue()}}), "3");
    EXPECT_FALSE(sent_kinds().contains("auc_hist"));
    EXPECT_EQ(rows(d).first(), "평균 판매가|(최근)|…");
}

TEST_F(DetailTest, LostHistoryAskGoesOutAfterAGreeting) {
    DetailWindow* w = open(listing("카이트 실드", 100, "k1", {{"name", "카이트 실드"}}), "0");
    // A key is marked once its request has gone out, which is what keeps a second window from
    // asking again.
    ASSERT_TRUE(app->item_state().hist_asked.contains(hist_key(w->listing())));
    sent.clear();
    // A request lost with the old connection would leave its key marked and the row waiting for
    // good. The greeting sends the unanswered ones again.
    app->hooks.greeted.run(*app);
    EXPECT_TRUE(sent_kinds().contains("auc_hist"));
    // Off-line the key is not marked, so a later window asks again.
    link_up = false;
    app->item_state().hist_asked.clear();
    open(listing("카이트 실드", 200, "k1", {{"name", "카이트 실드"}}), "1");
    EXPECT_TRUE(app->item_state().hist_asked.isEmpty());
}

TEST_F(DetailTest, LowestListingsOfTheSameItem) {
    // 70 listings over 35 prices from 1000 to 1340, so each price comes up twice, at i and i + 35.
    // The two at 1000 have counts 1 and 2, which lets the test check the order among equal prices.
    QJsonArray results;
    for (int i = 0; i < 70; ++i)
        results << listing("롱 소드", 1000 + (i % 35) * 10, "k1", {{"count", 1 + (69 - i) % 3}});
    // The cheapest listing of all has another name. If it were let in, the lowest price would be 1
    // and the count 71.
    results << listing("다른 검", 1, "k9", {{"name", "다른 검"}});
    app->auc_state().auc_data = QJsonObject{{"list", results}};
    const QJsonObject it = listing("롱 소드", 5000);
    const auto pairs = same_name_prices(*app, it);
    ASSERT_EQ(pairs.size(), 70);
    EXPECT_EQ(pairs[0].first, 1000);
    EXPECT_LE(pairs[0].second, pairs[1].second);
    EXPECT_EQ(pairs[0].first, pairs[1].first);
    DetailWindow* w = open(it, "0");
    EXPECT_EQ(rows(w)[1], "등록 최저가|(개당)|1,000|더보기");
    open_lowest(*app, it);
    QWidget* low = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == "lowest" && t->isVisible()) low = t;
    ASSERT_TRUE(low);
    // All 70 listings match, but the window stops at 60 rows.
    EXPECT_EQ(low->findChildren<QWidget*>("lowest_row").size(), 60);
    low->close();

    // Without auction results there is no lowest price: the row stays, with an empty value and no
    // button.
    app->auc_state().auc_data.reset();
    DetailWindow* none = open(listing("롱 소드", 4000), "1");
    EXPECT_EQ(rows(none)[1], "등록 최저가|(개당)|");
}

TEST_F(DetailTest, RefillKeepsTheScrollPlace) {
    // Thirty options make the content taller than the 500 pixels the window gets below, so there
    // is something to scroll.
    QJsonArray opts;
    for (int i = 0; i < 30; ++i)
        opts << QJsonObject{
            {"option_type", "세트 효과"}, {"option_value", QString("효과 %1").arg(i)}, {"option_value2", 3}};
    DetailWindow* w = open(listing("롱 소드", 100, "k1", {{"opts", opts}}), "0");
    w->resize(780, 500);
    spin(20);
    w->body()->wheel(-240, 1);
    const int at = w->body()->offset();
    // At offset 0 the last comparison would hold even if the refill went back to the top.
    ASSERT_GT(at, 0);
    // The refill is asked for by the icon's name, so the window's own icon is passed to reach it.
    pins_refill(*app, {item_icon(w->listing())});
    spin(20);
    EXPECT_EQ(w->body()->offset(), at);
}

TEST_F(DetailTest, AnIconDrawRefillsOnlyTheWindowsShowingIt) {
    DetailWindow* a = open(listing("롱 소드", 100, "k1", {{"img", "롱 소드.png"}}), "0");
    DetailWindow* b = open(listing("숏 소드", 200, "k2", {{"img", "숏 소드.png"}}), "1");
    DetailWindow* c = open(listing("숏 소드", 300, "k3", {{"img", "숏 소드.png"}}), "2");
    // A refill builds a new body widget, so comparing the body before and after tells whether a
    // window was filled again.
    auto body = [](DetailWindow* w) { return QPointer<QWidget>(w->findChild<QWidget*>("detail_info")); };
    const QPointer<QWidget> was_a = body(a), was_b = body(b), was_c = body(c);
    ASSERT_TRUE(was_a && was_b && was_c);
    // One of the new icons is shown by two windows and the other by none. The window with the 롱 소드
    // icon has to keep its body.
    app->item_state().icon_new = {"숏 소드.png", "다른 물건.png"};
    icon_draw(*app);
    spin(20);
    EXPECT_EQ(body(a), was_a) << "its icon did not arrive";
    EXPECT_NE(body(b), was_b);
    EXPECT_NE(body(c), was_c);
    // A window that had lost its body would also pass the comparisons above, so the new one has to
    // exist.
    ASSERT_TRUE(body(b));
}

TEST_F(DetailTest, WishPageAndItsAnswers) {
    app->show_page("wish");
    EXPECT_EQ(sent_kinds(), QStringList{"wish_list"});
    QWidget* page = mv->page()->findChild<QWidget*>("wish_page");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->findChild<QLabel*>("wish_empty")->text(), "불러오는 중…");
    // Before the answer the page says that it is loading and gives no count, so a list still
    // unknown is not shown as an empty one.
    EXPECT_FALSE(page->findChild<QLabel*>("wish_count"));
    sent.clear();
    feed({{"ev", "wish_list"},
          {"list", QJsonArray{listing("롱 소드", 100, "k1", {{"c", 2}, {"n", 3}}), listing("방패", 5, "k2")}},
          {"keys", QJsonArray{"k1", "k2"}}});
    // Filling the page from the answer must not ask for the list again, or each answer would cause
    // the next request.
    EXPECT_TRUE(sent.isEmpty());
    // The answer rebuilds the page's content, so the widget is looked up again and the earlier
    // pointer is not used any more.
    page = mv->page()->findChild<QWidget*>("wish_page");
    EXPECT_EQ(page->findChild<QLabel*>("wish_count")->text(), "2개");
    auto* rows_view = page->findChild<WishRows*>();
    ASSERT_TRUE(rows_view);
    EXPECT_EQ(rows_view->count(), 2);
    // Row 1 is the second listing, k2. Dropping it sends the request; the row goes when the new
    // list comes.
    rows_view->drop(1);
    EXPECT_EQ(sent.value(0), QJsonObject({{"do", "wish_del"}, {"k", "k2"}}));
    sent.clear();
    // With the wish page open, a change makes the app ask for the whole list again, because the
    // event carries keys but no listings.
    feed({{"ev", "wish"}, {"k", "k2"}, {"n", 0}, {"on", false}, {"keys", QJsonArray{"k1"}}});
    EXPECT_EQ(mv->notice_text(), "장바구니에서 뺐습니다.");
    EXPECT_EQ(sent_kinds(), QStringList{"wish_list"});
    feed({{"ev", "wish_list"},
          {"list", QJsonArray{listing("롱 소드", 100, "k1")}},
          {"keys", QJsonArray{"k1"}}});
    page = mv->page()->findChild<QWidget*>("wish_page");
    EXPECT_EQ(page->findChild<WishRows*>()->count(), 1);
    // A double click opens the row's window under "w{index}".
    page->findChild<WishRows*>()->open(0);
    EXPECT_TRUE(app->item_state().pins.contains("w0:롱 소드:100:2030-01-01T00:00:00Z"));

    // The auction page's button shows the count.
    app->show_page("auction");
    auto* wish = qobject_cast<Btn*>(app->auc_state().wish_btn.data());
    ASSERT_TRUE(wish);
    // The number comes from the keys of the last answer, so it is right although the wish page is
    // no longer open. The next event brings two keys and the button follows at once.
    EXPECT_EQ(wish->text(), "장바구니 1");
    feed({{"ev", "wish"}, {"k", "k5"}, {"n", 2}, {"on", true}, {"keys", QJsonArray{"k1", "k5"}}});
    EXPECT_EQ(wish->text(), "장바구니 2");
    EXPECT_EQ(mv->notice_text(), "장바구니에 담았습니다.");
    // The event's `n` is also stored with the social data of k5, although no window shows that
    // listing.
    EXPECT_EQ(app->item_state().social.value("k5").value("n").toInt(), 2);
}

}  // namespace
}  // namespace dorzan::test
