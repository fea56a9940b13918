// The long-list view: lazy layout, appends, width changes, hover button and hit areas.
#include "ui/chat_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include "kit_fixture.h"
#include "ui/btn.h"

namespace dorzan::test {
namespace {

// A row of a fixed height that counts its layouts and can carry a hover button.
class CountRow : public ViewRow {
  public:
    // lays points to a counter owned by the caller and shared by many rows, so it must outlive
    // them.
    CountRow(int h, int* lays, bool act = false) : h_(h), lays_(lays), act_(act) {}
    // The height ignores the width, so expected offsets are plain multiples of it; last_w records
    // the width of the latest layout.
    int layout(int width) override {
        ++*lays_;
        last_w = width;
        return h_;
    }
    void paint(QPainter&, int) const override {}
    std::optional<RowAction> action() const override {
        if (!act_) return std::nullopt;
        return RowAction{"지우기", RED, {}};
    }
    QList<RowHit> hits() const override {
        // The area covers x 0 to 49 over the full height, so a click further right misses it. The
        // call holds this, so it is valid only as long as the row lives.
        return {RowHit{QRect(0, 0, 50, h_), Qt::PointingHandCursor, {}, [this](QPoint) { ++clicks; }}};
    }
    std::function<void(QPoint)> on_context() const override {
        return [this](QPoint) { ++menus; };
    }
    int h_;
    int* lays_;
    bool act_;
    int last_w = 0;
    // mutable because the const hits() and on_context() hand out calls that count on the row
    // itself.
    mutable int clicks = 0, menus = 0;
};

class ChatViewTest : public KitTest {
  protected:
    void fill(ChatView& v, int n, int h = 20) {
        std::vector<std::unique_ptr<ViewRow>> rows;
        // Even rows carry the hover button and odd ones do not; the hover test relies on this.
        for (int i = 0; i < n; ++i) rows.push_back(std::make_unique<CountRow>(h, &lays, i % 2 == 0));
        v.set_rows(std::move(rows));
    }
    CountRow* at(ChatView& v, int i) { return static_cast<CountRow*>(v.row(i)); }
    int lays = 0;
};

TEST_F(ChatViewTest, LaysOutOnlyWhatIsShownAndAppendsAlone) {
    ChatView v(nullptr, "#000000");
    v.resize(400, 200);
    fill(v, 5000);
    v.to_bottom();
    EXPECT_EQ(lays, 10);  // 200 px of 20 px rows
    EXPECT_TRUE(v.at_end());
    EXPECT_EQ(v.first_shown(), 4990);
    v.grab();  // a paint lays out nothing more
    EXPECT_EQ(lays, 10);

    lays = 0;
    v.append(std::make_unique<CountRow>(20, &lays));
    EXPECT_EQ(v.count(), 5001);
    EXPECT_EQ(lays, 0);  // not in view yet
    v.to_bottom();
    // The view now shows rows 4991 to 5000. Nine of them keep the layout they had, which leaves
    // one to do.
    EXPECT_EQ(lays, 1);  // the new row only
    EXPECT_EQ(v.first_shown(), 4991);
}

TEST_F(ChatViewTest, WidthChangeRelaysTheVisibleRowsAndStaysAtTheEnd) {
    ChatView v(nullptr, "#000000");
    v.resize(400, 100);
    fill(v, 1000);
    v.to_bottom();
    lays = 0;
    v.resize(300, 100);
    v.grab();
    EXPECT_EQ(lays, 5);
    EXPECT_EQ(at(v, 999)->last_w, 300);
    EXPECT_TRUE(v.at_end(0.999));
}

TEST_F(ChatViewTest, ScrollsLikeTheScrollerAndClampsAtBothEnds) {
    ChatView v(nullptr, "#000000");
    v.resize(400, 200);
    fill(v, 100);
    v.to_bottom();
    const int bottom = v.offset();
    EXPECT_EQ(bottom, 100 * 20 - 200);
    v.wheel(120, 1000);  // one notch up: 3 tenths of the view
    EXPECT_EQ(v.offset(), bottom - 60);
    EXPECT_FALSE(v.at_end());
    v.wheel(60, 2000);  // half a notch: carried
    EXPECT_EQ(v.offset(), bottom - 60);
    // The second half comes 100 ms after the first, and the two add up to one full notch of 60 px.
    v.wheel(60, 2100);
    EXPECT_EQ(v.offset(), bottom - 120);
    v.scroll_by(-100000);
    EXPECT_EQ(v.offset(), 0);
    v.scroll_by(100000);
    EXPECT_EQ(v.offset(), bottom);
    EXPECT_TRUE(v.at_end());
}

TEST_F(ChatViewTest, ShortContentIsAlwaysAtTheEnd) {
    ChatView v(nullptr, "#000000");
    v.resize(400, 200);
    fill(v, 3);
    v.to_bottom();
    // Three rows take 60 px of a 200 px view, so there is nothing to scroll and the top is also
    // the end.
    EXPECT_EQ(v.offset(), 0);
    EXPECT_TRUE(v.at_end());
    v.wheel(-120, 10);
    EXPECT_EQ(v.offset(), 0);
}

TEST_F(ChatViewTest, HoverButtonOnTheHoveredRowAloneAndHitsRunTheirCalls) {
    ChatView v(nullptr, "#000000");
    v.resize(400, 200);
    fill(v, 10);
    v.to_top();
    v.hover_at(QPoint(200, 5));  // row 0 carries a button
    ASSERT_TRUE(v.action_button());
    EXPECT_EQ(v.action_button()->text(), "지우기");
    EXPECT_EQ(v.action_button()->x() + v.action_button()->width(), 400 - ChatView::ACTION_RIGHT);
    EXPECT_EQ(v.action_button()->y(), ChatView::ACTION_TOP);
    v.hover_at(QPoint(200, 25));  // row 1 has none
    EXPECT_EQ(v.hovered(), 1);
    EXPECT_FALSE(v.action_button());
    // With the view at the top, row 2 spans y 40 to 59, so this point is in it; the button's place
    // is measured from that row's top.
    v.hover_at(QPoint(200, 45));
    ASSERT_TRUE(v.action_button());
    EXPECT_EQ(v.action_button()->y(), 40 + ChatView::ACTION_TOP);

    v.click_at(QPoint(10, 45), Qt::LeftButton, {});
    v.click_at(QPoint(300, 45), Qt::LeftButton, {});  // outside the hit area
    // y = 65 is in row 3. The context call is not tied to the hit area: x = 300 lies outside it
    // and the menu still counts.
    v.click_at(QPoint(300, 65), Qt::RightButton, {});
    // Lets any call left on the event loop run before the counts are read.
    QApplication::processEvents();
    EXPECT_EQ(at(v, 2)->clicks, 1);
    EXPECT_EQ(at(v, 3)->menus, 1);
    EXPECT_EQ(at(v, 2)->menus, 0);
}

TEST_F(ChatViewTest, FlowRowPacksPartsAndWrapsTheTextPart) {
    std::vector<FlowPart> parts;
    FlowPart bar;
    bar.kind = FlowPart::bar;
    bar.w = 3;
    bar.fg = "#ffcc00";
    parts.push_back(bar);
    FlowPart clock;
    clock.kind = FlowPart::line;
    clock.text = "12:00";
    clock.w = 60;
    clock.margin = QMargins(24, 7, 4, 7);
    parts.push_back(clock);
    FlowPart text;
    text.kind = FlowPart::wrap;
    text.text = QString(400, QChar('a'));
    text.wrap_at = 500;
    parts.push_back(text);
    FlowPart mark;
    mark.kind = FlowPart::pill;
    mark.face.text = "바로잡음";
    parts.push_back(mark);
    FlowRow row("#101010", parts);
    const int h1 = row.layout(2000);
    const auto& at = row.places();
    EXPECT_EQ(at[1].x(), 3 + 24);
    // The text starts after the bar (3), the clock's left margin (24), its width (60) and its
    // right margin (4), at 91.
    EXPECT_EQ(at[2].x(), 3 + 24 + 60 + 4);
    EXPECT_LE(at[2].width(), 500);
    // QRect::right() is x + width - 1, so a pill at right() + 1 touches the text part without a
    // gap.
    EXPECT_EQ(at[3].x(), at[2].right() + 1);
    EXPECT_EQ(at[0].height(), h1);  // the bar spans the row
    const int h2 = row.layout(400);
    EXPECT_GT(h2, h1);  // narrower: more lines
    EXPECT_LE(row.places()[3].right(), 400);
}

}  // namespace
}  // namespace dorzan::test
