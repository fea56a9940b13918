// The party finder: cards, filters, live updates, joining, posting, the request window and the
// megaphone party popup, driven by events and checked by requests and widgets.
#include "market/party.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include "community/discord_state.h"
#include "community/name_menu.h"
#include "market/party_page.h"
#include "market/party_places.h"
#include "market/party_state.h"
#include "market/party_windows.h"
#include "market_fixture.h"
#include "shell/main_view_menu.h"
#include "shell/shell_state.h"
#include "ui/btn.h"
#include "ui/child_window.h"
#include "ui/pill.h"
#include "ui/texts.h"
#include "ui/widgets.h"

using namespace dorzan;

namespace {

// Drives the party finder with hub events and direct calls, then checks the widgets and the
// recorded requests. `party` builds the records, and `PartyTest` holds the text clock at NOW and
// opens the page with a given list. `texts`, `fg` and `card` read the result back from the
// widgets. Requests gather in the fixture's `sent`, which `open` and `take` empty, so an expected
// list covers only what was sent since then. Posting times are counted back from NOW, which keeps
// ages and card order the same whenever the tests run.
const qint64 NOW = 1800000000;

// `age` is in seconds before NOW, 50 minutes unless given. The record starts without requests;
// tests add `asks`, `closed` and other fields to the object afterwards.
QJsonObject party(int id, const QString& where, const QString& by, int need, QJsonArray mates,
                  qint64 age = 3000) {
    return {{"id", id},        {"where", where},      {"by", by}, {"need", need}, {"mates", mates},
            {"at", NOW - age}, {"asks", QJsonArray{}}};
}

// Every text a widget shows: labels, buttons and pills.
QStringList texts(QWidget* w) {
    QStringList out;
    // A missing widget gives an empty list, so a check that a text is absent would pass on it.
    // Assert the widget first where that matters.
    if (!w) return out;
    for (QWidget* k : kin(w)) {
        if (auto* l = qobject_cast<QLabel*>(k)) out << l->text();
        if (auto* b = qobject_cast<Btn*>(k)) out << b->text();
        if (auto* p = qobject_cast<Pill*>(k)) out << p->text();
    }
    return out;
}

// Gives the label's text colour as #rrggbb. A missing label gives an empty string, which fails the
// comparison instead of crashing; the card itself must exist.
QString fg(QWidget* card, const char* name) {
    auto* l = card->findChild<QLabel*>(name);
    return l ? l->palette().color(QPalette::WindowText).name() : QString();
}

// Adds a fixed clock and the removal of leftover windows to the market fixture, with short ways to
// the page and its cards.
class PartyTest : public test::MarketTest {
  protected:
    void SetUp() override {
        MarketTest::SetUp();
        set_text_clock([] { return QDateTime::fromSecsSinceEpoch(NOW); });
    }
    // Child windows and the popup are top-level widgets, so they are removed here by hand.
    // `deleteLater` needs a turn of the event loop, hence the spin, and that has to come before
    // the base fixture destroys the hub.
    void TearDown() override {
        set_text_clock(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ChildWindow*>(w) || qobject_cast<HornPartyPopup*>(w)) w->deleteLater();
        test::spin(5);
        MarketTest::TearDown();
    }
    // Opening the page may send requests of its own; clearing `sent` last keeps them out of what a
    // test expects.
    void open(const QJsonArray& list) {
        open_page("party");
        app->root->resize(1000, 1400);
        feed({{"ev", "party"}, {"list", list}});
        test::spin(5);
        sent.clear();
    }
    PartyPage* page() const { return party_page(*app); }
    // `i` is the position in the displayed list, not the party's id.
    QWidget* card(int i) const { return page()->list()->card(i); }
};

}  // namespace

// Five parties give the five card kinds. They are shown newest first, and the three of equal age
// keep the order given, so the table's indexes match the list passed to `open`.
TEST_F(PartyTest, CardsShowTheirKindCountAndActions) {
    app->discord_state().discord = QJsonObject{{"linked", true}, {"ready", true}};
    QJsonObject asked = party(5, "마그 멜", "LT남", 8, {"LT남"});
    // The request is under the main's nickname while the current one is still LT하늘. The card must
    // count as asked all the same, and membership below goes by LT하늘.
    asked["asks"] = QJsonArray{QJsonObject{{"nick", "LT본캐"}, {"word", ""}}};
    app->me.main = "LT본캐";  // the current character is an alternate
    // Posted 540 s ago this card still has the new mark; the next one, at 600 s, has lost it.
    QJsonObject mine = party(1, "브리 레흐", "LT하늘", 4, {"LT하늘", "LT바람", "LT구름"}, 540);
    mine["asks"] = QJsonArray{QJsonObject{{"nick", "LT가"}}, QJsonObject{{"nick", "LT나"}}};
    open({mine, party(2, "탈라 가흐", "LT남", 4, {"LT남", "LT하늘"}, 600),
          party(3, "크롬 바스", "LT남", 4, {"a", "b", "c", "d"}), party(4, "테흐 두인", "LT남", 4, {"LT남"}),
          asked});
    // One expected card: its position, its kind, the count text with its colour, whether a free
    // seat and the new mark are drawn, and the texts that must and must not appear.
    struct Row {
        int i;
        const char* kind;
        const char* count;
        const char* colour;
        bool free_seat, fresh;
        QStringList has, hasnt;
    };
    const Row rows[] = {
        {0,
         "mine",
         "3 / 4 명",
         "#6ee0f0",
         true,
         true,
         {"신청 보기", "마감", "지우기", "디스코드 참여"},
         {"신청"}},
        {1, "joined", "2 / 4 명", "#6ee0f0", true, false, {"참가 중", "디스코드 참여"}, {"신청"}},
        {2, "full", "4 / 4 명", "#e6aa78", false, false, {"마감"}, {"신청", "디스코드 참여"}},
        {3, "open", "1 / 4 명", "#6ee0f0", true, false, {"신청"}, {"신청 취소", "디스코드 연결 필요"}},
        {4, "asked", "1 / 8 명", "#6ee0f0", true, false, {"신청 취소"}, {}},
    };
    for (const Row& r : rows) {
        QWidget* c = card(r.i);
        // Without this stop a missing card would crash on the next line.
        ASSERT_TRUE(c) << r.kind;
        auto* f = c->findChild<QFrame*>("party_card");
        EXPECT_EQ(f->property("kind").toString(), r.kind);
        EXPECT_EQ(c->findChild<QLabel*>("party_count")->text(), r.count) << r.kind;
        // Both sides end in `QColor::name()`, so the colours are compared in one spelling.
        EXPECT_EQ(fg(c, "party_count"), QColor(T(r.colour)).name()) << r.kind;
        EXPECT_EQ(bool(c->findChild<QWidget*>("party_free")), r.free_seat) << r.kind;
        EXPECT_EQ(bool(c->findChild<QWidget*>("party_new")), r.fresh) << r.kind;
        for (const QString& t : r.has) EXPECT_TRUE(texts(c).contains(t)) << r.kind << " " << t.toStdString();
        // `contains` on a string list compares whole entries, so 신청 can be absent while 신청 보기 or
        // 신청 취소 is present.
        for (const QString& t : r.hasnt)
            EXPECT_FALSE(texts(c).contains(t)) << r.kind << " " << t.toStdString();
    }
    EXPECT_EQ(fg(card(2), "party_where"), QColor(T("#6e7490")).name());
    // The badge shows the number of waiting requests, here 가 and 나.
    EXPECT_EQ(card(0)->findChild<Btn*>("party_asks")->badge(), 2);
    // The owner's three actions sit whole side by side; the count keeps its place 186 px from the right.
    {
        auto* f = card(0)->findChild<QFrame*>("party_card");
        const QList<Btn*> acts = {f->findChild<Btn*>("party_asks"), f->findChild<Btn*>("party_close"),
                                  f->findChild<Btn*>("party_delete")};
        for (int k = 0; k < acts.size(); ++k) {
            ASSERT_TRUE(acts[k]) << k;
            // A button narrower than its size hint would cut its text; the check below it makes
            // sure that neighbours do not overlap.
            EXPECT_GE(acts[k]->width(), acts[k]->sizeHint().width()) << acts[k]->text().toStdString();
            if (k) EXPECT_LT(acts[k - 1]->geometry().right(), acts[k]->geometry().left()) << k;
        }
        // The label's own x is relative to its parent, so it is mapped into the card before the
        // distance from the right edge is taken.
        EXPECT_EQ(f->width() - f->findChild<QLabel*>("party_count")->mapTo(f, QPoint()).x(), 186);
    }

    // Without a linked account a member is sent home to link it.
    app->discord_state().discord = QJsonObject{{"linked", false}};
    // The state was assigned directly, with no event to announce it, so the page has to be told to
    // redraw. The cards are looked up again afterwards.
    party_redraw(*app);
    EXPECT_TRUE(texts(card(1)).contains("디스코드 연결 필요"));
    EXPECT_FALSE(texts(card(3)).contains("디스코드 연결 필요"));

    // Withdrawing on an alternate whose main asked: the id alone, and the notice.
    party_ask(*app, asked);
    // `QJsonObject` keeps its keys sorted, so the expected text does not depend on the order in
    // which the sender filled them in.
    EXPECT_EQ(take(), QStringList{R"({"do":"party_ask","id":5})"});
    // The notice comes with the hub's answer, and `why` selects the wording for a withdrawal.
    feed({{"ev", "done"}, {"what", "party_ask"}, {"ok", true}, {"why", "cancel"}});
    EXPECT_EQ(mv->notice_text(), "신청을 취소했습니다.");
}

TEST_F(PartyTest, FiltersWorkInPlaceAndKeepTheComposition) {
    QJsonObject own_full = party(1, "마그 멜", "LT하늘", 2, {"LT하늘", "x"});
    QJsonObject in_full = party(2, "크롬 바스", "LT남", 2, {"LT남", "LT하늘"});
    QJsonObject other_full = party(3, "크롬 바스 심연", "LT남", 2, {"LT남", "y"});
    // Three parties are full: one's own, one joined and one of strangers. The open-only filter
    // must hide just the last.
    open({own_full, in_full, other_full, party(4, "탈라 가흐", "LT남", 4, {"LT남"})});
    HintEntry* box = page()->search();
    // Keyboard focus only takes hold in an active window.
    QApplication::setActiveWindow(app->root);
    box->setFocus();
    QInputMethodEvent typed;
    typed.setCommitString("크롬");
    QApplication::sendEvent(box, &typed);
    QTest::keyRelease(box, Qt::Key_Space);  // the syllables' last key
    EXPECT_EQ(app->party_state().party_q, "크롬");
    // Both 크롬 바스 and 크롬 바스 심연 contain the typed text.
    EXPECT_EQ(page()->list()->count(), 2);
    // The letter is still being composed, not committed, when a party arrives. The list must grow
    // without the search box being rebuilt, or the unfinished syllable would be lost with it.
    QInputMethodEvent compose("ㅂ", {});
    QApplication::sendEvent(box, &compose);
    feed({{"ev", "party_one"}, {"id", 9}, {"where", "크롬 바스"}, {"by", "LT남"}, {"need", 4}, {"at", NOW}});
    test::spin(5);
    EXPECT_EQ(page()->search(), box);
    EXPECT_EQ(page()->list()->count(), 3);
    QInputMethodEvent commit;
    commit.setCommitString("바");
    QApplication::sendEvent(box, &commit);
    EXPECT_EQ(box->text(), "크롬바");  // the syllable composed on into the same box

    party_find(*app, "");
    party_toggle_open(*app);
    QStringList where;
    for (const QJsonValue& v : party_shown(*app)) where << v.toObject().value("where").toString();
    // Newest first: the party just fed in, then one's own and the joined one although both are
    // full, then the open one. 크롬 바스 심연 is gone because it is full and LT하늘 is not in it.
    EXPECT_EQ(where, (QStringList{"크롬 바스", "마그 멜", "크롬 바스", "탈라 가흐"}));
    // `isVisibleTo` asks whether the line itself is hidden within the page, whatever the state of
    // the window around it.
    EXPECT_FALSE(page()->empty_line()->isVisibleTo(page()));
    party_find(*app, "없는 곳");
    EXPECT_TRUE(page()->empty_line()->isVisibleTo(page()));
    EXPECT_EQ(page()->empty_line()->text(), "찾는 파티가 없습니다");
}

// Reads real pixels from a picture of the window, so it checks what is painted and not just a
// property, in both themes.
TEST_F(PartyTest, TheFilterBoxShowsThePageWhenOffAndTheStrongFillWhenOn) {
    for (const char* theme : {"night", "light"}) {
        theme_set_current(theme);
        palette_init();
        open({});
        for (const bool on : {false, true}) {
            // The call flips the setting, so this relies on starting from off.
            if (on) party_toggle_open(*app);
            test::spin(5);
            auto* slot = page()->findChild<QWidget*>("party_open_only");
            ASSERT_TRUE(slot && !slot->findChildren<QWidget*>().isEmpty());
            QWidget* box = slot->findChildren<QWidget*>().last();
            const QImage shot = app->root->grab().toImage();
            const QPoint in = box->mapTo(app->root.data(), QPoint(4, 4));  // inside, clear of the tick
            EXPECT_EQ(shot.pixelColor(in).name(), QColor(on ? BTN_ON : MAIN_BG).name()) << theme << on;
        }
        // Put back to off, or the second theme would begin with the filter on and the flip would
        // go the wrong way.
        app->party_state().party_open_only = false;
    }
    // The theme is shared by the whole process, so it is restored for the tests that follow.
    theme_set_current("night");
    palette_init();
}

TEST_F(PartyTest, AnotherMembersPillOpensTheNicknameMenuAtThePointer) {
    open({party(1, "브리 레흐", "LT남", 4, {"LT남", "LT하늘", "WF별빛"})});
    QList<Pill*> pills;
    for (Pill* p : card(0)->findChildren<Pill*>("party_member")) pills << p;
    ASSERT_EQ(pills.size(), 3);
    Pill* other = nullptr;
    // The tooltip holds the whole nickname, which makes it the sure way to find one member's pill.
    for (Pill* p : pills)
        if (p->toolTip() == "WF별빛") other = p;
    ASSERT_TRUE(other);
    QCursor::setPos(300, 200);
    // Read back instead of assumed, as a platform need not move the pointer. With the pointer at
    // 300, 200 the menu belongs at 304, 190, wherever the pill is.
    const QPoint at = QCursor::pos();
    QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
    auto* menu = qobject_cast<NameMenu*>(app->shell_state().menu.data());
    ASSERT_TRUE(menu);
    QStringList rows;
    for (const MenuItem& r : menu->rows()) rows << r.text;
    EXPECT_EQ(rows, (QStringList{"프로필 보기", "친구 신청", "메시지 보내기", "쪽지 보내기", "차단하기"}));
    EXPECT_EQ(menu->pos(), at + QPoint(4, -10));
}

TEST_F(PartyTest, PartyOneInsertsInPostingOrderClosesOrRerendersTheRequestWindowAndLightsTheDot) {
    open({party(1, "a", "LT남", 4, {"LT남"}, 100),
          party(2, "b", "LT하늘", 4, {"LT하늘", "LT가", "LT나"}, 900)});
    // Posted 500 s ago, it falls between a at 100 s and b at 900 s, so it must be inserted in the
    // middle and not appended.
    feed({{"ev", "party_one"}, {"id", 3}, {"where", "c"}, {"by", "LT남"}, {"need", 4}, {"at", NOW - 500}});
    QStringList order;
    for (const QJsonValue& v : app->party_state().parties) order << v.toObject().value("where").toString();
    EXPECT_EQ(order, (QStringList{"a", "c", "b"}));
    EXPECT_FALSE(
        app->party_state().parties[1].toObject().contains("ev"));  // kept as a party, not as an event

    party_asks_open(*app, app->party_state().parties[2].toObject());
    auto* w = qobject_cast<PartyAskWindow*>(app->party_state().party_ask_win.data());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->heading()->text(), "b · 3 / 4 명");
    QJsonObject b = app->party_state().parties[2].toObject();
    b["count"] = 7;  // the heading counts the mates
    b["asks"] = QJsonArray{QJsonObject{{"nick", "LT새"}, {"word", "가요"}}};
    b["ev"] = "party_one";
    // The same id with new contents must refresh the open window in place; `w` is used again
    // below.
    feed(b);
    EXPECT_EQ(w->heading()->text(), "b · 3 / 4 명");
    EXPECT_TRUE(texts(w).contains("새"));
    // The button's command is emptied, so the single request expected below comes from the direct
    // call to `answer`.
    w->findChild<Btn*>("party_ask_yes")->set_command({});
    w->answer("LT새", true);
    EXPECT_EQ(take(), QStringList{R"({"do":"party_ask_ok","id":2,"nick":"LT새","yes":true})"});
    // `gone` removes the party from the list and closes the window that was showing its requests.
    feed({{"ev", "party_one"}, {"id", 2}, {"gone", true}});
    EXPECT_FALSE(app->party_state().party_ask_win);
    EXPECT_EQ(app->party_state().parties.size(), 2);

    // The dot is for parties that arrive while another page is shown. One's own party does not
    // light it, somebody else's does, and opening the page puts it out.
    app->show_page("home");
    feed({{"ev", "party_one"}, {"id", 5}, {"where", "d"}, {"by", "LT하늘"}, {"at", NOW}});
    EXPECT_FALSE(mv->menu_state("party")->dot);
    feed({{"ev", "party_one"}, {"id", 6}, {"where", "e"}, {"by", "LT남"}, {"at", NOW}});
    EXPECT_TRUE(mv->menu_state("party")->dot);
    app->show_page("party");
    EXPECT_FALSE(mv->menu_state("party")->dot);
}

TEST_F(PartyTest, JoiningWithAnEmptyWordSendsAnEmptyWord) {
    open({party(1, "마그 멜", "LT남", 4, {"LT남"})});
    party_ask(*app, app->party_state().parties[0].toObject());
    AskName* prompt = nullptr;
    // The prompt is found by object name among the top-level widgets, as the state is not asked
    // for it here.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "party_ask_prompt") prompt = qobject_cast<AskName*>(w);
    ASSERT_TRUE(prompt);
    prompt->done();
    test::spin(20);
    // Joining sends `word` even when it is empty, while withdrawing leaves the field out.
    EXPECT_EQ(take(), QStringList{R"({"do":"party_ask","id":1,"word":""})"});
}

TEST_F(PartyTest, PostingPicksCountsAndRefusesWhatCannotGo) {
    open({});
    party_new_open(*app);
    auto* w = qobject_cast<PartyNewWindow*>(app->party_state().party_win.data());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->where(), "글렌 베르나");
    // Each row of destinations fits the window: no button overlaps the next or runs off the edge.
    test::spin(5);
    for (const QStringList& row : w->place_rows()) {
        int used = 0;
        // Each button counts its width and a 4 px gap, and the gap after the last is taken off
        // again: three of 100 px use 312 - 4 = 308.
        for (const QString& n : row) used += w->place_btn(n)->body_width() + 4;
        EXPECT_LE(used - 4, PartyNewWindow::FLOW);
        for (int k = 0; k < row.size(); ++k) {
            const QRect at(w->place_btn(row[k])->mapTo(w, QPoint()), w->place_btn(row[k])->size());
            // `QRect::right()` is the last pixel inside, so the limit is the width less one.
            EXPECT_LE(at.right(), w->width() - 1) << row[k].toStdString();
            if (k) {
                const QWidget* before = w->place_btn(row[k - 1]);
                EXPECT_LT(before->mapTo(w, QPoint(before->width() - 1, 0)).x(), at.left())
                    << row[k].toStdString();
            }
        }
    }
    w->pick("탈라 가흐");
    EXPECT_EQ(w->need_numbers(), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(w->need(), 4);
    EXPECT_TRUE(w->need_btn(4)->strong());
    // A count chosen by hand lasts only until another place is picked: 마그 멜 replaces the 2 with
    // its own maximum of 8.
    w->set_need(2);
    w->pick("마그 멜");
    EXPECT_EQ(w->need_numbers().size(), 8);
    EXPECT_EQ(w->need(), 8);

    w->pick(PARTY_FREE);
    // A free place without a text is refused: no request goes out and the window stays.
    w->apply();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(app->party_state().party_win);
    w->free_text()->set_value("  동굴 탐사  ");
    w->set_need(3);
    // The hook still records a request that it reports as failed, which is why `sent` is cleared
    // before the second try.
    link_up = false;
    w->apply();
    EXPECT_TRUE(app->party_state().party_win);  // off-line: everything stays
    // The spaces around the text were trimmed even though the sending failed.
    EXPECT_EQ(w->free_text()->value(), "동굴 탐사");
    EXPECT_EQ(w->need(), 3);
    link_up = true;
    sent.clear();
    w->apply();
    EXPECT_EQ(take(),
              QStringList{R"({"do":"party_new","need":3,"room":true,"where":"동굴 탐사","word":""})"});
    EXPECT_FALSE(app->party_state().party_win);
}

// A party closed as full keeps its popup, with new contents; the other endings close it. Each new
// popup plays one chime.
TEST_F(PartyTest, ThePopupFollowsItsPartyAndASecondOneReplacesIt) {
    open({});
    fake->wavs.clear();
    QJsonObject p{{"ev", "party_auto"},
                  {"id", 7},
                  {"where", "글렌 베르나"},
                  {"by", "LT하늘"},
                  {"need", 4},
                  {"count", 2},
                  {"mates", QJsonArray{"LT하늘"}},
                  {"asks", QJsonArray{QJsonObject{{"nick", "LT가"}, {"word", "가요"}}}}};
    feed(p);
    auto* pop = qobject_cast<HornPartyPopup*>(app->party_state().hp_win.data());
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->width(), HornPartyPopup::W);
    EXPECT_EQ(fake->wavs.size(), 1);
    EXPECT_TRUE(texts(pop).contains("\"가요\""));
    QJsonObject one = p;
    one["ev"] = "party_one";
    one["closed"] = true;
    one["closed_why"] = "full";
    feed(one);
    // Fetched after the event, since the popup may have replaced its content.
    QWidget* c = pop->content();
    EXPECT_EQ(c->findChild<QLabel*>("hp_count")->palette().color(QPalette::WindowText).name(),
              QColor(T("#e6aa78")).name());
    EXPECT_EQ(c->findChild<QLabel*>("hp_unit")->text(), " 명  · 모집 끝");
    // A full party offers a restart instead of the button that adds a member.
    EXPECT_TRUE(c->findChild<Btn*>("hp_restart"));
    EXPECT_FALSE(c->findChild<Btn*>("hp_plus"));

    feed(p);
    EXPECT_NE(app->party_state().hp_win.data(), pop);
    EXPECT_EQ(fake->wavs.size(), 2);
    // Each pass feeds the party again to have an open popup to end. The empty string stands for a
    // party that is gone and not merely closed.
    for (const char* why : {"manual", "idle", ""}) {
        feed(p);
        QJsonObject end = p;
        end["ev"] = "party_one";
        if (QString(why).isEmpty())
            end["gone"] = true;
        else
            end["closed"] = true, end["closed_why"] = why;
        feed(end);
        EXPECT_FALSE(app->party_state().hp_win) << why;
    }
}

TEST_F(PartyTest, TheBannerOfAVanishedPartyGoesWithTheNextPage) {
    open({});
    feed({{"ev", "party_gone_mine"}, {"where", "브리 레흐"}, {"why", "expired"}});
    // The banner appears a turn of the event loop after the event.
    test::spin(5);
    ASSERT_TRUE(page()->banner());
    EXPECT_EQ(page()->banner()->findChild<QLabel*>("party_banner_text")->text(),
              "참가했던 브리 레흐 파티가 없어졌습니다 · 올린 지 2시간이 지남");
    app->show_page("home");
    app->show_page("party");
    EXPECT_FALSE(page()->banner());
}

TEST(PartyPlaces, TableAndReasons) {
    EXPECT_EQ(PARTY_PLACES.size(), 16);
    EXPECT_EQ(PARTY_MAX_OF.value("탈라 가흐"), 4);
    EXPECT_EQ(PLACE_RENAMED.value("하드모드 콘다 상급"), "하드모드 룬다 상급");
    EXPECT_EQ(party_why("gone"), "그 파티는 사라졌습니다.");
    // An unknown reason gets a general sentence here, but an empty text from `party_gone_why`.
    EXPECT_EQ(party_why("odd"), "하지 못했습니다.");
    EXPECT_EQ(party_gone_why("odd"), "");
    EXPECT_EQ(party_need(QJsonObject{{"need", 0}}), 1);
    // The count is text and not a number, so it is passed over and the two mates are counted.
    EXPECT_EQ(party_now(QJsonObject{{"count", "3"}, {"mates", QJsonArray{"a", "b"}}}), 2);
}

// Pictures of the page and its windows: DORZAN_SHOT_DIR=/tmp/x ./party_test --gtest_filter=*Shots*
TEST_F(PartyTest, Shots) {
    const QString out = qEnvironmentVariable("DORZAN_SHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP();
    // Animations run for real here, so the pictures need the waits below.
    set_anim_instant(false);
    for (const QString& theme : test::shot_themes()) {
        theme_set_current(theme);
        palette_init();
        // A new hub per theme builds its widgets in the right colours. The linked account is set
        // after this, because the old state goes with the old hub.
        make();
        app->discord_state().discord = QJsonObject{{"linked", true}, {"ready", true}};
        QJsonObject mine = party(1, "브리 레흐", "LT하늘", 4, {"LT하늘", "LT바람", "LT구름"}, 60);
        mine["guild"] = "달빛";
        mine["word"] = "딜러 구해요 · 첫 트 아님";
        mine["asks"] = QJsonArray{QJsonObject{{"nick", "LT가람"}, {"word", "힐러 갑니다"}, {"guild", "새벽"}},
                                  QJsonObject{{"nick", "LT나래"}, {"word", ""}}};
        QJsonObject joined = party(2, "글렌 베르나", "LT세바", 8, {"LT세바", "LT하늘", "LT루나"}, 1500);
        joined["voice"] = 2;
        joined["guests"] = 1;
        QJsonObject full = party(3, "크롬 바스", "LT별빛", 4, {"LT별빛", "a", "b", "c"});
        full["closed"] = true;
        full["closed_why"] = "full";
        QJsonObject horn = party(4, "크롬 바스 심연", "LT글렌", 4, {"LT글렌"}, 300);
        horn["horn"] = true;
        horn["roles"] = "힐러, 탱커";
        horn["word"] = "심연 한 바퀴";
        horn["horn_text"] = "글렌 : [채널 3] 크롬 바스 심연 힐러 탱커 구해요 [1/4명]";
        QJsonObject asked = party(5, "마그 멜", "LT초코", 8, {"LT초코"});
        asked["asks"] = QJsonArray{QJsonObject{{"nick", "LT하늘"}}};
        open({mine, joined, full, horn, asked, party(6, "테흐 두인", "LT모리", 4, {"LT모리"})});
        app->root->resize(1100, 1100);
        feed({{"ev", "party_gone_mine"}, {"where", "탈라 가흐"}, {"why", "expired"}});
        // The banner comes with the next turn and the page slides in: both before the picture.
        ASSERT_TRUE(test::wait_until([&] { return page()->banner() != nullptr; }, 3000));
        test::spin(400);
        // A failed assertion leaves only this lambda, so the remaining pictures are still tried.
        auto shot = [&](QWidget* w, const QString& name) {
            test::spin(200);
            ASSERT_TRUE(w && w->isVisible()) << name.toStdString();
            const QImage img = w->grab().toImage();
            img.save(out + "/party_" + name + "_" + theme + ".png");
        };
        shot(app->root, "page");
        const QImage page = app->root->grab().toImage();
        // A point near the bottom right corner must show plain page background, clear of cards and
        // leftovers.
        EXPECT_EQ(page.pixelColor(page.width() - 30, page.height() - 40).name(), QColor(MAIN_BG).name());
        party_new_open(*app);
        shot(app->party_state().party_win, "post_listed");
        qobject_cast<PartyNewWindow*>(app->party_state().party_win.data())->pick(PARTY_FREE);
        shot(app->party_state().party_win, "post_free");
        qobject_cast<PartyNewWindow*>(app->party_state().party_win.data())->close_window();
        party_asks_open(*app, mine);
        shot(app->party_state().party_ask_win, "requests");
        qobject_cast<PartyAskWindow*>(app->party_state().party_ask_win.data())->close_window();
        QJsonObject hp = horn;
        hp["ev"] = "party_auto";
        // The popup pictures use the horn party as one's own, with a request waiting.
        hp["by"] = "LT하늘";
        hp["asks"] = QJsonArray{QJsonObject{{"nick", "LT가람"}, {"word", "원딜 갑니다"}}};
        feed(hp);
        shot(app->party_state().hp_win, "popup");
        // Closing it as full is the ending that leaves the popup open for another picture.
        hp["ev"] = "party_one";
        hp["closed"] = true;
        hp["closed_why"] = "full";
        feed(hp);
        shot(app->party_state().hp_win, "popup_full");
    }
    theme_set_current("night");
    palette_init();
}
