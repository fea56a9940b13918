#pragma once
// Product texts the splash draws (stand-ins until the hub constants land).

namespace dorzan {

inline const char* SPLASH_APP_NAME = "케르노아 도르잔";
inline const char* SPLASH_APP_VERSION = "v1.6.5";
inline const char* SPLASH_APP_MAKER = "by 포도담";

}  // namespace dorzan
