#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"

#include <utility>

namespace korvane {

Async<std::string> ccapiEndpointPath(std::shared_ptr<CCAPIClient> client, std::string suffix) {
    const CCAPIVersionResolver versions = co_await client->versions();
    co_return versions.path(suffix);
}

} // namespace korvane
