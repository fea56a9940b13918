// The trade board and the post form: entry requests and answers, filters, cards, results, the form's
// price check, suggestions and placement.
#include <QApplication>
#include <QBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>

#include "market/item_suggest.h"
#include "market/trade_page.h"
#include "market/trade_state.h"
#include "market/trade_texts.h"
#include "market/trade_window.h"
#include "market_fixture.h"
#include "shell/shell_state.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/scroller.h"
#include "ui/widgets.h"

namespace dorzan::test {
namespace {

// Fields in `more` are written after the defaults, so a key given there replaces the default and a
// new key is added. post(5, "open", "sell", false, {{"price", 10}}) keeps the name and nick but
// has price 10.
QJsonObject post(int id, const QString& status, const QString& kind, bool mine, QJsonObject more = {}) {
    QJsonObject p{{"id", id},          {"kind", kind},     {"status", status},
                  {"name", "롱 소드"}, {"picked", true},   {"nick", "WF별빛"},
                  {"at", 0},           {"price", 1250000}, {"mine", mine}};
    for (auto it = more.begin(); it != more.end(); ++it) p[it.key()] = it.value();
    return p;
}

// `more` says that a further page can be asked for, and `page` tells which page these posts belong
// to. By default the answer is a complete first page.
QJsonObject answer(const QJsonArray& posts, bool more = false, int page = 0) {
    return {{"ev", "trade"}, {"list", posts}, {"more", more}, {"page", page}};
}

class TradeTest : public MarketTest {
  protected:
    // Widgets are found by object name, so renaming one in the page code breaks these lookups. The
    // result is null while there is no main window or when the page in it has no trade board.
    QWidget* page_root() { return mv ? mv->page()->findChild<QWidget*>("trade_page") : nullptr; }
    Btn* button(const QString& name) { return page_root() ? page_root()->findChild<Btn*>(name) : nullptr; }
    // The events are sent, not posted, so the button's handlers have run when click() returns and
    // `sent` can be read on the next line. A failed ASSERT_TRUE leaves only this helper, and the
    // calling test goes on.
    void click(Btn* b) {
        ASSERT_TRUE(b);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(b, &press);
        QCoreApplication::sendEvent(b, &release);
    }
    QJsonObject last() { return sent.isEmpty() ? QJsonObject() : sent.last(); }
    // The board entered from the home page, with only its own requests recorded.
    void enter() {
        open_page("home");
        sent.clear();
        app->show_page("trade");
    }
    // The cast gives null both when no form is open and when the pointer holds another type, so
    // ASSERT_TRUE(form()) is how the tests check that a form opened.
    TradeWindow* form() { return qobject_cast<TradeWindow*>(app->trade_state().trade_win.data()); }
    // `text` is what a line edit would insert. Keys such as Up, Down and Return are sent without
    // it.
    void key(QWidget* w, int k, const QString& text = {}) {
        QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &down);
        QCoreApplication::sendEvent(w, &up);
    }
};

TEST_F(TradeTest, EntryAsksOnceAndAnswersRedrawWithoutAsking) {
    enter();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(str(sent[0], "do"), "trade_list");
    EXPECT_EQ(str(sent[0], "srv"), "류트");
    EXPECT_EQ(str(sent[0], "kind"), "all");
    // The default of -1 tells a request without a page from one that asks for page 0. A plain
    // toInt() would read both as 0.
    EXPECT_EQ(sent[0].value("page").toInt(-1), 0);
    sent.clear();
    ASSERT_TRUE(page_root()->findChild<QLabel*>("trade_wait"));

    // With `more` true and page 0 the board has to offer the button for the next page, which the
    // click below needs.
    feed(answer({post(1, "open", "sell", false), post(2, "open", "buy", true)}, true, 0));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(page_root()->findChildren<QWidget*>("trade_card").size(), 2);

    click(button("trade_more"));
    ASSERT_EQ(sent.size(), 1);
    // The next page is the answered one plus one, here 0 + 1.
    EXPECT_EQ(sent[0].value("page").toInt(), 1);
    sent.clear();
    feed(answer({post(3, "done", "sell", false)}, false, 1));
    EXPECT_TRUE(sent.isEmpty());
    // Page 1 replaces the two cards of page 0 instead of adding to them. findChildren counts
    // whatever still hangs under the page, so the replaced cards must be out of the widget tree by
    // now.
    EXPECT_EQ(page_root()->findChildren<QWidget*>("trade_card").size(), 1);
    EXPECT_FALSE(button("trade_more"));

    // Elsewhere a change asks nothing; on the board it asks page 0 again.
    app->show_page("home");
    // Clearing after the move to the home page drops whatever that page asked for, so the check
    // below sees only what the change event causes.
    sent.clear();
    feed({{"ev", "trade_changed"}});
    EXPECT_TRUE(sent.isEmpty());
    app->show_page("trade");
    // Coming back is a new entry and asks again, although the board has already had answers. The
    // clear that follows keeps this request out of the next count.
    ASSERT_EQ(sent.size(), 1);
    sent.clear();
    feed({{"ev", "trade_changed"}});
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("page").toInt(-1), 0);
}

// A long answer makes its first cards at once and the rest as the board is scrolled to them: at the
// end every post has its card, in the answer's order, and no stand-in is left.
TEST_F(TradeTest, LongAnswerMakesLaterCardsAsTheBoardScrolls) {
    enter();
    QJsonArray posts;
    // The numbered names let the end of the test check the order of the cards and not just how
    // many there are.
    for (int i = 1; i <= 60; ++i)
        posts.append(post(i, "open", "sell", false, {{"name", QString("물건 %1").arg(i)}}));
    feed(answer(posts));
    QCoreApplication::processEvents();
    auto* area = page_root()->findChild<Scroller*>("trade_area");
    ASSERT_TRUE(area);
    // This shows that the answer did not build its 60 cards at once. Without it the test would
    // also pass for a board that never puts any off.
    EXPECT_LT(page_root()->findChildren<QWidget*>("trade_card").size(), 60);
    qint64 ms = 0;
    for (int i = 0; i < 400; ++i) {
        // Each turn is one notch down, stamped a second after the one before. Running the event
        // loop between notches lets the board make cards as it moves, and 400 notches are far more
        // than 60 posts need.
        area->wheel(-120, ms += 1000);
        QCoreApplication::processEvents();
    }
    QStringList names;
    // The layout is walked because its order is what the user sees. Items that are not widgets,
    // such as spacing, give a null pointer and are passed over.
    for (int i = 0; i < area->box()->count(); ++i) {
        QWidget* w = area->box()->itemAt(i)->widget();
        EXPECT_FALSE(w && w->objectName() == "trade_later") << "stand-in left at " << i;
        if (w && w->objectName() == "trade_card") names << w->findChild<QLabel*>("trade_post_name")->text();
    }
    // The count has to be fatal, since the loop below indexes `names` up to 59.
    ASSERT_EQ(names.size(), 60);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(names[i], QString("물건 %1").arg(i + 1));
}

TEST_F(TradeTest, OverseasCharacterGetsTheFirstServer) {
    // The first two letters of the nick choose the server, and TW belongs to none on the board.
    // The fallback must be stored in the filter state as well as sent, which is why both are
    // checked.
    app->me.nick = "TW하늘";
    enter();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(str(sent[0], "srv"), "류트");
    EXPECT_EQ(app->trade_state().trade.srv, "류트");
}

TEST_F(TradeTest, TypedTextAndCompositionSurviveAnswers) {
    open_page("trade");
    auto* box = qobject_cast<TradeQueryBox*>(app->trade_state().trade_box.data());
    ASSERT_TRUE(box);
    app->root->activateWindow();
    box->setFocus();
    box->set_value("소울");
    // 스 is only being composed here. The box shows it, but text() returns just the committed 소울
    // until the composition ends.
    QInputMethodEvent compose("스", {});
    QCoreApplication::sendEvent(box, &compose);
    // The board is redrawn by an answer, told of a change and then given a different answer. Each
    // of these could rebuild the page around the box while the user is typing.
    feed(answer({post(1, "open", "sell", false)}));
    feed({{"ev", "trade_changed"}});
    feed(answer({post(1, "open", "sell", false), post(4, "open", "buy", false)}));
    spin(20);
    // It must be the very same widget. A new box with the text copied over would have lost the
    // unfinished syllable and the focus.
    EXPECT_EQ(app->trade_state().trade_box.data(), box);
    EXPECT_EQ(box->text(), "소울");
    EXPECT_EQ(page_root()->findChildren<QWidget*>("trade_card").size(), 2);
    // What survived is what the user gets: Return asks for the text with the composing syllable.
    sent.clear();
    // This local event hides the fixture's enter() for the rest of the test.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(str(sent.last(), "q"), "소울스");
}

TEST_F(TradeTest, ShowNameResetsFiltersButTheServer) {
    open_page("trade");
    // Kind, own posts, server and query are first moved off their defaults, so that each reset,
    // and the server's staying, can be seen.
    click(button("trade_kind_sell"));
    click(button("trade_mine"));
    click(button("trade_srv_하프"));
    app->trade_state().trade.q = "낡은";
    sent.clear();
    trade_show_name(*app, "롱 소드");
    EXPECT_EQ(app->trade_state().trade.kind, "all");
    EXPECT_FALSE(app->trade_state().trade.mine);
    EXPECT_EQ(app->trade_state().trade.q, "");
    EXPECT_EQ(app->trade_state().trade.srv, "하프");
    // Several filters change together, yet only one request may go out.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(str(sent[0], "name"), "롱 소드");
    auto* line = page_root()->findChild<QLabel*>("trade_name_text");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "'롱 소드' 거래 글만 보는 중");
    EXPECT_TRUE(button("trade_kind_all")->strong());
    EXPECT_FALSE(button("trade_mine")->strong());

    // This button lifts the item-name filter alone. The chosen server stays, as it does when a
    // name is shown.
    click(button("trade_all"));
    EXPECT_EQ(app->trade_state().trade.name, "");
    EXPECT_EQ(app->trade_state().trade.srv, "하프");
    EXPECT_FALSE(page_root()->findChild<QLabel*>("trade_name_text"));

    // Return in the query box clears an item-name filter too.
    trade_show_name(*app, "롱 소드");
    auto* box = qobject_cast<TradeQueryBox*>(app->trade_state().trade_box.data());
    // set_value only fills the box. The text becomes the filter `q` when Return is pressed, and
    // that also ends the name filter set just above.
    box->set_value("소드");
    sent.clear();
    key(box, Qt::Key_Return);
    EXPECT_EQ(app->trade_state().trade.q, "소드");
    EXPECT_EQ(app->trade_state().trade.name, "");
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(str(sent[0], "q"), "소드");
}

TEST(TradeFaceTest, CardsOverStatusKindAndWriter) {
    palette_init();
    struct Case {
        const char* status;
        const char* kind;
        bool mine;
        const char* tag;
        const char* fill;  // dark design
        QStringList buttons;
        const char* price;
    };
    // Only "open" counts as running: "done" gets its own tag, while "gone" and an empty status
    // both read 기간 끝남. An unknown kind such as "swap" is shown as a sale. Others' running posts
    // offer the two ways to write, the user's own offer completion and deletion, and a finished
    // post offers deletion to its writer alone.
    const Case cases[] = {
        {"open", "sell", false, "팝니다", "#6ed296", {"쪽지", "메시지"}, "희망 1,250,000 G"},
        {"open", "buy", false, "삽니다", "#78a0ff", {"쪽지", "메시지"}, "희망 1,250,000 G"},
        {"open", "sell", true, "팝니다", "#6ed296", {"거래 완료", "지우기"}, "희망 1,250,000 G"},
        {"open", "swap", false, "팝니다", "#6ed296", {"쪽지", "메시지"}, "희망 1,250,000 G"},
        {"done", "sell", false, "거래 완료", "#50566c", {}, "1,250,000 G"},
        {"done", "buy", true, "거래 완료", "#50566c", {"지우기"}, "1,250,000 G"},
        {"gone", "buy", false, "기간 끝남", "#50566c", {}, "1,250,000 G"},
        {"", "sell", true, "기간 끝남", "#50566c", {"지우기"}, "1,250,000 G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + "/" + c.kind + (c.mine ? "/mine" : ""));
        const TradeFace f = trade_face(post(1, c.status, c.kind, c.mine, {{"now", 900000}}), 100);
        EXPECT_EQ(f.tag, c.tag);
        EXPECT_EQ(f.tag_fill, T(c.fill));
        // Text colour, price colour and auction line are judged by f.finished, so they have to
        // agree with each other for each status. The tag also leads the auction line once a post
        // is finished.
        EXPECT_EQ(f.tag_fg, f.finished ? T("#cdd6eb") : T("#0c0e16"));
        EXPECT_EQ(f.buttons, c.buttons);
        EXPECT_EQ(f.price, c.price);
        EXPECT_EQ(f.price_fg, f.finished ? DIM : GOLD);
        EXPECT_EQ(f.now_line,
                  f.finished ? QString(c.tag) + " · 경매장 지금 900,000 G" : "경매장 지금 900,000 G");
    }
    // The second line: typed items say so; description, remark, writer and age in that order.
    const TradeFace typed =
        trade_face(post(1, "open", "sell", false,
                        {{"picked", false}, {"opts", "공 62"}, {"memo", "귓 주세요"}, {"at", 40}}),
                   4000);
    // The age is 4000 - 40 = 3960 seconds, or 66 minutes, shown as one whole hour. The nick WF별빛
    // appears without its two server letters.
    EXPECT_EQ(typed.sub, "직접 적은 아이템 · 공 62 · 귓 주세요 · 별빛 · 1시간 전");
    // Mistyped fields read as empty; a missing `now` has no auction price.
    const TradeFace odd = trade_face({{"status", 3}, {"picked", "yes"}, {"price", "a lot"}, {"mine", 1}});
    // The number 3 is not a status string, so the post reads as expired. "yes" and 1 are not
    // booleans, so the item counts as typed and the post as somebody else's, which leaves no
    // buttons.
    EXPECT_EQ(odd.tag, "기간 끝남");
    EXPECT_EQ(odd.price, "0 G");
    EXPECT_TRUE(odd.buttons.isEmpty());
    EXPECT_EQ(odd.now_line, "기간 끝남 · 경매장 시세 없음");
    EXPECT_TRUE(odd.sub.startsWith("직접 적은 아이템 · "));
}

TEST(TradeTexts, IconFilesAndPrices) {
    // ASCII letters, digits and complete Korean syllables stay, and other characters turn into
    // underscores, including the lone jamo ㄱ and the accented é. The emoji takes two UTF-16 units
    // but must give a single underscore.
    const std::pair<QString, QString> files[] = {
        {"Long Sword", "Long_Sword.png"},
        {"소울 스톤", "소울_스톤.png"},
        {"포션(10)", "포션_10_.png"},
        {"A-1/b.c", "A_1_b_c.png"},
        {"ㄱ가é", "_가_.png"},
        {"", ".png"},
        {"검😀B", "검_B.png"},
    };
    for (const auto& [name, file] : files) EXPECT_EQ(icon_file(name), file) << name.toStdString();

    // A null second value marks input that must be refused. Commas, outer spaces and a closing
    // capital G are accepted. Korean units, decimals, signs, a small g, inner spaces and digits
    // outside ASCII are not, and neither is text without a digit.
    const std::pair<const char*, const char*> prices[] = {
        {"1,250,000", "1250000"}, {"1,250,000G", "1250000"},
        {"1250000 G", "1250000"}, {" 0 ", "0"},
        {"12만", nullptr},        {"1억", nullptr},
        {"1.5", nullptr},         {"100g", nullptr},
        {"1 000", nullptr},       {"", nullptr},
        {"G", nullptr},           {"１２", nullptr},
        {"²", nullptr},           {"-5", nullptr},
    };
    for (const auto& [typed, sent] : prices) {
        // value_or below turns a refused price into "?", so the case fails with a readable
        // mismatch instead of reading an empty optional.
        const auto got = trade_price(QString::fromUtf8(typed));
        if (sent)
            EXPECT_EQ(got.value_or("?"), QString::fromUtf8(sent)) << typed;
        else
            EXPECT_FALSE(got) << typed;
    }
    // A reason code without its own sentence falls back to the general one.
    EXPECT_EQ(TRADE_WHY("weird"), "하지 못했습니다.");
}

TEST_F(TradeTest, ResultsGoToTheFormOrTheNotice) {
    open_page("home");
    sent.clear();
    trade_write(*app, TradePick{"롱 소드", 9000});
    ASSERT_TRUE(form());
    app->done({{"ev", "done"}, {"what", "trade_save"}, {"ok", false}, {"why", "cash"}});
    EXPECT_TRUE(form()->note().startsWith("현금 거래로 보이는 말이"));
    // While the form is open its note takes failures of other actions too, here a deletion. The
    // unknown reason gives the general sentence.
    app->done({{"ev", "done"}, {"what", "trade_del"}, {"ok", false}, {"why", "odd"}});
    EXPECT_EQ(form()->note(), "하지 못했습니다.");

    sent.clear();
    // QPointer turns null when its widget is destroyed, so it can show after the success that the
    // form is really gone.
    QPointer<TradeWindow> w = form();
    app->done({{"ev", "done"}, {"what", "trade_save"}, {"ok", true}});
    spin(20);
    EXPECT_FALSE(w);
    EXPECT_EQ(app->shell_state().page, "trade");
    EXPECT_EQ(mv->notice_text(), "거래 글을 올렸습니다.");
    ASSERT_EQ(sent.size(), 1);  // an unforced entry asks page 0
    EXPECT_EQ(str(sent[0], "do"), "trade_list");

    // Without a form, or with only its choice screen, a failure is a red notice.
    trade_write(*app);
    // Opened without a pick, the window still shows its choice screen and has no note to write to,
    // so the result goes to the main window's notice.
    app->done({{"ev", "done"}, {"what", "trade_done"}, {"ok", false}, {"why", "no_post"}});
    EXPECT_EQ(mv->notice_text(), "이미 지워졌거나 바뀐 글입니다.");
    EXPECT_FALSE(mv->notice_ok());
    app->done({{"ev", "done"}, {"what", "trade_done"}, {"ok", true}});
    EXPECT_EQ(mv->notice_text(), "거래 완료로 바꿨습니다.");
}

TEST_F(TradeTest, OwnDeleteAsksFirst) {
    QStringList asked;
    bool yes = false;
    // The lambda holds `yes` and `asked` by reference, so setting `yes` later changes the reply
    // without replacing the hook again.
    app->hooks.ask.replace([&](App&, const QString& title, const QString& text, const QString&) {
        asked << title + "|" + text;
        return yes;
    });
    open_page("trade");
    feed(answer({post(7, "open", "sell", true)}));
    sent.clear();
    auto buttons = page_root()->findChildren<Btn*>("trade_btn");
    ASSERT_EQ(buttons.size(), 2);
    // Both buttons carry the same object name, so they are told apart by their text and the test
    // does not depend on their order.
    Btn* del = buttons[0]->text() == "지우기" ? buttons[0] : buttons[1];
    Btn* done = buttons[0]->text() == "지우기" ? buttons[1] : buttons[0];
    click(del);
    EXPECT_EQ(asked, QStringList{"거래 글 지우기|이 거래 글을 지울까요?"});
    // Answering no must leave the post alone, so nothing is sent.
    EXPECT_TRUE(sent.isEmpty());
    yes = true;
    click(del);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(str(sent[0], "do"), "trade_del");
    EXPECT_EQ(sent[0].value("id").toInt(), 7);
    // Sending the deletion does not take the card away, because no answer has come yet, so this
    // button still exists. Completing a post asks nothing, and `asked` stays at the two delete
    // questions.
    click(done);
    EXPECT_EQ(str(sent.last(), "do"), "trade_done");
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(TradeTest, FormPriceAndSaving) {
    open_page("home");
    trade_write(*app, TradePick{"롱 소드", 9000});
    TradeWindow* w = form();
    ASSERT_TRUE(w);
    sent.clear();
    // 12만 is one of the spellings the price check refuses. The form must stop before sending and
    // explain itself in the note.
    w->price_box()->setText("12만");
    w->save();
    EXPECT_EQ(w->note(), "희망 가격을 골드 숫자로 적어 주세요.");
    EXPECT_TRUE(sent.isEmpty());
    w->price_box()->setText("1,200,000 G");
    w->memo_box()->setText("  귓 주세");
    // The memo is then the text "  귓 주세" plus the unfinished 요. Saving has to join the two and
    // trim the leading spaces to give 귓 주세요.
    test::send_preedit(w->memo_box(), "요");  // still composing when 올리기 is clicked
    w->set_kind("buy");
    w->set_srv("울프");
    Btn* up = nullptr;
    for (Btn* b : w->findChildren<Btn*>())
        if (b->text() == "올리기") up = b;
    ASSERT_TRUE(up);
    click(up);
    ASSERT_EQ(sent.size(), 1);
    // The whole object is compared, so an extra or absent field fails as well. The price travels
    // as a string of bare digits, and the empty description is still sent.
    EXPECT_EQ(sent[0], QJsonObject({{"do", "trade_save"},
                                    {"kind", "buy"},
                                    {"name", "롱 소드"},
                                    {"opts", ""},
                                    {"memo", "귓 주세요"},
                                    {"srv", "울프"},
                                    {"price", "1200000"},
                                    {"picked", true}}));
    // Off-line: the note says so and the inputs stay.
    link_up = false;
    // The inputs are valid from the save before, so the lost connection is the only reason left
    // for a refusal.
    w->save();
    EXPECT_EQ(w->note(), "연결이 끊겨 있습니다.");
    EXPECT_EQ(w->price_box()->text(), "1,200,000 G");

    // "직접 적기로" keeps kind and server, empties the inputs.
    w->to_direct();
    EXPECT_FALSE(w->picked());
    EXPECT_EQ(w->kind(), "buy");
    EXPECT_EQ(w->srv(), "울프");
    EXPECT_EQ(w->price_box()->text(), "");
    EXPECT_EQ(w->memo_box()->text(), "");
    // The name box belongs to the form for typed items, so it has to exist after the switch from a
    // picked one.
    ASSERT_TRUE(w->name_box());
    EXPECT_EQ(w->name_box()->text(), "");
}

TEST_F(TradeTest, FormOpensAnewAndAsksNamesOnce) {
    open_page("home");
    sent.clear();
    // The first form opens without a connection, so its request for the item names cannot go out.
    // It must not count as asked, or the later form would never get the list.
    link_up = false;
    trade_write(*app);
    QPointer<TradeWindow> first = form();
    link_up = true;
    trade_write(*app, TradePick{"롱 소드", {}});
    spin(20);
    // Opening a form replaces the one before it, so there is never a second window beside it.
    EXPECT_FALSE(first);
    ASSERT_TRUE(form());
    // kinds() is read again below with no clear in between, so it must empty the record as it
    // returns it. The second reading then covers only the third form.
    EXPECT_EQ(kinds(), QStringList{"item_names"});
    trade_write(*app);
    EXPECT_TRUE(kinds().isEmpty());
    // Servers: the character's own, the first for an overseas one.
    EXPECT_EQ(form()->srv(), "류트");
    app->me.nick = "HP하늘";
    trade_write(*app);
    EXPECT_EQ(form()->srv(), "하프");
    app->me.nick = "TW하늘";
    trade_write(*app);
    EXPECT_EQ(form()->srv(), "류트");
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(form()->minimumSize(), form()->maximumSize());
}

TEST_F(TradeTest, TypedNamesSuggestAndShowIcons) {
    open_page("home");
    trade_write(*app);
    feed({{"ev", "item_names"},
          {"list", QJsonArray{"소울 스톤", "소울 크리스털", "고대 소울 스톤", "솔방울", 7}}});
    TradeWindow* w = form();
    w->form();
    TradeNameBox* box = w->name_box();
    ASSERT_TRUE(box);
    // The lambda captures `w` by reference, so after `w` is set to the second form near the end it
    // looks at that form's icon.
    auto icon_kind = [&] {
        spin(5);
        if (w->icon_box()->findChild<QLabel*>("icon_slot")) return QString("icon");
        if (w->icon_box()->findChild<QLabel*>("trade_pencil")) return QString("pencil");
        return QString("none");
    };
    EXPECT_EQ(icon_kind(), "pencil");
    // Without a list, Up, Down and Return do nothing; Return never saves.
    sent.clear();
    key(box, Qt::Key_Return);
    EXPECT_TRUE(sent.isEmpty());

    // A syllable being composed already finds names.
    QInputMethodEvent compose("소", {});
    QCoreApplication::sendEvent(box, &compose);
    ASSERT_TRUE(w->pop());
    EXPECT_TRUE(w->pop()->isVisible());
    // 소울 스톤, 소울 크리스털 and 고대 소울 스톤 contain 소, while 솔방울 matches because 소 may still grow into 솔 as
    // it is composed. The number 7 in the list is no name and is left out.
    EXPECT_EQ(w->pop()->names().size(), 4);
    EXPECT_EQ(w->pop()->selected(), 0);
    EXPECT_GE(w->pop()->width(), 300);
    // y() counts from the popup's parent, so the box's top edge is mapped into the window before
    // the two are compared. The list must begin exactly where the box ends.
    EXPECT_EQ(w->pop()->y(), box->mapTo(w, QPoint(0, 0)).y() + box->height());
    key(box, Qt::Key_Up);
    EXPECT_EQ(w->pop()->selected(), 0);
    // Six steps over four names must stop at the last index, 3, and not wrap round to the top. Up
    // at index 0 stays put in the same way.
    for (int i = 0; i < 6; ++i) key(box, Qt::Key_Down);
    EXPECT_EQ(w->pop()->selected(), 3);
    QInputMethodEvent commit;
    // The commit turns the composed 소 into real text. Return then swaps that text for the chosen
    // name, hides the list and leaves the cursor at the end.
    commit.setCommitString("소");
    QCoreApplication::sendEvent(box, &commit);
    key(box, Qt::Key_Down);
    key(box, Qt::Key_Return);
    EXPECT_FALSE(w->pop()->isVisible());
    EXPECT_EQ(box->text(), "소울 크리스털");
    EXPECT_EQ(box->cursorPosition(), box->text().size());
    EXPECT_EQ(icon_kind(), "icon");
    box->setText("소울 크리스탈");
    // In Qt, setText does not count as an edit by the user, so a real key press follows it. The
    // text is then 소울 크리스탈a, which is not in the list, and the pencil returns.
    key(box, Qt::Key_A, "a");
    EXPECT_EQ(icon_kind(), "pencil");
    // A picked item always shows its icon.
    trade_write(*app, TradePick{"아무 이름", {}});
    w = form();
    // This name is not in the list that was fed, so the icon comes from the item having been
    // picked.
    EXPECT_EQ(icon_kind(), "icon");
}

TEST_F(TradeTest, FitKeepsTheFormOnAShortScreen) {
    // The small work area is set before anything opens, so that the form is placed within it from
    // the start.
    fake->area = WorkArea{0, 0, 1280, 400};
    open_page("home");
    trade_write(*app);
    TradeWindow* w = form();
    w->form();
    // Larger system fonts make the form taller than the window.
    qobject_cast<QBoxLayout*>(w->body()->layout())->insertSpacing(0, 200);
    w->fit();
    // This makes sure the inserted spacing really produced the case under test. With less content
    // the window would not need the limit and the checks below would prove little.
    ASSERT_GT(w->content_need(), TradeWindow::H + 2);
    // The height is held to the work area less 40, here 360. Sideways the window is centred on
    // 1280 / 2 = 640.
    EXPECT_EQ(w->height(), 400 - 40);
    EXPECT_GE(w->y(), 10);
    EXPECT_EQ(w->x(), 640 - w->width() / 2);
}

}  // namespace
}  // namespace dorzan::test
