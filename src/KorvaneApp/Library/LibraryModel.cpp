/*
 * Keeps the library screen's paged photos, selection, filter and view settings, and derives the
 * visible state from them on request. make() wires the queries; the photo query reads the filter
 * from a shared box at the moment of each load, so code that changes the filter must update the
 * box before it refetches. uniquePhotos() is the common reading of the pages, on which the grid,
 * the selection and the inspected photo build. applyFilter, reset and notePhotosLanded start a
 * load only while `active` is set, whereas refreshAfterArchiveChange always refetches.
 */
#include "KorvaneApp/Library/LibraryModel.h"

#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Library/ConnectionPage.h"
#include "KorvaneApp/Library/PhotoIdIndex.h"
#include "KorvaneApp/Runtime/UploadLandingWatch.h"
#include "KorvaneAppCore/journeys/JourneyIdentifier.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "KorvaneGraphQL/operations/mutations/ArchiveImagesMutation.h"
#include "KorvaneGraphQL/operations/mutations/UnarchiveImageMutation.h"
#include "KorvaneGraphQL/operations/queries/LibraryScreenQuery.h"

#include <algorithm>
#include <unordered_set>

namespace korvane {

namespace {

// These names identify the saved settings; changing one makes a user's stored choice no longer
// found.
constexpr const char* tileSizeKey = "KorvaneLibraryTileSize";
constexpr const char* inspectorKey = "KorvaneLibraryInspectorShown";

// The two queries differ only in the time they pass here, 30 seconds for photos and 300 for filter
// options; both get one retry after a second.
QueryPolicy policyOf(std::chrono::seconds staleAfter) {
    QueryPolicy policy;
    policy.staleAfter = staleAfter;
    policy.retries = 1;
    policy.retryDelay = std::chrono::seconds(1);
    return policy;
}

} // namespace

// Repeats are dropped and the first position is kept, so 5, 3, 5 becomes 5, 3. The order has
// meaning: inspectedPhoto() takes the last id.
LibrarySelection::LibrarySelection(const std::vector<std::int64_t>& list) {
    std::unordered_set<std::int64_t> seen;
    for (const std::int64_t id : list) {
        if (seen.insert(id).second) {
            ids.push_back(id);
        }
    }
}

// Selected ids in grid order come first, then those the grid does not hold, in selection order.
// Selection 9, 2, 5 against grid 5, 7, 9 gives 5, 9, 2.
std::vector<std::int64_t> LibrarySelection::ordered(const LibrarySelection& selection,
                                                    const std::vector<std::int64_t>& gridOrder) {
    const std::unordered_set<std::int64_t> selected(selection.ids.begin(), selection.ids.end());
    std::vector<std::int64_t> result;
    std::unordered_set<std::int64_t> placed;
    for (const std::int64_t id : gridOrder) {
        if (selected.contains(id) && placed.insert(id).second) {
            result.push_back(id);
        }
    }
    for (const std::int64_t id : selection.ids) {
        // Ids added here are not put into `placed`, so this relies on the selection itself having
        // no repeats.
        if (!placed.contains(id)) {
            result.push_back(id);
        }
    }
    return result;
}

// The network and the filter are taken by value, so the coroutine owns them across the fetch and a
// later filter change does not touch a load under way.
Async<PageResult<SharedPhoto>> loadLibraryPage(std::shared_ptr<NetworkService> network, LibraryFilter filter,
                                               std::int64_t page) {
    using namespace KorvaneAPI;
    const auto input = filter.filterInput();
    // The page number is clamped before it is narrowed to 32 bits, so 0 asks for page 1 and a huge
    // number cannot wrap around.
    LibraryScreenQuery query(
        InputPagination{.page = static_cast<std::int32_t>(std::clamp<std::int64_t>(page, 1, 2147483647)),
                        .pageSize = 24},
        input ? NullableInput<ImageFilter>(*input) : NullableInput<ImageFilter>());
    const auto data = co_await network->fetch(std::move(query), GraphQLCachePolicy::networkOnly, false);
    co_return pageOfConnection<SharedPhoto>(data.images(), [](const auto& edge) {
        return std::make_shared<const PhotoSummary>(PhotoSummary::fromLibraryEdge(edge));
    });
}

std::shared_ptr<LibraryModel> LibraryModel::make(std::shared_ptr<NetworkService> network,
                                                 PreferenceStore* defaults, Clock& clock) {
    std::shared_ptr<LibraryModel> model(new LibraryModel());
    // Held as a plain pointer, so the store must outlive the model; null turns saving off.
    model->defaults_ = defaults;
    // The loader captures the box and not the model, so the query the model owns does not keep the
    // model alive in return. Through the box it still sees a filter set after this point.
    model->query_ = InfiniteQuery<SharedPhoto>::make(
        policyOf(std::chrono::seconds(30)), "The action did not complete",
        [network, box = model->box_](std::int64_t page) {
            return loadLibraryPage(network, box->filter, page);
        },
        clock);
    model->options_ = SingleQuery<LibraryFilterOptions>::make(
        policyOf(std::chrono::seconds(300)), "The action did not complete",
        [network] { return loadFilterOptions(*network); }, clock);
    model->details_ = makePhotoDetailStore(network);
    // All the ids travel in one request here, while unarchiving below sends one request per id, in
    // turn. If one of those throws, the ids before it are already unarchived and the ones after it
    // are not tried.
    model->archiveImages = [network](std::vector<std::int64_t> ids) -> Async<void> {
        std::vector<std::int32_t> wire;
        for (const std::int64_t id : ids) {
            wire.push_back(mediaIdentifier32(id));
        }
        (void)co_await network->perform(KorvaneAPI::ArchiveImagesMutation(std::move(wire)));
    };
    model->unarchiveImages = [network](std::vector<std::int64_t> ids) -> Async<void> {
        for (const std::int64_t id : ids) {
            (void)co_await network->perform(KorvaneAPI::UnarchiveImageMutation(mediaIdentifier32(id)));
        }
    };
    // The values are set directly and not through the setters, which would write them straight
    // back to the store. An unknown or missing size becomes medium, and the inspector is shown
    // unless false was stored.
    if (defaults) {
        const auto stored = defaults->stringValue(tileSizeKey);
        model->tileSize_.set(stored ? libraryTileSizeFromRawValue(*stored).value_or(LibraryTileSize::medium)
                                    : LibraryTileSize::medium);
        model->inspectorShown_.set(defaults->boolValue(inspectorKey).value_or(true));
    }
    return model;
}

void LibraryModel::setTileSize(LibraryTileSize size) {
    tileSize_.set(size);
    if (defaults_) {
        defaults_->setString(tileSizeKey, rawValue(size));
    }
}

void LibraryModel::setInspectorShown(bool shown) {
    inspectorShown_.set(shown);
    if (defaults_) {
        defaults_->set(inspectorKey, shown);
    }
}

// Pages can overlap: a photo landing between two page loads pushes the last photo of page 1 onto
// page 2. The first occurrence is kept, so each id shows up once, in page order.
std::vector<SharedPhoto> LibraryModel::uniquePhotos() const {
    std::vector<SharedPhoto> unique;
    const auto& pages = query_->pages();
    if (!pages) {
        return unique;
    }
    // The sum counts repeats too, which makes it an upper bound for both reservations.
    std::size_t count = 0;
    for (const auto& page : *pages) {
        count += page.items.size();
    }
    unique.reserve(count);
    PhotoIdIndex seen;
    seen.reserve(count);
    for (const auto& page : *pages) {
        for (const SharedPhoto& photo : page.items) {
            if (seen.insert(photo->id, 0)) {
                unique.push_back(photo);
            }
        }
    }
    return unique;
}

// Copies every photo, unlike uniquePhotos(), which only shares them.
std::vector<PhotoSummary> LibraryModel::photos() const {
    std::vector<PhotoSummary> unique;
    const auto shown = uniquePhotos();
    unique.reserve(shown.size());
    for (const SharedPhoto& photo : shown) {
        unique.push_back(*photo);
    }
    return unique;
}

// This is the total reported with the first page, not the number loaded so far; before any page is
// there it comes to 0.
std::int64_t LibraryModel::totalCount() const {
    const auto& pages = query_->pages();
    if (pages && !pages->empty()) {
        return pages->front().totalCount;
    }
    return static_cast<std::int64_t>(uniquePhotos().size());
}

LibraryScreenState LibraryModel::state(Instant now, const Text::TimeZone& zone,
                                       const Text::Locale& locale) const {
    LibraryScreenState state;
    const auto& pages = query_->pages();
    const bool loaded = pages && !pages->empty();
    state.subtitle = loaded ? DisplayFormat::formatPhotoCount(pages->front().totalCount, locale) : "Loading…";
    // An error takes over the screen only while there are no pages; a refresh that fails later
    // leaves the loaded grid in place.
    if (query_->status() == QueryStatus::error && !pages) {
        state.content = LibraryScreenState::Failed{query_->errorMessage().value_or("")};
        return state;
    }
    if (query_->status() == QueryStatus::pending || !pages) {
        state.content = LibraryScreenState::Loading{};
        return state;
    }
    auto list = uniquePhotos();
    if (list.empty()) {
        // An active filter tells a search without results from a library that has no photos.
        state.content = filter().isActive() ? LibraryScreenState::Content(LibraryScreenState::NoMatches{})
                                            : LibraryScreenState::Content(LibraryScreenState::Empty{});
        return state;
    }
    state.content = LibraryScreenState::Grid{groupPhotosByDay(std::move(list), now, zone, locale)};
    // The order of the tests matters: a running load hides an earlier failure, and a failure is
    // tested before hasNextPage, which would otherwise ask the user to scroll on.
    if (query_->isFetchingNextPage()) {
        state.footer = LibraryFooter::of(LibraryFooter::Kind::loadingMore);
    } else if (query_->isFetchNextPageError()) {
        state.footer = LibraryFooter::of(LibraryFooter::Kind::loadMoreFailed);
    } else if (loaded && pages->back().hasNextPage) {
        state.footer = LibraryFooter::of(LibraryFooter::Kind::scrollForMore);
    } else {
        state.footer = LibraryFooter::allLoaded(totalCount());
    }
    return state;
}

std::optional<PhotoSummary> LibraryModel::inspectedPhoto() const {
    const auto& ids = selection().ids;
    if (ids.empty()) {
        return std::nullopt;
    }
    for (const SharedPhoto& photo : uniquePhotos()) {
        // The last id is the one that joined the selection latest, because select() appends new
        // ones. If its photo is not among the loaded pages, nothing is inspected.
        if (photo->id == ids.back()) {
            return *photo;
        }
    }
    return std::nullopt;
}

std::vector<PhotoSummary> LibraryModel::selectedPhotos() const {
    const auto list = uniquePhotos();
    std::vector<std::int64_t> gridOrder;
    for (const SharedPhoto& photo : list) {
        gridOrder.push_back(photo->id);
    }
    std::vector<PhotoSummary> result;
    for (const std::int64_t id : LibrarySelection::ordered(selection(), gridOrder)) {
        const auto found =
            std::find_if(list.begin(), list.end(), [id](const SharedPhoto& p) { return p->id == id; });
        // A selected id without a loaded photo is left out, so the result can be shorter than the
        // selection.
        if (found != list.end()) {
            result.push_back(**found);
        }
    }
    return result;
}

void LibraryModel::applyFilter(const LibraryFilter& newFilter) {
    if (newFilter == filter_.get()) {
        return;
    }
    // Compared before the filter is overwritten. Typing a first character changes the filter but
    // not its arguments, so the new text is stored while the selection and the pages stay.
    const bool sameArguments = newFilter.arguments() == filter_.get().arguments();
    filter_.set(newFilter);
    // Must come before the refetch below, since the loader reads the filter from the box and would
    // otherwise ask with the old one.
    box_->filter = newFilter;
    if (sameArguments) {
        return;
    }
    selection_.set({});
    query_->reset();
    if (active) {
        (void)query_->refetch();
    }
}

// Ids already selected keep their order, new ones follow in grid order, and ids not loaded come
// last. Selection 7, 3 with 3, 5, 9 asked for and a grid of 9, 5, 3 becomes 3, 9, 5, so 5 is then
// the inspected one.
void LibraryModel::select(const std::set<std::int64_t>& ids) {
    std::vector<std::int64_t> order;
    std::unordered_set<std::int64_t> placed;
    for (const std::int64_t id : selection().ids) {
        if (ids.contains(id) && placed.insert(id).second) {
            order.push_back(id);
        }
    }
    for (const SharedPhoto& photo : uniquePhotos()) {
        if (ids.contains(photo->id) && placed.insert(photo->id).second) {
            order.push_back(photo->id);
        }
    }
    for (const std::int64_t id : ids) { // ascending
        if (placed.insert(id).second) {
            order.push_back(id);
        }
    }
    LibrarySelection next(order);
    // An unchanged selection is not set again.
    if (next != selection_.get()) {
        selection_.set(std::move(next));
    }
}

void LibraryModel::selectOnly(std::int64_t id) {
    selection_.set(LibrarySelection({id}));
}

void LibraryModel::clearSelection() {
    if (!selection_.get().ids.empty()) {
        selection_.set({});
    }
}

// Keeps only ids whose photos are loaded, so a call while there are no pages empties the
// selection.
void LibraryModel::pruneSelection() {
    if (selection_.get().ids.empty()) {
        return;
    }
    std::unordered_set<std::int64_t> loaded;
    for (const SharedPhoto& photo : uniquePhotos()) {
        loaded.insert(photo->id);
    }
    std::vector<std::int64_t> kept;
    for (const std::int64_t id : selection_.get().ids) {
        if (loaded.contains(id)) {
            kept.push_back(id);
        }
    }
    // `kept` is drawn from the selection in order, so equal sizes already mean equal content.
    if (kept.size() != selection_.get().ids.size()) {
        selection_.set(LibrarySelection(kept));
    }
}

void LibraryModel::loadMoreIfNeeded(std::optional<std::int64_t> lastVisibleRow, std::int64_t rowCount) {
    if (!lastVisibleRow) {
        return;
    }
    // Looks five rows past the last visible one, but not beyond the end. Of 100 rows, the next
    // page is asked for from visible row 90 on, as 90 + 5 reaches 95; with five rows or fewer the
    // test always passes.
    const std::int64_t target = std::min(*lastVisibleRow + 5, std::max<std::int64_t>(rowCount - 1, 0));
    const auto& pages = query_->pages();
    const bool hasNext = pages && !pages->empty() && pages->back().hasNextPage;
    // After a failed page, scrolling does not ask again on its own; otherwise each scroll step
    // near the end would repeat the failing request.
    if (target >= rowCount - 5 && hasNext && !query_->isFetchingNextPage() &&
        !query_->isFetchNextPageError()) {
        (void)query_->fetchNextPage();
    }
}

// Has no row test and is stricter about timing than loadMoreIfNeeded: any fetch under way holds it
// back, not only one for the next page.
void LibraryModel::loadMore() {
    const auto& pages = query_->pages();
    if (pages && !pages->empty() && pages->back().hasNextPage && !query_->isFetching() &&
        !query_->isFetchNextPageError()) {
        (void)query_->fetchNextPage();
    }
}

Async<void> LibraryModel::refreshAfterArchiveChange(std::vector<std::int64_t> ids) {
    // Holds the model until the refetch has finished, even if its other owners let go of it
    // meanwhile.
    auto self = shared_from_this();
    for (const std::int64_t id : ids) {
        details_->remove(id);
    }
    std::unordered_set<std::int64_t> keep;
    for (const SharedPhoto& photo : uniquePhotos()) {
        keep.insert(photo->id);
    }
    // The loaded pages still contain the changed photos at this point, so their ids are taken out
    // by hand; pruneSelection() would keep them selected until the new pages arrive.
    for (const std::int64_t id : ids) {
        keep.erase(id);
    }
    std::vector<std::int64_t> kept;
    for (const std::int64_t id : selection_.get().ids) {
        if (keep.contains(id)) {
            kept.push_back(id);
        }
    }
    if (kept.size() != selection_.get().ids.size()) {
        selection_.set(LibrarySelection(kept));
    }
    query_->invalidate();
    // Awaited, so the caller resumes only after the refetch has ended, and a failure it throws
    // reaches the caller.
    co_await query_->refetch();
}

void LibraryModel::reset() {
    query_->reset();
    options_->reset();
    details_->reset();
    selection_.set({});
    filter_.set(LibraryFilter());
    // The visible filter and the loader's copy must be cleared together, before the refetch, or
    // the new pages would still be narrowed.
    box_->filter = LibraryFilter();
    if (active) {
        (void)query_->refetch();
        (void)options_->refetch();
    }
}

void LibraryModel::notePhotosLanded() {
    query_->invalidate();
    // The options are only marked here and not fetched again; just the photos are reloaded at
    // once.
    options_->invalidate();
    if (active) {
        (void)query_->refetch();
    }
}

// The transfers are held weakly, so watching does not prolong their life. A second call replaces
// the watch held before.
void LibraryModel::watchLandings(std::weak_ptr<const UploadRevisions> transfers) {
    // The watch is the model's own and ends with it.
    landing_ = std::make_shared<UploadLandingWatch>(
        std::move(transfers), [this] { notePhotosLanded(); }, nullptr);
}

} // namespace korvane
