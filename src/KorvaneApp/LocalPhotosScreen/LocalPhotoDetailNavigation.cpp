/*
 * Answers neighbour questions from the pager's list and passes preview calls on to the shared
 * window. The test for a neighbour only looks at counts, while the fetch may load a page.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailNavigation.h"

#include "KorvaneApp/LocalPhotosScreen/LocalPhotoPager.h"
#include "KorvaneApp/Widgets/PreviewWindow.h"

namespace korvane {

Async<std::optional<LocalImageSummary>> pagerNeighbor(LocalPhotoPager& pager, std::string imageId,
                                                      int offset) {
    std::optional<LocalImageSummary> found = pager.neighbor(imageId, offset);
    // Past the listed end with more to come: one more page, then look again. A photo no longer
    // listed has no neighbours to load.
    if (!found && offset > 0 && pager.hasNextPage() && pager.index(imageId)) {
        co_await pager.loadMore();
        // Still empty if the page added nothing far enough along; there is no second load.
        found = pager.neighbor(imageId, offset);
    }
    co_return found;
}

bool pagerHasNeighbor(const LocalPhotoPager& pager, const std::string& imageId, int offset) {
    const std::optional<std::size_t> index = pager.index(imageId);
    if (!index) {
        return false;
    }
    // Signed arithmetic, so index 0 with offset -1 gives -1 and not a huge unsigned number.
    const auto at = static_cast<long long>(*index) + offset;
    if (at >= 0 && at < static_cast<long long>(pager.images().size())) {
        return true;
    }
    if (offset < 1) {
        return false;
    }
    // With 50 of 120 photos listed, stepping past the last one is still allowed.
    return static_cast<int>(pager.images().size()) < pager.totalCount();
}

Async<bool> presentLocalPreview(std::string path, std::string title) {
    try {
        co_return co_await PreviewWindow::shared().present(std::move(path), std::move(title));
    } catch (const PreviewWindowError& refusal) {
        throw LocalCatalogError(refusal.message());
    }
}

void closeLocalPreview() {
    if (PreviewWindow::exists()) {
        PreviewWindow::shared().close();
    }
}

} // namespace korvane
