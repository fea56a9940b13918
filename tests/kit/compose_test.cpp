// The syllable an input method is still composing: kept while it is composed, committed at the
// caret before an action reads the box, and never written into a hint.
#include "ui/compose.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "kit_fixture.h"
#include "support/qt_test_util.h"
#include "ui/btn.h"
#include "ui/widgets.h"

namespace dorzan {
namespace {

using test::KitTest;

class Compose : public KitTest {};

TEST_F(Compose, AClickedButtonReadsTheComposingSyllable) {
    QWidget w;
    auto* col = new QVBoxLayout(&w);
    Entry* box = entry(&w, {});
    QString read;
    auto* go = new Btn(&w, "찾기", [&] {
        commit_compose(box);
        read = box->text();
    });
    col->addWidget(box);
    col->addWidget(go);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    box->setFocus();

    test::send_preedit(box, "ㅅ");
    test::send_preedit(box, "", "소");  // the first syllable ends as the next begins
    test::send_preedit(box, "우");
    test::send_preedit(box, "울");
    EXPECT_EQ(box->text(), "소");
    EXPECT_EQ(composing(box), "울");
    EXPECT_EQ(text_with_compose(box), "소울");
    box->setCursorPosition(0);
    EXPECT_EQ(text_with_compose(box), "울소") << "the composing text sits at the caret";
    box->setCursorPosition(1);

    QTest::mouseClick(go, Qt::LeftButton, {}, go->rect().center());
    EXPECT_EQ(read, "소울");
    EXPECT_EQ(composing(box), "");
    EXPECT_TRUE(box->hasFocus()) << "the button never takes the focus";
    commit_compose(box);  // nothing composing: nothing added
    EXPECT_EQ(box->text(), "소울");
}

TEST_F(Compose, HintBoxesAndTextAreas) {
    QWidget w;
    auto* col = new QVBoxLayout(&w);
    HintEntry* hinted = hint_entry(&w, "채팅 입력");
    auto* area = new QPlainTextEdit(&w);
    follow_compose(area);
    col->addWidget(hinted);
    col->addWidget(area);

    // Unfocused, the hint showing: the composed text replaces the hint, never joins it.
    ASSERT_TRUE(hinted->hint_showing());
    test::send_preedit(hinted, "하");
    commit_compose(hinted);
    EXPECT_EQ(hinted->value(), "하");

    area->setPlainText("첫 줄\n");
    area->moveCursor(QTextCursor::End);
    test::send_preedit(area, "둘");
    EXPECT_EQ(composing(area), "둘");
    commit_compose(area);
    EXPECT_EQ(area->toPlainText(), "첫 줄\n둘");

    // A box nobody follows reports nothing and is left alone.
    QLineEdit plain(&w);
    test::send_preedit(&plain, "셋");
    EXPECT_EQ(composing(&plain), "");
    commit_compose(&plain);
    EXPECT_EQ(plain.text(), "");
}

}  // namespace
}  // namespace dorzan
