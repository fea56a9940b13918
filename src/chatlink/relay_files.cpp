#include "chatlink/relay_files.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "hub/link.h"
#include "ui/platform_services.h"

namespace dorzan {

namespace {
QString data_file(const char* name) {
    return base_dir() + "/" + QString::fromUtf8(name);
}

bool write_whole(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

std::optional<QJsonObject> read_object(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// A whole number held by a JSON value (a number without fraction, or its text), else nothing.
std::optional<int> whole(const QJsonValue& v) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::floor(d) != d || std::abs(d) > 1e6) return std::nullopt;
        return static_cast<int>(d);
    }
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().toInt(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}
}  // namespace

QString relay_font_of(const QString& choice) {
    for (const auto& [k, v] : RELAY_FONT_OF)
        if (k == choice) return v;
    return {};
}

QString relay_key(const QJsonObject& style) {
    const QString font = style.value("font").toString();
    const auto scale = whole(style.value("scale"));
    const auto size = whole(style.value("size"));
    const QString color = style.value("color").toString();
    if (relay_font_of(font).isEmpty() || !scale || !size || color.isEmpty()) return {};
    if (std::find(RELAY_SCALES.begin(), RELAY_SCALES.end(), *scale) == RELAY_SCALES.end()) return {};
    if (std::find(RELAY_SIZES.begin(), RELAY_SIZES.end(), *size) == RELAY_SIZES.end()) return {};
    return font + "|" + QString::number(*scale) + "|" + QString::number(*size);
}

QString relay_key(const std::optional<QJsonObject>& style) {
    return style ? relay_key(*style) : QString();
}

int relay_px(int size, int scale) {
    // size × scale / 100 in integers; a remainder of exactly a half goes to the even neighbour.
    const int num = size * scale, q = num / 100, r = num % 100;
    if (r * 2 < 100) return q;
    if (r * 2 > 100) return q + 1;
    return q % 2 == 0 ? q : q + 1;
}

bool relay_save(const RelayOptions& opt) {
    QJsonObject o;
    o.insert("share", opt.share ? QJsonValue(*opt.share) : QJsonValue());
    o.insert("cal", opt.cal ? QJsonValue(*opt.cal) : QJsonValue());
    o.insert("set", opt.set ? QJsonValue(*opt.set) : QJsonValue());
    o.insert("phrase", opt.phrase ? QJsonValue(*opt.phrase) : QJsonValue());
    return write_whole(data_file(RELAY_FILE), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool relay_bank_save(const QString& key, const QJsonArray& glyphs, const QString& stamp) {
    const QJsonObject o{{"key", key}, {"glyphs", glyphs}, {"stamp", stamp}};
    return write_whole(data_file(RELAY_BANK), json_ascii(o));
}

QString relay_bank_stamp(const QString& key) {
    const auto o = read_object(data_file(RELAY_BANK));
    if (!o || !o->value("key").isString() || o->value("key").toString() != key) return {};
    const QJsonValue s = o->value("stamp");
    if (s.isString()) return s.toString();
    if (s.isDouble()) return QString::number(s.toDouble(), 'g', 17);
    return {};
}

bool relay_glyph_unpack(const QJsonObject& pack, char32_t* c, cv::Mat* img) {
    const QString ch = pack.value("c").toString();
    const auto h = whole(pack.value("h")), w = whole(pack.value("w"));
    if (!pack.value("d").isString() || !h || !w || *h < 1 || *h > 256 || *w < 1 || *w > 256) return false;
    const QList<uint> cps = ch.toUcs4();
    if (cps.size() != 1) return false;
    const auto dec = QByteArray::fromBase64Encoding(pack.value("d").toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!dec || dec.decoded.size() != qsizetype(*h) * *w) return false;
    cv::Mat m(*h, *w, CV_32F);
    const auto* p = reinterpret_cast<const unsigned char*>(dec.decoded.constData());
    for (int y = 0; y < *h; ++y) {
        float* row = m.ptr<float>(y);
        for (int x = 0; x < *w; ++x) row[x] = p[y * *w + x] / 255.0f;
    }
    *c = char32_t(cps.front());
    *img = m;
    return true;
}

BankImages relay_bank_load(const QString& key) {
    BankImages out;
    if (key.isEmpty()) return out;
    const auto o = read_object(data_file(RELAY_BANK));
    if (!o || o->value("key").toString() != key || !o->value("glyphs").isArray()) return out;
    for (const QJsonValue& v : o->value("glyphs").toArray()) {
        if (!v.isObject()) return {};
        const QJsonObject g = v.toObject();
        // A record without its four fields or with broken Base64 spoils the file; a wrong size only
        // itself.
        if (!g.contains("c") || !g.contains("h") || !g.contains("w") || !g.value("d").isString()) return {};
        if (!QByteArray::fromBase64Encoding(g.value("d").toString().toLatin1(),
                                            QByteArray::AbortOnBase64DecodingErrors))
            return {};
        char32_t c = 0;
        cv::Mat img;
        if (relay_glyph_unpack(g, &c, &img)) out[c] = img;
    }
    return out;
}

QJsonArray relay_glyph_pack(const BankImages& glyphs) {
    QJsonArray out;
    for (const auto& [c, img] : glyphs) {
        if (img.empty()) continue;
        cv::Mat f;
        img.convertTo(f, CV_32F);
        QByteArray bytes;
        bytes.reserve(qsizetype(f.rows) * f.cols);
        for (int y = 0; y < f.rows; ++y) {
            const float* row = f.ptr<float>(y);
            for (int x = 0; x < f.cols; ++x)
                bytes.append(char(static_cast<unsigned char>(std::clamp(row[x], 0.f, 1.f) * 255.0f)));
        }
        const char32_t cs[1] = {c};
        out.append(QJsonObject{{"c", QString::fromUcs4(cs, 1)},
                               {"h", f.rows},
                               {"w", f.cols},
                               {"d", QString::fromLatin1(bytes.toBase64())}});
    }
    return out;
}

}  // namespace dorzan
