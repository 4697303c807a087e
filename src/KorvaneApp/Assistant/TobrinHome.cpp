/*
 * Loads a page of the newest photos and one of journeys, and builds four suggestions from such
 * lists. load works on the GUI thread, asks for photos first and journeys second, and publishes
 * each list as soon as it is complete, so a failure of one request does not cost the other.
 * suggestions depends on its arguments alone: up to three personal entries come first, and general
 * ones fill the rest.
 */
#include "KorvaneApp/Assistant/TobrinHome.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneAppCore/assistant/ChatLibraryItems.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneGraphQL/operations/queries/ImagesQuery.h"
#include "KorvaneGraphQL/operations/queries/JourneysQuery.h"

#include <exception>

namespace korvane {

namespace {

using namespace KorvaneAPI;

// A suggestion tied to no item: its reference and picture stay empty. The values are given by
// position, so their order must follow the fields of TobrinSuggestion.
TobrinSuggestion general(std::string id, std::string title, std::string subtitle, std::string prompt,
                         std::string symbol) {
    return {std::move(id), std::move(title), std::move(subtitle), std::move(prompt),
            std::nullopt,  std::nullopt,     std::move(symbol)};
}

// Zero is written out as "0 photos" here, unlike in photoCountText, which gives none.
std::string photosText(std::int64_t count) {
    return count == 1 ? "1 photo" : std::to_string(count) + " photos";
}

} // namespace

std::vector<TobrinSuggestion> TobrinSuggestion::suggestions(const std::vector<PhotoEntity>& photos,
                                                            const std::vector<AlbumEntity>& journeys,
                                                            const TobrinTextLookup& text) {
    // Points into the caller's list, which does not change during the call, and keeps its order.
    std::vector<const AlbumEntity*> owned;
    for (const AlbumEntity& journey : journeys) {
        if (journey.owned) {
            owned.push_back(&journey);
        }
    }

    std::vector<TobrinSuggestion> out;
    if (!owned.empty()) {
        const AlbumEntity& story = *owned.front();
        out.push_back({"story:" + std::to_string(story.id), "Write the story of " + story.name,
                       photosText(story.photoCount), "Write a short story for this journey, in my voice.",
                       AssistantEntity(story).contextRef(), story.cover, "book"});
    }
    if (!photos.empty()) {
        // The first photo is the latest only when the list comes newest first, the order load
        // requests.
        const PhotoEntity& latest = photos.front();
        out.push_back({"critique:" + std::to_string(latest.id), "What works in my latest photo?",
                       latest.name.empty() ? "Just uploaded" : latest.name,
                       "What works in this photo, and what would make it stronger?",
                       AssistantEntity(latest).contextRef(), latest.thumbnail, "photo"});
    }
    // With two or more journeys the second one is offered, so the story and the frames differ.
    const AlbumEntity* frames = owned.size() >= 2 ? owned[1] : owned.empty() ? nullptr : owned[0];
    // A choice needs at least two photos. A single journey with five serves both the story and the
    // frames; when the second of two has just one, the entry is left out and the first is not
    // tried instead.
    if (frames && frames->photoCount >= 2) {
        out.push_back({"best:" + std::to_string(frames->id), "Pick the best frames", "From " + frames->name,
                       "Pick the strongest frames in this journey and tell me why.",
                       AssistantEntity(*frames).contextRef(), frames->cover, "sparkles"});
    }

    // Each of these texts serves as both title and prompt below, so a new wording changes the two
    // together.
    const std::string plan = text("chat.welcome.chatSuggestion2");
    const std::string most = text("chat.welcome.chatSuggestion1");
    const std::string story = text("chat.welcome.chatSuggestion3");
    const TobrinSuggestion fallbacks[] = {
        general("plan", plan, "Sun times and where to stand", plan, "sunrise"),
        general("most", most, "Across your whole library", most, "chart.bar"),
        general("story", story, "From the photos you choose", story, "text.book.closed"),
        general("sharpest", "Find my sharpest frames", "Across the last 30 days",
                "Find my sharpest photos from the last 30 days.", "scope"),
    };
    // With one owned journey of ten photos and no photo list, two personal entries exist and
    // "plan" and "most" are added. With three personal entries only "plan" fits; with none, all
    // four are used.
    for (const TobrinSuggestion& fallback : fallbacks) {
        if (out.size() < 4) {
            out.push_back(fallback);
        }
    }
    return out;
}

Async<void> TobrinHomeModel::load(std::shared_ptr<NetworkService> network) {
    co_await switchTo(GuiThread::executor());
    try {
        const auto data = co_await network->fetch(
            ImagesQuery(
                InputPagination{.page = 1, .pageSize = photoCount}, NullableInput<ImageFilter>(),
                NullableInput<EnumValue<ImageOrderBy>>(EnumValue<ImageOrderBy>(ImageOrderBy::createdAtDesc))),
            GraphQLCachePolicy::networkOnly, true);
        // The await must have resumed on the GUI thread before the model's values are set.
        GuiThread::assertIsolated();
        std::vector<PhotoEntity> photos;
        for (const auto& edge : data.images().edges()) {
            photos.push_back(ChatLibraryItems::photo(edge));
        }
        // Set only once the whole list is built, so an exception while converting leaves the
        // former photos in place.
        photos_.set(std::move(photos));
    } catch (const CancellationError&) {
        // Cancellation has to be caught ahead of the general handler, which would swallow it and
        // let a cancelled load go on to the journeys.
        throw;
    } catch (...) {
        // The photos stay as they were; the journeys are still asked for.
    }
    try {
        const auto data = co_await network->fetch(
            JourneysQuery(InputPagination{.page = 1, .pageSize = journeyCount}, NullableInput<std::string>()),
            GraphQLCachePolicy::networkOnly, true);
        GuiThread::assertIsolated();
        std::vector<AlbumEntity> journeys;
        for (const auto& edge : data.me().journeys().edges()) {
            // Secret journeys are dropped after the page has arrived, so fewer than journeyCount
            // may remain.
            if (!edge.isSecret()) {
                journeys.push_back(ChatLibraryItems::album(edge));
            }
        }
        journeys_.set(std::move(journeys));
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // The journeys stay as they were.
    }
    // Also set when both requests failed: it tells that a load ran to its end, not that the lists
    // hold anything. A cancelled request leaves before this point.
    hasLoaded_.set(true);
}

} // namespace korvane
