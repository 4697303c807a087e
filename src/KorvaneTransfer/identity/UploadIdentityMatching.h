#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/dependencies/UploadAccount.h"
#include "KorvaneTransfer/dependencies/UploadConfirmCandidate.h"
#include "KorvaneTransfer/identity/UploadIdentityQuery.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvane {

// The batched lookup of which local photos the service already holds. Which photos count as
// held is the service's answer alone; nothing here compares names or times.
struct UploadIdentityMatching {
    // Client key to the service's image identifier, for the queries it holds.
    using Table = std::map<std::string, std::int64_t>;
    // One request to the service; called from the lookup's child tasks, at most `concurrency` at
    // a time, so it must be safe to call concurrently.
    using Request = std::function<Async<std::vector<UploadIdentityMatch>>(std::vector<UploadIdentityQuery>)>;
    // Queries done so far and in all; called on the task that runs the lookup.
    using Progress = std::function<void(int done, int total)>;
    using Confirm = std::function<Async<Table>(UploadAccount, std::vector<UploadConfirmCandidate>)>;

    static constexpr int batchSize = 500;
    static constexpr int requestConcurrency = 4;

    // Cuts the queries into batches of `batchSize` (1 to 500) and runs the requests as child
    // tasks, never more than `concurrency` (at least 1) at once, reporting progress as each one
    // finishes. Repeated client keys fail with UploadFailure "Upload identity client keys must be
    // unique" before any request. The first failing request fails the lookup and cancels the
    // others: no partial table comes back. Matches for keys that were not asked are ignored; of
    // two for one key, the later in batch order wins.
    static Async<Table> match(std::vector<UploadIdentityQuery> queries, int batchSize, int concurrency,
                              Progress progress, Request request);

    // The photo half's confirmation step: every candidate as a query (key = id), looked up with
    // the standard batch size and concurrency. The account is not used.
    static Confirm confirm(Request request);
};

} // namespace korvane
