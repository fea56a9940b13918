#pragma once
// Which requests a page sends when it is opened or redrawn, as plain data: show_page reads the
// stored state into PageFacts and sends what page_requests gives, in order.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace dorzan {

// Every page key; "friends", "inbox" and "chats" are the top-bar pages.
const QStringList& PAGE_KEYS();
bool is_top_bar_page(const QString& key);
// Pages a repeated user click rebuilds and asks for again; any other goes home.
bool page_rebuilds_on_repeat(const QString& key);
// The page a call ends on: a repeated unforced click on a page that does not rebuild goes home.
QString page_after_click(const QString& key, const QString& shown, bool force);
// Whether the menu row of row_key is lit while page shows ("경매장" also on the wish list).
bool menu_row_lit(const QString& row_key, const QString& page);

// The stored state the entry requests look at, read just before they are sent.
struct PageFacts {
    QString nick;              // current character
    bool has_profile = false;  // own profile stored
    bool has_discord = false;  // Discord state stored
    QString inbox_box = "in";
    QStringList conversations;           // conversation keys ("#" and an id for rooms)
    QString cal_ym;                      // month shown
    std::optional<QString> cal_data_ym;  // month of the stored calendar data, none while empty
    std::optional<QString> fight_day;    // day the fight page shows
    QString rank_boss;
    int rank_size = 4;
    QString horn_srv;         // resolved megaphone server
    bool horn_asked = false;  // that server was already asked on this connection
    bool metal_empty = true;
    bool has_wish = false;
    bool has_auc_names = false;
    double auc_names_age = 0;  // seconds since the name list arrived
    QString auc_names_ver;
    bool has_trade = false;    // a trade list is stored
    QJsonObject trade_filter;  // kind, srv (resolved), q, mine, name
    QString report_tab = "open";
    QJsonObject mem_opt;  // q, srv, sort, only, page
};

// The requests of opening (force false) or redrawing (force true) the page, in sending order;
// none for a key without entry requests.
std::vector<QJsonObject> page_requests(const QString& key, bool force, const PageFacts& f);
// The pages that have entry requests (each one of PAGE_KEYS).
QStringList entry_request_keys();

}  // namespace dorzan
