#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCCAPI/models/CCAPIRootEndpoint.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <memory>
#include <string>

namespace korvane {

// The camera's endpoint listings, which fill the client's endpoint table, and the paths of items
// under "functions/". Every other operation resolves its path through that table (see
// ccapiEndpointPath): notDiscovered before a listing was read, notActivated for an endpoint the
// camera does not list, both before anything is sent.

// The root listing "ccapi/" and the development listing "ccapi/<version>/topurlfordev". A listing
// that decodes replaces the client's table (what the camera listed before is forgotten); a
// failure leaves the table as it was.
Async<CCAPIEndpointListing> fetchRootListing(std::shared_ptr<CCAPIClient> client);
Async<CCAPIEndpointListing> fetchTopURLListing(std::shared_ptr<CCAPIClient> client, std::string version);

// The versioned path of "functions/<name>", then "/" and the key as given.
Async<std::string> functionsItemPath(std::shared_ptr<CCAPIClient> client, std::string name, std::string key);

// The custom functions' exposure and ISO increments: the current value and the values allowed.
Async<CCAPISettingValue<std::string>> avExposureIncrements(std::shared_ptr<CCAPIClient> client);
Async<CCAPISettingValue<std::string>> tvExposureIncrements(std::shared_ptr<CCAPIClient> client);
Async<CCAPISettingValue<std::string>> exposureCompensationIncrements(std::shared_ptr<CCAPIClient> client);
Async<CCAPISettingValue<std::string>> flashExposureIncrements(std::shared_ptr<CCAPIClient> client);
Async<CCAPISettingValue<std::string>> isoIncrements(std::shared_ptr<CCAPIClient> client);

} // namespace korvane
