/*
 * Turns a link into the screen it asks for, by scheme first and then by target.
 */
#include "KorvaneApp/Entry/AppLink.h"

#include <QStringList>

namespace korvane {

std::optional<AppLink> AppLink::parse(const QUrl& url) {
    if (url.scheme().toLower() != u"korvane-desktop") {
        return std::nullopt;
    }
    const QString host = url.host();
    // "korvane-desktop:/uploads/new" has no host, so its path is split and "uploads" selects the
    // upload screen.
    const QString target = host.isEmpty() ? url.path() : host;
    const QStringList pieces = target.split(u'/', Qt::SkipEmptyParts);
    const QString first = pieces.isEmpty() ? QString() : pieces.first().toLower();
    if (first == u"upload" || first == u"uploads") {
        return AppLink{Kind::upload};
    }
    return AppLink{Kind::open};
}

} // namespace korvane
