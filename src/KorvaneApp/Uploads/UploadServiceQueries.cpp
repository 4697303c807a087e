/*
 * Turns lists of upload candidates into GraphQL inputs, sends them, and maps the answers back by
 * client key. Both photo lookups end in `lookupUploadIdentities`, which leaves the batching to
 * `UploadIdentityMatching::match` and asks one batch at a time through `askIdentities`. The
 * preflight runs that lookup next to `fetchAccountStorage` in a task group and builds its result
 * after both have ended. Cancellation is caught ahead of the general handlers and rethrown as it
 * is, so a stopped upload does not look like a network failure.
 */
#include "KorvaneApp/Uploads/UploadServiceQueries.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/TaskGroup.h"
#include "KorvaneApp/Uploads/FetchFailureError.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/queries/DesktopExistingVideoUploadsQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopUploadPreflightQuery.h"
#include "KorvaneGraphQL/operations/queries/ExistingUploadIdentitiesQuery.h"
#include "KorvaneTransfer/identity/UploadIdentityMatching.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>

namespace korvane::UploadServiceQueries {

namespace {

// A storage figure as a whole byte count: the fraction dropped, and what no count can hold
// (not a number, beyond the 64-bit range) clamped so the conversion stays defined.
std::int64_t wholeBytes(double value) {
    // Written as a negated comparison because NaN fails every comparison: NaN, zero and negative
    // figures all give 0, while 1536.9 passes on and becomes 1536.
    if (!(value > 0)) {
        return 0;
    }
    // As a double the largest 64-bit integer rounds up to 2^63, which no longer fits the type, so
    // the test must be `>=` for that value to be clamped and not cast.
    constexpr double largest = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    return value >= largest ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(value);
}

Async<std::vector<UploadIdentityMatch>> askIdentities(std::shared_ptr<NetworkService> network,
                                                      std::vector<UploadIdentityQuery> batch) {
    std::vector<KorvaneAPI::UploadIdentityInput> inputs;
    inputs.reserve(batch.size());
    for (UploadIdentityQuery& query : batch) {
        inputs.push_back({.clientKey = std::move(query.clientKey),
                          .originalFilename = std::move(query.originalFilename),
                          .capturedAt = std::move(query.capturedAt)});
    }
    std::vector<UploadIdentityMatch> matches;
    try {
        const auto data =
            co_await network->fetch(KorvaneAPI::ExistingUploadIdentitiesQuery(std::move(inputs)),
                                    GraphQLCachePolicy::networkOnly, true);
        for (const auto& found : data.existingUploadIdentities()) {
            matches.push_back({found.clientKey(), found.imageId()});
        }
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // Must not return: control would reach the `co_return` below and pass a failed batch off
        // as one without matches.
        rethrowAsFetchFailure(std::current_exception());
    }
    co_return matches;
}

} // namespace

Async<Matches> lookupUploadIdentities(std::vector<UploadIdentityQuery> identities,
                                      std::function<void(int processed)> progress,
                                      std::shared_ptr<NetworkService> network) {
    UploadIdentityMatching::Progress counted;
    // An empty `progress` leaves `counted` empty too. Wrapped all the same, it would look callable
    // and throw `bad_function_call` at its first use.
    if (progress) {
        counted = [progress = std::move(progress)](int done, int) { progress(done); };
    }
    co_return co_await UploadIdentityMatching::match(
        std::move(identities), UploadIdentityMatching::batchSize, UploadIdentityMatching::requestConcurrency,
        std::move(counted), [network](std::vector<UploadIdentityQuery> batch) {
            return askIdentities(network, std::move(batch));
        });
}

Async<Matches> lookupExistingUploads(std::vector<UploadConfirmCandidate> candidates,
                                     std::shared_ptr<NetworkService> network) {
    std::vector<UploadIdentityQuery> identities;
    identities.reserve(candidates.size());
    for (UploadConfirmCandidate& candidate : candidates) {
        // The candidate's id serves as the client key, so the returned map is keyed by candidate
        // id. The capture time is passed on as it stands, without the preflight's test for a
        // missing one.
        identities.push_back(
            {std::move(candidate.id), std::move(candidate.name), std::move(candidate.capturedAt)});
    }
    co_return co_await lookupUploadIdentities(std::move(identities), {}, std::move(network));
}

Async<AccountStorage> fetchAccountStorage(std::shared_ptr<NetworkService> network) {
    try {
        const auto data = co_await network->fetch(KorvaneAPI::DesktopUploadPreflightQuery(),
                                                  GraphQLCachePolicy::networkOnly, false);
        const auto me = data.me();
        co_return AccountStorage{me.id(), me.storageUsedBytes(), me.storageQuotaBytes()};
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // Nothing follows this call, so it has to throw: a coroutine with a result may not run off
        // its end.
        rethrowAsFetchFailure(std::current_exception());
    }
}

Async<UploadPreflightResult> preflightPhotoUploads(std::vector<UploadPreflightCandidate> candidates,
                                                   std::function<void(int done, int total)> progress,
                                                   std::shared_ptr<NetworkService> network) {
    const int total = static_cast<int>(candidates.size());
    std::vector<UploadIdentityQuery> identities;
    for (UploadPreflightCandidate& candidate : candidates) {
        // A candidate skipped here gets no entry in the result, even when the duplicate check
        // itself worked.
        if (candidate.capturedAt && !candidate.capturedAt->empty()) {
            identities.push_back(
                {std::move(candidate.id), std::move(candidate.name), std::move(*candidate.capturedAt)});
        }
    }

    // The storage question runs beside the lookup. A lookup that fails leaves the matches
    // unknown; a storage question that fails fails the preflight and stops the lookup with it.
    std::optional<AccountStorage> storage;
    // Unset and empty differ: an empty map means that the lookup ran and found nothing, an unset
    // one that it failed, which becomes `duplicateCheckUnavailable` below.
    std::optional<Matches> matches;
    TaskGroup<void> group;
    group.spawn([&]() -> Async<void> { storage = co_await fetchAccountStorage(network); });
    group.spawn([&]() -> Async<void> {
        std::function<void(int)> lookupProgress;
        if (progress) {
            // The lookup counts just the identities it was given, but `total` counts all
            // candidates. With 10 candidates of which 7 have a capture time, it gets as far as (7,
            // 10), and the call after the group reports (10, 10).
            lookupProgress = [&](int processed) { progress(std::min(processed, total), total); };
        }
        try {
            matches = co_await lookupUploadIdentities(std::move(identities), lookupProgress, network);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // Without the lookup the files upload unchecked, as the empty answer says.
            matches.reset();
        }
    });
    co_await group.waitAll();

    if (progress) {
        progress(total, total);
    }
    UploadPreflightResult result;
    // `storage` is dereferenced without a test, which relies on `waitAll` throwing when the
    // storage task failed.
    result.accountId = std::to_string(storage->id);
    result.storageQuotaBytes = wholeBytes(storage->storageQuotaBytes);
    result.storageUsedBytes = wholeBytes(storage->storageUsedBytes);
    if (matches) {
        for (const auto& [key, imageId] : *matches) {
            // The keys are copied before the map is moved away below; the other way round this
            // loop would find nothing. They come out in the map's sorted order, not in the order
            // of the candidates.
            result.existingCandidateIds.push_back(key);
        }
        result.existingImageIds = std::move(*matches);
    } else {
        result.duplicateCheckUnavailable = true;
    }
    co_return result;
}

Async<std::pair<OrderedJSON, OrderedJSON>> fetchUploadPreflight(std::shared_ptr<NetworkService> network) {
    const auto data = co_await network->fetch(KorvaneAPI::DesktopUploadPreflightQuery(),
                                              GraphQLCachePolicy::networkOnly, false);
    // The same query as in `fetchAccountStorage`, but the figures go into the JSON without passing
    // through `wholeBytes`, so a fraction is kept.
    const auto me = data.me();
    co_return std::pair{OrderedJSON(me.storageUsedBytes()), OrderedJSON(me.storageQuotaBytes())};
}

Async<std::vector<std::pair<std::string, std::int64_t>>>
fetchExistingVideoUploads(std::vector<VideoUploadIdentity> identities,
                          std::shared_ptr<NetworkService> network) {
    std::vector<KorvaneAPI::VideoUploadIdentityInput> inputs;
    inputs.reserve(identities.size());
    for (VideoUploadIdentity& identity : identities) {
        // A double holds whole numbers exactly up to 2^53, so a file of 5,000,000,000 bytes, too
        // large for a 32-bit GraphQL `Int`, is sent without rounding.
        inputs.push_back({.clientKey = std::move(identity.clientKey),
                          .filename = std::move(identity.filename),
                          .sizeBytes = static_cast<double>(identity.sizeBytes)});
    }
    const auto data = co_await network->fetch(KorvaneAPI::DesktopExistingVideoUploadsQuery(std::move(inputs)),
                                              GraphQLCachePolicy::networkOnly, true);
    std::vector<std::pair<std::string, std::int64_t>> found;
    for (const auto& video : data.existingVideoUploads()) {
        // A video the service does not name has no pair here, so callers must match by client key
        // and not by position.
        found.emplace_back(video.clientKey(), video.videoId());
    }
    co_return found;
}

} // namespace korvane::UploadServiceQueries
