/*
 * Picks the first installed family from a short list of Korean fonts and builds the fonts from it.
 * The choice sits in a static, so the first call must come after the QGuiApplication exists.
 */
#include "ui/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace dorzan {

const QString& font_family() {
    static const QString family = [] {
        const QStringList have = QFontDatabase::families();
        for (const QString& name : {QString::fromUtf8("맑은 고딕"), QStringLiteral("Malgun Gothic")})
            if (have.contains(name, Qt::CaseInsensitive)) return name;
        for (const QString& name : {QStringLiteral("NanumGothic"), QString::fromUtf8("나눔고딕")})
            if (have.contains(name, Qt::CaseInsensitive)) return name;
        return QStringLiteral("NanumGothic");
    }();
    return family;
}

QFont FONT(int size, bool bold) {
    QFont f(font_family());
    // Qt rejects point sizes of zero or less, so these become 10.
    f.setPointSize(size > 0 ? size : 10);
    f.setBold(bold);
    // Family substitution keeps Hangul legible even if the chosen face lacks a glyph.
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace dorzan
