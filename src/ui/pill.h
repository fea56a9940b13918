#pragma once
// Rounded tags: Pill and its forms chip, tag_label and the game-server tag srv_tag.
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace dorzan {

// What a pill looks like, for pills painted without a widget of their own (list rows).
struct PillFace {
    QString text, fg, fill, outline;  // colours as shown (already through T)
    int size = 8;
    bool bold = false;
    int padx = 8, pady = 2;
};
QSize pill_size(const PillFace& face);
// Paints the pill with its top-left corner at x, y.
void paint_pill(QPainter& p, int x, int y, const PillFace& face);

class Pill : public QWidget {
    Q_OBJECT
  public:
    // fg defaults to SILVER, fill to T("#1a1f2e"), outline to the fill.
    Pill(QWidget* parent, const QString& text, const QString& fg = {}, const QString& fill = {},
         const QString& outline = {}, int size = 8, bool bold = false, int padx = 8, int pady = 2,
         const QPixmap& image = {}, std::optional<Qt::CursorShape> cursor = {});
    const QString& text() const { return text_; }
    double radius() const { return r_; }
    int text_x() const { return text_x_; }  // where the text starts

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_, fg_, fill_, outline_;
    QPixmap image_;
    int padx_, h_ = 0, text_x_ = 0;
    double r_ = 0;
};

// A Pill with an outline.
Pill* chip(QWidget* parent, const QString& text, const QString& bg, const QString& fg = {},
           const QString& line = {}, int size = 8);
// The small tag beside times and states: fill bg, outlined in its fill.
Pill* tag_label(QWidget* parent, const QString& text, const QString& fg, const QString& bg);

struct ServerTagColours {
    const char* server;  // UTF-8 name
    const char* bg;
    const char* fg;
};
// The server tag's colours (dark design) by server name.
extern const std::vector<ServerTagColours> SERVER_TAG;

// The server tag for a server name or a nickname; an empty 1 x 1 placeholder for an unknown server.
QWidget* srv_tag(QWidget* parent, const QString& nick_or_server, int size = 7);
// The same tag's face, for rows that paint it; none for an unknown server.
std::optional<PillFace> srv_tag_face(const QString& nick_or_server, int size = 7);

}  // namespace dorzan
