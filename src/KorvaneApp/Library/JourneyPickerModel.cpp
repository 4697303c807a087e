/*
 * Lets the user find a journey by keyword and add a set of photos to it. The model holds the state
 * a view shows and reaches the service through two functions given at construction, which the
 * factory binds to the free network functions below. A search stores the keyword where the query's
 * loader reads it and then refetches. Adds run one at a time and end either in a result with
 * counts or in an error text.
 */
#include "KorvaneApp/Library/JourneyPickerModel.h"

#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneAppCore/journeys/JourneyIdentifier.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/mutations/AddImagesToJourneyMutation.h"
#include "KorvaneGraphQL/operations/queries/JourneysQuery.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <set>

namespace korvane {

// The loader captures the shared box, not the model, so it does not depend on the model's
// lifetime. It reads the keyword when it runs, which lets one query serve successive searches.
JourneyPickerModel::JourneyPickerModel(QueryPolicy policy, LoadChoices loadChoices, AddImages addImages,
                                       Clock& clock)
    : query_(SingleQuery<std::vector<JourneyChoice>>::make(
          policy, "The action did not complete",
          [box = box_, load = std::move(loadChoices)] { return load(box->keyword); }, clock))
    , addImages_(std::move(addImages)) {}

// Both functions share ownership of the network service, so it lives as long as either can still
// be called.
std::shared_ptr<JourneyPickerModel> JourneyPickerModel::make(std::shared_ptr<NetworkService> network,
                                                             Clock& clock) {
    QueryPolicy policy;
    policy.staleAfter = std::chrono::seconds(30);
    policy.retries = 1;
    policy.retryDelay = std::chrono::seconds(1);
    return std::make_shared<JourneyPickerModel>(
        policy, [network](std::string keyword) { return loadJourneyChoices(network, std::move(keyword)); },
        [network](std::int64_t journeyId, std::vector<std::int64_t> photoIds) {
            return addImagesToJourney(network, journeyId, std::move(photoIds));
        },
        clock);
}

// Compares after trimming, so a space typed at the end starts no new load. The keyword goes into
// the box before the refetch, because the loader reads it from there.
void JourneyPickerModel::search(std::string_view text) {
    std::string trimmed(trimWhiteSpaceAndNewlines(text));
    if (trimmed == keyword_.get()) {
        return;
    }
    box_->keyword = trimmed;
    keyword_.set(std::move(trimmed));
    (void)query_->refetch();
}

// Reports a failed request through addError and an empty result instead of throwing. A new attempt
// clears the previous error, but a call turned away at the start leaves it as it is.
Async<std::optional<JourneyAddResult>> JourneyPickerModel::add(std::vector<std::int64_t> photoIds,
                                                               JourneyChoice choice) {
    if (adding_.get() || photoIds.empty()) {
        co_return std::nullopt;
    }
    // No suspension lies between the test above and this line, so a second call on the same thread
    // finds the flag set.
    adding_.set(true);
    addError_.set(std::nullopt);
    // Stays empty only when the call threw; an empty list means that the service refused nothing.
    std::optional<std::vector<std::int64_t>> refused;
    std::exception_ptr failure;
    try {
        // The identifiers are passed as a copy, since the counts below still need them.
        refused = co_await addImages_(choice.id, photoIds);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!refused) {
        addError_.set(describeError(failure, "Couldn't add to the journey"));
        adding_.set(false);
        co_return std::nullopt;
    }
    // Counts each refused photo once and ignores identifiers that were not asked for: with photos
    // 1, 2, 3 and refusals 2, 2, 9, the result says 3 requested and 1 failed.
    const std::set<std::int64_t> requested(photoIds.begin(), photoIds.end());
    std::set<std::int64_t> failed;
    for (const std::int64_t id : *refused) {
        if (requested.contains(id)) {
            failed.insert(id);
        }
    }
    adding_.set(false);
    co_return JourneyAddResult{choice.name, static_cast<std::int64_t>(photoIds.size()),
                               static_cast<std::int64_t>(failed.size())};
}

Async<std::vector<JourneyChoice>> loadJourneyChoices(std::shared_ptr<NetworkService> network,
                                                     std::string keyword) {
    using namespace KorvaneAPI;
    // An empty keyword is sent as null rather than as an empty string.
    const NullableInput<std::string> sent =
        keyword.empty() ? NullableInput<std::string>(nullptr) : NullableInput<std::string>(keyword);
    const auto data =
        co_await network->fetch(JourneysQuery(InputPagination{.page = 1, .pageSize = 100}, sent),
                                GraphQLCachePolicy::networkOnly, true);
    std::vector<JourneyChoice> choices;
    for (const auto& edge : data.me().journeys().edges()) {
        JourneyChoice choice{edge.id(),    edge.name(), edge.imageCount(), std::nullopt,
                             std::nullopt, 0,           edge.isSecret()};
        const auto cover = edge.coverImage();
        const auto previews = edge.previewImages();
        const auto first = previews.empty() ? std::nullopt : std::optional(previews.front());
        // A cover without a thumbnail gives way to the first preview image; with neither, the URL
        // stays empty.
        choice.coverURL = cover && cover->thumbnailUrl() ? cover->thumbnailUrl()
                          : first                        ? first->thumbnailUrl()
                                                         : std::nullopt;
        choice.coverBlurhash = cover && cover->blurhash() ? cover->blurhash()
                               : first                    ? first->blurhash()
                                                          : std::nullopt;
        choice.coverRotation = cover ? cover->rotation() : first ? first->rotation() : 0;
        choices.push_back(std::move(choice));
    }
    co_return choices;
}

// Journey and photo identifiers are 64 bits wide in the app and 32 in the mutation, so all are
// converted before anything is sent.
Async<std::vector<std::int64_t>> addImagesToJourney(std::shared_ptr<NetworkService> network,
                                                    std::int64_t journeyId,
                                                    std::vector<std::int64_t> photoIds) {
    const std::int32_t journey = journeyIdentifier32(journeyId);
    std::vector<std::int32_t> wire;
    for (const std::int64_t id : photoIds) {
        wire.push_back(mediaIdentifier32(id));
    }
    const auto data =
        co_await network->perform(KorvaneAPI::AddImagesToJourneyMutation(journey, std::move(wire)));
    co_return data.addImagesToJourney().failedImageIds();
}

} // namespace korvane
