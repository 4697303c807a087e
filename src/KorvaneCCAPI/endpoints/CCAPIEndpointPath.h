#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace korvane {

// The versioned path of an endpoint ("ccapi/" + the version listing the suffix + "/" + suffix),
// read from the client's endpoint table at the moment of the call. Throws notDiscovered before a
// listing was read and notActivated for a suffix the camera does not list; nothing is sent.
Async<std::string> ccapiEndpointPath(std::shared_ptr<CCAPIClient> client, std::string suffix);

// A GET of the endpoint without query, its answer decoded as T.
template <class T> Async<T> readEndpoint(std::shared_ptr<CCAPIClient> client, std::string suffix) {
    const std::string path = co_await ccapiEndpointPath(client, std::move(suffix));
    co_return co_await client->getDecoded<T>(path);
}

// A request to the endpoint without query, with an optional body; the answer's body is not read.
Async<void> commandEndpoint(std::shared_ptr<CCAPIClient> client, CCAPIHTTPMethod method, std::string suffix,
                            std::optional<OrderedJSON> body = std::nullopt);

} // namespace korvane
