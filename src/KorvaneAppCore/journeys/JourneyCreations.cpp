/*
 * Fetches a journey's creations in one query and hands the answer to fromJourney() for conversion,
 * falling back to a shared empty value when the answer holds no journey.
 */
#include "KorvaneAppCore/journeys/JourneyCreations.h"

#include "KorvaneAppCore/journeys/JourneyIdentifier.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/queries/JourneyCreationsQuery.h"

namespace korvane {

const JourneyCreations& JourneyCreations::empty() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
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
    // Returns a copy of the shared value, which the caller may change freely.
    co_return empty();
}

} // namespace korvane
