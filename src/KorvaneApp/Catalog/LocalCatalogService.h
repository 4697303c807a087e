#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "Imaging/Bitmap.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "KorvaneApp/Catalog/LocalCatalogStore.h"
#include "KorvaneApp/Catalog/LocalFileSystem.h"
#include "KorvaneApp/Catalog/LocalNativePreview.h"
#include "KorvaneApp/Catalog/LocalPreviews.h"
#include "KorvaneApp/Catalog/LocalRenderSlots.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneTransfer/identity/UploadIdentityQuery.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "Observation/Observable.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class Observing;

// The one object the local photos screens talk to: it opens the catalog once, off the main
// actor, publishes the folders, the selection, the scan's progress, a revision and the
// catalog's error, and adds, selects, forgets, scans, checks and queues folders and photos.
// GUI thread only.
class LocalCatalogService : public std::enable_shared_from_this<LocalCatalogService> {
public:
    struct Dependencies {
        std::string databasePath;
        std::string previewDirectory;
        int metadataConcurrency = 1;
        std::function<LocalPhotoMetadata(const std::string& path, const std::string& extension)> readMetadata;
        // A photo's capture time alone, as `readMetadata` would give it, read far quicker: the
        // scan writes the photos in the order the grid lists them. None when the file gives none
        // (or cannot be read); without it the scan goes by the files' times.
        std::function<std::optional<std::string>(const std::string& path)> readCaptureTime;
        std::function<Bitmap(const std::string& path, bool isRaw, int maxPixelSize)> renderPreview;
        std::function<std::optional<std::string>()> account;
        // Client key → the service's image id, for the photos the service already holds.
        std::function<Async<std::map<std::string, std::int64_t>>(std::vector<UploadIdentityQuery>)>
            existingUploads;
        std::function<Async<void>(std::vector<std::string> paths,
                                  std::optional<std::vector<std::string>> labelRoots)>
            enqueue;
        std::function<std::vector<UploadItem>()> uploadItems;
        std::function<Async<std::optional<std::string>>(std::string itemId)> localPath;
        // Shows the preview file; true once shown, false when a later preview overtook it.
        std::function<Async<bool>(std::string path, std::string title)> presentPreview;
        std::function<void()> closePreview;
        std::string previewTemporaryDirectory;
        std::shared_ptr<const KorvaneLogger> logger;
        // The monotonic clock of the throttles and of the pause between reconciliations.
        Clock* clock = nullptr;
        // Sets the number of render slots.
        int processors = 1;
    };

    // The service of the running application is made in App/RunLocalCatalog.h.
    static std::shared_ptr<LocalCatalogService> make(Dependencies dependencies);
    ~LocalCatalogService();

    // Observed state.
    const std::vector<LocalFolderSummary>& folders() const { return folders_.get(); }
    const std::optional<std::string>& selectedFolderId() const { return selectedFolderId_.get(); }
    const LocalScanState& scan() const { return scan_.get(); }
    std::int64_t revision() const { return revision_.get(); }
    const std::optional<std::string>& catalogError() const { return catalogError_.get(); }
    bool isLoaded() const { return isLoaded_.get(); }
    std::optional<LocalFolderSummary> selectedFolder() const;
    // The latest progress, published or not.
    const LocalScanState& scanProgress() const { return scanProgress_; }
    int metadataConcurrency() const { return metadataConcurrency_; }

    void start();
    void retryOpen();
    Async<void> dispose();
    Async<std::shared_ptr<LocalCatalogStore>> store();
    Async<void> reloadState();
    void publishScanProgress(LocalScanState state);
    Async<void> accountChanged();
    void clearReconciled() { reconciledItems_.clear(); }

    Async<void> addFolder(std::string path);
    Async<void> selectFolder(std::string id);
    Async<void> forgetFolder(std::string id);
    Async<LocalCatalogStore::Page> page(std::string folderId, int offset, int limit);
    Async<LocalImageDetail> detail(std::string id);

    Async<void> scanFolder(std::string folderId);
    Async<void> refreshPresence(std::string folderId, bool reload);
    void scheduleReconcile(const std::vector<UploadItem>& items);
    Async<void> reconcile(std::vector<UploadItem> items);

    // Runs `work` as the service's own task, so that what a screen asked for (an add to uploads,
    // a preview) finishes when the screen goes meanwhile; the screen only awaits the task for its
    // outcome. The work holds the service until it has ended.
    Task<void> carryOut(std::function<Async<void>()> work);

    Async<void> queueImage(std::string id);
    Async<void> queueFolder(std::string folderId);
    Async<void> queueSelection(std::vector<std::string> ids);

    Async<Bitmap> previewImage(std::string url, int orientation, std::optional<int> width,
                               std::optional<int> height);
    Async<std::string> uprightPNG(std::string id);

    const std::shared_ptr<LocalRenderSlots>& renderSlots() const { return renderSlots_; }
    // Opens a photo in the own preview window.
    const std::shared_ptr<LocalNativePreviewService>& nativePreview() const { return nativePreview_; }
    Async<LocalNativePreviewService::Photo> describePhoto(std::string id);
    const LocalPreviewCache& previews() const { return previews_; }
    // The monotonic clock the catalog waits on; the screens time what they show by it too.
    Clock& clock() const;

    // Whether an upload item's result may mark its photo present, and the signature it is
    // applied under.
    static bool qualifiesForReconcile(const UploadItem& item);
    static std::string resultSignature(const UploadItem& item);

private:
    // A scan's phases, each a method of its own, over the service's state.
    friend class LocalFolderScan;

    explicit LocalCatalogService(Dependencies dependencies);
    Async<void> reloadLoop();
    Async<void> runScan(std::string folderId, std::shared_ptr<LocalCatalogStore> store, std::string path);
    // The screens list what a scan wrote as it goes: `revision` rises at the first photo, as the
    // count doubles, and at least every 0.1 s while photos come.
    void noteLanded(int count);
    Async<void> reconcileLoop();
    std::string accountOrEmpty() const;
    void log(LogLevel level, std::string_view message, const LogFields& fields) const;
    void spawnRemovePreviews(std::vector<std::string> ids);
    // Runs a render in `renders_` on behalf of the calling task, which it follows into
    // cancellation.
    template <class T, class F> Async<T> ownRender(F work);
    Async<Bitmap> renderPreviewImage(std::string url, int orientation, std::optional<int> width,
                                     std::optional<int> height);
    Async<std::string> renderUprightPNG(std::string id);

    Observable<std::vector<LocalFolderSummary>> folders_;
    Observable<std::optional<std::string>> selectedFolderId_;
    Observable<LocalScanState> scan_;
    Observable<std::int64_t> revision_{0};
    Observable<std::optional<std::string>> catalogError_;
    Observable<bool> isLoaded_{false};

    int metadataConcurrency_;
    LocalPreviewCache previews_;
    Dependencies dependencies_;
    std::optional<Task<std::shared_ptr<LocalCatalogStore>>> opening_;
    bool openFailed_ = false;
    bool started_ = false;
    bool disposed_ = false;
    bool scanning_ = false;
    std::optional<Task<void>> scanTask_;
    LocalScanState scanProgress_;
    std::optional<Clock::Instant> lastStateEmit_;
    std::optional<Clock::Instant> lastFolderRead_;
    // The photos a scan wrote so far and how many there were when it last raised `revision`.
    int landed_ = 0;
    int landedAtRevision_ = 0;
    std::optional<Clock::Instant> lastLandedRevision_;
    std::optional<Task<void>> stateReload_;
    bool stateDirty_ = false;
    std::unique_ptr<Observing> uploadsObservation_;
    std::map<std::string, std::string> reconciledItems_;
    std::optional<Task<void>> reconcileTask_;
    bool reconcileAgain_ = false;
    std::shared_ptr<LocalRenderSlots> renderSlots_;
    std::shared_ptr<LocalNativePreviewService> nativePreview_;
    // The renders and preview removals in flight: a worker still rendering when the service is
    // taken down would resume into a closed catalog, or past the end of the run.
    TaskScope renders_;
    // The state reloads it starts (each holds the service until it has ended) and the work it
    // carries out for the screens.
    Lifetime lifetime_;
};

} // namespace korvane
