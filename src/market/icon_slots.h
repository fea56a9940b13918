#pragma once
// Icon slots in the hub: a label showing an item's picture, or a hint until the picture arrives;
// arrivals gathered for 200 ms and put into the waiting labels without rebuilding any page.
#include <QString>
#include <memory>

class QLabel;
class QWidget;

namespace dorzan {

class App;
class Icons;

inline constexpr int ICON_DRAW_MS = 200;

// Puts a label into slot (centred) and returns it; colour defaults to T("#606880").
QLabel* icon_slot(App& app, QWidget* slot, const QString& file, int box, const QString& hint,
                  const QString& colour = {}, int size = 8);
// The note `icon`: remembers the arrival and schedules one draw.
void icon_soon(App& app, const QString& file);
// Fills the waiting labels of the files arrived since the last draw.
void icon_draw(App& app);
// Drops slots whose labels are gone, and files left without slots.
void icon_wait_prune(App& app);
// The icon folder of the hub's own server.
QString icon_url(App& app);
// The run's icon downloads; nothing before the icon feature made them.
std::shared_ptr<Icons> item_icons(const App& app);

}  // namespace dorzan
