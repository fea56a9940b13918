/*
 * Draws small rounded labels in two ways: as a fixed-size widget that measures itself once in its
 * constructor, and as a face painted straight into a caller's painter. Both ways share the height,
 * radius and baseline arithmetic and the same fallback colours, so a text pill painted in a row
 * matches its widget twin. The server tag is first looked up as a face, which is then either
 * handed back for painting or turned into a widget.
 */
#include "ui/pill.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

Pill::Pill(QWidget* parent, const QString& text, const QString& fg, const QString& fill,
           const QString& outline, int size, bool bold, int padx, int pady, const QPixmap& image,
           std::optional<Qt::CursorShape> cursor)
    : QWidget(parent),
      text_(text),
      fg_(fg.isEmpty() ? SILVER : fg),
      fill_(fill.isEmpty() ? T("#1a1f2e") : fill),
      image_(image),
      padx_(padx) {
    // Set after fill_ has its default, so an empty outline follows the colour really painted.
    outline_ = outline.isEmpty() ? fill_ : outline;
    setFont(FONT(size, bold));
    const QFontMetrics fm(font());
    const int tw = text_.isEmpty() ? 0 : fm.horizontalAdvance(text_);
    // Sizes count in device-independent pixels: a picture 32 pixels wide at ratio 2 takes 16. The
    // 4 is the gap before the text and falls away when there is none.
    const int iw =
        image_.isNull() ? 0 : qRound(image_.deviceIndependentSize().width()) + (text_.isEmpty() ? 0 : 4);
    const int ih = image_.isNull() ? 0 : qRound(image_.deviceIndependentSize().height());
    h_ = std::max(fm.height(), ih) + 2 * pady;
    const int w = tw + iw + 2 * padx;
    // With font height 14 and pady 2, h_ is 18 and the radius 9; lower pills get half their
    // height, taller ones stay at 9.
    r_ = std::min(h_ / 2.0, 9.0);
    text_x_ = padx + iw;
    setFixedSize(w, h_);
    if (cursor) setCursor(*cursor);
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The box is inset by 1 because the outline's pen straddles the path; at the widget's edge its
    // outer half would be clipped.
    round_rect(p, 1, 1, width() - 1, h_ - 1, r_, fill_, outline_);
    if (!image_.isNull()) {
        const double ih = image_.deviceIndependentSize().height();
        p.drawPixmap(QPointF(padx_, h_ / 2.0 - ih / 2.0), image_);
    }
    if (!text_.isEmpty()) {
        p.setPen(QColor(fg_));
        const QFontMetricsF fm(font());
        // drawText takes a baseline, so the line is centred first and then lowered by the ascent:
        // h_ 18, font height 14 and ascent 11 give 9.5 - 7 + 11 = 13.5.
        const double y = h_ / 2.0 + 0.5 - fm.height() / 2.0 + fm.ascent();
        p.drawText(QPointF(text_x_, y), text_);
    }
}

QSize pill_size(const PillFace& f) {
    const QFontMetrics fm(FONT(f.size, f.bold));
    const int tw = f.text.isEmpty() ? 0 : fm.horizontalAdvance(f.text);
    return {tw + 2 * f.padx, fm.height() + 2 * f.pady};
}

void paint_pill(QPainter& p, int x, int y, const PillFace& f) {
    const QSize sz = pill_size(f);
    const double r = std::min(sz.height() / 2.0, 9.0);
    // Keeps the shifted origin, font, pen and hints set below from leaking into the caller's later
    // drawing.
    p.save();
    p.translate(x, y);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QString fill = f.fill.isEmpty() ? T("#1a1f2e") : f.fill;
    round_rect(p, 1, 1, sz.width() - 1, sz.height() - 1, r, fill, f.outline.isEmpty() ? fill : f.outline);
    if (!f.text.isEmpty()) {
        const QFont font = FONT(f.size, f.bold);
        p.setFont(font);
        p.setPen(QColor(f.fg.isEmpty() ? SILVER : f.fg));
        const QFontMetricsF fm(font);
        const double ty = sz.height() / 2.0 + 0.5 - fm.height() / 2.0 + fm.ascent();
        p.drawText(QPointF(f.padx, ty), f.text);
    }
    p.restore();
}

Pill* chip(QWidget* parent, const QString& text, const QString& bg, const QString& fg, const QString& line,
           int size) {
    return new Pill(parent, text, fg, bg, line.isEmpty() ? T("#2e344a") : line, size, false, 8, 2);
}

Pill* tag_label(QWidget* parent, const QString& text, const QString& fg, const QString& bg) {
    return new Pill(parent, text, fg, bg, bg, 8, false, 8, 2);
}

const std::vector<ServerTagColours> SERVER_TAG = {
    {"류트", "#1c2a3a", "#96beff"}, {"울프", "#1c3128", "#96d7aa"}, {"만돌린", "#2e2818", "#e6c86e"},
    {"하프", "#2a2238", "#c8aaff"}, {"해외", "#262b36", "#b4bccf"},
};

std::optional<PillFace> srv_tag_face(const QString& nick_or_server, int size) {
    auto find = [&](const QString& server) {
        for (const auto& t : SERVER_TAG)
            if (server == QString::fromUtf8(t.server)) return &t;
        // The cast gives both returns one type, which the lambda's deduced return type requires.
        return static_cast<const ServerTagColours*>(nullptr);
    };
    // The text is tried as a server name first and goes through world_of only when that finds
    // nothing.
    const ServerTagColours* hit = find(nick_or_server);
    if (!hit) hit = find(world_of(nick_or_server));
    if (!hit) return std::nullopt;
    PillFace f;
    f.text = QString::fromUtf8(hit->server);
    // PillFace holds colours ready to show, so they go through T here and paint_pill uses them
    // unchanged.
    f.fg = T(hit->fg);
    f.fill = T(hit->bg);
    f.outline = f.fill;
    f.size = size;
    f.padx = 6;
    f.pady = 1;
    return f;
}

QWidget* srv_tag(QWidget* parent, const QString& nick_or_server, int size) {
    const std::optional<PillFace> f = srv_tag_face(nick_or_server, size);
    if (!f) {
        // A real widget instead of null lets callers place the result without testing it.
        auto* blank = new QWidget(parent);
        blank->setFixedSize(1, 1);
        return blank;
    }
    return new Pill(parent, f->text, f->fg, f->fill, f->outline, f->size, f->bold, f->padx, f->pady);
}

}  // namespace dorzan
