#include "KorvaneApp/Catalog/LocalCatalogLive.h"

#include "KorvaneApp/App/MacRuntime.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/Catalog/LocalPhotoMetadata.h"
#include "KorvaneApp/SignIn/MacAuthService.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "KorvaneDesktop/DesktopDataPaths.h"
#include "KorvaneGraphQL/operations/queries/ExistingUploadIdentitiesQuery.h"
#include "KorvaneKit/service/NetworkService.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace LocalCatalogLive {

std::function<Async<std::map<std::string, std::int64_t>>(std::vector<UploadIdentityQuery>)>
existingUploads(std::shared_ptr<NetworkService> network) {
    return [network](std::vector<UploadIdentityQuery> queries) -> Async<std::map<std::string, std::int64_t>> {
        std::vector<KorvaneAPI::UploadIdentityInput> inputs;
        inputs.reserve(queries.size());
        for (UploadIdentityQuery& query : queries)
            inputs.push_back({.clientKey = std::move(query.clientKey),
                              .originalFilename = std::move(query.originalFilename),
                              .capturedAt = std::move(query.capturedAt)});
        const auto data =
            co_await network->fetch(KorvaneAPI::ExistingUploadIdentitiesQuery(std::move(inputs)),
                                    GraphQLCachePolicy::networkOnly, false);
        std::map<std::string, std::int64_t> found;
        for (const auto& identity : data.existingUploadIdentities())
            found[identity.clientKey()] = identity.imageId();
        co_return found;
    };
}

std::function<Async<void>(std::vector<std::string>, std::optional<std::vector<std::string>>)>
enqueue(std::weak_ptr<UploadsSource> uploads) {
    return [uploads](std::vector<std::string> paths, std::optional<std::vector<std::string>>) -> Async<void> {
        auto source = uploads.lock();
        if (!source)
            co_return;
        // The upload queue derives its labels itself; the catalog's roots are not passed on.
        co_await source->add(std::move(paths));
    };
}

std::string privatePreviewFolder() {
    const std::string base =
        DesktopDataPaths::userCacheFolder() + "/" + std::string(DesktopDataPaths::folderName);
    const std::string folder = base + "/photo-previews";
    std::error_code ignored;
    std::filesystem::create_directories(base, ignored);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw LocalFileSystemError(errno, "mkdir", folder);
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0)
        throw LocalFileSystemError(errno, "lstat", folder);
    if (S_ISLNK(status.st_mode) || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        throw LocalFileSystemError(EPERM, "lstat", folder);
    if ((status.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        throw LocalFileSystemError(errno, "chmod", folder);
    return folder;
}

} // namespace LocalCatalogLive

std::shared_ptr<LocalCatalogService>
LocalCatalogService::live(MacRuntime& runtime, std::weak_ptr<TransfersModel> transfers,
                          std::function<void(const std::string&, const std::string&)> present,
                          std::function<void()> close) {
    std::error_code ignored;
    const std::string data = DesktopDataPaths::defaultDirectory();
    std::filesystem::create_directories(data, ignored);
    Dependencies d;
    d.databasePath = data + "/local-catalog.sqlite";
    d.previewDirectory = data + "/local-previews";
    d.metadataConcurrency =
        korvane::metadataConcurrency(runtime.configuration().metadata.concurrency, activeProcessorCount(),
                                     freeMemoryBytes(), physicalMemoryBytes());
    d.readMetadata = readPhotoMetadata;
    d.renderPreview = renderLocalPreview;
    std::weak_ptr<MacAuthService> auth = runtime.auth();
    d.account = [auth]() -> std::optional<std::string> {
        auto service = auth.lock();
        if (!service || !service->user())
            return std::nullopt;
        return service->user()->id;
    };
    d.existingUploads = LocalCatalogLive::existingUploads(runtime.network());
    d.enqueue = LocalCatalogLive::enqueue(std::weak_ptr<UploadsSource>(transfers.lock()));
    d.uploadItems = [transfers]() -> std::vector<UploadItem> {
        auto model = transfers.lock();
        return model ? model->state().items : std::vector<UploadItem>{};
    };
    d.localPath = [transfers](std::string id) -> Async<std::optional<std::string>> {
        auto model = transfers.lock();
        if (!model)
            co_return std::nullopt;
        co_return co_await model->localPath(std::move(id));
    };
    d.presentPreview = std::move(present);
    d.closePreview = std::move(close);
    try {
        d.previewTemporaryDirectory = LocalCatalogLive::privatePreviewFolder();
    } catch (const std::exception&) {
        // Left empty: the own preview window then has nowhere safe to write, and says so.
    }
    d.logger = runtime.logger() ? runtime.logger()->child("local-catalog") : nullptr;
    d.processors = activeProcessorCount();
    return make(std::move(d));
}

std::shared_ptr<LocalCatalogService>
LocalCatalogService::component(MacRuntime& runtime, std::weak_ptr<TransfersModel> transfers,
                               std::function<void(const std::string&, const std::string&)> present,
                               std::function<void()> close) {
    return runtime.component<LocalCatalogService>([&](MacRuntime& run) {
        auto service = live(run, transfers, present, close);
        std::weak_ptr<LocalCatalogService> weak = service;
        run.hooks()->addDisposer([weak]() -> Async<void> {
            if (auto self = weak.lock())
                co_await self->dispose();
        });
        run.observeAccount([weak](const std::optional<MacUser>&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->clearReconciled();
            spawn(MainActor::executor(), [self]() -> Async<void> { co_await self->accountChanged(); });
        });
        service->start();
        return service;
    });
}

} // namespace korvane
