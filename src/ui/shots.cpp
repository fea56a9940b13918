#include <stdexcept>

#include "ui/platform_services.h"

namespace dorzan {

QByteArray shrink_shot(const QString&) { throw std::runtime_error("not yet"); }
QByteArray rank_shot(const QString&) { throw std::runtime_error("not yet"); }

}  // namespace dorzan
