/*
 * Fills the photo list from a paged source: load replaces it from offset 0, loadMore appends from
 * the count already listed. Only load advances the generation, while loadMore just notes the
 * current one, so a new load discards a page still on its way and a page never discards a load.
 * Both await the source first and compare generations before they touch the observed state.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoPager.h"

#include "Base/Error.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"

#include <algorithm>
#include <exception>
#include <set>

namespace korvane {

LocalPhotoPager::LocalPhotoPager(PageSource pages)
    : pages_(std::move(pages)) {}

LocalPhotoPager::LocalPhotoPager(const std::shared_ptr<LocalCatalogService>& service)
    : pages_([weak = std::weak_ptr<LocalCatalogService>(service)](
                 std::string folderId, int offset, int limit) -> Async<LocalCatalogStore::Page> {
        // The lock keeps the service alive until the page has arrived; between requests the pager
        // holds only a weak reference. With the service gone, the throw becomes load's error text,
        // while loadMore swallows it.
        auto catalog = weak.lock();
        if (!catalog) {
            throw Error("The local photo action failed");
        }
        co_return co_await catalog->page(std::move(folderId), offset, limit);
    }) {}

Async<void> LocalPhotoPager::load(std::optional<std::string> folderId) {
    const std::uint64_t generation = ++generation_;
    if (folderId != folderId_.get()) {
        folderId_.set(folderId);
        images_.set({});
        totalCount_.set(0);
        error_.set(std::nullopt);
        loadingMore_.set(false);
    }
    if (!folderId) {
        // A load overtaken by this one returns without touching the flags, so the pending state
        // has to be cleared here.
        isPending_.set(false);
        co_return;
    }
    if (images_.get().empty()) {
        isPending_.set(true);
        error_.set(std::nullopt);
    }
    // A reload of the shown folder asks for at least as many photos as are listed, so the
    // visible list keeps its length.
    const int limit = std::max(pageSize, static_cast<int>(images_.get().size()));
    std::exception_ptr failure;
    std::optional<LocalCatalogStore::Page> page;
    try {
        page = co_await pages_(*folderId, 0, limit);
    } catch (...) {
        failure = std::current_exception();
    }
    if (generation != generation_) {
        co_return;
    }
    if (page) {
        images_.set(std::move(page->images));
        totalCount_.set(page->total);
        error_.set(std::nullopt);
    } else if (images_.get().empty()) {
        // Only an empty list takes the error; a failed reload keeps the photos already shown and
        // leaves the error unset.
        error_.set(errorMessageOrFallback(failure, "The local photo action failed"));
    }
    isPending_.set(false);
    // A loadMore overtaken by this load leaves its flag set. Without this reset, every later
    // loadMore would be refused.
    loadingMore_.set(false);
}

Async<void> LocalPhotoPager::loadMore() {
    if (!folderId_.get() || isPending_.get() || loadingMore_.get() || !hasNextPage()) {
        co_return;
    }
    loadingMore_.set(true);
    const std::uint64_t generation = generation_;
    std::optional<LocalCatalogStore::Page> page;
    try {
        page = co_await pages_(*folderId_.get(), static_cast<int>(images_.get().size()), pageSize);
    } catch (...) {
        // Silent: the footer falls back to "Scroll to load more" and the next tile near the
        // end asks again. A cancelled load ends here too, so that the next one may start.
    }
    if (generation != generation_) {
        co_return;
    }
    if (page) {
        std::set<std::string> listed;
        for (const LocalImageSummary& image : images_.get()) {
            listed.insert(image.id);
        }
        // Always tells, also when nothing new came: the footer's state follows the answer.
        images_.modify([&](std::vector<LocalImageSummary>& images) {
            // Offsets shift when the catalog changes between two requests, so a page may repeat
            // listed photos. With a and b listed, a page of b and c appends only c.
            for (LocalImageSummary& image : page->images) {
                if (listed.insert(image.id).second) {
                    images.push_back(std::move(image));
                }
            }
        });
        totalCount_.set(page->total);
    }
    loadingMore_.set(false);
}

std::optional<std::size_t> LocalPhotoPager::index(const std::string& imageId) const {
    const auto& list = images_.get();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == imageId) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<LocalImageSummary> LocalPhotoPager::neighbor(const std::string& imageId, int offset) const {
    const auto position = index(imageId);
    if (!position) {
        return std::nullopt;
    }
    // Signed arithmetic lets a step before the start show as negative: position 0 with offset -1
    // gives -1 and returns none, where an unsigned index would wrap round.
    const auto target = static_cast<long long>(*position) + offset;
    const auto& list = images_.get();
    if (target < 0 || target >= static_cast<long long>(list.size())) {
        return std::nullopt;
    }
    return list[static_cast<std::size_t>(target)];
}

} // namespace korvane
