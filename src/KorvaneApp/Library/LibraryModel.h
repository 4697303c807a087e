#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Library/DetailStore.h"
#include "KorvaneApp/Library/LibraryDays.h"
#include "KorvaneApp/Library/LibraryFilter.h"
#include "KorvaneApp/Library/PhotoDetail.h"
#include "KorvaneApp/Library/PhotoSummary.h"
#include "KorvaneApp/Runtime/InfiniteQuery.h"
#include "KorvaneApp/Runtime/SingleQuery.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

class UploadLandingWatch;
class UploadRevisions;

class NetworkService;
class PreferenceStore;

// Selected photo ids in selection order, without repeats.
struct LibrarySelection {
    std::vector<std::int64_t> ids;

    LibrarySelection() = default;
    explicit LibrarySelection(const std::vector<std::int64_t>& ids);
    bool operator==(const LibrarySelection&) const = default;

    // The selected ids found in `gridOrder`, in that order, then the others in selection order.
    static std::vector<std::int64_t> ordered(const LibrarySelection& selection,
                                             const std::vector<std::int64_t>& gridOrder);
};

struct LibraryScreenState {
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct Grid {
        std::vector<PhotoDateGroup> groups;
        bool operator==(const Grid&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    struct NoMatches {
        bool operator==(const NoMatches&) const = default;
    };
    using Content = std::variant<Failed, Grid, Loading, Empty, NoMatches>;

    std::string subtitle;
    Content content = Loading{};
    std::optional<LibraryFooter> footer;
    bool operator==(const LibraryScreenState&) const = default;
};

// The cloud library screen's model: the paged photos, the filter, the selection, the tile size
// and inspector switch (kept in the user defaults), the filter choices, the photo details and
// the archive actions. Main thread.
class LibraryModel : public std::enable_shared_from_this<LibraryModel> {
public:
    using ChangeImages = std::function<Async<void>(std::vector<std::int64_t> ids)>;

    // `defaults` may be null (nothing is persisted); it must outlive the model.
    static std::shared_ptr<LibraryModel> make(std::shared_ptr<NetworkService> network,
                                              PreferenceStore* defaults,
                                              Clock& clock = ContinuousClock::shared());

    // Its pages hold the photos shared with every screen state made of them.
    const std::shared_ptr<InfiniteQuery<SharedPhoto>>& query() const { return query_; }
    const std::shared_ptr<SingleQuery<LibraryFilterOptions>>& options() const { return options_; }
    const std::shared_ptr<DetailStore<PhotoDetail>>& details() const { return details_; }
    const LibraryFilter& filter() const { return filter_.get(); }
    const LibrarySelection& selection() const { return selection_.get(); }
    LibraryTileSize tileSize() const { return tileSize_.get(); }
    void setTileSize(LibraryTileSize size);
    bool inspectorShown() const { return inspectorShown_.get(); }
    void setInspectorShown(bool shown);
    bool active = false;

    ChangeImages archiveImages;
    ChangeImages unarchiveImages;

    std::vector<PhotoSummary> photos() const;
    std::int64_t totalCount() const;
    LibraryScreenState state(Instant now, const Text::TimeZone& zone, const Text::Locale& locale) const;
    std::optional<PhotoSummary> inspectedPhoto() const;
    std::vector<PhotoSummary> selectedPhotos() const;

    void applyFilter(const LibraryFilter& filter);
    void select(const std::set<std::int64_t>& ids);
    void selectOnly(std::int64_t id);
    void clearSelection();
    void pruneSelection();
    void loadMoreIfNeeded(std::optional<std::int64_t> lastVisibleRow, std::int64_t rowCount);
    void loadMore();
    Async<void> refreshAfterArchiveChange(std::vector<std::int64_t> ids);
    void reset();
    // More photos finished uploading: photos and filter choices are stale, the photos reloaded at
    // once while the screen is shown.
    void notePhotosLanded();
    // Follows the upload model's photo revision (the model held weakly by the watch).
    void watchLandings(std::weak_ptr<const UploadRevisions> transfers);

private:
    // The loaded photos in order, each id once (the first page that has it), as they are held.
    std::vector<SharedPhoto> uniquePhotos() const;
    struct FilterBox {
        LibraryFilter filter;
    };
    LibraryModel() = default;

    std::shared_ptr<FilterBox> box_ = std::make_shared<FilterBox>();
    std::shared_ptr<InfiniteQuery<SharedPhoto>> query_;
    Observable<LibraryFilter> filter_;
    Observable<LibrarySelection, Tell::always> selection_;
    Observable<LibraryTileSize> tileSize_{LibraryTileSize::medium};
    Observable<bool> inspectorShown_{true};
    std::shared_ptr<SingleQuery<LibraryFilterOptions>> options_;
    std::shared_ptr<DetailStore<PhotoDetail>> details_;
    PreferenceStore* defaults_ = nullptr;
    std::shared_ptr<UploadLandingWatch> landing_;
};

// One page of the library (24 photos) for the filter.
Async<PageResult<SharedPhoto>> loadLibraryPage(std::shared_ptr<NetworkService> network, LibraryFilter filter,
                                               std::int64_t page);

} // namespace korvane
