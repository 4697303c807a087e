#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneTransfer/dependencies/UploadConfirmCandidate.h"
#include "KorvaneTransfer/dependencies/UploadPreflight.h"
#include "KorvaneTransfer/identity/UploadIdentityQuery.h"
#include "KorvaneTransfer/video/VideoUploadIdentity.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class NetworkService;

// The questions the upload engine asks the service, as GraphQL queries. The photo queries turn a
// transport failure into the engine's "fetch failed" error; the video queries pass failures on
// as they come. Each runs on the caller's executor.
namespace UploadServiceQueries {

using Matches = std::map<std::string, std::int64_t>; // client key to the service's image id

// The account's id and storage, as the service answers them.
struct AccountStorage {
    std::int64_t id = 0;
    double storageUsedBytes = 0;
    double storageQuotaBytes = 0;
};

// Which of the candidates the service already holds, with the account's storage. Candidates
// without a capture time are not looked up; a failed lookup only marks the duplicate check
// unavailable, while a failed storage question fails the preflight. Progress counts every
// candidate, so (total, total) comes only at the end.
Async<UploadPreflightResult> preflightPhotoUploads(std::vector<UploadPreflightCandidate> candidates,
                                                   std::function<void(int done, int total)> progress,
                                                   std::shared_ptr<NetworkService> network);

// The service's image ids of the transferred photos it has confirmed.
Async<Matches> lookupExistingUploads(std::vector<UploadConfirmCandidate> candidates,
                                     std::shared_ptr<NetworkService> network);

// In batches of 500, at most 4 requests at once, in order; progress gets the identities answered
// so far after each batch. Repeated client keys fail before any request; answers for keys that
// were not asked are ignored.
Async<Matches> lookupUploadIdentities(std::vector<UploadIdentityQuery> identities,
                                      std::function<void(int processed)> progress,
                                      std::shared_ptr<NetworkService> network);

Async<AccountStorage> fetchAccountStorage(std::shared_ptr<NetworkService> network);

// (storage used, storage quota) as JSON numbers, for the video review.
Async<std::pair<OrderedJSON, OrderedJSON>> fetchUploadPreflight(std::shared_ptr<NetworkService> network);

// The videos the service already holds, in one request, in the service's order.
Async<std::vector<std::pair<std::string, std::int64_t>>>
fetchExistingVideoUploads(std::vector<VideoUploadIdentity> identities,
                          std::shared_ptr<NetworkService> network);

} // namespace UploadServiceQueries

} // namespace korvane
