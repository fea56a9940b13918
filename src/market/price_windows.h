#pragma once
// Price history by price key (asked once, kept for the run), the listings of the same item in the
// current auction results, and the two snapshot windows of price steps and lowest listings.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <utility>

#include "ui/child_window.h"

namespace dorzan {

class App;

inline constexpr int HIST_RETRY_MS = 1200;
// Tests shorten the retry after "too_fast".
inline double hist_retry_scale = 1.0;

void ask_hist(App& app, const QJsonObject& listing);
void got_hist(App& app, const QJsonObject& ev);
// After a verified greeting: forgets the asks lost with the link and asks again for open windows.
void hist_after_greet(App& app);
// (unit price, quantity) of the current results with the listing's price key, cheapest first.
QList<std::pair<qint64, qint64>> same_name_prices(const App& app, const QJsonObject& listing);

class PriceStepWindow : public ChildWindow {
    Q_OBJECT
  public:
    PriceStepWindow(App& app, const QJsonObject& listing);
};

class LowestWindow : public ChildWindow {
    Q_OBJECT
  public:
    static constexpr int SHOWN = 60;
    LowestWindow(App& app, const QJsonObject& listing);
};

void open_price_steps(App& app, const QJsonObject& listing);
void open_lowest(App& app, const QJsonObject& listing);

}  // namespace dorzan
