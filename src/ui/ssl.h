#pragma once
// The trust store a connection uses: the one it was given, else the program's own (make_ssl).
#include <QSslConfiguration>
#include <optional>

namespace dorzan {

QSslConfiguration ssl_or_own(const std::optional<QSslConfiguration>& given);

}  // namespace dorzan
