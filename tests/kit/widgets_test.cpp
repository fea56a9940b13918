// Basic widgets: the rounded shape, fields with a hint, the scroll area, pills, cards, the switch,
// row hover and the font.
#include "ui/widgets.h"

#include <QApplication>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "kit_fixture.h"
#include "support/qt_test_util.h"
#include "ui/click.h"

namespace dorzan {
namespace {

using test::KitTest;

class Widgets : public KitTest {};

TEST_F(Widgets, FontRendersHangul) {
    const QFont f = FONT(10, true);
    EXPECT_TRUE(f.bold());
    EXPECT_EQ(f.pointSize(), 10);
    const QFontInfo info(f);
    // Whichever family is installed, it has the Hangul glyphs.
    EXPECT_TRUE(QFontMetrics(f).inFontUcs4(U'한'));
    EXPECT_FALSE(info.family().isEmpty());
}

TEST_F(Widgets, RoundRectHasStraightEdgesAndQuadraticCorners) {
    // 100 x 50 with r = 10: the top edge is straight from x = 5 to 95, the corner bulges to (98.75, 1.25).
    const QPainterPath p = round_rect_path(0, 0, 100, 50, 10);
    EXPECT_EQ(p.boundingRect(), QRectF(0, 0, 100, 50));
    EXPECT_TRUE(p.contains(QPointF(6, 0.2)));  // a circular corner of radius 10 would leave this out
    EXPECT_TRUE(p.contains(QPointF(98, 2)));
    EXPECT_FALSE(p.contains(QPointF(99.6, 0.4)));
    EXPECT_FALSE(p.contains(QPointF(0.4, 49.6)));
    const QPointF mid = p.pointAtPercent(0.0);
    EXPECT_EQ(mid, QPointF(5, 0));  // halfway between (x0, y0) and (x0 + r, y0)
}

TEST_F(Widgets, HintIsNeverReadAsValue) {
    QWidget w;
    auto* other = new QLineEdit(&w);
    int changes = 0;
    HintEntry* e = hint_entry(&w, QString::fromUtf8("검색어"), [&] { ++changes; });
    auto* col = new QVBoxLayout(&w);
    col->addWidget(other);
    col->addWidget(e);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    EXPECT_TRUE(e->hint_showing());
    EXPECT_EQ(e->text(), QString::fromUtf8("검색어"));
    EXPECT_EQ(e->value(), "");

    e->setFocus();
    EXPECT_FALSE(e->hint_showing());
    EXPECT_EQ(e->text(), "");
    QTest::keyClicks(e, "   ");
    EXPECT_GT(changes, 0);
    other->setFocus();
    EXPECT_FALSE(e->hint_showing()) << "blanks are not empty: no hint";
    EXPECT_EQ(e->value(), "");

    e->set_value(QString::fromUtf8("  하늘 "));
    EXPECT_EQ(e->value(), QString::fromUtf8("하늘"));

    // Emptied while focused: stays empty in SILVER so typing does not land after a hint.
    e->setFocus();
    e->set_value("");
    EXPECT_FALSE(e->hint_showing());
    EXPECT_EQ(e->text(), "");
    EXPECT_EQ(e->palette().color(QPalette::Text), QColor(SILVER));
    // Emptied while unfocused: the hint comes back.
    other->setFocus();
    e->set_value(QString::fromUtf8("x"));
    e->set_value("");
    EXPECT_TRUE(e->hint_showing());
    EXPECT_EQ(e->palette().color(QPalette::Text), QColor(FAINT));
    EXPECT_EQ(e->value(), "");
}

// A 300 x 200 view over content of the given height.
std::unique_ptr<Scroller> view_over(QWidget* host, int content) {
    auto s = std::make_unique<Scroller>(host, MAIN_BG);
    s->resize(300, 200);
    auto* block = new QWidget(s->inner());
    block->setFixedHeight(content);
    s->box()->addWidget(block);
    QApplication::processEvents();
    return s;
}

class ScrollerWheel : public KitTest {
  protected:
    void SetUp() override {
        KitTest::SetUp();
        host.resize(300, 200);
        host.show();
        s = view_over(&host, 1000);
        s->to_bottom();
        s->clear();  // back to the top, and empty
        auto* tall = new QWidget(s->inner());
        tall->setFixedHeight(1000);
        s->box()->addWidget(tall);
        QApplication::processEvents();
        ASSERT_EQ(s->offset(), 0);
        ASSERT_EQ(s->content_height(), 1000);
    }
    QWidget host;
    std::unique_ptr<Scroller> s;
};

TEST_F(ScrollerWheel, NotchesMoveThreeTenthsAndClamp) {
    // One unit is a tenth of the 200-px view.
    struct Case {
        std::vector<std::pair<int, qint64>> deltas;  // (delta, ms)
        int offset;
    };
    const Case cases[] = {
        {{{-120, 1000}}, 60},
        {{{-240, 1000}}, 120},  // six units down
        {{{60, 1000}}, 0},      // a lone half notch moves nothing
        {{{-60, 1000}}, 0},
        {{{120, 1000}}, 0},                              // never past the top
        {{{-60, 1000}, {-60, 1100}}, 60},                // a touchpad's halves add up
        {{{-60, 1000}, {-60, 1400}}, 0},                 // ... but not across a pause
        {{{-100, 1000}, {100, 1010}, {-100, 1020}}, 0},  // a turn of direction drops the rest
        {{{-12000, 1000}}, 800},                         // never past the end
        {{{-40, 1000}, {-40, 1010}, {-40, 1020}, {-40, 1030}}, 60},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto fresh = view_over(&host, 1000);
        for (auto [d, ms] : cases[i].deltas) fresh->wheel(d, ms);
        EXPECT_EQ(fresh->offset(), cases[i].offset) << "case " << i;
    }
}

TEST_F(ScrollerWheel, WheelEventsReachingItScroll) {
    QWheelEvent ev(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.get(), &ev);
    EXPECT_EQ(s->offset(), 60);
    EXPECT_TRUE(ev.isAccepted());
    s->to_bottom();
    EXPECT_EQ(s->offset(), 800);
    EXPECT_EQ(s->inner()->width(), 300) << "content spans the visible width";
}

TEST_F(ScrollerWheel, ShortContentIgnoresWheel) {
    auto small = view_over(&host, 150);
    small->wheel(-1200, 10);
    EXPECT_EQ(small->offset(), 0);
}

TEST_F(Widgets, PillGeometry) {
    QWidget host;
    QPixmap img(20, 26);
    img.fill(Qt::red);
    Pill both(&host, "ab", SILVER, {}, {}, 8, false, 8, 2, img);
    EXPECT_EQ(both.text_x(), 8 + 20 + 4);
    EXPECT_EQ(both.height(), 30);
    EXPECT_DOUBLE_EQ(both.radius(), 9.0);

    Pill alone(&host, "", SILVER, {}, {}, 1, false, 8, 0, img.scaled(12, 12));
    EXPECT_EQ(alone.width(), 12 + 16) << "an image alone has no gap";
    EXPECT_EQ(alone.height(), 12);
    EXPECT_DOUBLE_EQ(alone.radius(), 6.0);

    Pill plain(&host, QString::fromUtf8("한글"));
    const QFontMetrics fm(FONT(8));
    EXPECT_EQ(plain.width(), fm.horizontalAdvance(QString::fromUtf8("한글")) + 16);
    EXPECT_EQ(plain.height(), fm.height() + 4);
}

TEST_F(Widgets, ServerTags) {
    QWidget host;
    struct Case {
        const char* arg;
        const char* shown;  // empty: the 1 x 1 placeholder
    };
    const Case cases[] = {{"해외", "해외"}, {"TW하늘", "해외"}, {"lt달빛", "류트"},
                          {"LT", "류트"},   {"XX하늘", ""},     {"", ""}};
    for (const Case& c : cases) {
        QWidget* tag = srv_tag(&host, QString::fromUtf8(c.arg));
        auto* pill = qobject_cast<Pill*>(tag);
        if (*c.shown) {
            ASSERT_NE(pill, nullptr) << c.arg;
            EXPECT_EQ(pill->text(), QString::fromUtf8(c.shown));
        } else {
            EXPECT_EQ(pill, nullptr) << c.arg;
            EXPECT_EQ(tag->size(), QSize(1, 1));
        }
    }
}

TEST_F(Widgets, RoundBoxPaddingAndFit) {
    QWidget host;
    struct Case {
        int r, pad, want;
    };
    for (Case c : {Case{10, -1, 5}, Case{4, -1, 3}, Case{1, -1, 3}, Case{16, 22, 22}}) {
        RoundBox box(&host, FIELD, {}, c.r, c.pad);
        EXPECT_EQ(box.pad(), c.want) << "r " << c.r;
    }
    RoundBox box(&host, FIELD);
    auto* content = new QWidget(box.inner());
    content->setFixedSize(100, 40);
    box.box()->addWidget(content);
    box.show();
    QApplication::processEvents();
    EXPECT_EQ(box.size(), QSize(110, 50));
    box.recolor(RED);
    EXPECT_EQ(box.outline(), RED);
    EXPECT_EQ(bg_of(box.inner()), QColor(RED).name());
}

TEST_F(Widgets, ToggleFlipsOnAnyReleaseOfItsOwnPress) {
    QWidget host;
    std::vector<bool> seen;
    Toggle t(&host, false, {}, [&](bool v) { seen.push_back(v); });
    host.show();
    QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(&t, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&t, Qt::LeftButton, {}, QPoint(300, 200));  // far outside: still flips
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    QTest::mouseRelease(&t, Qt::LeftButton, {}, QPoint(5, 5));  // no press before it
    QTest::mouseClick(&t, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FALSE(t.value());
}

TEST_F(Widgets, KinIsDepthFirstInCreationOrder) {
    QWidget a;
    auto* b = new QWidget(&a);
    auto* c = new QWidget(b);
    auto* d = new QWidget(&a);
    EXPECT_EQ(kin(&a), (QList<QWidget*>{&a, b, c, d}));
}

TEST_F(Widgets, HoverableRowPaintsDescendantsAndClicks) {
    QWidget top;
    auto* row = new QWidget(&top);
    QLabel* name = label(row, "a");
    QLabel* sub = label(name, "b");
    int clicks = 0;
    SetNormal set_normal = hoverable({row}, PANEL, HOV, [&](QMouseEvent*) { ++clicks; });
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(row, &enter);
    for (QWidget* w : {row, static_cast<QWidget*>(name), static_cast<QWidget*>(sub)})
        EXPECT_EQ(bg_of(w), QColor(HOV).name());
    QApplication::sendEvent(row, &leave);
    EXPECT_EQ(bg_of(sub), QColor(PANEL).name());
    set_normal(BTN, false);
    EXPECT_EQ(bg_of(sub), QColor(PANEL).name()) << "now = false paints later";
    QApplication::sendEvent(row, &enter);
    QApplication::sendEvent(row, &leave);
    EXPECT_EQ(bg_of(sub), QColor(BTN).name());
    top.show();
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
}

}  // namespace

// A click is a left press released inside the widget, on the widget or on a child that takes
// presses of its own; a press dragged out before its release does nothing.
TEST(OnClick, PressReleasedInsideOnlyAndOnChildren) {
    QWidget w;
    w.resize(100, 40);
    auto* child = new QPushButton(QStringLiteral("x"), &w);
    child->setGeometry(60, 5, 30, 30);
    int calls = 0;
    on_click(&w, [&] { ++calls; });
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(calls, 1);
    QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(calls, 2) << "a child button does not swallow the click";
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(calls, 2) << "released outside";
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(calls, 2) << "a release without its press";
    QTest::mouseClick(&w, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(calls, 2);
}

}  // namespace dorzan
