// The card content and the hover card: columns, swatches, placing at the work area's edges, the
// 200 ms hover.
#include "market/item_card.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

#include "hub/app.h"
#include "market/item_state.h"
#include "shell/main_shell.h"
#include "shell/main_view.h"
#include "shell/page_routing.h"
#include "support/qt_test_util.h"
#include "ui/anim.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {

// Unlike an option that leaves out its sub type, this one carries the key even when the text is
// empty.
QJsonObject card_opt(const QString& type, const QJsonValue& value, const QString& sub = {}) {
    return {{"option_type", type}, {"option_value", value}, {"option_sub_type", sub}};
}

// The fixture builds the App with a real MainShell, since the card needs a root window to belong
// to, and switches animations off so that a shown or hidden card is in its final state at once.
class CardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set_anim_instant(true);
        AppOptions o;
        o.autostart = false;
        o.send_hook = [](const QJsonObject&) { return true; };
        app = std::make_unique<App>(o, [](App& a) { return std::make_unique<MainShell>(a); });
        app->me.nick = app->me.main = "LT하늘";
    }
    // The app goes while animations are still instant; the switch is global, so it is put back for
    // the tests that follow.
    void TearDown() override {
        app.reset();
        set_anim_instant(false);
    }
    // findChildren() searches nested widgets too, so the texts come from the whole panel whatever
    // its layout. Empty labels are left out.
    QStringList texts(QWidget* w) {
        QStringList out;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty()) out << l->text();
        return out;
    }
    std::unique_ptr<App> app;
};

QJsonObject rich() {
    QJsonArray opts;
    // Both %1 marks take the same number, so the first line reads "솜씨(1레벨:1 증가)".
    for (int i = 0; i < 12; ++i)
        opts << card_opt("세공 옵션", QString("솜씨(%1레벨:%1 증가)").arg(i + 1), QString::number(i + 1));
    // Seven colours, chosen for the swatch test: the third has a channel above 255, and the
    // seventh lies one past the number that is looked at.
    for (const char* c : {"10,20,30", "255,255,255", "300,0,0", "0,0,0", "1,2,3", "4,5,6", "7,8,9"})
        opts << card_opt("아이템 색상", c);
    opts << card_opt("공격", 10) << card_opt("인챈트", "축복받은", "접두");
    return {{"disp", "축복받은 롱 소드"}, {"cat", "검"}, {"price", 1234567}, {"opts", opts}};
}

}  // namespace

TEST_F(CardTest, ContentDealsSectionsAndMakesSwatchesOfReadableColours) {
    QWidget panel;
    fill_item_info(*app, &panel, rich());
    const QStringList t = texts(&panel);
    EXPECT_TRUE(t.contains("축복받은 롱 소드"));
    // The listing has no expiry, so nothing follows the time label and the text ends in a space.
    // It has no picture either, which brings up the placeholder checked next.
    EXPECT_TRUE(t.contains("검 · 1,234,567 Gold · 남은 시간 "));
    EXPECT_TRUE(t.contains("미리보기가\n없습니다"));
    // Six values are looked at; the unreadable third makes no swatch and its letter is skipped.
    QStringList letters;
    for (QWidget* cell : panel.findChildren<QWidget*>("swatch")) letters << texts(cell);
    EXPECT_EQ(letters, (QStringList{"A", "B", "D", "E", "F"}));

    QWidget plain;
    // With the last argument false the name is left out of the panel.
    fill_item_info(*app, &plain, QJsonObject{{"disp", "빵"}}, false);
    EXPECT_FALSE(texts(&plain).contains("빵"));
    EXPECT_TRUE(plain.findChildren<QWidget*>("swatch").isEmpty());
}

TEST_F(CardTest, PointingAtASwatchTellsItsColour) {
    // The colour is told as a notice of the main view, so that view has to be open first.
    open_main(*app);
    QWidget panel;
    fill_item_info(*app, &panel, rich());
    // value(1) gives null when there are fewer than two swatches, so the test stops at the ASSERT
    // instead of reading past the list. Index 1 is swatch B, the white one.
    QWidget* cell = panel.findChildren<QWidget*>("swatch").value(1);
    ASSERT_TRUE(cell);
    QEvent enter(QEvent::Enter);
    // The event goes to the label inside the cell, because that is what the pointer really enters.
    QCoreApplication::sendEvent(cell->findChild<QLabel*>(), &enter);
    EXPECT_EQ(main_view(*app)->notice_text(), "파트 B · R255 G255 B255");
    EXPECT_TRUE(main_view(*app)->notice_ok());
}

TEST_F(CardTest, CardStaysInsideTheWorkArea) {
    item_show(*app, rich(), 0, 0);
    auto* card = qobject_cast<ItemInfo*>(app->item_state().item_win.data());
    ASSERT_TRUE(card);
    const WorkArea a = work_area(app->root);
    // The size is read after item_show() has filled the card, as the expected places depend on it.
    const int w = card->width(), h = card->height();
    // The card stands 24 pixels beside the pointer, centred on it in height and then held inside
    // the area. With an area from 0 to 1000 and a card 400 high, a pointer at 300 gives a top of
    // 100, while one at 998 would give 798 and is held at 600. The inner max keeps a card taller
    // than the area at its top edge.
    struct Case {
        int x, y, left, top;
    } cases[] = {
        {a.left + 10, a.top + 300, a.left + 34,
         std::min(std::max(a.top, a.top + 300 - h / 2), std::max(a.top, a.bottom - h))},
        {a.right - 5, a.top, std::max(a.left, a.right - 5 - w - 24), a.top},      // flips left
        {a.left + 10, a.bottom - 2, a.left + 34, std::max(a.top, a.bottom - h)},  // kept above the bottom
    };
    for (const Case& c : cases) {
        card->place_near(c.x, c.y);
        EXPECT_EQ(card->x(), c.left) << c.x << "," << c.y;
        EXPECT_EQ(card->y(), c.top) << c.x << "," << c.y;
        EXPECT_TRUE(card->isVisible());
    }
    // The card must not take the focus from the window the user is working in.
    EXPECT_TRUE(card->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(card->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(card->parentWidget(), app->root.data());
}

TEST_F(CardTest, ASecondHoverWithinTheDelayShowsOnlyTheSecondCard) {
    const QJsonObject first{{"disp", "첫째"}}, second{{"disp", "둘째"}};
    item_hover(*app, first, {100, 100});
    // A QPointer turns null when its timer is deleted, so the later check accepts a first timer
    // that was either deleted or stopped.
    QPointer<QTimer> first_job = app->item_state().item_job;
    item_hover(*app, second, {120, 100});
    EXPECT_TRUE(app->item_state().item_job);
    ASSERT_TRUE(test::wait_until(
        [&] { return app->item_state().item_win && app->item_state().item_win->isVisible(); }));
    EXPECT_FALSE(first_job && first_job->isActive());
    auto* card = qobject_cast<ItemInfo*>(app->item_state().item_win.data());
    EXPECT_EQ(card->listing(), second);
    EXPECT_FALSE(app->item_state().item_job);

    item_hover(*app, first, {100, 100});  // a shown card stays while the next one waits
    EXPECT_TRUE(card->isVisible());
    item_away(*app);
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(app->item_state().item_job);
    // Waits past the hover delay, so a timer that had survived item_away() would have shown its
    // card by now.
    test::spin(ITEM_HOVER_MS + 50);
    EXPECT_FALSE(card->isVisible());
}
