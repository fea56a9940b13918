#pragma once
// The two contents relay_stub's writer alternates between, for the kill -9 rows: settings with a
// calibration large enough to take a while to write, and banks of two sizes.
#include <QJsonArray>
#include <QJsonObject>

#include "chatlink/relay_files.h"

namespace dorzan::test {

inline const QString WRITER_KEY = QStringLiteral("나눔고딕|100|16");

inline RelayOptions writer_options(int v) {
    RelayOptions o;
    o.share = v == 0;
    o.phrase =
        QStringLiteral("도르잔 연동 %1").arg(v ? QStringLiteral("가나다") : QStringLiteral("라마바사"));
    QJsonArray pad;
    for (int i = 0; i < 4000; ++i) pad.append(i * (v + 1));
    o.cal = QJsonObject{{"key", WRITER_KEY}, {"v", v}, {"pad", pad}};
    return o;
}

inline int writer_glyph_count(int v) {
    return 600 + 200 * v;
}

inline QJsonArray writer_glyphs(int v) {
    BankImages g;
    for (int i = 0; i < writer_glyph_count(v); ++i)
        g[char32_t(0xAC00 + i)] = cv::Mat(20, 18, CV_32F, cv::Scalar(0.5));
    return relay_glyph_pack(g);
}

}  // namespace dorzan::test
