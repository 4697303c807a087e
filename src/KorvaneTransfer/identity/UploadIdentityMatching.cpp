/*
 * Looks up photo queries in batches through a caller-supplied request, running a bounded number of
 * requests at once and merging their answers into one table. Input is checked and cut first; then
 * a loop collects finished child tasks and starts a waiting batch for each success. Answers are
 * kept by batch position, so completion order doesn't affect the result. The confirmation step
 * turns candidates into queries and goes through the same lookup.
 */
#include "KorvaneTransfer/identity/UploadIdentityMatching.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/TaskGroup.h"
#include "KorvaneTransfer/errors/UploadFailure.h"

#include <algorithm>
#include <set>
#include <utility>

namespace korvane {

namespace {

using Batch = std::vector<UploadIdentityQuery>;
using Finished = std::pair<std::size_t, std::vector<UploadIdentityMatch>>;

// Moves the queries out in input order; only the last batch may be shorter, so 1200 queries at
// size 500 give 500, 500 and 200. `size` must be above zero or the loop would never advance;
// `match` clamps it before calling.
std::vector<Batch> cut(std::vector<UploadIdentityQuery> queries, std::size_t size) {
    std::vector<Batch> batches;
    for (std::size_t start = 0; start < queries.size(); start += size) {
        const std::size_t end = std::min(queries.size(), start + size);
        batches.emplace_back(std::make_move_iterator(queries.begin() + static_cast<std::ptrdiff_t>(start)),
                             std::make_move_iterator(queries.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    return batches;
}

} // namespace

Async<UploadIdentityMatching::Table> UploadIdentityMatching::match(std::vector<UploadIdentityQuery> queries,
                                                                   int batchSize, int concurrency,
                                                                   Progress progress, Request request) {
    // The set owns copies of the keys because the queries are moved away below, and the final
    // merge still needs to know which keys were asked.
    std::set<std::string, std::less<>> keys;
    for (const UploadIdentityQuery& query : queries) {
        keys.insert(query.clientKey);
    }
    if (keys.size() < queries.size()) {
        throw UploadFailure("Upload identity client keys must be unique", UploadFailureCause::other);
    }
    if (queries.empty()) {
        co_return Table{};
    }
    // Taken before the queries are moved into batches, as the count is needed for every progress
    // report.
    const int total = static_cast<int>(queries.size());
    const auto size = static_cast<std::size_t>(std::clamp(batchSize, 1, UploadIdentityMatching::batchSize));
    const std::vector<Batch> batches = cut(std::move(queries), size);
    const auto width = static_cast<std::size_t>(std::max(concurrency, 1));

    TaskGroup<Finished> group;
    std::size_t started = 0;
    const auto startNext = [&] {
        // The position is fixed before the task is spawned, so each answer can find its batch
        // whatever order the tasks finish in.
        const std::size_t position = started++;
        group.spawn([request, position, batch = batches[position]]() -> Async<Finished> {
            checkCancellation();
            co_return Finished{position, co_await request(batch)};
        });
    };
    while (started < std::min(width, batches.size())) {
        startNext();
    }

    std::vector<std::vector<UploadIdentityMatch>> answers(batches.size());
    int done = 0;
    std::exception_ptr failure;
    for (;;) {
        std::optional<Finished> finished;
        auto finishedResult = co_await attempt(group.next());
        failure = finishedResult.error();
        if (finishedResult.ok()) {
            finished = std::move(finishedResult).value();
        }
        // An empty result without a failure means the group has no child left, which is the normal
        // end of the loop.
        if (failure || !finished) {
            break;
        }
        answers[finished->first] = std::move(finished->second);
        done += static_cast<int>(batches[finished->first].size());
        if (progress) {
            progress(done, total);
        }
        // One finished request frees one place, so the number running stays within `width`. A
        // failure leaves the loop before this point, and no further batch starts.
        if (started < batches.size()) {
            startNext();
        }
    }
    // Handled here from a stored exception because `co_await` is not allowed inside a catch
    // handler.
    if (failure) {
        // Nothing of the lookup outlives it: the requests still running are cancelled and waited for.
        group.cancelAll();
        co_await group.waitAllKeepingErrors();
        std::rethrow_exception(failure);
    }

    Table table;
    for (std::size_t position = 0; position < batches.size(); ++position) {
        for (UploadIdentityMatch& match : answers[position]) {
            // Going through positions in ascending order makes overwriting predictable: if batches
            // 0 and 1 answer one key with 7 and 9, the table holds 9.
            if (keys.contains(match.clientKey)) {
                table[std::move(match.clientKey)] = match.imageId;
            }
        }
    }
    co_return table;
}

namespace {

// A coroutine of its own rather than the body of the lambda below: its parameters live in its
// frame, while a lambda's captures would live in a callable the caller may drop while it runs.
Async<UploadIdentityMatching::Table> confirmCandidates(UploadIdentityMatching::Request request,
                                                       std::vector<UploadConfirmCandidate> candidates) {
    std::vector<UploadIdentityQuery> queries;
    queries.reserve(candidates.size());
    for (UploadConfirmCandidate& candidate : candidates) {
        queries.push_back(
            {std::move(candidate.id), std::move(candidate.name), std::move(candidate.capturedAt)});
    }
    co_return co_await UploadIdentityMatching::match(std::move(queries), UploadIdentityMatching::batchSize,
                                                     UploadIdentityMatching::requestConcurrency, {},
                                                     std::move(request));
}

} // namespace

UploadIdentityMatching::Confirm UploadIdentityMatching::confirm(Request request) {
    // Each call copies the captured request, so the returned function can be used repeatedly.
    return [request = std::move(request)](UploadAccount, std::vector<UploadConfirmCandidate> candidates) {
        return confirmCandidates(request, std::move(candidates));
    };
}

} // namespace korvane
