#include "KorvaneCCAPI/endpoints/CCAPIAddressingEndpoints.h"

#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"
#include "KorvaneCCAPI/transport/CCAPIVersionResolver.h"

#include <utility>

namespace korvane {
namespace {

Async<CCAPIEndpointListing> replaceTableWith(std::shared_ptr<CCAPIClient> client, std::string path) {
    CCAPIEndpointListing listing = co_await client->getDecoded<CCAPIEndpointListing>(std::move(path));
    co_await client->setVersions(CCAPIVersionResolver(listing));
    co_return listing;
}

} // namespace

Async<CCAPIEndpointListing> fetchRootListing(std::shared_ptr<CCAPIClient> client) {
    return replaceTableWith(std::move(client), "ccapi/");
}

Async<CCAPIEndpointListing> fetchTopURLListing(std::shared_ptr<CCAPIClient> client, std::string version) {
    return replaceTableWith(std::move(client), "ccapi/" + version + "/topurlfordev");
}

Async<std::string> functionsItemPath(std::shared_ptr<CCAPIClient> client, std::string name, std::string key) {
    const std::string path = co_await ccapiEndpointPath(std::move(client), "functions/" + name);
    co_return path + "/" + key;
}

Async<CCAPISettingValue<std::string>> avExposureIncrements(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client),
                                                        "customfunction/exposureincrements/av");
}

Async<CCAPISettingValue<std::string>> tvExposureIncrements(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client),
                                                        "customfunction/exposureincrements/tv");
}

Async<CCAPISettingValue<std::string>> exposureCompensationIncrements(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client),
                                                        "customfunction/exposureincrements/exposure");
}

Async<CCAPISettingValue<std::string>> flashExposureIncrements(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client),
                                                        "customfunction/exposureincrements/flashexposure");
}

Async<CCAPISettingValue<std::string>> isoIncrements(std::shared_ptr<CCAPIClient> client) {
    return readEndpoint<CCAPISettingValue<std::string>>(std::move(client), "customfunction/isoincrements");
}

} // namespace korvane
