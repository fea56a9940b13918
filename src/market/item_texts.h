#pragma once
// Item records as the service relays them, and every text made from them: prices as the game writes
// them, gold amounts, time left, 세공 lines against the level caps, price-history keys, tooltip sections.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace dorzan {

// Price colours of the dark design (pass through T).
QString PRICE_WHITE();
QString PRICE_CYAN();
QString PRICE_RED();

// name (shortest), level digits, effect (shortest): "솜씨 (8레벨 : 12 증가)".
const QRegularExpression& METAL_ONE();

// One option of an item; every value, of whatever JSON kind, read as text.
struct ItemOption {
    QString type;    // option_type
    QString sub;     // option_sub_type
    QString value;   // option_value
    QString value2;  // option_value2
    QString desc;    // option_desc
};

// A JSON value as text: strings as they are, whole numbers without a fraction, missing or null empty.
QString value_text(const QJsonValue& v);
ItemOption read_option(const QJsonValue& v);
// The listing's `opts`; entries that are not objects are skipped.
QList<ItemOption> item_opts(const QJsonObject& listing);

// A money amount: the whole part of a finite number within 64 bits, else 0.
qint64 money_of(const QJsonValue& v);
qint64 item_price(const QJsonObject& listing);
// Pieces in the listing; missing or 0 (or less) counts as 1.
qint64 item_count(const QJsonObject& listing);
// Price × count, saturating.
qint64 item_total(const QJsonObject& listing);
// The icon file of a listing: `dye` when present, else `img`.
QString item_icon(const QJsonObject& listing);

// Thousands grouped with commas.
QString grouped(qint64 n);

struct Money {
    QString text;
    QString colour;
};
Money money_text(qint64 n);
QString gold(qint64 n);
// Time left until an IsoTime, read against the texts' clock; empty when unreadable.
QString left_hours(const QString& expire);

struct MetalLine {
    QString text;
    bool over = false;
};
// metal_max: option name -> highest level; metal_cat: sub-category -> such a map.
MetalLine metal_line(const QJsonObject& metal_max, const QJsonObject& metal_cat, const QString& sub,
                     const QString& value, const QString& cat = {});

QString item_kind(const QJsonObject& listing);
QString hist_key(const QJsonObject& listing);

struct ItemSection {
    QString title;
    QList<QPair<QString, QString>> lines;  // text, colour
};
struct ItemSections {
    QList<ItemSection> sections;
    QStringList colours;  // the values of every 아이템 색상 option, in order
};
ItemSections item_sections(const QJsonObject& metal_max, const QJsonObject& metal_cat,
                           const QJsonObject& listing);

// Sections dealt into columns by weight (lines + 2): column index per section, and how many columns.
struct ItemDeal {
    QList<int> column;
    int columns = 1;
    int weight[2] = {0, 0};
};
ItemDeal item_deal(const QList<ItemSection>& sections);

// "r,g,b" with three whole numbers from 0 to 255, else nothing.
std::optional<std::array<int, 3>> swatch_rgb(const QString& value);

}  // namespace dorzan
