#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/identity/UploadIdentityQuery.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class NetworkService;
class UploadsSource;

// The pieces of the running application the catalog service is given.
namespace LocalCatalogLive {

// Asks the service which of the photos it holds, always from the network: client key → its
// image id, the later answer winning for a key that comes twice.
std::function<Async<std::map<std::string, std::int64_t>>(std::vector<UploadIdentityQuery>)>
existingUploads(std::shared_ptr<NetworkService> network);

// Hands paths to the upload queue (its own refusals passed on); nothing when it is gone.
std::function<Async<void>(std::vector<std::string>, std::optional<std::vector<std::string>>)>
enqueue(std::weak_ptr<UploadsSource> uploads);

} // namespace LocalCatalogLive

} // namespace korvane
