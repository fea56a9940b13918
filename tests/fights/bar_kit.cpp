#include "bar_kit.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <random>

#include "ui/medal_colors.h"

namespace barkit {

namespace {

struct Fonts {
    QString title, gothic, bold;
};

const Fonts& fonts() {
    static const Fonts f = [] {
        auto add = [](const char* path, const char* fallback) {
            const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(path));
            const QStringList fam = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            return fam.isEmpty() ? QString::fromUtf8(fallback) : fam.first();
        };
        return Fonts{add("/usr/share/fonts/truetype/unfonts-core/UnBatangBold.ttf", "UnBatang"),
                     add("/usr/share/fonts/truetype/nanum/NanumGothic.ttf", "NanumGothic"),
                     add("/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf", "NanumGothic")};
    }();
    return f;
}

// The width of the name's first group over the bar's width, inside the reader's known ranges.
const double RATIO[4][2] = {{0.17875, 0.20075}, {0.26295, 0.29765}, {0.27025, 0.30645}, {0.0548, 0.06155}};
// The bar's width over its height, per boss: the name's height must fit inside.
const double ASPECT[4] = {13.5, 13.0, 10.6, 13.5};

struct Rgb {
    int r, g, b;
};
const Rgb LAYERS[6] = {{150, 58, 212}, {40, 96, 224}, {40, 196, 60},
                       {232, 198, 44}, {214, 6, 6},   {92, 92, 96}};

double ui_scale(int height, double ui) {
    return height / 1080.0 * ui;
}

QFont font_px(const QString& family, int px) {
    QFont f(family);
    f.setPixelSize(px);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The name as painter paths at pixel size 100: the first group, then what follows it (the last
// boss's title stands apart from the rest of its name, more than a letter's height away).
struct NamePaths {
    QPainterPath first, rest;
    double gap = 0;  // in units of the bar's height
};

NamePaths name_paths(const QString& text, int font, bool split) {
    const QFont f = font_px(font == 0 ? fonts().title : fonts().gothic, 100);
    NamePaths p;
    if (split) {
        const int sp = text.indexOf(' ');
        p.first.addText(0, 0, f, text.left(sp));
        p.rest.addText(0, 0, f, text.mid(sp + 1));
        p.gap = 1.25;
    } else {
        p.first.addText(0, 0, f, text);
    }
    return p;
}

void shade_fill(QImage& img, const cv::Rect& r, double hp, int band_override, unsigned seed) {
    // band_override ≥ 0 paints one layer over all (panels); otherwise the health's two layers.
    int band = 5;
    double front = 0;
    if (band_override >= 0) {
        band = band_override;
        front = r.width;
    } else if (hp > 0) {
        band = hp > 80 ? 0 : hp > 60 ? 1 : hp > 40 ? 2 : hp > 20 ? 3 : 4;
        const double base = 80.0 - 20.0 * band;
        front = std::min(1.0, (hp - base) / 20.0) * r.width;
    }
    const Rgb fc = LAYERS[band];
    const Rgb bc = band_override >= 0 ? fc : band >= 4 ? LAYERS[5] : LAYERS[band + 1];
    const double phase = (seed % 17) * 0.37;
    for (int y = 0; y < r.height; ++y) {
        const int yy = r.y + y;
        if (yy < 0 || yy >= img.height()) continue;
        const double v = (y + 0.5) / r.height * 2.0 - 1.0;
        const double fr = 0.80 + 0.20 * (1.0 - v * v);
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(yy));
        for (int x = 0; x < r.width; ++x) {
            const int xx = r.x + x;
            if (xx < 0 || xx >= img.width()) continue;
            const double a = std::clamp(front - x, 0.0, 1.0);
            const double k = fr * (1.0 + 0.03 * std::sin(x * 0.7 + phase));
            auto ch = [&](int f, int b) {
                return std::clamp(static_cast<int>(std::lround((a * f + (1 - a) * b) * k)), 0, 255);
            };
            line[xx] = qRgb(ch(fc.r, bc.r), ch(fc.g, bc.g), ch(fc.b, bc.b));
        }
    }
}

// The reader's idea of a text pixel, for the kit's own fitting of the name to its ratio.
bool whitish(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    return mx > 170 && mx - mn < 70;
}

int first_group_width(const QImage& img, const cv::Rect& bar) {
    const int c = std::max(2, static_cast<int>(0.12 * bar.height));
    int first = -1, last = -1;
    for (int x = 0; x < bar.width; ++x) {
        bool any = false;
        for (int y = c; y < bar.height - c && !any; ++y) any = whitish(img.pixel(bar.x + x, bar.y + y));
        if (!any) continue;
        if (first < 0) {
            first = last = x;
        } else if (x - last <= 0.9 * bar.height) {
            last = x;
        } else {
            break;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

void paint_name_at(QPainter& p, const NamePaths& n, const cv::Rect& bar, double k) {
    const QRectF b1 = n.first.boundingRect();
    const QRectF b2 = n.rest.boundingRect();
    const double top = std::min(b1.top(), n.rest.isEmpty() ? b1.top() : b2.top());
    const double bottom = std::max(b1.bottom(), n.rest.isEmpty() ? b1.bottom() : b2.bottom());
    const double x0 = bar.x + std::round(0.45 * bar.height) + 3;
    const double y0 = bar.y + bar.height / 2.0 - (top + bottom) / 2.0 * k;
    // White letters with a dark drop shadow.
    const double shadow = std::max(1.0, bar.height / 28.0);
    p.save();
    p.translate(x0 - b1.left() * k, y0);
    p.scale(k, k);
    for (int pass = 0; pass < 2; ++pass) {
        p.save();
        auto draw = [&](const QPainterPath& path) {
            if (pass == 0)
                p.fillPath(path.translated(shadow / k, shadow / k), QColor(22, 14, 30));
            else {
                // A hair of stroke keeps thin strokes solid white over the red layer too.
                p.fillPath(path, QColor(246, 246, 244));
                p.strokePath(path, QPen(QColor(246, 246, 244), 0.45 / k));
            }
        };
        draw(n.first);
        if (!n.rest.isEmpty()) {
            p.translate(b1.right() - b2.left() + n.gap * bar.height / k, 0);
            draw(n.rest);
        }
        p.restore();
    }
    p.restore();
}

// The scale that gives the name's first group its ratio of the bar's width, fitted on a scratch
// bar; remembered per name, font and bar size.
double fit_scale(const QString& text, int font, bool split, const cv::Rect& size, double ratio) {
    static std::mutex m;
    static std::map<std::tuple<QString, int, int, int>, double> memo;
    const auto key = std::make_tuple(text, font, size.width, size.height);
    {
        std::lock_guard<std::mutex> g(m);
        if (auto it = memo.find(key); it != memo.end()) return it->second;
    }
    const NamePaths n = name_paths(text, font, split);
    const double want = ratio * size.width;
    double k = want / std::max(1.0, n.first.boundingRect().width());
    const cv::Rect at(0, 0, size.width, size.height);
    for (int i = 0; i < 6; ++i) {
        QImage img(size.width, size.height, QImage::Format_RGB32);
        shade_fill(img, at, 100.0, -1, 1);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            paint_name_at(p, n, at, k);
        }
        const int got = first_group_width(img, at);
        if (got <= 0) break;
        if (std::abs(got - want) < 0.5) break;
        k *= want / got;
    }
    std::lock_guard<std::mutex> g(m);
    memo[key] = k;
    return k;
}

void paint_name(QPainter& p, const QString& text, int font, bool split, const cv::Rect& bar, double ratio) {
    const double k = fit_scale(text, font, split, bar, ratio);
    paint_name_at(p, name_paths(text, font, split), bar, k);
}

void paint_frame_border(QPainter& p, const cv::Rect& r, double s) {
    const int b = std::max(2, static_cast<int>(std::lround(2 * s)));
    p.fillRect(QRect(r.x - b, r.y - b, r.width + 2 * b, r.height + 2 * b), QColor(18, 16, 22));
}

void paint_background(QPainter& p, int w, int h, std::mt19937& rng) {
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(58, 74, 92));
    g.setColorAt(0.55, QColor(70, 78, 70));
    g.setColorAt(1, QColor(74, 64, 46));
    p.fillRect(0, 0, w, h, g);
    std::uniform_real_distribution<double> u(0, 1);
    const QColor earth[] = {QColor(44, 70, 42), QColor(92, 86, 78), QColor(60, 48, 36), QColor(120, 110, 86),
                            QColor(30, 34, 30)};
    for (int i = 0; i < 14; ++i) {
        p.setBrush(earth[rng() % 5]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(u(rng) * w, h * (0.3 + 0.7 * u(rng)), w * (0.05 + 0.15 * u(rng)),
                             h * (0.04 + 0.12 * u(rng))));
    }
    // The game's own panels: a skill row at the bottom and a chat box at the left.
    p.fillRect(QRectF(w * 0.3, h * 0.93, w * 0.4, h * 0.06), QColor(20, 22, 28));
    for (int i = 0; i < 10; ++i)
        p.fillRect(QRectF(w * (0.305 + 0.039 * i), h * 0.935, w * 0.034, h * 0.05),
                   QColor(60 + rng() % 80, 60 + rng() % 60, 40 + rng() % 40));
    p.fillRect(QRectF(w * 0.01, h * 0.62, w * 0.26, h * 0.28), QColor(14, 16, 20, 200));
}

void paint_damage(QPainter& p, const cv::Rect& bar, double s, std::mt19937& rng, int n, bool cross) {
    std::uniform_real_distribution<double> u(0, 1);
    const QColor fills[] = {QColor(255, 214, 60), QColor(255, 140, 40), QColor(244, 244, 240)};
    for (int i = 0; i < n; ++i) {
        QPainterPath path;
        const int digits = 3 + static_cast<int>(rng() % 6);
        QString num;
        for (int d = 0; d < digits; ++d) num += QChar('0' + static_cast<int>(rng() % 10));
        path.addText(0, 0,
                     font_px(fonts().bold, std::max(10, static_cast<int>(bar.height * (0.7 + 0.4 * u(rng))))),
                     num);
        const QRectF b = path.boundingRect();
        const double x = bar.x + u(rng) * std::max(1.0, bar.width - b.width());
        // Digits have no descent: a baseline above the bar keeps them off it.
        const double y = cross ? bar.y - 1.8 * bar.height + u(rng) * 2.9 * bar.height
                               : bar.y - 4 - u(rng) * 1.6 * bar.height;
        p.save();
        p.translate(x - b.left(), y);
        p.setPen(QPen(QColor(34, 10, 8), std::max(1.5, 2.0 * s)));
        p.setBrush(fills[rng() % 3]);
        p.drawPath(path);
        p.restore();
    }
}

void paint_tooltip(QPainter& p, const cv::Rect& bar, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    const QRectF r(bar.x + bar.width * (0.45 + 0.35 * u(rng)), bar.y + bar.height * (u(rng) - 0.2),
                   bar.width * 0.3, bar.height * 2.4);
    p.fillRect(r, QColor(26, 28, 36));
    p.setPen(QColor(110, 110, 120));
    p.drawRect(r);
    p.setPen(QColor(236, 236, 236));
    p.setFont(font_px(fonts().gothic, std::max(9, bar.height / 2)));
    p.drawText(r.adjusted(6, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop,
               QString::fromUtf8("낡은 투구 +7\n방어력 212"));
}

void paint_cursor(QPainter& p, const cv::Rect& bar, double s, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    const QPointF at(bar.x + u(rng) * bar.width, bar.y + u(rng) * bar.height);
    const double k = 20 * std::max(0.6, s);
    QPolygonF arrow{{0, 0}, {0, 1.0}, {0.27, 0.75}, {0.45, 1.1}, {0.58, 1.04}, {0.4, 0.7}, {0.72, 0.7}};
    for (QPointF& q : arrow) q = at + q * k;
    p.setPen(QPen(Qt::black, std::max(1.0, s)));
    p.setBrush(QColor(250, 250, 250));
    p.drawPolygon(arrow);
}

cv::Mat to_mat(const QImage& img) {
    cv::Mat m(img.height(), img.width(), CV_8UC3);
    for (int y = 0; y < img.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        auto* dst = m.ptr<cv::Vec3b>(y);
        for (int x = 0; x < img.width(); ++x)
            dst[x] = {static_cast<uchar>(qRed(src[x])), static_cast<uchar>(qGreen(src[x])),
                      static_cast<uchar>(qBlue(src[x]))};
    }
    return m;
}

}  // namespace

cv::Rect bar_rect(int width, int height, double ui, int boss) {
    const double s = ui_scale(height, ui);
    const int w = static_cast<int>(std::lround(600 * s / 2.0)) * 2;
    const int h = static_cast<int>(std::lround(w / ASPECT[std::clamp(boss, 0, 3)]));
    return {(width - w) / 2, static_cast<int>(std::lround(height * 0.78)), w, h};
}

Frame render(const Spec& s) {
    Frame out;
    std::mt19937 rng(s.seed);
    const double sc = ui_scale(s.height, s.ui);
    QImage img(s.width, s.height, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    paint_background(p, s.width, s.height, rng);
    const int boss = std::clamp(s.boss, 0, 3), font = std::clamp(s.font, 0, 1);
    const QString name = QString::fromUtf8(dorzan::FIGHT_BOSSES[static_cast<size_t>(boss)]);
    const double ratio = RATIO[boss][font];
    const cv::Rect bar = bar_rect(s.width, s.height, s.ui, boss);
    if (s.decoy == Decoy::party_bar) {
        const int w = bar.width * 11 / 20, h = static_cast<int>(std::lround(w / ASPECT[boss]));
        const cv::Rect r(s.width / 25, static_cast<int>(s.height * 0.6), w, h);
        paint_frame_border(p, r, sc);
        shade_fill(img, r, 100.0, -1, s.seed);
        paint_name(p, name, font, boss == 3, r, ratio);
    } else if (s.decoy == Decoy::purple_panel) {
        const int w = static_cast<int>(s.width * 0.32), h = static_cast<int>(s.height * 0.22);
        const cv::Rect r((s.width - w) / 2, static_cast<int>(s.height * 0.6), w, h);
        shade_fill(img, r, 100.0, 0, s.seed);
        const cv::Rect line(r.x + w / 20, r.y + h / 8, w * 9 / 10, bar.height);
        paint_name(p, name, font, boss == 3, line, ratio * bar.width / line.width);
        p.setPen(QColor(240, 240, 240));
        p.setFont(font_px(fonts().gothic, std::max(9, bar.height / 2)));
        p.drawText(QRectF(r.x + w / 20, r.y + h / 2, w * 0.9, h * 0.4),
                   QString::fromUtf8("토벌 목표 : 1 / 1"));
    } else if (s.bar) {
        paint_frame_border(p, bar, sc);
        shade_fill(img, bar, s.hp, -1, s.seed);
        if (s.decoy == Decoy::untracked)
            paint_name(p, QString::fromUtf8("검은 늑대왕 카르곤"), font, false, bar, 0.2);
        else
            paint_name(p, name, font, boss == 3, bar, ratio);
        out.truth.bar = bar;
        if (s.decoy == Decoy::none) {
            out.truth.hp = std::max(0.0, s.hp);
            out.truth.boss = boss;
        }
        if (s.damage > 0) paint_damage(p, bar, sc, rng, s.damage, s.damage_cross);
        if (s.tooltip) paint_tooltip(p, bar, rng);
        if (s.cursor) paint_cursor(p, bar, sc, rng);
        out.truth.occluded = (s.damage > 0 && s.damage_cross) || s.tooltip || s.cursor;
    }
    p.end();
    if (s.dark) {
        out.truth.dark = true;
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = qRgb(qRed(line[x]) * 7 / 100, qGreen(line[x]) * 7 / 100, qBlue(line[x]) * 7 / 100);
        }
    }
    out.rgb = to_mat(img);
    return out;
}

std::optional<double> kit_fight_hp(double t) {
    const double at = std::fmod(std::max(0.0, t), KIT_FIGHT_LOOP);
    if (at < 3) return 100.0;
    if (at < 123) return std::max(0.0, 100.0 - (at - 3) / 120.0 * 100.0);
    if (at < 135) return 0.0;
    return std::nullopt;
}

Spec kit_fight_spec(double t, int width, int height, int boss, int font) {
    Spec s;
    s.width = width;
    s.height = height;
    s.boss = boss;
    s.font = font;
    const auto hp = kit_fight_hp(t);
    s.bar = hp.has_value();
    s.hp = hp.value_or(0.0);
    const double at = std::fmod(std::max(0.0, t), KIT_FIGHT_LOOP);
    s.damage = at >= 3 && at < 123 ? 2 : 0;
    s.seed = static_cast<unsigned>(t * 10);
    return s;
}

}  // namespace barkit
