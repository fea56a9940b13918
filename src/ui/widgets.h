#pragma once
// The basic widgets: labels, text fields, dots, row hover, the switch. Scroller, Pill and RoundBox
// have files of their own and come with this header.
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/fonts.h"
#include "ui/shapes.h"
#include "ui/theme.h"

class QFrame;
class QMouseEvent;

namespace dorzan {

// Gives w an opaque background of that colour.
void set_bg(QWidget* w, const QString& colour);
// A one-pixel rule across a column.
QFrame* hline(QWidget* parent, const QString& colour = LINE);
// The background w shows: its own when set, else the nearest ancestor's, else MAIN_BG.
QString bg_of(const QWidget* w);

// A text label; plain text unless the caller switches it. fg defaults to SILVER.
QLabel* label(QWidget* parent, const QString& text = {}, const QString& fg = {}, int size = 10,
              bool bold = false, const QString& bg = {});

// A flat one-line field: SILVER on FIELD with a 1-px ring that lights up while focused.
class Entry : public QLineEdit {
    Q_OBJECT
  public:
    Entry(QWidget* parent, const QString& text = {}, int width_chars = 20, int size = 10);
    void set_text_colour(const QString& colour);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

Entry* entry(QWidget* parent, const QString& text = {}, int width_chars = 20, int size = 10);

// A field showing a faint hint while empty and unfocused; the hint is never read as a value.
class HintEntry : public Entry {
    Q_OBJECT
  public:
    HintEntry(QWidget* parent, const QString& hint, std::function<void()> on_change = {},
              int width_chars = 20);
    // Empty while the hint shows, else the text trimmed at both ends.
    QString value() const;
    void set_value(const QString& text);
    bool hint_showing() const { return hinted_; }

  protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

  private:
    void show_hint();
    QString hint_;
    std::function<void()> on_change_;
    bool hinted_ = false;
};

HintEntry* hint_entry(QWidget* parent, const QString& hint, std::function<void()> on_change = {},
                      int width = 20);

// A small filled circle on a (size + 2)-square canvas.
class Dot : public QWidget {
    Q_OBJECT
  public:
    Dot(QWidget* parent, const QString& colour, const QString& bg = {}, int size = 10);
    void set_colour(const QString& colour);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString colour_;
    int size_;
};

Dot* dot(QWidget* parent, const QString& colour, const QString& bg = {}, int size = 10);
// A filled antialiased circle in r, for a widget's paintEvent.
void paint_dot(QWidget* w, const QString& colour, const QRectF& r);

// w followed by all its descendants, depth first, children in creation order.
QList<QWidget*> kin(QWidget* w);

// Whole-row hover: the widgets and their descendants take the hover colour while the pointer is over
// one of the given widgets. Returns set_normal(colour, now = true).
using SetNormal = std::function<void(const QString& colour, bool now)>;
SetNormal hoverable(const QList<QWidget*>& widgets, const QString& normal, const QString& hover,
                    std::function<void(QMouseEvent*)> on_click = {});

// The on/off switch; flips on the release of a left press made on it, wherever that release lands.
class Toggle : public QWidget {
    Q_OBJECT
  public:
    Toggle(QWidget* parent, bool value = false, const QString& bg = {},
           std::function<void(bool)> on_change = {});
    bool value() const { return value_; }
    void flip();
    void draw() { update(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    bool value_;
    bool armed_ = false;
    std::function<void(bool)> on_change_;
};

}  // namespace dorzan

#include "ui/pill.h"
#include "ui/round_box.h"
#include "ui/scroller.h"
