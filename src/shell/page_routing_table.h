#pragma once
// The generic rules of page routing, read from the pages' registered descriptors.
#include <QJsonObject>
#include <QString>
#include <vector>

namespace dorzan {

class App;
class PageRegistry;

// The page a call ends on: a repeated unforced click on a page whose descriptor does not rebuild
// it goes home.
QString page_after_click(const PageRegistry& pages, const QString& key, const QString& shown, bool force);
// Whether the menu row of row_key is lit while page shows ("경매장" also on the wish list).
bool menu_row_lit(const QString& row_key, const QString& page);

// The requests of opening (force false) or redrawing (force true) the page, as its descriptor
// gives them from the stored facts, in sending order; none for a key without entry requests.
std::vector<QJsonObject> page_requests(App& app, const QString& key, bool force);
// Sends the page's entry requests, then runs its entry request steps (the requests a feature sends
// itself, keeping what it asked).
void send_page_requests(App& app, const QString& key, bool force);

}  // namespace dorzan
