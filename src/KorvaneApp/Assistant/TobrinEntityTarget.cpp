#include "KorvaneApp/Assistant/TobrinEntityTarget.h"

#include "KorvaneCore/client/KorvaneEndpoints.h"

#include <QString>
#include <QUrl>

namespace korvane {

std::optional<std::string> webURL(const std::optional<std::string>& linkPath, std::string_view webHost) {
    if (!linkPath)
        return std::nullopt;
    std::string base = webHost.empty() ? KorvaneEndpoints::production().webBaseURL : std::string(webHost);
    while (base.ends_with('/'))
        base.pop_back();
    std::string address = base + *linkPath;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    return address;
}

} // namespace korvane
