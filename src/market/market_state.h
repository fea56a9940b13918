#pragma once
// The market and boards state held by the hub (megaphone feed and keyword alerts, auction,
// item details, wish list, trade board, party finder), and the two settings readers the hub's
// constructor runs.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

namespace dorzan {

class App;
class Icons;

inline const QStringList HORN_SERVERS{QStringLiteral("류트"), QStringLiteral("울프"),
                                      QStringLiteral("만돌린"), QStringLiteral("하프")};
inline constexpr const char* FAVOR_FILE = "경매장_즐겨찾기.json";
inline constexpr const char* HORN_ALERT_FILE = "거뿔_키워드.json";
inline constexpr int HORN_WORDS_MAX = 10;
inline constexpr int HORN_WORD_LEN = 20;

struct HornAlert {
    QStringList words;
    QStringList srv;
    bool sound = true;
    bool set = false;  // the lists came from the file or the service (not stored)
    bool operator==(const HornAlert&) const = default;
};

// Reads "거뿔_키워드.json"; a failure keeps the defaults for what was not yet taken.
HornAlert horn_alert_load();
// Reads "경매장_즐겨찾기.json": a list, else an empty list.
QJsonArray favor_load();
// After a greeting: watch the own server when never set, then ask for the watched servers' lines.
void horn_alert_start(App& app);

struct TradeState {
    QString kind, srv, q, name;
    bool mine = false;
    std::optional<QJsonObject> data;
};

struct MarketState {
    // Megaphone feed.
    QSet<QString> horn_asked;
    QString horn_srv;
    QSet<QPair<QString, QString>> horn_hidden;
    QMap<QString, QJsonArray> horn_buf;
    QMap<QString, bool> horn_more;
    QMap<QString, int> horn_show;
    QMap<QString, QJsonArray> horn_found;  // key: server and search text
    QMap<QString, bool> horn_ok;
    QString horn_find;
    bool horn_keep_top = false;
    QPointer<QWidget> horn_view;
    HornAlert horn_alert;
    QPointer<QWidget> kw_pop;

    // Auction search and names.
    QPointer<QWidget> auc_view;
    bool auc_focus = false;
    bool auc_busy = false;
    std::optional<QJsonObject> auc_data;
    std::optional<int> auc_sel;
    std::optional<QJsonArray> auc_names;
    QJsonArray auc_index;
    double auc_names_at = 0;
    QString auc_names_ver;
    QString auc_q, auc_cat, auc_sort = QStringLiteral("price");
    bool auc_exact = false, auc_desc = false;
    QJsonArray auc_filters;
    QJsonArray favors;
    QPointer<QWidget> auc_win, fav_win;
    std::optional<QJsonArray> item_names;
    QJsonArray item_index;
    QJsonObject metal_max, metal_cat;

    // Item details, wish list and comments.
    QMap<QString, QJsonObject> hist;    // display name or name | kind -> price history
    QMap<QString, QJsonObject> social;  // listing key -> last `social` event
    QSet<QString> wish_keys;
    std::optional<QJsonArray> wish_data;
    QMap<QString, QPointer<QWidget>> pins;  // open item windows, at most 6
    QStringList pin_order;                  // oldest first
    std::shared_ptr<Icons> icons;           // made by the icon feature

    // Trade board.
    TradeState trade;
    QPointer<QWidget> trade_win;

    // Party finder.
    QJsonArray parties;
    std::optional<QPair<QString, QString>> party_gone;
    bool hp_on = true;
    QPointer<QWidget> hp_win;
};

}  // namespace dorzan
