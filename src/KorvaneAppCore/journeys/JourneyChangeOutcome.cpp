/*
 * Reduces the service's answer about a change to done, refused or partial, then answers which of
 * the requested ids changed and which did not. Id sets are stored for a partial result only; for
 * the other two kinds the accessors rely on the caller passing the same requested set again.
 */
#include "KorvaneAppCore/journeys/JourneyChangeOutcome.h"

#include <algorithm>
#include <iterator>

namespace korvane {

JourneyChangeOutcome::JourneyChangeOutcome(const std::set<std::int64_t>& requested,
                                           std::optional<std::int64_t> changedCount,
                                           const std::vector<std::int64_t>& failedIds)
    : kind_(Kind::done) {
    std::set<std::int64_t> refused;
    for (std::int64_t id : failedIds) {
        // Failed ids that were not requested are ignored: with {1, 2, 3} requested and {2, 9}
        // failed, only 2 counts as refused.
        if (requested.contains(id)) {
            refused.insert(id);
        }
    }
    if (refused.empty()) {
        return; // nothing failed, whatever the count says
    }
    // A missing count does not equal 0, so without one the ids alone decide.
    if (refused == requested || changedCount == 0) {
        kind_ = Kind::refused;
        return;
    }
    kind_ = Kind::partial;
    // Requested {1, 2, 3} less refused {2} leaves {1, 3} as changed. This must run before refused
    // is moved from below.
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

} // namespace korvane
