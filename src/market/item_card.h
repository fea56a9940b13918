#pragma once
// The item's card content (head, option sections in one or two columns, colour swatches) and the
// hover card that shows it beside the pointer, 200 ms after the pointer entered an item's icon.
#include <QJsonObject>
#include <QPoint>
#include <QWidget>

class QVBoxLayout;

namespace dorzan {

class App;

inline constexpr int ITEM_HOVER_MS = 200;

// Fills an empty panel with the item's card content; head adds the icon, name and price head.
void fill_item_info(App& app, QWidget* parent, const QJsonObject& listing, bool head = true);

class ItemInfo : public QWidget {
    Q_OBJECT
  public:
    static constexpr int CW = 300;  // the least width of a column of sections
    explicit ItemInfo(App& app);
    void show(const QJsonObject& listing, int x, int y);
    void place_near(int x, int y);
    void hide();
    QWidget* body() const { return body_; }
    const QJsonObject& listing() const { return listing_; }

  private:
    App& app_;
    QWidget* body_;
    QJsonObject listing_;
};

void item_hover(App& app, const QJsonObject& listing, QPoint global);
void item_show(App& app, const QJsonObject& listing, int x, int y);
void item_away(App& app, bool keep = false);

// Binds pointer-enter on w and everything inside it to item_hover, pointer-leave to item_away.
void item_hover_on(App& app, QWidget* w, const QJsonObject& listing);

}  // namespace dorzan
