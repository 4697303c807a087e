#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"

namespace korvane {

Async<std::string> ccapiEndpointPath(std::shared_ptr<CCAPIClient> client, std::string suffix) {
    const CCAPIVersionResolver versions = co_await client->versions();
    co_return versions.path(suffix);
}

Async<void> commandEndpoint(std::shared_ptr<CCAPIClient> client, CCAPIHTTPMethod method, std::string suffix,
                            std::optional<OrderedJSON> body) {
    const std::string path = co_await ccapiEndpointPath(client, std::move(suffix));
    co_await client->sendCommand(method, path, {}, std::move(body));
}

} // namespace korvane
