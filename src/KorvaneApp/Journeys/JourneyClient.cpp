/*
 * Turns the journey screens' calls into GraphQL requests and the typed answers back into the
 * application's own values. The usual path is to switch to the GUI thread's executor, narrow the
 * identifiers to 32 bits, copy the network pointer into a local, await the request and convert
 * what came back. The three media edits share one template that takes the mutation and a small
 * reader for its answer. Exceptions are not caught here, so a failed request reaches the caller as
 * thrown, while a journey the service does not return becomes an empty optional.
 */
#include "KorvaneApp/Journeys/JourneyClient.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneAppCore/journeys/JourneyIdentifier.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/mutations/AddImagesToJourneyMutation.h"
#include "KorvaneGraphQL/operations/mutations/AddVideosToJourneyMutation.h"
#include "KorvaneGraphQL/operations/mutations/CreateJourneyMutation.h"
#include "KorvaneGraphQL/operations/mutations/DeleteJourneyMutation.h"
#include "KorvaneGraphQL/operations/mutations/RemoveVideosFromJourneyMutation.h"
#include "KorvaneGraphQL/operations/mutations/UpdateJourneyMutation.h"
#include "KorvaneGraphQL/operations/queries/DesktopJourneyHeroQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopJourneysQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopLibraryQuery.h"
#include "KorvaneGraphQL/operations/queries/JourneyDetailQuery.h"
#include "KorvaneGraphQL/operations/queries/JourneyMediaQuery.h"
#include "KorvaneGraphQL/operations/queries/VideosQuery.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <algorithm>
#include <limits>

namespace korvane {

namespace {

using namespace KorvaneAPI;

// The detail model reads a journey again right after changing it; a cached answer could bring back
// the media just removed.
constexpr GraphQLCachePolicy queryPolicy = GraphQLCachePolicy::networkOnly;

// Page numbers and sizes come from the screens as small positive values; an absurd one is
// brought to the nearest value the service can carry rather than wrapped.
std::int32_t pageNumber(std::int64_t value) {
    // The clamp runs in 64 bits before the cast: 3,000,000,000 becomes 2,147,483,647, where a bare
    // cast would give -1,294,967,296. Zero and negative values within the 32-bit range pass
    // through unchanged.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

InputPagination pagination(std::int64_t page, std::int64_t pageSize) {
    return InputPagination{.page = pageNumber(page), .pageSize = pageNumber(pageSize)};
}

// Keeps the order and any duplicates of the input. One identifier out of range throws out of the
// loop, so the whole batch is given up rather than sent in part.
std::vector<std::int32_t> mediaIdentifiers(const std::vector<std::int64_t>& ids) {
    std::vector<std::int32_t> wire;
    wire.reserve(ids.size());
    for (const std::int64_t id : ids) {
        wire.push_back(mediaIdentifier32(id));
    }
    return wire;
}

// A template because each query has its own page info type. The values fill PageResult by
// position, so they must stay in the order of its fields; the page number is the one the service
// reports, not the one asked for.
template <class Item, class Info> PageResult<Item> pageOf(std::vector<Item> items, const Info& info) {
    return {std::move(items), info.page(), info.totalCount(), info.totalPages(), info.hasNextPage()};
}

// Awaited before a request is built, so that network_ is read and the identifiers are checked
// after the switch.
Async<void> onMain() {
    co_await switchTo(GuiThread::executor());
}

// Adds media to a journey or takes them off with `Mutation`; `answerOf` reads its data. `network`
// is the client's own, which the caller holds while it waits.
template <class Mutation, class AnswerOf>
Async<JourneyChangeAnswer> changeJourneyMedia(const std::shared_ptr<NetworkService>& network,
                                              std::int64_t journeyId, std::vector<std::int64_t> mediaIds,
                                              AnswerOf answerOf) {
    co_await onMain();
    // Both conversions come before perform, so a bad journey or media identifier throws while the
    // service is still unchanged.
    const std::int32_t id = journeyIdentifier32(journeyId);
    auto wire = mediaIdentifiers(mediaIds);
    // The parameter is a reference to the client's member; this copy keeps the service alive while
    // the coroutine is suspended, even if the client goes away.
    auto held = network;
    const auto data = co_await held->perform(Mutation(id, std::move(wire)));
    // The reader must return plain values, since the data it reads ends with this coroutine.
    co_return answerOf(data);
}

} // namespace

NetworkJourneyClient::NetworkJourneyClient(std::shared_ptr<NetworkService> network)
    : network_(std::move(network)) {}

Async<PageResult<JourneySummary>> NetworkJourneyClient::journeys(std::int64_t page, std::int64_t pageSize,
                                                                 std::optional<std::string> keyword) {
    co_await onMain();
    // Stays as constructed when there is no keyword or only white space, so a search box holding
    // blanks lists the journeys like an empty one. A keyword of "  Rome " is sent as "Rome".
    NullableInput<std::string> sent;
    if (keyword) {
        std::string trimmed(trimWhiteSpaceAndNewlines(*keyword));
        if (!trimmed.empty()) {
            sent = NullableInput<std::string>(std::move(trimmed));
        }
    }
    // After the wait only locals are used, not members, so this copy is all the rest of the method
    // needs. The other methods follow the same pattern.
    auto network = network_;
    const auto data = co_await network->fetch(
        DesktopJourneysQuery(pagination(page, pageSize), std::move(sent)), queryPolicy, true);
    const auto list = data.me().journeys();
    std::vector<JourneySummary> items;
    for (const auto& edge : list.edges()) {
        items.push_back(JourneySummary::fromCard(edge.fragments().desktopJourneyCard()));
    }
    co_return pageOf(std::move(items), list.pageInfo());
}

// An empty result means the service answered without a journey; a failed request throws instead.
// The detail model relies on the difference to choose its message.
Async<std::optional<JourneyDetailData>>
NetworkJourneyClient::detail(std::int64_t journeyId, std::int64_t page, std::int64_t pageSize) {
    co_await onMain();
    const std::int32_t id = journeyIdentifier32(journeyId);
    auto network = network_;
    const auto data =
        co_await network->fetch(JourneyDetailQuery(id, pagination(page, pageSize)), queryPolicy, true);
    const auto journey = data.me().journey();
    if (!journey) {
        co_return std::nullopt;
    }
    co_return JourneyDetailData::fromDetail(*journey);
}

// Asks for photos and videos in one list. The detail model uses it for the first page and, when
// that list is shown, for the later ones, so the paging arguments must mean the same on each call.
Async<std::optional<JourneyMediaPage>> NetworkJourneyClient::media(std::int64_t journeyId, std::int64_t page,
                                                                   std::int64_t pageSize) {
    co_await onMain();
    const std::int32_t id = journeyIdentifier32(journeyId);
    auto network = network_;
    const auto data =
        co_await network->fetch(JourneyMediaQuery(id, pagination(page, pageSize)), queryPolicy, true);
    const auto journey = data.me().journey();
    if (!journey) {
        co_return std::nullopt;
    }
    co_return JourneyMediaPage::fromJourney(*journey);
}

// Reads the same card fragment as the journeys list, so a header and a list entry are built by one
// conversion.
Async<std::optional<JourneySummary>> NetworkJourneyClient::hero(std::int64_t journeyId) {
    co_await onMain();
    const std::int32_t id = journeyIdentifier32(journeyId);
    auto network = network_;
    const auto data = co_await network->fetch(DesktopJourneyHeroQuery(id), queryPolicy, true);
    const auto journey = data.me().journey();
    if (!journey) {
        co_return std::nullopt;
    }
    co_return JourneySummary::fromCard(journey->fragments().desktopJourneyCard());
}

// The service can refuse some of the videos without failing the request; those come back in
// failedIds, so a normal return does not mean that all were added.
Async<JourneyChangeAnswer> NetworkJourneyClient::addVideos(std::int64_t journeyId,
                                                           std::vector<std::int64_t> videoIds) {
    co_return co_await changeJourneyMedia<AddVideosToJourneyMutation>(
        network_, journeyId, std::move(videoIds), [](const auto& data) {
            const auto answer = data.addVideosToJourney();
            return JourneyChangeAnswer{answer.changedCount(), answer.failedVideoIds(),
                                       answer.journey().videoCount()};
        });
}

// The new video count lets the detail model correct its total before its reload has answered.
Async<JourneyChangeAnswer> NetworkJourneyClient::removeVideos(std::int64_t journeyId,
                                                              std::vector<std::int64_t> videoIds) {
    co_return co_await changeJourneyMedia<RemoveVideosFromJourneyMutation>(
        network_, journeyId, std::move(videoIds), [](const auto& data) {
            const auto answer = data.removeVideosFromJourney();
            return JourneyChangeAnswer{answer.changedCount(), answer.failedVideoIds(),
                                       answer.journey().videoCount()};
        });
}

// This mutation's answer is read without a changed count, so callers have to work from the failed
// identifiers. The last value is the number of images here, not of videos.
Async<JourneyChangeAnswer> NetworkJourneyClient::addPhotos(std::int64_t journeyId,
                                                           std::vector<std::int64_t> imageIds) {
    co_return co_await changeJourneyMedia<AddImagesToJourneyMutation>(
        network_, journeyId, std::move(imageIds), [](const auto& data) {
            const auto answer = data.addImagesToJourney();
            return JourneyChangeAnswer{std::nullopt, answer.failedImageIds(), answer.journey().imageCount()};
        });
}

// Sends an update that sets just the journey's identifier and the cover; the other fields stay as
// constructed. The answer is dropped, so a caller that shows the cover has to read the card again.
Async<void> NetworkJourneyClient::useCreationAsCover(std::int64_t journeyId, std::int64_t pictureId) {
    co_await onMain();
    UpdateJourneyInput input{.id = journeyIdentifier32(journeyId)};
    input.aiCoverMessageId = NullableInput<std::int32_t>(mediaIdentifier32(pictureId));
    auto network = network_;
    (void)co_await network->perform(UpdateJourneyMutation(std::move(input)));
}

// Returning without an exception is the only sign of success.
Async<void> NetworkJourneyClient::deleteJourney(std::int64_t journeyId) {
    co_await onMain();
    const std::int32_t id = journeyIdentifier32(journeyId);
    auto network = network_;
    (void)co_await network->perform(DeleteJourneyMutation(id));
}

// Pages through the library's images, not a journey's; libraryPhotoItem picks the newest edit of
// each one for display.
Async<PageResult<JourneyMediaPhoto>> NetworkJourneyClient::libraryPhotos(std::int64_t page,
                                                                         std::int64_t pageSize) {
    co_await onMain();
    auto network = network_;
    const auto data =
        co_await network->fetch(DesktopLibraryQuery(pagination(page, pageSize)), queryPolicy, true);
    const auto images = data.images();
    std::vector<JourneyMediaPhoto> items;
    for (const auto& edge : images.edges()) {
        items.push_back(libraryPhotoItem(edge));
    }
    co_return pageOf(std::move(items), images.pageInfo());
}

Async<PageResult<JourneyVideoItem>> NetworkJourneyClient::libraryVideos(std::int64_t page,
                                                                        std::int64_t pageSize) {
    co_await onMain();
    VideoFilter filter;
    // Only completed videos are asked for, so the page totals count just those and a page is not
    // thinned out by filtering on this side.
    filter.status = NullableInput<std::vector<EnumValue<VideoStatus>>>(
        std::vector<EnumValue<VideoStatus>>{EnumValue<VideoStatus>(VideoStatus::completed)});
    auto network = network_;
    // The order is passed as null, which leaves the sorting to the service; items are kept in the
    // order received.
    const auto data = co_await network->fetch(VideosQuery(NullableInput<VideoFilter>(std::move(filter)),
                                                          pagination(page, pageSize),
                                                          NullableInput<EnumValue<VideoOrderBy>>(nullptr)),
                                              queryPolicy, true);
    const auto videos = data.videos();
    std::vector<JourneyVideoItem> items;
    for (const auto& edge : videos.edges()) {
        // The braces fill JourneyVideoItem by position, so a change to the order of its fields
        // must be made here too.
        items.push_back({edge.id(), edge.title(), edge.thumbnailUrl(), edge.blurhash(),
                         edge.durationSeconds(), edge.width(), edge.height(), std::nullopt});
    }
    co_return pageOf(std::move(items), videos.pageInfo());
}

// The caller fills the input completely; only the new journey's identifier is kept from the
// answer.
Async<std::int64_t> NetworkJourneyClient::createJourney(CreateJourneyInput input) {
    co_await onMain();
    auto network = network_;
    const auto data = co_await network->perform(CreateJourneyMutation(std::move(input)));
    co_return data.createJourney().id();
}

// The input already carries its identifier in 32-bit form, so an out-of-range journey has to be
// caught where the input is built.
Async<void> NetworkJourneyClient::updateJourney(UpdateJourneyInput input) {
    co_await onMain();
    auto network = network_;
    (void)co_await network->perform(UpdateJourneyMutation(std::move(input)));
}

Async<JourneyCreations> NetworkJourneyClient::creations(std::int64_t journeyId) {
    co_await onMain();
    auto network = network_;
    // The identifier goes on in 64 bits, without the narrowing done elsewhere. The load borrows
    // the service by reference, so it must be awaited here, while the local pointer still holds
    // it.
    co_return co_await JourneyCreations::load(journeyId, *network);
}

} // namespace korvane
