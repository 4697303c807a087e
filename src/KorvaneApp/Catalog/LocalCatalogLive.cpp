/*
 * Builds the two functions that link the catalog to the running application: one asks the network
 * service which photos it holds, the other passes paths to the upload queue. Each returned closure
 * captures what it needs; the service is held strongly, the queue only weakly.
 */
#include "KorvaneApp/Catalog/LocalCatalogLive.h"

#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/queries/ExistingUploadIdentitiesQuery.h"

namespace korvane {

namespace LocalCatalogLive {

std::function<Async<std::map<std::string, std::int64_t>>(std::vector<UploadIdentityQuery>)>
existingUploads(std::shared_ptr<NetworkService> network) {
    return [network](std::vector<UploadIdentityQuery> queries) -> Async<std::map<std::string, std::int64_t>> {
        std::vector<KorvaneAPI::UploadIdentityInput> inputs;
        inputs.reserve(queries.size());
        for (UploadIdentityQuery& query : queries) {
            // The queries came in by value, so their strings are moved out rather than copied.
            inputs.push_back({.clientKey = std::move(query.clientKey),
                              .originalFilename = std::move(query.originalFilename),
                              .capturedAt = std::move(query.capturedAt)});
        }
        const auto data =
            co_await network->fetch(KorvaneAPI::ExistingUploadIdentitiesQuery(std::move(inputs)),
                                    GraphQLCachePolicy::networkOnly, false);
        std::map<std::string, std::int64_t> found;
        for (const auto& identity : data.existingUploadIdentities()) {
            // A client key the service doesn't return gets no entry, which callers read as "not
            // held".
            found[identity.clientKey()] = identity.imageId();
        }
        co_return found;
    };
}

std::function<Async<void>(std::vector<std::string>, std::optional<std::vector<std::string>>)>
enqueue(std::weak_ptr<UploadsSource> uploads) {
    return [uploads](std::vector<std::string> paths, std::optional<std::vector<std::string>>) -> Async<void> {
        // The locked pointer sits in the coroutine's frame and keeps the queue alive until add has
        // finished.
        auto source = uploads.lock();
        if (!source) {
            co_return;
        }
        // The upload queue derives its labels itself; the catalog's roots are not passed on.
        co_await source->add(std::move(paths));
    };
}

} // namespace LocalCatalogLive

} // namespace korvane
