/*
 * Maps an assistant entity to the place it opens, and a link's path to a full web address. The
 * target is picked at compile time from the payload's type, with the ids of photos, owned albums
 * and videos written as decimal text for their routes. webURL stands apart from that choice: it
 * joins host and path as plain text and uses QUrl only to check the result.
 */
#include "KorvaneApp/Assistant/TobrinEntityTarget.h"

#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneCore/client/KorvaneEndpoints.h"

#include <QString>
#include <QUrl>

namespace korvane {

TobrinEntityTarget TobrinEntityTarget::of(const AssistantEntity& entity) {
    return std::visit(
        [](const auto& item) -> TobrinEntityTarget {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, PhotoEntity>) {
                return {ScreenRoute::photo(std::to_string(item.id))};
            } else if constexpr (std::is_same_v<T, AlbumEntity>) {
                return item.owned ? TobrinEntityTarget{ScreenRoute::journey(std::to_string(item.id))}
                                  : TobrinEntityTarget{};
            } else if constexpr (std::is_same_v<T, PlaceEntity>) {
                return {ChatLink(ChatLink::Place{item.id, item.city, item.country})};
            } else if constexpr (std::is_same_v<T, DreamEntity>) {
                return {ChatLink(ChatLink::Dream{item.id})};
            } else if constexpr (std::is_same_v<T, PersonEntity>) {
                return {ChatLink(ChatLink::Person{item.id})};
            } else if constexpr (std::is_same_v<T, VideoEntity>) {
                return {ScreenRoute::video(std::to_string(item.id))};
            } else if constexpr (std::is_same_v<T, ArticleEntity>) {
                return {ChatLink(ChatLink::Article{item.albumId})};
            } else {
                // Payload types without a branch above end here, so a newly added type compiles
                // and opens nowhere until it gets its own.
                return {};
            }
        },
        entity.payload());
}

std::optional<std::string> webURL(const std::optional<std::string>& linkPath, std::string_view webHost) {
    if (!linkPath) {
        return std::nullopt;
    }
    std::string base = webHost.empty() ? KorvaneEndpoints::production().webBaseURL : std::string(webHost);
    while (base.ends_with('/')) {
        base.pop_back();
    }
    std::string address = base + *linkPath;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        return std::nullopt;
    }
    // The joined text itself is returned, not QUrl's rendering of it, so the check changes no
    // character.
    return address;
}

} // namespace korvane
