/*
 * Builds the local photo catalog for a run and ties it to the run's account and shut-down.
 * liveLocalCatalog gathers what the service needs, from file paths to callbacks into the transfer
 * model and the sign-in service. runLocalCatalog hands that to the run as a component and adds a
 * disposer, an account observer and the start. The callbacks written here hold their targets
 * weakly and lock them when called, so a target that has gone yields an empty answer.
 */
#include "KorvaneApp/App/RunLocalCatalog.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/App/SessionRuntime.h"
#include "KorvaneApp/Catalog/LocalCatalogLive.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/Catalog/LocalPhotoMetadata.h"
#include "KorvaneApp/SignIn/SignInService.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "KorvaneApp/Widgets/PrivatePreviewFolder.h"
#include "KorvaneDesktop/DesktopDataPaths.h"

#include <filesystem>

namespace korvane {

std::shared_ptr<LocalCatalogService>
liveLocalCatalog(SessionRuntime& runtime, std::weak_ptr<TransfersModel> transfers,
                 std::function<Async<bool>(std::string, std::string)> present, std::function<void()> close) {
    std::error_code ignored;
    const std::string data = DesktopDataPaths::defaultDirectory();
    // The error_code overload keeps a failure to make the folder from throwing here; a folder that
    // already exists is no error.
    std::filesystem::create_directories(data, ignored);
    LocalCatalogService::Dependencies d;
    d.databasePath = data + "/local-catalog.sqlite";
    d.previewDirectory = data + "/local-previews";
    d.metadataConcurrency =
        korvane::metadataConcurrency(runtime.configuration().metadata.concurrency, activeProcessorCount(),
                                     freeMemoryBytes(), physicalMemoryBytes());
    d.readMetadata = readPhotoMetadata;
    d.readCaptureTime = readPhotoCaptureTime;
    d.renderPreview = renderLocalPreview;
    std::weak_ptr<SignInService> auth = runtime.auth();
    // Asked anew at each call, so the answer follows the account of the moment; nullopt stands
    // both for signed out and for a sign-in service that has gone.
    d.account = [auth]() -> std::optional<std::string> {
        auto service = auth.lock();
        if (!service || !service->user()) {
            return std::nullopt;
        }
        return service->user()->id;
    };
    d.existingUploads = LocalCatalogLive::existingUploads(runtime.network());
    d.enqueue = LocalCatalogLive::enqueue(std::weak_ptr<UploadsSource>(transfers.lock()));
    d.uploadItems = [transfers]() -> std::vector<UploadItem> {
        auto model = transfers.lock();
        return model ? std::vector<UploadItem>(model->state().items) : std::vector<UploadItem>{};
    };
    // The locked pointer lives in the coroutine frame, so the model stays alive until its answer
    // has arrived.
    d.localPath = [transfers](std::string id) -> Async<std::optional<std::string>> {
        auto model = transfers.lock();
        if (!model) {
            co_return std::nullopt;
        }
        co_return co_await model->localPath(std::move(id));
    };
    d.presentPreview = std::move(present);
    d.closePreview = std::move(close);
    try {
        d.previewTemporaryDirectory = privatePreviewFolder();
    } catch (const std::exception&) {
        // Left empty: the own preview window then has nowhere safe to write, and says so.
    }
    d.logger = runtime.logger() ? runtime.logger()->child("local-catalog") : nullptr;
    d.processors = activeProcessorCount();
    return LocalCatalogService::make(std::move(d));
}

std::shared_ptr<LocalCatalogService>
runLocalCatalog(SessionRuntime& runtime, std::weak_ptr<TransfersModel> transfers,
                std::function<Async<bool>(std::string, std::string)> present, std::function<void()> close) {
    return runtime.component<LocalCatalogService>([&](SessionRuntime& run) {
        auto service = liveLocalCatalog(run, transfers, present, close);
        std::weak_ptr<LocalCatalogService> weak = service;
        // Held weakly, so the registration does not prolong the service's life; once locked, the
        // service lasts until its dispose has finished.
        run.hooks()->addDisposer([weak]() -> Async<void> {
            if (auto self = weak.lock()) {
                co_await self->dispose();
            }
        });
        run.observeAccount([weak, weakRun = run.weak_from_this()](const std::optional<SignedInUser>&) {
            auto self = weak.lock();
            auto runtime = weakRun.lock();
            if (!self || !runtime) {
                return;
            }
            // Cleared within the notification itself, whereas accountChanged has to be awaited and
            // so runs as a task on the run's lifetime.
            self->clearReconciled();
            runtime->lifetime().spawn([self]() -> Async<void> { co_await self->accountChanged(); });
        });
        // Started last, with the disposer and the account observer already in place, so a
        // shut-down or account change from here on reaches the service.
        service->start();
        return service;
    });
}

} // namespace korvane
