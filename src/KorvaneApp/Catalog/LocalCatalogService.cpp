/*
 * Ties a photo catalog store to observable GUI state and to preview rendering. The store is opened
 * once on the worker pool, and operations that need it await that shared opening through store(),
 * which starts it on demand. Folder changes, scans and account changes feed back through
 * reloadState(), which rereads the folder list, while a revision counter signals changes to the
 * photos. Renders run as tasks owned by the service and take a slot from a shared limit. dispose()
 * relies on that ownership: it refuses new work, cancels the scan, waits for renders and scan, and
 * closes the store last.
 */
#include "KorvaneApp/Catalog/LocalCatalogService.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationCallback.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Runtime/Observing.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

namespace korvane {

namespace {

constexpr const char* closedText = "The local catalog is closed";

} // namespace

// The first initialisers read the parameter and the last reads dependencies_, into which the
// parameter has been moved. Members initialise in the order the header declares them, so that
// order must match this list. A concurrency of zero or less becomes 1.
LocalCatalogService::LocalCatalogService(Dependencies dependencies)
    : metadataConcurrency_(std::max(1, dependencies.metadataConcurrency))
    , previews_{dependencies.previewDirectory, dependencies.renderPreview}
    , dependencies_(std::move(dependencies))
    , renderSlots_(std::make_shared<LocalRenderSlots>(LocalRenderSlots::slotsFor(dependencies_.processors))) {
}

LocalCatalogService::~LocalCatalogService() = default;

// Construction takes two steps because the preview callbacks need a weak pointer to the service,
// which exists only once a shared_ptr owns it. nativePreview_ is therefore unset until the end of
// this function.
std::shared_ptr<LocalCatalogService> LocalCatalogService::make(Dependencies dependencies) {
    std::shared_ptr<LocalCatalogService> service(new LocalCatalogService(std::move(dependencies)));
    // The viewer holds the service weakly: once it is gone, both ask for nothing more.
    std::weak_ptr<LocalCatalogService> weak = service;
    LocalNativePreviewService::Options options;
    options.directory = service->dependencies_.previewTemporaryDirectory;
    options.describe = [weak](std::string id) -> Async<LocalNativePreviewService::Photo> {
        auto self = weak.lock();
        if (!self) {
            throw LocalCatalogError("Preview is no longer available");
        }
        // The locked pointer lives in the coroutine frame, so the service cannot be destroyed
        // while this await is suspended.
        co_return co_await self->describePhoto(std::move(id));
    };
    options.upright = [weak](std::string id) -> Async<std::string> {
        auto self = weak.lock();
        if (!self) {
            throw LocalCatalogError("Preview is no longer available");
        }
        co_return co_await self->uprightPNG(std::move(id));
    };
    options.present = service->dependencies_.presentPreview;
    options.close = service->dependencies_.closePreview;
    options.leftoversBefore = LocalNativePreviewService::processStartDate();
    service->nativePreview_ = LocalNativePreviewService::make(std::move(options));
    return service;
}

Async<LocalNativePreviewService::Photo> LocalCatalogService::describePhoto(std::string id) {
    auto self = shared_from_this();
    const LocalImageDetail detail = co_await this->detail(std::move(id));
    co_return LocalNativePreviewService::Photo{detail.image.filename, detail.fileAvailable};
}

Clock& LocalCatalogService::clock() const {
    return dependencies_.clock ? *dependencies_.clock : ContinuousClock::shared();
}

// No account callback and a callback that returns no account both give the empty string, which is
// what the store queries then receive.
std::string LocalCatalogService::accountOrEmpty() const {
    if (!dependencies_.account) {
        return {};
    }
    return dependencies_.account().value_or("");
}

void LocalCatalogService::log(LogLevel level, std::string_view message, const LogFields& fields) const {
    if (dependencies_.logger) {
        dependencies_.logger->log(level, message, fields);
    }
}

// The task works on its own copy of the cache and the ids and never touches the service. It is
// spawned among the renders so that dispose() waits for it too.
void LocalCatalogService::spawnRemovePreviews(std::vector<std::string> ids) {
    if (ids.empty()) {
        return;
    }
    LocalPreviewCache cache = previews_;
    renders_.spawn(WorkerPool::shared().executor(), [cache, ids = std::move(ids)]() -> Async<void> {
        cache.removeNow(ids);
        co_return;
    });
}

// Gives nothing when no folder is selected, and also when the selected id is not in the list last
// loaded, as before the first reload finishes.
std::optional<LocalFolderSummary> LocalCatalogService::selectedFolder() const {
    const auto& id = selectedFolderId_.get();
    for (const auto& folder : folders_.get()) {
        if (id && folder.id == *id) {
            return folder;
        }
    }
    return std::nullopt;
}

// Must run on the GUI thread. A second call, or a call after dispose(), does nothing.
void LocalCatalogService::start() {
    GuiThread::assertIsolated("LocalCatalogService::start");
    if (started_ || disposed_) {
        return;
    }
    started_ = true;
    // This must be assigned before the reload below is spawned. store() would otherwise find
    // started_ set and opening_ empty, get nothing from calling start() again, and throw the
    // closed error.
    opening_ = spawn(WorkerPool::shared().executor(),
                     [path = dependencies_.databasePath]() -> Async<std::shared_ptr<LocalCatalogStore>> {
                         co_return LocalCatalogStore::openNow(path);
                     });
    lifetime_.spawn([self = shared_from_this()]() -> Async<void> { co_await self->reloadState(); });
    std::weak_ptr<LocalCatalogService> weak = weak_from_this();
    // The service owns this observer, so a strong capture would make the two keep each other
    // alive.
    uploadsObservation_ = std::make_unique<Observing>([weak] {
        if (auto self = weak.lock()) {
            self->scheduleReconcile(self->dependencies_.uploadItems ? self->dependencies_.uploadItems()
                                                                    : std::vector<UploadItem>{});
        }
    });
}

void LocalCatalogService::retryOpen() {
    if (disposed_) {
        return;
    }
    // A new opening replaces the old one only after store() has recorded a failure. Clearing the
    // flag first means that a second retry during the new attempt joins it instead of opening the
    // database twice. Without a failure this is just a reload.
    if (openFailed_) {
        openFailed_ = false;
        opening_ = spawn(WorkerPool::shared().executor(),
                         [path = dependencies_.databasePath]() -> Async<std::shared_ptr<LocalCatalogStore>> {
                             co_return LocalCatalogStore::openNow(path);
                         });
    }
    lifetime_.spawn([self = shared_from_this()]() -> Async<void> { co_await self->reloadState(); });
}

// Waits for the shared opening, starting it if nobody has. In that case the caller must be on the
// GUI thread, because start() asserts it. A failed opening stays in place, so later calls fail the
// same way until retryOpen() replaces it.
Async<std::shared_ptr<LocalCatalogStore>> LocalCatalogService::store() {
    auto self = shared_from_this();
    if (disposed_) {
        throw LocalCatalogError(closedText);
    }
    if (!opening_) {
        start();
    }
    if (!opening_) {
        throw LocalCatalogError(closedText);
    }
    // Awaits a copy, since retryOpen() may replace opening_ while this coroutine is suspended.
    auto opening = *opening_;
    // The failure is taken as a value so that openFailed_ can be set before the error goes on to
    // the caller.
    auto opened = co_await attempt(opening);
    if (opened.ok()) {
        co_return std::move(opened).value();
    }
    openFailed_ = true;
    std::rethrow_exception(opened.error());
}

// Merges overlapping requests. If A starts the loop and B and C arrive during its read, both only
// set the flag and wait. The loop then makes one more pass, so three requests cost two reads and
// each caller returns after a read that began later than its request.
Async<void> LocalCatalogService::reloadState() {
    auto self = shared_from_this();
    stateDirty_ = true;
    if (stateReload_ && !stateReload_->isFinished()) {
        auto running = *stateReload_;
        co_await running;
        co_return;
    }
    auto task = spawn(GuiThread::executor(), [self]() -> Async<void> { co_await self->reloadLoop(); });
    stateReload_ = task;
    co_await task;
}

Async<void> LocalCatalogService::reloadLoop() {
    auto self = shared_from_this();
    while (stateDirty_ && !disposed_) {
        // Cleared before the read, not after it: a request that arrives while the read is
        // suspended sets the flag again and gets another pass.
        stateDirty_ = false;
        std::exception_ptr failure;
        try {
            auto store = co_await this->store();
            auto listed = co_await store->listFolders(accountOrEmpty());
            folders_.set(std::move(listed.folders));
            selectedFolderId_.set(std::move(listed.selectedId));
            catalogError_.set(std::nullopt);
            isLoaded_.set(true);
        } catch (...) {
            failure = std::current_exception();
        }
        // A failed read leaves the previous folders and selection in place. isLoaded_ still
        // becomes true, so it means that an attempt has ended, not that it succeeded. An error
        // repeated on successive reloads is logged once, until a success clears it or the message
        // changes.
        if (failure) {
            const std::string message = errorMessageOrFallback(failure, "Unable to load local photos");
            if (catalogError_.get() != message) {
                log(LogLevel::error, "could not read the local catalog",
                    {{"event", "local.state.failed"}, {"err", message}});
            }
            catalogError_.set(message);
            isLoaded_.set(true);
        }
    }
    // Nothing suspends between the last test of the flag and this reset, so a later request on the
    // GUI thread finds no task and starts a fresh loop.
    stateReload_.reset();
}

// Throttles twice: scan state at 100 ms and folder rereads at one second. A new phase, or
// processed equal to total (0 of 0 included), passes both. With both timers set at 0 ms and the
// phase unchanged, a report at 40 ms is only stored, one at 100 ms is published, and one at 1000
// ms also rereads the folders.
void LocalCatalogService::publishScanProgress(LocalScanState state) {
    const LocalScanPhase previous = scanProgress_.phase;
    scanProgress_ = state;
    const Clock::Instant now = clock().now();
    const bool urgent = state.phase != previous || state.processed == state.total;
    if (!urgent && lastStateEmit_ && now - *lastStateEmit_ < std::chrono::milliseconds(100)) {
        return;
    }
    lastStateEmit_ = now;
    scan_.set(state);
    if (!urgent && lastFolderRead_ && now - *lastFolderRead_ < std::chrono::seconds(1)) {
        return;
    }
    lastFolderRead_ = now;
    lifetime_.spawn([self = shared_from_this()]() -> Async<void> { co_await self->reloadState(); });
}

// Raises the revision when the total has doubled since the last one or 100 ms have passed, so
// early results show quickly and later ones are batched. With 10 landed at the last revision, 9
// more within 100 ms wait, while a tenth makes 20 and publishes at once. Counts held back stay in
// landed_ for a later call.
void LocalCatalogService::noteLanded(int count) {
    landed_ += count;
    const Clock::Instant now = clock().now();
    const bool doubled = landed_ >= 2 * landedAtRevision_;
    if (!doubled && lastLandedRevision_ && now - *lastLandedRevision_ < std::chrono::milliseconds(100)) {
        return;
    }
    landedAtRevision_ = landed_;
    lastLandedRevision_ = now;
    revision_.set(revision_.get() + 1);
}

Async<void> LocalCatalogService::accountChanged() {
    auto self = shared_from_this();
    // The reload comes first so that selectedFolder() below sees the folders read for the new
    // account.
    co_await reloadState();
    revision_.set(revision_.get() + 1);
    scheduleReconcile(dependencies_.uploadItems ? dependencies_.uploadItems() : std::vector<UploadItem>{});
    const auto account = dependencies_.account ? dependencies_.account() : std::nullopt;
    const auto selected = selectedFolder();
    // Checked after the reload, since a scan may have begun meanwhile. A folder that was never
    // scanned is left out.
    if (account && !scanning_ && !scan_.get().isActive() && selected && selected->lastScannedAt) {
        try {
            // Cancellation is rethrown separately, because the catch-all after it would swallow it
            // and let a cancelled task appear to finish normally.
            co_await refreshPresence(selected->id, true);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // Reported by the check itself; the account change goes on.
        }
    }
}

Async<void> LocalCatalogService::addFolder(std::string path) {
    auto self = shared_from_this();
    auto store = co_await this->store();
    char resolved[PATH_MAX];
    // Resolves links and relative parts, so the store receives one absolute path however the
    // folder was reached. A path that does not exist fails here, before anything is added.
    if (!::realpath(path.c_str(), resolved)) {
        throw LocalFileSystemError(errno, "realpath", path);
    }
    const std::string id = co_await store->addFolder(resolved);
    co_await store->selectFolder(id);
    log(LogLevel::info, "added a local folder", {{"event", "local.folder.add"}, {"folderId", id}});
    co_await scanFolder(id);
}

Async<void> LocalCatalogService::selectFolder(std::string id) {
    auto self = shared_from_this();
    auto store = co_await this->store();
    // The result is unused: the lookup is awaited so that, if it throws, the selection stays as it
    // was.
    co_await store->folder(id);
    co_await store->selectFolder(id);
    // Set ahead of the reload so that observers see the new selection without waiting for the
    // read.
    selectedFolderId_.set(id);
    co_await reloadState();
}

Async<void> LocalCatalogService::forgetFolder(std::string id) {
    auto self = shared_from_this();
    auto store = co_await this->store();
    auto removed = co_await store->forgetFolder(id);
    // Counted here because the next line moves the list away.
    const auto count = static_cast<std::int64_t>(removed.size());
    spawnRemovePreviews(std::move(removed));
    log(LogLevel::info, "forgot a local folder",
        {{"event", "local.folder.forget"}, {"folderId", id}, {"photos", count}});
    co_await reloadState();
    revision_.set(revision_.get() + 1);
}

Async<LocalCatalogStore::Page> LocalCatalogService::page(std::string folderId, int offset, int limit) {
    auto self = shared_from_this();
    auto store = co_await this->store();
    co_return co_await store->page(folderId, accountOrEmpty(), offset, limit);
}

Async<LocalImageDetail> LocalCatalogService::detail(std::string id) {
    auto self = shared_from_this();
    auto store = co_await this->store();
    co_return co_await store->detail(id, accountOrEmpty());
}

Async<void> LocalCatalogService::dispose() {
    auto self = shared_from_this();
    if (disposed_) {
        co_return;
    }
    // Set before the first suspension, so store(), ownRender() and retryOpen() refuse or ignore
    // calls made while the shutdown is waiting. A second dispose() returns at once and does not
    // wait for the first.
    disposed_ = true;
    uploadsObservation_.reset();
    if (scanTask_) {
        scanTask_->cancel();
    }
    if (reconcileTask_) {
        reconcileTask_->cancel();
    }
    nativePreview_->dispose();
    // Blocking renders cannot be interrupted: the catalog closes only once they are back.
    co_await renders_.shutdown();
    // Cancelling only asks the scan to stop. It may still be using the store, so it has to finish
    // before the store is closed.
    if (scanTask_) {
        auto scan = *scanTask_;
        try {
            co_await scan;
        } catch (...) {
            // The scan is ending with the service, cancelled or not; its outcome no longer
            // matters, and the catalog must still close below.
        }
    }
    if (opening_) {
        auto opening = *opening_;
        std::shared_ptr<LocalCatalogStore> store;
        try {
            store = co_await opening;
        } catch (...) {
            // A catalog that failed to open (or whose opening was cancelled) has nothing to
            // close, and the take-down goes on.
        }
        if (store) {
            co_await store->close();
        }
    }
}

// The closure keeps both the service and the work alive until the task ends.
Task<void> LocalCatalogService::carryOut(std::function<Async<void>()> work) {
    return lifetime_.spawn(
        [self = shared_from_this(), work = std::move(work)]() -> Async<void> { co_await work(); });
}

// Runs a render as a task of the service instead of inside the caller, so dispose() can wait for
// it whatever becomes of the caller.
template <class T, class F> Async<T> LocalCatalogService::ownRender(F work) {
    auto self = shared_from_this();
    if (disposed_) {
        throw LocalCatalogError(closedText);
    }
    Task<T> render = renders_.spawn(GuiThread::executor(), std::move(work));
    // The render is a separate task, so the caller's cancellation has to be passed on by hand.
    // This object must live until the await below ends.
    CancellationCallback follow(currentTask(), [render] { render.cancel(); });
    co_return co_await render;
}

Async<Bitmap> LocalCatalogService::previewImage(std::string url, int orientation, std::optional<int> width,
                                                std::optional<int> height) {
    return ownRender<Bitmap>(
        [self = shared_from_this(), url = std::move(url), orientation, width, height]() -> Async<Bitmap> {
            co_return co_await self->renderPreviewImage(url, orientation, width, height);
        });
}

Async<std::string> LocalCatalogService::uprightPNG(std::string id) {
    return ownRender<std::string>([self = shared_from_this(), id = std::move(id)]() -> Async<std::string> {
        co_return co_await self->renderUprightPNG(id);
    });
}

Async<Bitmap> LocalCatalogService::renderPreviewImage(std::string url, int orientation,
                                                      std::optional<int> width, std::optional<int> height) {
    auto self = shared_from_this();
    auto request = parseLocalPreviewRequest(url, "GET");
    if (!request) {
        throw LocalCatalogError("Unknown local photo");
    }
    auto store = co_await this->store();
    auto info = co_await store->fileInfo(request->id);
    // Taken after the catalog lookup, so no slot sits idle while the store is opening or being
    // read. From here on, each path must reach the release below.
    co_await renderSlots_->acquire();
    // C++ does not allow co_await inside a catch handler, so the error is kept, the slot released,
    // and the error rethrown afterwards.
    std::exception_ptr failure;
    Bitmap image;
    try {
        // The wait for a slot can be long; a render cancelled meanwhile stops here before doing
        // any work.
        checkCancellation();
        image = co_await previews_.image({request->id, info.canonicalPath, info.mtimeMs, info.isRaw},
                                         request->detail);
        // Orientations 5 to 8 swap width and height, so the shape shows whether the bitmap has
        // been turned already. Given 4000x3000 and orientation 6, a 300x400 bitmap is upright and
        // left alone, while 400x300 is still turned. With a square shape or a missing size there
        // is no telling, and the orientation is applied.
        const bool swaps = orientation >= 5 && orientation <= 8;
        const bool alreadyUpright = swaps && width && height && *width != *height &&
                                    image.width != image.height &&
                                    ((image.width > image.height) != (*width > *height));
        if (!alreadyUpright) {
            image = ImageFile::upright(std::move(image), orientation);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await renderSlots_->release();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return image;
}

// Draws on the same slots as the previews, so the limit covers both together, and holds back
// errors until release in the same way. The orientation comes from the catalog, not from the
// caller.
Async<std::string> LocalCatalogService::renderUprightPNG(std::string id) {
    auto self = shared_from_this();
    auto store = co_await this->store();
    auto summary = co_await store->summary(id, accountOrEmpty());
    co_await renderSlots_->acquire();
    std::exception_ptr failure;
    std::string data;
    try {
        checkCancellation();
        data = co_await previews_.uprightPNG(
            {summary.id, summary.canonicalPath, summary.modifiedAtMs, summary.isRaw}, summary.orientation);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await renderSlots_->release();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return data;
}

} // namespace korvane
