// Windows, dialogs and prompts: the nested waits of ask and ask_text, the input card's rules, the
// child-window cascade, the pick list and the short-text prompt.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "kit_fixture.h"
#include "support/qt_test_util.h"
#include "ui/btn.h"
#include "ui/child_window.h"
#include "ui/dialogs.h"
#include "ui/floating.h"
#include "ui/round_box.h"
#include "ui/scroller.h"
#include "ui/window_fx.h"

namespace dorzan {
namespace {

using test::KitTest;
using test::spin;
using test::wait_until;

// Returns the first visible top-level widget of type W, or null when none is up. The isVisible
// test matters because QApplication still lists widgets that are built but not shown, or closed
// and waiting to be deleted, and those must not be acted on.
template <class W>
W* open_one() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* hit = qobject_cast<W*>(w); hit && hit->isVisible()) return hit;
    return nullptr;
}

// Runs act on the open box of type W once it is up (from inside the nested wait).
template <class W>
void when_open(std::function<void(W*)> act) {
    // The function holds a shared pointer to itself, so it can arm itself again after when_open
    // has returned. Calls must come before ask or ask_text: those block in a nested event loop,
    // and that loop is what delivers these timers.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, poll] {
        if (W* w = open_one<W>()) {
            // singleShot was given a copy of *poll, so clearing *poll below does not destroy the
            // closure that is running. The act comes first and may itself end the nested wait.
            act(w);
            *poll = nullptr;  // break the self-reference
        } else {
            // Not up yet, so look again in 5 ms. The context object qApp outlives each page and
            // box, so deleting one of those does not cancel the poll.
            QTimer::singleShot(5, qApp, *poll);
        }
    };
    QTimer::singleShot(5, qApp, *poll);
}

// Searches all levels below w and compares the whole visible text, so a changed label makes this
// return null, which click then reports.
Btn* button(QWidget* w, const char* text) {
    for (Btn* b : w->findChildren<Btn*>())
        if (b->text() == QString::fromUtf8(text)) return b;
    return nullptr;
}

// ASSERT_NE returns from this helper only. The calling test goes on after a missing button, but is
// marked as failed.
void click(Btn* b) {
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 10));
}

// The boxes get page as their parent, while their position and shade relate to its window, top.
// The size and position set here are the numbers the placement tests calculate with. Qt deletes
// page along with top unless a test deletes it first.
class Windows : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // On by default so that boxes get a shade; the one test about the other look switches it
        // off itself.
        plat->compositor = true;
        top.resize(800, 600);
        top.move(100, 50);
        top.show();
        page = new QWidget(&top);
    }
    QWidget top;
    QWidget* page = nullptr;
};

TEST_F(Windows, AskAnswersAndRemovesTheShade) {
    // Each way of answering is paired with the result of ask. Closing the window counts as a no.
    struct Case {
        const char* how;
        bool answer;
    };
    const Case cases[] = {{"return", true}, {"yes", true}, {"escape", false}, {"no", false}, {"close", false}};
    for (const Case& c : cases) {
        // A QPointer becomes null when its widget is deleted, so the test can watch the shade
        // after the box that made it has gone.
        QPointer<Shade> shade;
        // The init-capture turns the name into a QString, so the comparisons below are by content;
        // two const char pointers would be compared by address.
        when_open<AskBox>([&, how = QString(c.how)](AskBox* box) {
            shade = box->shade();
            EXPECT_NE(shade, nullptr);
            if (how == "return") QTest::keyClick(box, Qt::Key_Return);
            if (how == "escape") QTest::keyClick(box, Qt::Key_Escape);
            if (how == "yes") click(button(box, "예"));
            if (how == "no") click(button(box, "아니요"));
            if (how == "close") box->close();
        });
        EXPECT_EQ(ask(page, "t", QString::fromUtf8("지울까요?")), c.answer) << c.how;
        // The shade may be deleted a little after ask returns, hence the wait. The check inside
        // the callback that a shade existed is what gives this one meaning, since a box without a
        // shade would pass here at once.
        EXPECT_TRUE(wait_until([&] { return shade.isNull(); })) << c.how;
    }
}

TEST_F(Windows, AskEndsWhenThePageIsRebuilt) {
    QPointer<QWidget> p(page);
    // Deletes the parent from inside the nested wait. ask must notice this and return false
    // instead of waiting for a box that can no longer be answered.
    when_open<AskBox>([&](AskBox*) { delete page; });
    EXPECT_FALSE(ask(page, "t", "q"));
    EXPECT_TRUE(p.isNull());
    // The deleted child has already left top's child list, so only the fixture's own pointer has
    // to be cleared.
    page = nullptr;
}

TEST_F(Windows, AskBoxWidthFollowsItsText) {
    AskBox short_box(page, "t", QString::fromUtf8("나갈까요?"));
    EXPECT_EQ(short_box.width(), 340);
    // Six repeats make the text too long for one line of 320 px, so the box must wrap it and grow
    // in height.
    const QString long_text = QString::fromUtf8("이 길드를 정말로 떠나시겠어요? ").repeated(6);
    AskBox long_box(page, "t", long_text, "sub");
    EXPECT_EQ(long_box.width(), 360) << "wraps at 320 with 20 px on each side";
    EXPECT_GT(long_box.height(), short_box.height());
    // Centred across, a third of the way down the parent's window.
    // Centred across, a third of the way down the parent's window; the fade starts 10 px lower.
    const QPoint at = top.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(short_box.pos(), QPoint(at.x() + (800 - 340) / 2, at.y() + (600 - short_box.height()) / 3 + 10));
}

TEST_F(Windows, WithoutCompositorNoShadeAndCardIsMasked) {
    // The flag is changed between constructions, so the test also shows that each new box looks at
    // it afresh rather than once for the whole run.
    plat->compositor = false;
    AskBox box(page, "t", "q");
    EXPECT_EQ(box.shade(), nullptr);
    InputCard card(page, "t");
    EXPECT_EQ(card.shade(), nullptr);
    EXPECT_FALSE(card.mask().isEmpty());
    EXPECT_FALSE(card.testAttribute(Qt::WA_TranslucentBackground));
    plat->compositor = true;
    InputCard clear(page, "t");
    EXPECT_NE(clear.shade(), nullptr);
    EXPECT_TRUE(clear.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(clear.mask().isEmpty());
}

TEST_F(Windows, InputCardCutsAtItsLimitInCodePoints) {
    InputCard card(page, "t", {}, {}, {}, 40);
    // The text is set by code, not typed, so this checks that the cut applies to setText as well:
    // 45 letters become 40, and the counter turns gold at the limit.
    card.field()->setText(QString("a").repeated(45));
    EXPECT_EQ(card.field()->text(), QString("a").repeated(40));
    EXPECT_EQ(card.counter()->text(), "40 / 40");
    EXPECT_EQ(card.counter()->palette().color(QPalette::WindowText), QColor(GOLD));
    // 39 emoji are 78 UTF-16 units. A limit counted with QString::size() would cut this text,
    // while counting code points leaves it whole, one below the limit and with the faint counter
    // colour.
    card.field()->setText(QString::fromUtf8("😀").repeated(39));  // two UTF-16 units each
    EXPECT_EQ(card.counter()->text(), "39 / 40");
    EXPECT_EQ(card.counter()->palette().color(QPalette::WindowText), QColor(FAINT));
}

TEST_F(Windows, InputCardBlankAnswer) {
    {
        // The last argument, empty_ok, is left out here, and the blank answer is refused. The card
        // is driven directly through yes(), without a nested wait, so its state can be examined
        // while it is still open.
        InputCard card(page, "t", {}, {}, "   ", 40, {}, QString::fromUtf8("이름"));
        card.yes();
        EXPECT_TRUE(card.bad());
        EXPECT_TRUE(card.isVisible()) << "stays open";
        EXPECT_EQ(card.message()->text(), QString::fromUtf8("비워 둘 수 없어요"));
        EXPECT_EQ(card.field_box()->outline(), RED);
        // A refused answer leaves the value unset, so a caller cannot take the blanks for a
        // result.
        EXPECT_FALSE(card.value().has_value());
        // One typed character is enough to clear the error: the hint passed to the constructor
        // replaces the message and the red outline goes.
        QTest::keyClicks(card.field(), "x");
        EXPECT_FALSE(card.bad());
        EXPECT_EQ(card.message()->text(), QString::fromUtf8("이름"));
        EXPECT_EQ(card.field_box()->outline(), T("#78a0ff"));
    }
    struct Case {
        const char* value;
        bool empty_ok;
        const char* how;
        // The optional keeps two outcomes apart: nullopt means the card was dismissed, while an
        // empty string is an accepted blank answer.
        std::optional<QString> answer;
    };
    // Accepted text is trimmed, so three blanks with empty_ok become an empty string. Dismissing
    // gives nullopt even when the field holds good text or blanks would be allowed.
    const Case cases[] = {
        {"  말  ", false, "return", QString::fromUtf8("말")},
        {"   ", true, "ok", QString("")},
        {"말", false, "cancel", std::nullopt},
        {"말", true, "escape", std::nullopt},
        {"말", false, "close mark", std::nullopt},
    };
    for (const Case& c : cases) {
        when_open<InputCard>([how = QString(c.how)](InputCard* card) {
            if (how == "return") QTest::keyClick(card->field(), Qt::Key_Return);
            if (how == "ok") click(button(card, "확인"));
            if (how == "cancel") click(button(card, "취소"));
            if (how == "escape") QTest::keyClick(card, Qt::Key_Escape);
            if (how == "close mark") {
                // The close mark is a QLabel and not a Btn, so button() cannot find it.
                for (QLabel* l : card->findChildren<QLabel*>())
                    if (l->text() == QString::fromUtf8("✕")) QTest::mouseClick(l, Qt::LeftButton);
            }
        });
        EXPECT_EQ(ask_text(page, "t", {}, {}, QString::fromUtf8(c.value), 40, {}, {}, c.empty_ok), c.answer) << c.how;
    }
}

TEST_F(Windows, AskTextEndsWithNothingWhenThePageIsRebuilt) {
    when_open<InputCard>([&](InputCard* card) {
        // With usable text in the field, a nullopt result shows that losing the page counts as a
        // dismissal and does not hand over what was typed.
        card->field()->setText("typed");
        delete page;
    });
    EXPECT_EQ(ask_text(page, "t"), std::nullopt);
    page = nullptr;
}

TEST_F(Windows, InputCardDrags) {
    InputCard card(page, "t");
    const QPoint at = card.pos();
    // Both points are screen positions measured from the card's corner, which has not moved
    // between the two calls. The pointer goes from (30, 20) to (130, 70), so the card must move by
    // the difference, (100, 50), and not jump to the pointer.
    card.grab_start(card.frameGeometry().topLeft() + QPoint(30, 20));
    card.grab_move(card.frameGeometry().topLeft() + QPoint(130, 70));
    EXPECT_EQ(card.pos(), at + QPoint(100, 50));
}

TEST_F(Windows, ChildWindowCascade) {
    plat->area = WorkArea{0, 0, 1920, 1040};
    test::FakeHost host;
    host.root_window = &top;
    struct Case {
        int msgs, notes, items;
        QPoint at;
    };
    const int w = 400;
    // With nothing open the window stands 40 px from the right edge and 80 px from the top. Each
    // step moves it 24 px left and 24 px down; both other mixes give three steps, so 40 + 72 = 112
    // and 80 + 72 = 152.
    const Case cases[] = {
        {0, 0, 0, {1920 - w - 40, 80}},
        {1, 0, 1, {1920 - w - 112, 152}},
        {1, 2, 0, {1920 - w - 112, 152}},
    };
    for (const Case& c : cases) {
        host.msgs = c.msgs, host.notes = c.notes, host.items = c.items;
        ChildWindow win(&host, "t", w, 500);
        EXPECT_EQ(win.pos(), c.at);
        EXPECT_FALSE(win.isVisible()) << "withdrawn until show";
        EXPECT_EQ(win.minimumSize(), QSize(300, 300));
    }
    // The counts of the last case still stand, so three steps apply again. The third number of the
    // area is used as its right edge, not its width: x is 1500 - 300 - 40 - 72 = 1088, and y is 30
    // + 80 + 72 = 182.
    plat->area = WorkArea{100, 30, 1500, 900};
    ChildWindow moved(&host, "t", 300, 300);
    EXPECT_EQ(moved.pos(), QPoint(1500 - 300 - 40 - 24 * 3, 30 + 80 + 24 * 3));
}

TEST_F(Windows, PickListHeightAndPick) {
    test::FakeHost host;
    host.root_window = &top;
    struct Case {
        int n, height;
    };
    // The heights fit 24 px a row plus 10: one row gives 34 and twelve give 298. Thirteen would
    // need 322, so the cap of 320 takes over and longer lists keep that height.
    for (Case c : {Case{1, 34}, Case{12, 298}, Case{13, 320}, Case{40, 320}}) {
        QStringList items;
        for (int i = 0; i < c.n; ++i) items << QString::number(i);
        auto* list = new PickList(&host, items, 10, 10, {});
        EXPECT_EQ(list->height(), c.height) << c.n;
        EXPECT_EQ(list->width(), 180);
        list->close();
    }
    QString picked;
    // The callback captures list by reference and runs only on a later click, when the pointer has
    // been assigned.
    QPointer<PickList> list = new PickList(&host, {"a", QString::fromUtf8("나")}, 10, 10, [&](const QString& s) {
        picked = s;
        // Passes if the list is already deleted or merely hidden; what matters is that the
        // callback never finds it still on screen.
        EXPECT_FALSE(list && list->isVisible()) << "closed before the callback";
    });
    QList<QLabel*> rows = list->rows()->inner()->findChildren<QLabel*>();
    // Stops the test here if a row is missing, because rows[1] is used next.
    ASSERT_EQ(rows.size(), 2);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(picked, QString::fromUtf8("나"));
    EXPECT_TRUE(wait_until([&] { return list.isNull(); }));
}

TEST_F(Windows, PickListClosesAfterLosingFocus) {
    test::FakeHost host;
    host.root_window = &top;
    QPointer<PickList> list = new PickList(&host, {"a"}, 10, 10, {});
    QApplication::setActiveWindow(list);
    list->setFocus();
    // The list must really hold the focus first. Moving focus away before that would cause no loss
    // of focus, and so nothing to close it.
    ASSERT_TRUE(wait_until([&] { return list && list->hasFocus(); }));
    QApplication::setActiveWindow(&top);
    top.setFocus();
    EXPECT_TRUE(wait_until([&] { return list.isNull(); }, 2000));
}

TEST_F(Windows, AskNameAnswers) {
    test::FakeHost host;
    host.root_window = &top;
    struct Case {
        const char* typed;
        bool empty_ok;
        bool called;
        const char* answer;
    };
    // The limit of 24 keeps the letters a to x. Blanks around a name are trimmed. A blank answer
    // without empty_ok closes the window and makes no call, while with empty_ok the callback gets
    // an empty string.
    const Case cases[] = {
        {"abcdefghijklmnopqrstuvwxyz1234", false, true, "abcdefghijklmnopqrstuvwx"},
        {"  하늘  ", false, true, "하늘"},
        {"   ", false, false, ""},
        {"   ", true, true, ""},
    };
    for (const Case& c : cases) {
        bool called = false;
        QString got;
        QPointer<AskName> win;
        bool gone_first = false;
        win = new AskName(&host, "t", "q", [&](const QString& s) {
            called = true;
            got = s;
            // Reads the QPointer inside the callback, so it records whether the window was already
            // destroyed at that moment.
            gone_first = win.isNull();
        }, {}, 24, {}, c.empty_ok);
        EXPECT_EQ(win->size(), QSize(360, 300));
        win->field()->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(win->field(), Qt::Key_Return);
        EXPECT_TRUE(wait_until([&] { return win.isNull(); })) << c.typed;
        // The callback comes after the window's destruction, so seeing win become null is not
        // enough; this gives a late call time to arrive before called is checked.
        spin(10);
        EXPECT_EQ(called, c.called) << c.typed;
        if (c.called) {
            EXPECT_EQ(got, QString::fromUtf8(c.answer));
            EXPECT_TRUE(gone_first) << "the window is destroyed before the callback";
        }
    }
    bool called = false;
    // The field starts with a valid text, so the missing call can only be due to Escape and not to
    // a blank answer.
    QPointer<AskName> win = new AskName(&host, "t", "q", [&](const QString&) { called = true; }, "x");
    QTest::keyClick(win->field(), Qt::Key_Escape);
    EXPECT_TRUE(wait_until([&] { return win.isNull(); }));
    EXPECT_FALSE(called);
}

TEST_F(Windows, FadeInEndsWhereTheWindowStands) {
    QWidget w(nullptr, Qt::Window);
    w.resize(200, 100);
    w.move(-50, -30);
    w.show();
    // Read after show, because the window system may place a window elsewhere than asked.
    const QPoint at = w.pos();
    fade_in(&w);
    // The call itself puts the window 8 px lower and fully transparent; the animation then brings
    // both back. The negative position checks that the end point is not pushed onto the screen.
    EXPECT_EQ(w.pos(), at + QPoint(0, 8));
    EXPECT_EQ(w.windowOpacity(), 0.0);
    EXPECT_TRUE(wait_until([&] { return w.pos() == at && w.windowOpacity() == 1.0; }, 2000));
}

TEST_F(Windows, DestroyedMidAnimationIsQuiet) {
    test::FakeHost host;
    host.root_window = &top;
    auto* win = new QWidget(nullptr, Qt::Window);
    win->show();
    fade_in(win);
    auto* shade = new Shade(&top);
    auto* list = new PickList(&host, {"a"}, 0, 0, {});
    auto* child = new ChildWindow(&host, "t", 300, 300);
    child->show();
    // Lets the loop run briefly so that the deletions below can fall in the middle of animations.
    spin(20);
    delete win;
    delete shade;
    delete list;
    delete child;
    // Nothing is compared in this test. It keeps the loop running so that a timer or animation
    // step left over from a deleted widget would get its chance to fire and fail here.
    spin(150);
}

}  // namespace
}  // namespace dorzan
