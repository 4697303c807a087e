#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "KorvaneApp/Catalog/LocalCatalogStore.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class LocalCatalogService;

// The photos of one local folder as the screen shows them: one list grown page by page from the
// catalog. Every load advances a generation and an answer is applied only under the generation
// it was asked for, so a slow page of an earlier folder or revision never overwrites a newer
// list. GUI thread only; each call runs in its caller's task.
class LocalPhotoPager {
public:
    using PageSource =
        std::function<Async<LocalCatalogStore::Page>(std::string folderId, int offset, int limit)>;
    static constexpr int pageSize = 200;

    explicit LocalPhotoPager(PageSource pages);
    explicit LocalPhotoPager(const std::shared_ptr<LocalCatalogService>& service);

    // Observed state.
    const std::vector<LocalImageSummary>& images() const { return images_.get(); }
    int totalCount() const { return totalCount_.get(); }
    bool isPending() const { return isPending_.get(); }
    bool loadingMore() const { return loadingMore_.get(); }
    const std::optional<std::string>& error() const { return error_.get(); }
    const std::optional<std::string>& folderId() const { return folderId_.get(); }
    bool hasNextPage() const { return static_cast<int>(images().size()) < totalCount(); }

    // Shows the folder (or none) and fetches its first photos; never throws.
    Async<void> load(std::optional<std::string> folderId);
    // Appends the next page when one is due; never throws.
    Async<void> loadMore();

    std::optional<std::size_t> index(const std::string& imageId) const;
    std::optional<LocalImageSummary> neighbor(const std::string& imageId, int offset) const;

private:
    PageSource pages_;
    Observable<std::vector<LocalImageSummary>> images_;
    Observable<int> totalCount_{0};
    Observable<bool> isPending_{false};
    Observable<bool> loadingMore_{false};
    Observable<std::optional<std::string>> error_;
    Observable<std::optional<std::string>> folderId_;
    std::uint64_t generation_ = 0;
};

} // namespace korvane
