/*
 * Merges pages of media into the list a journey's page shows. Both apply() and appendPhotos() add
 * items first and sort afterwards, since a later page may hold earlier times; the flags and totals
 * are then taken from what the page brought.
 */
#include "KorvaneAppCore/journeys/JourneyDetailData.h"

#include <algorithm>
#include <unordered_set>

namespace korvane {

// An item already listed keeps its old entry; the incoming copy is dropped, not used to refresh
// it.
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

// Two items without a time compare as equal, which keeps the ordering valid and leaves them as
// they stood. Times 5, none, 3 become 3, 5, none.
void JourneyDetailData::sortByTimeTaken() {
    std::stable_sort(media.begin(), media.end(), [](const JourneyMediaItem& a, const JourneyMediaItem& b) {
        const auto at = a.takenAt();
        const auto bt = b.takenAt();
        if (!bt) {
            return at.has_value();
        }
        return at && *at < *bt;
    });
}

void JourneyDetailData::apply(const JourneyMediaPage& page, bool replacing) {
    if (replacing) {
        // The page is taken whole, with no check for repeats.
        media = page.items;
    } else {
        appendNew(page.items);
    }
    sortByTimeTaken();
    hasNextPage = page.hasNextPage;
    imageCount = page.imageCount;
    videoCount = page.videoCount;
    mixesVideos = true;
}

void JourneyDetailData::appendPhotos(const std::vector<JourneyMediaItem>& items, bool hasNext) {
    appendNew(items);
    sortByTimeTaken();
    hasNextPage = hasNext;
}

// Covers only the media loaded so far, so it can hold fewer ids than videoCount while further
// pages remain.
std::set<std::int64_t> JourneyDetailData::videoIds() const {
    std::set<std::int64_t> ids;
    for (const JourneyMediaItem& item : media) {
        if (const auto id = item.videoId()) {
            ids.insert(*id);
        }
    }
    return ids;
}

} // namespace korvane
