#include "KorvaneAppCore/journeys/JourneyDetailData.h"

#include "KorvaneAppCore/journeys/JourneyIdentifier.h"
#include "KorvaneGraphQL/operations/queries/JourneyCreationsQuery.h"
#include "KorvaneKit/service/NetworkService.h"

#include <algorithm>
#include <unordered_set>

namespace korvane {

std::string JourneyMediaItem::id() const {
    if (const auto* photo = std::get_if<JourneyMediaPhoto>(&payload)) {
        return "photo-" + std::to_string(photo->id);
    }
    return "video-" + std::to_string(std::get<JourneyVideoItem>(payload).id);
}

std::optional<std::int64_t> JourneyMediaItem::photoId() const {
    if (const auto* photo = std::get_if<JourneyMediaPhoto>(&payload)) {
        return photo->id;
    }
    return std::nullopt;
}

std::optional<std::int64_t> JourneyMediaItem::videoId() const {
    if (const auto* video = std::get_if<JourneyVideoItem>(&payload)) {
        return video->id;
    }
    return std::nullopt;
}

void JourneyDetailData::appendNew(const std::vector<JourneyMediaItem>& items) {
    // The identities already listed, gathered once: merging a page is linear in the list and the
    // page. Repeats within the page itself are kept as they come.
    std::unordered_set<std::string> listed;
    listed.reserve(media.size());
    for (const JourneyMediaItem& item : media) {
        listed.insert(item.id());
    }
    for (const JourneyMediaItem& item : items) {
        if (!listed.contains(item.id())) {
            media.push_back(item);
        }
    }
}

void JourneyDetailData::apply(const JourneyMediaPage& page, bool replacing) {
    if (replacing) {
        media = page.items;
    } else {
        appendNew(page.items);
    }
    hasNextPage = page.hasNextPage;
    imageCount = page.imageCount;
    videoCount = page.videoCount;
    mixesVideos = true;
}

void JourneyDetailData::appendPhotos(const std::vector<JourneyMediaItem>& items, bool hasNext) {
    appendNew(items);
    hasNextPage = hasNext;
}

std::set<std::int64_t> JourneyDetailData::videoIds() const {
    std::set<std::int64_t> ids;
    for (const JourneyMediaItem& item : media) {
        if (const auto id = item.videoId()) {
            ids.insert(*id);
        }
    }
    return ids;
}

const JourneyCreations& JourneyCreations::empty() {
    static const JourneyCreations none;
    return none;
}

Async<JourneyCreations> JourneyCreations::load(std::int64_t journeyId, NetworkService& network) {
    // Checked before anything is sent: a clamped identifier would name another journey.
    const std::int32_t id = journeyIdentifier32(journeyId);
    const auto data = co_await network.fetch(
        KorvaneAPI::JourneyCreationsQuery(id, KorvaneAPI::InputPagination{.page = 1, .pageSize = 24}),
        GraphQLCachePolicy::networkOnly, true);
    if (const auto journey = data.me().journey()) {
        co_return fromJourney(*journey);
    }
    co_return empty();
}

JourneyChangeOutcome::JourneyChangeOutcome(const std::set<std::int64_t>& requested,
                                           std::optional<std::int64_t> changedCount,
                                           const std::vector<std::int64_t>& failedIds)
    : kind_(Kind::done) {
    std::set<std::int64_t> refused;
    for (std::int64_t id : failedIds) {
        if (requested.contains(id)) {
            refused.insert(id);
        }
    }
    if (refused.empty()) {
        return; // nothing failed, whatever the count says
    }
    if (refused == requested || changedCount == 0) {
        kind_ = Kind::refused;
        return;
    }
    kind_ = Kind::partial;
    std::set_difference(requested.begin(), requested.end(), refused.begin(), refused.end(),
                        std::inserter(changed_, changed_.end()));
    refused_ = std::move(refused);
}

std::set<std::int64_t> JourneyChangeOutcome::changedIds(const std::set<std::int64_t>& requested) const {
    switch (kind_) {
    case Kind::done:
        return requested;
    case Kind::refused:
        return {};
    case Kind::partial:
        break;
    }
    return changed_;
}

std::set<std::int64_t> JourneyChangeOutcome::refusedIds(const std::set<std::int64_t>& requested) const {
    switch (kind_) {
    case Kind::done:
        return {};
    case Kind::refused:
        return requested;
    case Kind::partial:
        break;
    }
    return refused_;
}

namespace JourneyCountText {

// The texts are their own keys; this application has no translations of them.
std::string text(std::int64_t photoCount, std::int64_t videoCount) {
    std::string line = photoCount == 1 ? "1 photo" : std::to_string(photoCount) + " photos";
    if (videoCount < 1) {
        return line;
    }
    return line + " \u00B7 " + (videoCount == 1 ? "1 video" : std::to_string(videoCount) + " videos");
}

} // namespace JourneyCountText

} // namespace korvane
