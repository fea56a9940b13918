#pragma once
// The links the client hands to the system at all: http and https with a host, and the Discord
// channel form the client builds itself ("discord://-/channels/<digits>/<digits>"). Anything else
// (files, scripts, other programs' schemes) is refused before an opener sees it. Every opener of
// the platform layer and every caller asks this one check.
#include <QString>

namespace dorzan {

enum class LinkKind { none, web, discord };

struct CheckedLink {
    LinkKind kind = LinkKind::none;
    QString text;  // the form handed to the opener; empty when refused
};

CheckedLink check_link(const QString& link);

}  // namespace dorzan
