#pragma once
// The people feature's result texts: the reasons a request failed, shared by every feature that
// reports one, and the success notices of friend and block actions.
#include <QString>

namespace dorzan {

// The text of a failure's reason word, else the fallback.
QString done_why_text(const QString& why, const QString& fallback);
// The success notice of a friend or block action (the bare nickname comes first), or "".
QString friend_ok_text(const QString& what, const QString& why, const QString& bare_nick);

}  // namespace dorzan
