#include "KorvaneApp/Catalog/LocalCatalogLive.h"

#include "KorvaneApp/Catalog/LocalFileSystem.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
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

} // namespace korvane
