#pragma once
// Fonts and product texts the splash draws (stand-ins until the kit and hub constants land).
#include <QFont>
#include <QStringList>

namespace dorzan {

inline const char* SPLASH_APP_NAME = "케르노아 도르잔";
inline const char* SPLASH_APP_VERSION = "v1.6.5";
inline const char* SPLASH_APP_MAKER = "by 포도담";

inline QFont SPLASH_FONT(int pt) {
    QFont f;
    f.setFamilies({"맑은 고딕", "Malgun Gothic", "NanumGothic"});
    f.setPointSize(pt);
    return f;
}

}  // namespace dorzan
