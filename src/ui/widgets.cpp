/*
 * Builds the basic widgets out of plain Qt ones, coloured through palettes rather than style
 * sheets. set_bg is the common base: labels, rules, dots, rows and the switch take their
 * background from it, and bg_of finds that background again by walking up the parents. HintEntry
 * adds to Entry a hint that is real text in the field, told apart by one flag. HoverRow filters
 * the events of the widgets given to hoverable and repaints them with all they contained at that
 * time.
 */
#include "ui/widgets.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSet>

#include "ui/compose.h"

namespace dorzan {

void set_bg(QWidget* w, const QString& colour) {
    // An empty colour leaves the widget as it is; one never filled shows what lies behind it, and
    // bg_of looks past it.
    if (!w || colour.isEmpty()) return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(colour));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QFrame* hline(QWidget* parent, const QString& colour) {
    auto* f = new QFrame(parent);
    f->setFixedHeight(1);
    set_bg(f, colour);
    return f;
}

QString bg_of(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (w->autoFillBackground()) return w->palette().color(QPalette::Window).name();
    return MAIN_BG;
}

QLabel* label(QWidget* parent, const QString& text, const QString& fg, int size, bool bold,
              const QString& bg) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(FONT(size, bold));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(fg.isEmpty() ? SILVER : fg));
    l->setPalette(pal);
    set_bg(l, bg);
    return l;
}

Entry::Entry(QWidget* parent, const QString& text, int width_chars, int size) : QLineEdit(parent) {
    setFrame(false);
    setFont(FONT(size));
    setTextMargins(4, 2, 4, 2);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(FIELD));
    pal.setColor(QPalette::Window, QColor(FIELD));
    setPalette(pal);
    set_text_colour(SILVER);
    setText(text);
    // Sized by the digit 0: 20 characters at 7 px each give 20 * 7 + 12 = 152 px. Zero or less
    // leaves the width to the layout.
    if (width_chars > 0) setFixedWidth(fontMetrics().horizontalAdvance('0') * width_chars + 12);
    follow_compose(this);
}

void Entry::set_text_colour(const QString& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Text, QColor(colour));
    setPalette(pal);
}

void Entry::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor(hasFocus() ? T("#6a7494") : FIELD_LINE));
    // A 1-px pen draws one pixel beyond the rectangle's width and height, so without the -1 the
    // right and bottom edges would fall outside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Entry::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    update();
}

void Entry::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    update();
}

Entry* entry(QWidget* parent, const QString& text, int width_chars, int size) {
    return new Entry(parent, text, width_chars, size);
}

HintEntry::HintEntry(QWidget* parent, const QString& hint, std::function<void()> on_change, int width_chars)
    : Entry(parent, {}, width_chars, 10), hint_(hint), on_change_(std::move(on_change)) {
    show_hint();
}

void HintEntry::show_hint() {
    if (!text().isEmpty()) return;
    // hinted_ is what separates the hint from typed text, since both sit in the same field;
    // setting it together with the text keeps value() right.
    hinted_ = true;
    set_text_colour(FAINT);
    setText(hint_);
}

QString HintEntry::value() const {
    // A field holding only spaces shows no hint, yet its value is empty too.
    return hinted_ ? QString() : text().trimmed();
}

void HintEntry::set_value(const QString& text) {
    if (!text.isEmpty()) {
        hinted_ = false;
        set_text_colour(SILVER);
        setText(text);
        return;
    }
    // Emptying a focused field leaves it blank for typing; the hint returns when the focus goes.
    // Without the focus the hint comes back at once.
    hinted_ = false;
    clear();
    if (hasFocus())
        set_text_colour(SILVER);
    else
        show_hint();
}

void HintEntry::focusInEvent(QFocusEvent* e) {
    // The hint goes before the base handler runs, so typing starts in an empty field in the normal
    // colour.
    if (hinted_) {
        hinted_ = false;
        clear();
        set_text_colour(SILVER);
    }
    Entry::focusInEvent(e);
}

void HintEntry::focusOutEvent(QFocusEvent* e) {
    Entry::focusOutEvent(e);
    if (text().isEmpty()) show_hint();
}

void HintEntry::keyReleaseEvent(QKeyEvent* e) {
    Entry::keyReleaseEvent(e);
    if (on_change_) on_change_();
}

void HintEntry::inputMethodEvent(QInputMethodEvent* e) {
    // Composed text never lands inside the hint.
    if (hinted_ && (!e->preeditString().isEmpty() || !e->commitString().isEmpty())) {
        hinted_ = false;
        clear();
        set_text_colour(SILVER);
    }
    Entry::inputMethodEvent(e);
}

HintEntry* hint_entry(QWidget* parent, const QString& hint, std::function<void()> on_change, int width) {
    return new HintEntry(parent, hint, std::move(on_change), width);
}

Dot::Dot(QWidget* parent, const QString& colour, const QString& bg, int size)
    : QWidget(parent), colour_(colour), size_(size) {
    setFixedSize(size + 2, size + 2);
    set_bg(this, bg);
}

void Dot::set_colour(const QString& colour) {
    colour_ = colour;
    update();
}

void paint_dot(QWidget* w, const QString& colour, const QRectF& r) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(colour));
    p.drawEllipse(r);
}

void Dot::paintEvent(QPaintEvent*) {
    // With size 10 the canvas is 12 by 12 and the circle 9 across, from 1 to 10, which leaves room
    // for its soft edge.
    paint_dot(this, colour_, QRectF(1, 1, size_ - 1, size_ - 1));
}

Dot* dot(QWidget* parent, const QString& colour, const QString& bg, int size) {
    return new Dot(parent, colour, bg, size);
}

QList<QWidget*> kin(QWidget* w) {
    QList<QWidget*> out;
    if (!w) return out;
    out.append(w);
    // Child windows, such as an open dialog, are left out with their contents, so a row's colour
    // does not reach them.
    for (QObject* c : w->children())
        if (auto* cw = qobject_cast<QWidget*>(c); cw && !cw->isWindow()) out.append(kin(cw));
    return out;
}

namespace {
// Watches the given widgets for the pointer and paints every gathered widget.
class HoverRow : public QObject {
  public:
    HoverRow(QObject* owner, const QList<QWidget*>& given, QString normal, QString hover,
             std::function<void(QMouseEvent*)> on_click)
        : QObject(owner),
          normal_(std::move(normal)),
          hover_(std::move(hover)),
          on_click_(std::move(on_click)) {
        // A widget may be given itself and also lie inside another given one; seen keeps it once.
        // Widgets added to the row later are not in all_ and keep their colour.
        QSet<QWidget*> seen;
        for (QWidget* g : given)
            for (QWidget* w : kin(g))
                if (!seen.contains(w)) {
                    seen.insert(w);
                    all_.append(w);
                }
        for (QWidget* g : given) {
            if (!g) continue;
            g->installEventFilter(this);
            if (on_click_) g->setCursor(Qt::PointingHandCursor);
        }
    }
    void paint(const QString& colour) {
        for (const QPointer<QWidget>& w : all_)
            if (w) set_bg(w, colour);
    }
    void set_normal(const QString& colour, bool now) {
        normal_ = colour;
        if (now) paint(colour);
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::Enter:
                paint(hover_);
                break;
            case QEvent::Leave:
                paint(normal_);
                break;
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(e);
                if (on_click_ && me->button() == Qt::LeftButton) {
                    auto cb = on_click_;  // the click may destroy the row
                    cb(me);
                    // No member is touched after the callback, and the press is not passed on to
                    // the widget, which may be gone.
                    return true;
                }
                break;
            }
            default:
                break;
        }
        return false;
    }

  private:
    QList<QPointer<QWidget>> all_;
    QString normal_, hover_;
    std::function<void(QMouseEvent*)> on_click_;
};
}  // namespace

SetNormal hoverable(const QList<QWidget*>& widgets, const QString& normal, const QString& hover,
                    std::function<void(QMouseEvent*)> on_click) {
    // The first non-null widget owns the filter, so the hover ends for all of them when that one
    // is destroyed. The returned function then does nothing.
    QWidget* owner = nullptr;
    for (QWidget* w : widgets)
        if (w) {
            owner = w;
            break;
        }
    if (!owner) return [](const QString&, bool) {};
    QPointer<HoverRow> row = new HoverRow(owner, widgets, normal, hover, std::move(on_click));
    return [row](const QString& colour, bool now) {
        if (row) row->set_normal(colour, now);
    };
}

Toggle::Toggle(QWidget* parent, bool value, const QString& bg, std::function<void(bool)> on_change)
    : QWidget(parent), value_(value), on_change_(std::move(on_change)) {
    setFixedSize(40, 22);
    setCursor(Qt::PointingHandCursor);
    set_bg(this, bg);
}

void Toggle::flip() {
    value_ = !value_;
    update();
    if (on_change_) {
        // A copy, so the callback may replace or destroy the switch while it runs.
        auto cb = on_change_;
        cb(value_);
    }
}

void Toggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(value_ ? T("#2f6b4a") : LINE));
    // Two 16-px circles and a bar form a track from x 2 to 38. The 12-px knob spans 5 to 17 when
    // off and 23 to 35 when on, 3 px from the near end either way.
    p.drawEllipse(QRectF(2, 3, 16, 16));
    p.drawEllipse(QRectF(22, 3, 16, 16));
    p.drawRect(QRectF(10, 3, 20, 16));
    const double x = value_ ? 23 : 5;
    p.setBrush(QColor(value_ ? SILVER : DIM));
    p.drawEllipse(QRectF(x, 5, 12, 12));
}

void Toggle::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) armed_ = true;
}

void Toggle::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !armed_) return;
    armed_ = false;
    flip();
}

}  // namespace dorzan
