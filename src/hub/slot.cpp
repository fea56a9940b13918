/*
 * Passes slot problems on to the hub's reporting functions, turning the Latin-1 slot name into a
 * QString first.
 */
#include "hub/slot.h"

#include <QString>

#include "hub/routers.h"
#include "ui/platform_services.h"

namespace dorzan {

void slot_clash(const char* name) {
    registration_clash(QString::fromLatin1(name));
}

void slot_missing(const char* name) {
    diag(QStringLiteral("%1: no feature took the call").arg(QString::fromLatin1(name)));
}

}  // namespace dorzan
