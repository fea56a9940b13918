#pragma once
// The trade board's texts: kinds, failure reasons, icon files of item names, the price check of the
// post form, and what a post's card shows.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorzan {

// "sell" -> "팝니다", "buy" -> "삽니다"; empty for any other kind.
QString TRADE_KIND(const QString& kind);
// The text of a failure reason; "하지 못했습니다." for an unknown one.
QString TRADE_WHY(const QString& why);

// The icon file of an item name: every character but ASCII letters and digits and Hangul syllables
// turned into "_", then ".png".
QString icon_file(const QString& name);

// The board's and the form's server for a character: its own domestic server, else the first.
QString trade_home_srv(const QString& nick);

// The wished price as the form sends it: commas and "G" dropped, trimmed, then ASCII digits only.
std::optional<QString> trade_price(const QString& typed);

// What a post's card shows.
struct TradeFace {
    bool finished = false;  // `status` is not "open"
    QString tag, tag_fg, tag_fill;
    QString name_fg;
    QString sub, sub_fg;  // the second line
    QString price, price_fg;
    QString now_line;     // under the price
    QStringList buttons;  // from the right edge
};
TradeFace trade_face(const QJsonObject& post, std::optional<double> now = std::nullopt);
// The post's icon file: `img`, else the icon file of its name.
QString trade_icon(const QJsonObject& post);

}  // namespace dorzan
