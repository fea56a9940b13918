#pragma once
// The overlay's drawing: sizes, the wrap of a row, the layout, the picture form's picture (one
// premultiplied RGBA picture with halos) and the canvas form's text picture, and the two windows.
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "chatlink/overlay.h"

namespace dorzan {

struct OvlMetrics {
    int px = 14;
    double s = 1.0;
    int rh = 26, lh = 18, foot_px = 10, foot_band = 15;
    double nx = 31;
    int radius = 10;
    double lw = 1;
    int off = 1;
};
// The sizes of a text size factor; the canvas form keeps nx and lw unrounded.
OvlMetrics ovl_metrics(double size, bool canvas = false);

// The brightness of a row of that age: 1 until OVL_FADE_AT, then down to OVL_DIM in 0.6 s.
double ovl_k(double age);
// Background opacity 0..0.95, at least 0.3 in moving mode.
double ovl_alpha(const OverlaySettings& opt, bool moving);
// The name colour of the user's own rows for a text colour.
QString ovl_own_colour(const QString& text_colour);

// The advance width of a text in some font.
using OvlMeasure = std::function<double(const QString&)>;
// Greedy by characters: a character that would pass `avail` starts a new line unless the line is
// empty. An empty text is one empty line.
QStringList ovl_wrap(const QString& text, double avail, const OvlMeasure& advance);

struct OvlLayout {
    struct Row {
        QString dev, name;
        QStringList lines;
        double name_w = 0;
        double k = 1;
        bool mine = false;
        int h = 0;
    };
    int W = 0, H = 0;
    bool moving = false;
    OvlMetrics m;
    std::vector<Row> rows;
};
// Rows laid out in width W (H = 10 + body + footer band + 8). Each row keeps its wrap under `tag`
// (width and fonts), so unchanged rows are not measured again.
OvlLayout ovl_layout(std::vector<OverlayRow>& rows, int W, const OvlMetrics& m, bool moving, double now,
                     const OvlMeasure& name_w, const OvlMeasure& text_w, const QString& tag);

struct OvlFonts {
    QFont name, text, foot, hint;
};
// The picture font of a pixel size: the Windows font files, then the shipped NanumGothicBold,
// then the toolkit's default; loaded once per (size, weight).
QFont ovl_font(int px, bool bold);
OvlFonts ovl_picture_fonts(const OvlMetrics& m);
OvlFonts ovl_canvas_fonts(const OvlMetrics& m);

// The footer: the product, and the guild when there is one.
QString ovl_footer(const QString& guild);
// What a picture is made from; the place on the screen is not part of it.
QString ovl_signature(const OvlLayout& L, const QString& colour, double a, const QString& guild);
// The picture form's whole picture, premultiplied (ARGB32_Premultiplied).
QImage ovl_picture(const OvlLayout& L, const QString& colour, double a, const QString& guild,
                   const OvlFonts& f);
// The canvas form's text window: the drawn items on OVL_KEY.
QImage ovl_canvas_picture(const OvlLayout& L, const QString& colour, const QString& guild, const OvlFonts& f);
// A picture's pixels as premultiplied B, G, R, A bytes, rows from the top (straight colours are
// premultiplied as c * a div 255).
QByteArray ovl_premul_bytes(const QImage& img);

// One of the overlay's two windows: borderless, on top, never focused; the mouse goes to the
// overlay's drag handlers.
class OvlWindow : public QWidget {
    Q_OBJECT
  public:
    OvlWindow(GameChatOverlay* ov, QWidget* owner, bool is_bg);
    void set_picture(const QImage& pic);  // shown 1:1
    void set_fill();                      // a plain OVL_BG
    const QImage& picture() const { return pic_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    GameChatOverlay* ov_;
    bool bg_;
    bool use_pic_ = false;
    QImage pic_;
};

}  // namespace dorzan
