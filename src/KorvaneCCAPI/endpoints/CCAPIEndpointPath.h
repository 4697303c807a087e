#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <memory>
#include <string>

namespace korvane {

// The versioned path of an endpoint ("ccapi/" + the version listing the suffix + "/" + suffix),
// read from the client's endpoint table at the moment of the call. Throws notDiscovered before a
// listing was read and notActivated for a suffix the camera does not list; nothing is sent.
Async<std::string> ccapiEndpointPath(std::shared_ptr<CCAPIClient> client, std::string suffix);

} // namespace korvane
