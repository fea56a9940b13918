#pragma once
// A long list of rows (chat logs, message logs) that lays out and paints only the rows in view.
// Each row keeps its layout until the width changes or invalidate() is called; appending a row
// touches no other row. Rows given as makers are made when first needed (laid out, painted, asked
// for), so a log of thousands costs one maker per line until it is scrolled through. Rows are plain objects,
// not widgets: a row says where its clickable parts are, what its hover button does and what a right click
// opens, and the view turns pointer input into those calls. It scrolls like Scroller (3 tenths of the view
// per wheel notch, with carry).
#include <QList>
#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/btn.h"
#include "ui/pill.h"
#include "ui/scroller.h"

class QPainter;

namespace dorzan {

// A clickable part of a row, in the row's own coordinates.
struct RowHit {
    QRect rect;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QString tip;
    std::function<void(QPoint global)> on_click;  // left click; none: the part only shows a tip
};

// The small button shown over the row's top-right corner while the pointer is on the row.
struct RowAction {
    QString text;
    QString colour;  // caption colour
    std::function<void()> run;
};

class ViewRow {
  public:
    virtual ~ViewRow() = default;
    // Lays the row out for a width and returns its height; the view calls it once per width.
    virtual int layout(int width) = 0;
    // Paints the row with its top-left corner at the painter's origin.
    virtual void paint(QPainter& p, int width) const = 0;
    virtual QList<RowHit> hits() const { return {}; }
    virtual std::optional<RowAction> action() const { return std::nullopt; }
    virtual QString background() const { return {}; }
    // A right click anywhere on the row; none: nothing opens.
    virtual std::function<void(QPoint global)> on_context() const { return {}; }
};

// One part of a FlowRow, packed from the left and hung from the top.
struct FlowPart {
    enum Kind { gap, bar, line, pill, image, wrap };
    Kind kind = gap;
    int w = 0;  // gap or bar width; line: fixed width (0: the text's own)
    QString text;
    QString fg;  // text colour; bar colour
    int size = 10;
    bool bold = false;
    PillFace face;  // pill
    QPixmap picture;
    QMargins margin;
    int wrap_at = 0;                          // wrap: widest line (0: all the free width)
    QList<QTextLayout::FormatRange> formats;  // wrap: painted runs
    int min_lines = 0;                        // wrap: at least this many lines high
    std::optional<RowHit> hit;                // its rect is the part's place, set by the layout
};

// A row made of parts: a background, then parts left to right; a wrap part takes the free width.
class FlowRow : public ViewRow {
  public:
    FlowRow(QString bg, std::vector<FlowPart> parts, std::optional<RowAction> action = {},
            std::function<void(QPoint)> context = {});
    int layout(int width) override;
    void paint(QPainter& p, int width) const override;
    QList<RowHit> hits() const override;
    std::optional<RowAction> action() const override { return action_; }
    QString background() const override { return bg_; }
    std::function<void(QPoint)> on_context() const override { return context_; }
    const std::vector<FlowPart>& parts() const { return parts_; }
    // Where each part was placed by the last layout.
    const std::vector<QRect>& places() const { return places_; }

  private:
    QString bg_;
    std::vector<FlowPart> parts_;
    std::optional<RowAction> action_;
    std::function<void(QPoint)> context_;
    std::vector<QRect> places_;
    std::vector<std::unique_ptr<QTextLayout>> layouts_;  // one per part (wrap parts only)
    int h_ = 0;
};

// A centred text button as a row (the "older lines" button at the top of a log).
class LinkRow : public ViewRow {
  public:
    LinkRow(QString text, QString fg, int size, QMargins margin, std::function<void()> run);
    int layout(int width) override;
    void paint(QPainter& p, int width) const override;
    QList<RowHit> hits() const override;

  private:
    QString text_, fg_;
    int size_;
    QMargins margin_;
    std::function<void()> run_;
    QRect place_;
};

using RowMaker = std::function<std::unique_ptr<ViewRow>()>;

class ChatView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int ACTION_RIGHT = 14;  // the hover button's right edge from the row's
    static constexpr int ACTION_TOP = 5;

    explicit ChatView(QWidget* parent, const QString& bg = {});
    ~ChatView() override;

    void set_rows(std::vector<std::unique_ptr<ViewRow>> rows);
    void set_makers(std::vector<RowMaker> makers);
    void append(std::unique_ptr<ViewRow> row);
    void clear();
    int count() const { return int(rows_.size()); }
    ViewRow* row(int i) const;          // made now when it was not yet
    int made() const { return made_; }  // rows made from makers so far

    void to_bottom();
    void to_top();
    // The lower edge of the visible part lies beyond share of the content's height.
    bool at_end(double share = 0.98) const;
    void scroll_by(int dy);
    void wheel(int delta, qint64 ms);
    // Every row lays out again when next shown (a theme change).
    void invalidate();

    int offset() const;  // top of the view in content pixels (rows not laid out count as estimated)
    int content_height() const;
    int first_shown() const { return top_row_; }
    int first_in() const { return top_in_; }  // pixels of the first shown row above the view
    // Shows row `row` at the top with `in` of its pixels above the view (a redraw keeps the place).
    void show_from(int row, int in);
    // Row index at a point of the view, or -1.
    int row_at(QPoint pos) const;
    // The row's top in the view's coordinates (rows above the first shown are not placed: -1).
    int row_top(int i) const;
    int layouts() const { return layouts_; }  // row layouts run so far
    int hovered() const { return hover_; }
    Btn* action_button() const { return action_btn_; }
    // Hover and clicks as the pointer gives them, for tests and the input handlers.
    void hover_at(QPoint pos);
    void click_at(QPoint pos, Qt::MouseButton button, QPoint global);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

  private:
    struct Slot {
        std::unique_ptr<ViewRow> row;  // none until made
        RowMaker make;
        int h = -1;  // laid-out height at width_, -1: not laid out
        int guess = 0;
    };
    int height_of(int i) const;  // lays the row out when needed
    int guess_of(int i) const;
    void fix_end();  // keeps the anchor off the end
    void set_hover(int i);
    void place_action();
    std::optional<RowHit> hit_at(QPoint pos) const;

    QString bg_;
    mutable std::vector<Slot> rows_;
    int top_row_ = 0;  // the anchor: row at the top of the view
    int top_in_ = 0;   // pixels of the anchor row above the view
    mutable int width_ = -1;
    mutable int layouts_ = 0;
    mutable int made_ = 0;
    int hover_ = -1;
    bool follow_ = false;  // kept at the end through resizes
    mutable long long laid_sum_ = 0;
    mutable int laid_n_ = 0;
    WheelCarry carry_;
    QPointer<Btn> action_btn_;
};

}  // namespace dorzan
