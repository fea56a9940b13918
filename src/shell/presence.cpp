/*
 * Makes the small marks that show whether someone is online and turns epoch times into relative
 * text. presence_mark chooses between a plain dot and the picture of phone_pic, which is drawn at
 * first use under each theme and then kept. ago_text stands apart and depends only on its
 * arguments and, without a given time, the system clock.
 */
#include "shell/presence.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <map>

#include "ui/image_ops.h"
#include "ui/json_util.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

const QImage& phone_pic() {
    // One per theme: a light theme's pale rows get the contrast the dark rows have.
    static std::map<QString, QImage> pics;  // its pictures stay where they are
    // Callers get a reference into the map. A std::map does not move its elements on later
    // inserts, so references from an earlier theme stay valid as long as nothing is erased.
    if (auto it = pics.find(theme_now()); it != pics.end()) return it->second;
    const QImage pic = [] {
        // Drawn at six times the size and reduced, so the round edges stay smooth.
        QImage big(72, 102, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before the shapes are drawn.
        big.fill(Qt::transparent);
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const auto rgb = [](std::array<int, 3> c) {
            const auto t = T_rgb(c);
            return QColor(t[0], t[1], t[2]);
        };
        const QColor body = rgb({127, 211, 224}), screen = rgb({20, 48, 58});
        p.setBrush(body);
        // The two points are opposite corners, not a corner and a size. At a sixth of the scale,
        // 3.6 to 68.4 becomes 0.6 to 11.4 within the 12 pixels of width.
        p.drawRoundedRect(QRectF(QPointF(3.6, 3.6), QPointF(68.4, 98.4)), 15, 15);
        p.setBrush(screen);
        p.drawRoundedRect(QRectF(QPointF(13.2, 15.6), QPointF(58.8, 79.2)), 6, 6);
        p.drawEllipse(QRectF(QPointF(30.6, 84.6), QPointF(41.4, 95.4)));
        // The painter must let go of the image before it is resized.
        p.end();
        return resize_aa(big, QSize(12, 17)).convertToFormat(QImage::Format_ARGB32);
    }();
    return pics.emplace(theme_now(), pic).first->second;
}

QWidget* presence_mark(QWidget* parent, const QString& bg, bool online, bool mob) {
    // mob counts only together with online; someone offline gets the grey dot whatever mob says.
    if (online && mob) {
        QLabel* l = label(parent, {}, {}, 8, false, bg);
        l->setPixmap(QPixmap::fromImage(phone_pic()));
        l->setFixedSize(phone_pic().size());
        l->setContentsMargins(0, 0, 0, 0);
        return l;
    }
    return dot(parent, online ? GREEN : T(QStringLiteral("#464b5f")), bg, 8);
}

QWidget* mobile_pill(QWidget* parent) {
    return new Pill(parent, QStringLiteral("모바일"), T(QStringLiteral("#8fe0ea")),
                    T(QStringLiteral("#15303a")), {}, 7, false, 6, 1);
}

QString ago_text(const QJsonValue& when, std::optional<double> now) {
    double t = 0;
    bool ok = false;
    if (when.isDouble()) {
        t = when.toDouble();
        ok = true;
    } else if (when.isString()) {
        t = when.toString().trimmed().toDouble(&ok);
    }
    // Text such as "nan" or "inf" converts without an error, so the finite test is needed besides
    // ok. Null, booleans and objects end here too.
    if (!ok || !std::isfinite(t)) return QStringLiteral("—");
    const double at = now ? *now : QDateTime::currentMSecsSinceEpoch() / 1000.0;
    // A time ahead of this computer's clock counts as no gap and reads "방금" instead of a negative
    // number.
    const double gap = std::max(0.0, at - t);
    if (gap < 60) return QStringLiteral("방금");
    if (gap < 3600) return QString::number(sat_int(gap / 60)) + QStringLiteral("분 전");
    if (gap < 86400) return QString::number(sat_int(gap / 3600)) + QStringLiteral("시간 전");
    // Part days are dropped: a gap of 172799 seconds is just under two days and reads "1일 전".
    return QString::number(sat_int(std::floor(gap / 86400))) + QStringLiteral("일 전");
}

}  // namespace dorzan
