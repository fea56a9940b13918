/*
 * Produces medal pictures and picks which medal a nickname wears. A label request goes from
 * crown_of, which chooses the best record, through medal_style to rank_icon, which looks in the
 * hub's cache and calls the drawing code only on a miss. Old-style medals are painted from shapes
 * on a large canvas and reduced, while flag medals are loaded from resources and resized. Drawing
 * failures travel as exceptions up to rank_icon, which reports them and remembers an empty result.
 * The month helpers at the end work on "yyyy-MM" texts.
 */
#include "ui/medals.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "ui/image_fx.h"
#include "ui/json_util.h"
#include "ui/medal_state.h"
#include "ui/platform_services.h"
#include "ui/texts.h"
#include "ui/tips.h"
#include "ui/widgets.h"

// The flag pictures live in a static library's resources, which must be registered by hand.
static void init_medal_resources() {
    // The static initialiser runs the registration once, however often this is called. The
    // function sits outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(dorzan_medals);
        return true;
    }();
    (void)done;
}

namespace dorzan {

// Hashes the same fields that operator== compares, so equal keys hash alike; a field added to the
// key belongs here too.
size_t qHash(const RankIconKey& k, size_t seed) {
    return qHashMulti(seed, k.size, k.boss, k.rank, k.px, k.style);
}

size_t qHash(const GlowKey& k, size_t seed) {
    return qHashMulti(seed, k.text, k.size, k.bold, k.colour, k.background);
}

// An explicit "old" or "flag" in the record wins. Otherwise the month decides, and a record
// without a month counts as the first flag month.
QString medal_style(const QJsonObject& record) {
    const QString own = str(record, "style");
    if (own == "old" || own == "flag") return own;
    QString month = str(record, "month");
    if (month.isEmpty()) month = MEDAL_FLAG_FROM;
    // Zero-padded year-month texts sort in calendar order, so comparing text is enough: "2026-09"
    // gives old, "2026-10" gives flag.
    return month.compare(QLatin1String(MEDAL_FLAG_FROM)) >= 0 ? "flag" : "old";
}

int medal_boss_index(const QString& boss) {
    const QByteArray utf8 = boss.toUtf8();
    for (size_t i = 0; i < FIGHT_BOSSES.size(); ++i)
        if (utf8 == FIGHT_BOSSES[i]) return int(i);
    // An unknown boss therefore shares digit 0, and so its flag picture, with the first boss in
    // the table.
    return 0;
}

namespace {

void check_px(int px) {
    // Far beyond any medal on screen; keeps a bad argument from asking for gigabytes.
    if (px < 1 || px > 4096) throw std::runtime_error("bad picture size " + std::to_string(px));
}

QImage transparent(int px) {
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) throw std::runtime_error("out of memory");
    // A new QImage has uninitialised pixels, so it must be cleared before anything is painted over
    // it.
    img.fill(Qt::transparent);
    return img;
}

// --- The old style: 40 x 40 design units at 8 px a unit, then reduced.

constexpr double UNIT = 8.0;
constexpr int OLD_SIDE = 40 * 8;

QColor qc(const MedalRgb& c, int alpha = 255) {
    return QColor(c.r, c.g, c.b, alpha);
}

// Truncates each channel: 63 at 0.8 becomes 50. Factors up to 1 keep the result in colour range.
MedalRgb times(const MedalRgb& c, double f) {
    return {int(c.r * f), int(c.g * f), int(c.b * f)};
}

double line_px(double w) {
    // Whole pixels, never under one: 1.2 units is 9.6 and gives 9, 0.8 units gives 6.
    return std::max(1.0, std::floor(UNIT * w));
}

QPointF at(double x, double y) {
    return {x * UNIT, y * UNIT};
}

QPolygonF poly(std::initializer_list<std::pair<double, double>> pts) {
    QPolygonF out;
    for (const auto& [x, y] : pts) out << at(x, y);
    return out;
}

// The image is declared before the painter, so it exists when the painter opens on it and outlives
// the painter on destruction.
struct Canvas {
    QImage img;
    QPainter p;
    Canvas() : img(transparent(OLD_SIDE)), p(&img) { p.setRenderHint(QPainter::Antialiasing, true); }
};

// A filled ellipse inside the box with its edge line drawn inside it, width in units.
void ellipse_in(QPainter& p, QRectF box, std::optional<QColor> fill, std::optional<QColor> edge = {},
                double width = 0) {
    p.setPen(Qt::NoPen);
    if (fill) {
        p.setBrush(*fill);
        p.drawEllipse(box);
    }
    if (edge) {
        const double lw = line_px(width);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(*edge, lw));
        // A pen is centred on its path, so the box shrinks by half the line to keep the edge
        // inside. A width of 1.8 units is 14 pixels and moves each side in by 7.
        p.drawEllipse(box.adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2));
    }
}

void disc(QPainter& p, double x, double y, double r, const QColor& fill, std::optional<QColor> edge = {},
          double width = 0) {
    ellipse_in(p, QRectF(at(x - r, y - r), at(x + r, y + r)), fill, edge, width);
}

QPen pen(const QColor& c, double width, Qt::PenJoinStyle join = Qt::RoundJoin) {
    // Round joins come with round caps; other joins get flat caps.
    return QPen(c, line_px(width), Qt::SolidLine, join == Qt::RoundJoin ? Qt::RoundCap : Qt::FlatCap, join);
}

// A filled polygon with its closed outline; rounded joints unless told otherwise.
void shape(QPainter& p, const QPolygonF& pts, const QColor& fill, const QColor& edge, double width,
           Qt::PenJoinStyle join = Qt::RoundJoin) {
    p.setBrush(fill);
    p.setPen(pen(edge, width, join));
    p.drawPolygon(pts);
}

void line(QPainter& p, QPointF a, QPointF b, const QColor& c, double width) {
    p.setPen(QPen(c, line_px(width), Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
}

// Filled in draw_rank_icon_old: f, e and hl are the metal's fill, edge and highlight, g is the
// gem, and ge is the gem darkened to 32 percent for its outline.
struct OldColours {
    QColor f, e, hl, g, ge;
};

void draw_crown(QPainter& p, const OldColours& c) {
    // A faint gem-coloured disc, painted first so that everything else lies over it.
    ellipse_in(p, QRectF(at(5, 7), at(35, 37)), QColor(c.g.red(), c.g.green(), c.g.blue(), 60));
    for (int i = 0; i < 9; ++i) {
        // Nine rays fan from -160 to -20 degrees in steps of 17.5. Since y grows downwards,
        // negative angles point up. Even rays are opaque and thicker, odd ones fainter and
        // thinner.
        const double a = (-160.0 + 17.5 * i) * M_PI / 180.0;
        QColor ray = c.f;
        ray.setAlpha(i % 2 == 0 ? 255 : 165);
        line(p, at(20 + 11 * std::cos(a), 22 + 11 * std::sin(a)),
             at(20 + 19 * std::cos(a), 22 + 19 * std::sin(a)), ray, i % 2 == 0 ? 2.0 : 1.2);
    }
    shape(p, poly({{8, 32}, {7, 17}, {13.5, 23}, {20, 11}, {26.5, 23}, {33, 17}, {32, 32}}), c.f, c.e, 1.5);
    line(p, at(20, 11), at(20, 5), c.e, 1);
    line(p, at(17.5, 7), at(22.5, 7), c.e, 1);
    for (auto [x, y] : std::initializer_list<std::pair<double, double>>{{7, 17}, {20, 11}, {33, 17}})
        disc(p, x, y, 2, c.f, c.e, 0.9);
    const double lw = line_px(1.5);
    p.setBrush(c.f);
    p.setPen(QPen(c.e, lw));
    // The band starts at 31, above the crown's lower edge at 32, and is drawn later so that it
    // covers that edge.
    p.drawRoundedRect(QRectF(at(7, 31), at(33, 37.5)).adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2), 2 * UNIT,
                      2 * UNIT);
    line(p, at(9, 34), at(31, 34), c.hl, 0.8);
    disc(p, 20, 25, 3.6, c.g, c.ge, 1.4);
    disc(p, 18.9, 23.9, 1, Qt::white);
}

// Paints one upright sword on its own image, then lays it down twice, turned 38 degrees each way
// about (20, 21). The gem comes last to cover the crossing. It opens its own painter on the
// square, so the caller's must be closed.
void draw_swords(QImage& square, const OldColours& c) {
    QImage sword = transparent(OLD_SIDE);
    {
        // The inner block ends this painter before the sword image is read for rotation.
        QPainter p(&sword);
        p.setRenderHint(QPainter::Antialiasing, true);
        shape(p, poly({{20, 2}, {22.6, 7}, {22.6, 25}, {17.4, 25}, {17.4, 7}}), c.f, c.e, 1.2, Qt::MiterJoin);
        line(p, at(20, 4), at(20, 24), c.hl, 1);
        shape(p, poly({{12, 25}, {28, 25}, {27, 27.6}, {13, 27.6}}), c.f, c.e, 1.1, Qt::MiterJoin);
        const double lw = line_px(0.8);
        p.setBrush(QColor(90, 58, 36));
        p.setPen(QPen(c.e, lw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawRect(QRectF(at(18.5, 27.6), at(21.5, 34)).adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2));
        ellipse_in(p, QRectF(at(18, 33.8), at(22, 37.8)), c.f, c.e, 0.9);
    }
    QPainter p(&square);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (double turn : {38.0, -38.0}) p.drawImage(0, 0, rotate_bicubic(sword, turn, at(20, 21)));
    disc(p, 20, 20, 4.3, c.g, c.ge, 1.6);
    disc(p, 18.9, 18.9, 1.2, Qt::white);
}

void draw_shield(QPainter& p, const OldColours& c) {
    std::vector<QPointF> pts = {{5, 5}, {35, 5}, {35, 18}};
    for (int t = 1; t <= 8; ++t) {
        const double a = t / 8.0;
        // Curves from (35, 18) down to the tip: at a = 1 this gives (20, 38).
        pts.emplace_back(35 - 15 * a, 18 + 20 * std::sin(a * M_PI / 2));
    }
    for (int t = 1; t <= 8; ++t) {
        const double a = t / 8.0;
        // Continues from the tip up the left side: at a = 1 this gives (5, 18), and closing the
        // polygon joins it to (5, 5).
        pts.emplace_back(20 - 15 * a, 38 - 20 * (1 - std::cos(a * M_PI / 2)));
    }
    QPolygonF outer, inner;
    for (const QPointF& q : pts) {
        outer << at(q.x(), q.y());
        // Shrinks the outline to 82 percent while keeping the centre line in place: x = 20 maps to
        // 16.4 + 3.6 = 20.
        inner << at(q.x() * 0.82 + 3.6, q.y() * 0.82 + 3.8);
    }
    shape(p, outer, c.f, c.e, 1.8);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(c.e, 0.9));
    p.drawPolygon(inner);
    disc(p, 20, 19, 5.4, c.g, c.ge, 1.6);
    disc(p, 18.6, 17.6, 1.4, Qt::white);
}

void draw_medal(QPainter& p, const OldColours& c, const MedalRgb& g) {
    shape(p, poly({{11, 2}, {17, 2}, {21, 14}, {15, 16}}), c.g, c.e, 1.2);
    // The left ribbon mirrored about x = 20, in a darker gem shade. The disc drawn next overlaps
    // the ribbons.
    shape(p, poly({{29, 2}, {23, 2}, {19, 14}, {25, 16}}), qc(times(g, 0.8)), c.e, 1.2);
    disc(p, 20, 26, 11, c.f, c.e, 1.8);
    ellipse_in(p, QRectF(at(12.5, 18.5), at(27.5, 33.5)), std::nullopt, c.e, 1);
    disc(p, 20, 26, 4.2, c.g, c.ge, 1.5);
    disc(p, 18.8, 24.8, 1.1, Qt::white);
}

}  // namespace

// The size picks the design: 1 crown, 2 swords, 3 shield, and any other value the ribboned medal.
// An unknown boss gets the grey gem, and the picture is painted at 320 pixels before being reduced
// to px.
QImage draw_rank_icon_old(int size, const QString& boss, int rank, int px) {
    check_px(px);
    const MedalMetal& m = rank_metal(rank);
    const MedalRgb* gem = rank_gem(boss.toUtf8().constData());
    const MedalRgb g = gem ? *gem : MEDAL_UNKNOWN_GEM;
    const OldColours c{qc(m.fill), qc(m.edge), qc(m.highlight), qc(g), qc(times(g, 0.32))};
    Canvas canvas;
    switch (size) {
        case 1:
            draw_crown(canvas.p, c);
            break;
        case 2:
            // Only one painter may be active on an image at a time, and draw_swords opens its own.
            canvas.p.end();
            draw_swords(canvas.img, c);
            break;
        case 3:
            draw_shield(canvas.p, c);
            break;
        default:
            draw_medal(canvas.p, c, g);
            break;
    }
    // Painting must be finished before the pixels are read; the swords case has already ended this
    // painter.
    if (canvas.p.isActive()) canvas.p.end();
    QImage out = resize_alpha(canvas.img, QSize(px, px));
    if (out.isNull()) throw std::runtime_error("resize failed");
    return out;
}

QImage draw_rank_icon(int size, const QString& boss, int rank, int px, const QString& style) {
    // Any style other than "old" is drawn as a flag.
    if (style == "old") return draw_rank_icon_old(size, boss, rank, px);
    check_px(px);
    init_medal_resources();
    // The digits are size, boss index and rank: size 1, third boss, rank 3 gives "123", read from
    // :/medals/123.png.
    const QString key =
        QString::number(size) + QString::number(medal_boss_index(boss)) + QString::number(rank);
    const QString path = ":/medals/" + key + ".png";
    // A picture that does not exist is not an error: the result is blank, and rank_icon caches it
    // like any other. Only a file that fails to decode throws.
    if (!QFile::exists(path)) return transparent(px);
    const QImage stored(path);
    if (stored.isNull()) throw std::runtime_error("cannot decode medal " + key.toStdString());
    QImage out = resize_alpha(stored, QSize(px, px));
    if (out.isNull()) throw std::runtime_error("resize failed");
    // Sharpening applies up to and including 24 pixels; larger pictures are returned as resized.
    if (px <= 24) out = unsharp_mask(out, 0.6, 60, 1);
    return out;
}

// The cache is filled on first use and every argument is part of the key, so each px and style has
// its own entry. QPixmap ties this to the GUI thread.
std::optional<QPixmap> rank_icon(MedalState& hub, int size, const QString& boss, int rank, int px,
                                 const QString& style) {
    const RankIconKey key{size, boss, rank, px, style};
    const auto hit = hub.rank_icons.constFind(key);
    if (hit != hub.rank_icons.constEnd()) return *hit;
    std::optional<QPixmap> made;
    try {
        QPixmap pm = QPixmap::fromImage(draw_rank_icon(size, boss, rank, px, style));
        if (pm.isNull()) throw std::runtime_error("no picture");
        made = pm;
    } catch (const std::exception& e) {
        diag(QString::fromUtf8("순위 아이콘을 만들지 못했습니다 : ") + QString::fromUtf8(e.what()));
    }
    // Stored even when empty, so a failing key is drawn and reported once instead of at every
    // call.
    hub.rank_icons.insert(key, made);
    return made;
}

namespace {

// Missing or non-numeric fields sort after every number.
double sort_value(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : std::numeric_limits<double>::infinity();
}

QString field_text(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString()) return v.toString();
    if (!v.isDouble()) return {};
    const double d = v.toDouble();
    // Whole numbers are written as integers, since QString::number on a double would turn 1000000
    // into 1e+06. The bound keeps the cast within qint64; 2.5 stays "2.5".
    return d == std::floor(d) && std::fabs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d);
}

}  // namespace

// The best crown has the lowest rank, then the smallest size: rank 1 size 3 beats rank 2 size 1.
// Entries that are not objects are skipped, and nothing is returned if none remain.
std::optional<Crown> crown_of(const MedalState& hub, const QString& nick) {
    const QJsonValue entry = hub.crowns.value(nick);
    if (!entry.isArray()) return std::nullopt;
    std::vector<QJsonObject> all;
    for (const QJsonValue& v : entry.toArray())
        if (v.isObject()) all.push_back(v.toObject());
    if (all.empty()) return std::nullopt;
    // Stable, so records equal in both rank and size keep the server's order and the first one
    // wins.
    std::stable_sort(all.begin(), all.end(), [](const QJsonObject& a, const QJsonObject& b) {
        const double ra = sort_value(a, "rank"), rb = sort_value(b, "rank");
        if (ra != rb) return ra < rb;
        return sort_value(a, "size") < sort_value(b, "size");
    });
    return all.front();
}

QString crown_text(const Crown& crown) {
    // Takes the month digits and strips leading zeros: "2026-03" gives "03", then "3". Without a
    // month the season prefix is left out.
    QString m = str(crown, "month").mid(5, 2);
    while (m.startsWith('0')) m.remove(0, 1);
    const QString rest = field_text(crown, "rank") + QString::fromUtf8("위 · ") + field_text(crown, "boss") +
                         QString::fromUtf8(" · ") + field_text(crown, "size") + QString::fromUtf8("인");
    return m.isEmpty() ? rest : m + QString::fromUtf8("월 시즌 ") + rest;
}

// Returns nullptr both when there is no crown and when its picture could not be made, so callers
// must check. The label belongs to parent.
QLabel* crown_label(MedalState& hub, QWidget* parent, const QString& nick, const QString& background,
                    int px) {
    const std::optional<Crown> crown = crown_of(hub, nick);
    if (!crown) return nullptr;
    const std::optional<QPixmap> pm = rank_icon(hub, inum<int>(*crown, "size"), str(*crown, "boss"),
                                                inum<int>(*crown, "rank"), px, medal_style(*crown));
    if (!pm) return nullptr;
    auto* l = new QLabel(parent);
    l->setPixmap(*pm);
    set_bg(l, background);
    hover_tip(l, QString::fromUtf8("대표 훈장 · ") + crown_text(*crown));
    return l;
}

QString kst_month_at(qint64 epoch_secs) {
    // Adds nine hours (32400 seconds) and formats the result as UTC, which needs no time zone
    // data. From 15:00 UTC on a month's last day the answer is already the next month.
    return QDateTime::fromSecsSinceEpoch(epoch_secs + 32400, QTimeZone::utc()).toString("yyyy-MM");
}

QString kst_month_now() {
    return kst_month_at(text_now().toSecsSinceEpoch());
}

QString prev_month_of(const QString& month) {
    static const QRegularExpression re("^(\\d{4})-(\\d{2})$");
    const QRegularExpressionMatch mt = re.match(month);
    if (!mt.hasMatch()) return {};
    const int y = mt.captured(1).toInt(), m = mt.captured(2).toInt();
    if (m < 1 || m > 12) return {};
    const int py = m == 1 ? y - 1 : y;
    // January gives -1 % 12, which is -1 in C++; adding 12 makes it 11, and the final step yields
    // 12. October gives 8 and then 9.
    const int pm = ((m - 2) % 12 + 12) % 12 + 1;
    // Padding keeps the fixed width that text comparison of months relies on: "2026-01" gives
    // "2025-12".
    return QString("%1-%2").arg(py, 4, 10, QChar('0')).arg(pm, 2, 10, QChar('0'));
}

}  // namespace dorzan
