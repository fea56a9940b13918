#include "chat_kit.h"

#include <ft2build.h>

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include FT_FREETYPE_H

namespace kit {

namespace {

struct Face {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    QByteArray data;
    Face(const QString& path, int size) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("kit font missing");
        data = f.readAll();
        FT_Init_FreeType(&lib);
        if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.constData()), FT_Long(data.size()),
                               0, &face))
            throw std::runtime_error("kit font unreadable");
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    }
    ~Face() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
};

// The font as Qt draws it at a pixel size; Qt needs a running application for this.
QFont qt_font(const QString& path, int size) {
    static std::map<QString, QString> families;
    auto it = families.find(path);
    if (it == families.end()) {
        if (!qGuiApp) throw std::runtime_error("kit: Qt drawing needs a QGuiApplication");
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList fam = QFontDatabase::applicationFontFamilies(id);
        if (fam.isEmpty()) throw std::runtime_error("kit font unreadable by Qt");
        it = families.emplace(path, fam.front()).first;
    }
    QFont f(it->second);
    f.setPixelSize(size);
    return f;
}

// One glyph drawn by Qt at pen (pen, baseline) into the coverage, as the larger value.
void qt_glyph(cv::Mat& cov, const QFont& font, uint cp, int pen, int baseline) {
    const int size = font.pixelSize();
    const int w = 3 * size + 8, h = 3 * size + 8, ox = size + 4, oy = 2 * size;
    QImage im(w, h, QImage::Format_ARGB32_Premultiplied);
    im.fill(Qt::transparent);
    {
        QPainter p(&im);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QPointF(ox, oy), QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1));
    }
    for (int y = 0; y < h; ++y) {
        const int fy = baseline - oy + y;
        if (fy < 0 || fy >= cov.rows) continue;
        const QRgb* line = reinterpret_cast<const QRgb*>(im.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int fx = pen - ox + x;
            if (fx < 0 || fx >= cov.cols || !qAlpha(line[x])) continue;
            float& v = cov.at<float>(fy, fx);
            v = std::max(v, qAlpha(line[x]) / 255.f);
        }
    }
}

// Coverage of a text drawn with its pen origin at (ox + sx, baseline - sy).
cv::Mat coverage(Face& f, const QString& text, const Look& look, int rows, int cols, int ox, int baseline) {
    cv::Mat cov = cv::Mat::zeros(rows, cols, CV_32F);
    int flags = look.light_hint ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING;
    if (look.raster == Raster::FtHinted) flags = FT_LOAD_DEFAULT;
    std::optional<QFont> qf;
    if (look.raster == Raster::Qt) qf = qt_font(look.font_path, look.size);
    const double phase = look.raster_sx ? look.sx : 0.0;
    int pen = ox + (look.raster_sx ? 0 : int(std::lround(look.sx)));
    for (uint cp : text.toUcs4()) {
        FT_Vector d{FT_Pos(std::lround(phase * 64)), FT_Pos(std::lround(look.sy * 64))};
        FT_Set_Transform(f.face, nullptr, &d);
        if (FT_Load_Char(f.face, cp, flags | FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = f.face->glyph;
        const int advance = int((g->advance.x + 63) / 64);
        if (qf) {
            qt_glyph(cov, *qf, cp, pen, baseline);
            pen += advance;
            continue;
        }
        const FT_Bitmap& bm = g->bitmap;
        for (int r = 0; r < int(bm.rows); ++r) {
            const int y = baseline - g->bitmap_top + r;
            if (y < 0 || y >= rows) continue;
            for (int c = 0; c < int(bm.width); ++c) {
                const int x = pen + g->bitmap_left + c;
                if (x < 0 || x >= cols) continue;
                float& v = cov.at<float>(y, x);
                v = std::max(v, bm.buffer[r * bm.pitch + c] / 255.f);
            }
        }
        pen += advance;
    }
    FT_Set_Transform(f.face, nullptr, nullptr);
    if (look.gamma != 1.0) cv::pow(cov, look.gamma, cov);
    return cov;
}

void background(cv::Mat& img, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(0, 1);
    const float a = 18 + 20 * u(rng), b = 14 + 16 * u(rng), c = 30 + 25 * u(rng);
    const float fx = 0.004f + 0.01f * u(rng), fy = 0.01f + 0.02f * u(rng), ph = 6.28f * u(rng);
    std::normal_distribution<float> grain(0, 2.5f);
    for (int y = 0; y < img.rows; ++y) {
        float* p = img.ptr<float>(y);
        for (int x = 0; x < img.cols; ++x, p += 3) {
            const float wave = 0.5f + 0.5f * std::sin(fx * x + fy * y + ph) * std::cos(0.7f * fy * x - ph);
            p[0] = std::clamp(a * (0.6f + 0.8f * wave) + grain(rng), 0.f, 255.f);
            p[1] = std::clamp(b * (0.6f + 0.8f * wave) + grain(rng), 0.f, 255.f);
            p[2] = std::clamp(c * (0.6f + 0.8f * wave) + grain(rng), 0.f, 255.f);
        }
    }
}

void blend(cv::Mat& img, const cv::Mat& cov, Colour col, double fade) {
    for (int y = 0; y < img.rows; ++y) {
        float* p = img.ptr<float>(y);
        const float* a = cov.ptr<float>(y);
        for (int x = 0; x < img.cols; ++x, p += 3) {
            if (a[x] <= 0) continue;
            for (int k = 0; k < 3; ++k) p[k] = p[k] * (1 - a[x]) + float(col[k] * fade) * a[x];
        }
    }
}

}  // namespace

int pitch_of(int size) {
    return int(std::lround(size * 1.5));
}

KitFrame make_frame(const Look& look, const std::vector<KitLine>& lines, int width, int height, int chat_x,
                    int bottom_margin) {
    KitFrame out;
    out.frame = cv::Mat(height, width, CV_32FC3);
    out.chat_x = chat_x;
    out.pitch = pitch_of(look.size);
    std::mt19937 rng(look.seed);
    background(out.frame, rng);
    Face f(look.font_path, look.size);
    const int n = int(lines.size());
    if (look.panel) {
        const int x0 = std::max(0, chat_x - 8);
        const int x1 = look.panel_w > 0 ? std::min(width, x0 + look.panel_w) : width;
        const int y0 = std::max(0, height - bottom_margin - n * out.pitch - 4);
        if (x1 > x0 && y0 < height)
            out.frame(cv::Range(y0, height), cv::Range(x0, x1))
                .setTo(cv::Scalar((*look.panel)[0], (*look.panel)[1], (*look.panel)[2]));
    }
    for (int i = 0; i < n; ++i) {
        const KitLine& l = lines[i];
        const int top = height - bottom_margin - (n - i) * out.pitch;
        if (top < 0) continue;
        const int baseline = top + int(std::lround(look.size * 1.05));
        const QString full = l.prefix + QStringLiteral(" ") + l.text();
        const cv::Mat cov = coverage(f, full, look, height, width, chat_x, baseline);
        if (l.style == Style::Outline) {
            cv::Mat ring;
            cv::Mat k = cv::Mat::ones(3, 3, CV_8U);
            cv::dilate(cov, ring, k);
            cv::Mat ring_cov = cv::min(ring * 1.5, 1.0);
            blend(out.frame, ring_cov, {12, 10, 14}, 1.0);
        }
        if (l.style == Style::Bright) {
            // The tab's lighter panel behind the line.
            cv::Mat cell = out.frame.rowRange(std::max(0, top - 2), std::min(height, top + out.pitch));
            cell = cell * 0.5 + cv::Scalar(62, 60, 66);
        }
        blend(out.frame, cov, l.colour, l.fade);
        out.lines.push_back({top, l});
    }
    if (look.noise > 0) {
        std::normal_distribution<float> nd(0, float(look.noise));
        for (int y = 0; y < height; ++y) {
            float* p = out.frame.ptr<float>(y);
            for (int x = 0; x < 3 * width; ++x) p[x] = std::clamp(p[x] + nd(rng), 0.f, 255.f);
        }
    }
    return out;
}

void save_png(const cv::Mat& frame, const QString& path) {
    QImage im(frame.cols, frame.rows, QImage::Format_RGB888);
    for (int y = 0; y < frame.rows; ++y) {
        const float* p = frame.ptr<float>(y);
        uchar* o = im.scanLine(y);
        for (int x = 0; x < 3 * frame.cols; ++x) o[x] = uchar(std::clamp(p[x], 0.f, 255.f));
    }
    im.save(path);
}

KitLine link_line(const QString& name, const QString& phrase, Colour colour) {
    KitLine l;
    l.name = name;
    l.msg = phrase;
    l.colour = colour;
    return l;
}

KitLine random_line(std::mt19937& rng, int glyphs) {
    static const char32_t* names[] = {U"달빛기사", U"하늘", U"Ranger",   U"검은별",
                                      U"토끼",     U"Mint", U"봄날의곰", U"소금빵"};
    static const char32_t* words[] = {U"안녕하세요",     U"보스", U"잡으러", U"가요",   U"ㅋㅋㅋ", U"10시에",
                                      U"모여요",         U"오늘", U"레이드", U"갑니다", U"lv85",   U"OK",
                                      U"감사합니다",     U"파티", U"구해요", U"좋아요", U"내일",   U"봐요",
                                      U"Hello",          U"2차",  U"준비",   U"완료",   U"먼저",   U"갈게요",
                                      U"수고하셨습니다", U"힐러", U"있나요", U"ㅎㅎ",   U"던전",   U"3시"};
    std::uniform_int_distribution<int> ni(0, 7), wi(0, 29);
    KitLine l;
    l.name = QString::fromStdU32String(names[ni(rng)]);
    std::u32string msg;
    const int budget = std::max(1, glyphs - int(l.name.toUcs4().size()) - 1);
    while (true) {
        std::u32string w = words[wi(rng)];
        const int have = int(msg.size()) - int(std::count(msg.begin(), msg.end(), U' '));
        if (!msg.empty() && have + int(w.size()) > budget) break;
        if (!msg.empty()) msg.push_back(U' ');
        msg += w;
        if (have + int(w.size()) >= budget) break;
    }
    l.msg = QString::fromStdU32String(msg);
    return l;
}

}  // namespace kit
