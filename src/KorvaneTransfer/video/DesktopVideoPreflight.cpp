/*
 * Splits the identities into chunks that a few workers fetch concurrently, gathering matches,
 * progress and failure in one locked state. Each worker takes the next chunk, awaits its answer
 * and merges it, until the chunks run out or one has failed. The caller waits for the workers
 * before it reads the result, and a failure discards the whole map. Storage figures take a
 * separate path: one fetch, then a conversion of two loosely typed JSON values to whole bytes.
 */
#include "KorvaneTransfer/video/DesktopVideoPreflight.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Locked.h"
#include "Concurrency/TaskGroup.h"
#include "KorvaneHome/text/WhiteSpace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

using Chunk = std::vector<VideoUploadIdentity>;

// 1,200 identities give chunks of 500, 500 and 200. An empty list gives no chunk, so no worker
// starts and nothing is fetched.
std::vector<Chunk> chunksOf(std::vector<VideoUploadIdentity> identities) {
    std::vector<Chunk> chunks;
    for (std::size_t start = 0; start < identities.size(); start += DesktopVideoPreflight::chunkSize) {
        const std::size_t end = std::min(identities.size(), start + DesktopVideoPreflight::chunkSize);
        chunks.emplace_back(std::make_move_iterator(identities.begin() + static_cast<std::ptrdiff_t>(start)),
                            std::make_move_iterator(identities.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    return chunks;
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Null and blank text count as 0 and true as 1; what cannot be read as a number becomes NaN, which
// storageFigures refuses.
double figure(const OrderedJSON& value) {
    switch (value.kind()) {
    case OrderedJSON::Kind::null:
        return 0;
    case OrderedJSON::Kind::bool_:
        return *value.boolValue() ? 1 : 0;
    case OrderedJSON::Kind::number:
        return *value.numberValue();
    case OrderedJSON::Kind::string: {
        std::string_view text = trimWhiteSpaceAndNewlines(*value.stringValue());
        if (text.empty()) {
            return 0;
        }
        // std::from_chars takes no leading plus, so "+5" loses it here. "+-5" keeps its plus and
        // fails below instead of being read as -5.
        if (text.front() == '+' && text.size() > 1 && text[1] != '-' && text[1] != '+') {
            text.remove_prefix(1);
        }
        double number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The end must be reached as well: "12 GB" parses as 12 but stops at the space, so it is
        // refused.
        if (error != std::errc() || end != text.data() + text.size()) {
            return notANumber;
        }
        return number;
    }
    case OrderedJSON::Kind::array:
    case OrderedJSON::Kind::object:
        return notANumber;
    }
    return notANumber;
}

} // namespace

Async<std::map<std::string, std::int64_t>>
DesktopVideoPreflight::existingUploads(std::vector<VideoUploadIdentity> identities, Fetch fetch,
                                       std::shared_ptr<KorvaneLogger> logger, Progress onProgress,
                                       std::function<void()> onUnavailable) {
    const std::size_t total = identities.size();
    const std::vector<Chunk> chunks = chunksOf(std::move(identities));
    Locked<State> state;

    auto worker = [&]() -> Async<void> {
        for (;;) {
            // Testing for failure and advancing `next` under one lock means no two workers get the
            // same chunk. A chunk already being fetched when another fails still runs to its end.
            std::optional<std::size_t> taken = state.withLock([&](State& s) -> std::optional<std::size_t> {
                if (s.next >= chunks.size() || s.failed) {
                    return std::nullopt;
                }
                return s.next++;
            });
            if (!taken) {
                co_return;
            }
            const Chunk& chunk = chunks[*taken];
            std::exception_ptr failure;
            Matches found;
            // The error is held as a value, so a failed chunk still reaches the counting and
            // progress steps below.
            auto foundResult = co_await attempt(fetch(chunk));
            failure = foundResult.error();
            if (foundResult.ok()) {
                found = std::move(foundResult).value();
            }
            const bool firstFailure = state.withLock([&](State& s) {
                bool first = false;
                if (failure) {
                    // Read before the flag is set, so just one worker sees itself as first and the
                    // warning cannot repeat.
                    first = !s.failed;
                    s.failed = true;
                } else {
                    for (auto& [key, videoId] : found) {
                        s.matches.insert_or_assign(key, videoId);
                    }
                }
                s.processed += chunk.size();
                return first;
            });
            // A check given up because the review was cancelled is not the service's failure.
            if (firstFailure && logger && !isCancellation(failure)) {
                logger->warn("Video duplicate check unavailable; uploading without it",
                             LogFields{{"event", "upload.video.preflight_unavailable"}}.error(failure));
            }
            if (onProgress) {
                // The count is copied under the lock and the callback runs after its release, so a
                // slow callback does not block the other worker's state updates.
                const std::size_t processed = state.withLock([](State& s) { return s.processed; });
                onProgress(std::min(processed, total), total);
            }
        }
    };

    {
        TaskGroup<void> group;
        for (std::size_t i = 0; i < std::min(chunks.size(), workers); ++i) {
            group.spawn(worker);
        }
        // The workers hold `chunks`, `state` and the callbacks by reference, so they must all end
        // before this function goes on.
        co_await group.waitAllKeepingErrors();
    }

    auto [failed, matches] =
        state.withLock([](State& s) { return std::make_pair(s.failed, std::move(s.matches)); });
    // Partial matches are dropped because the caller could not tell them from a complete answer.
    if (failed) {
        if (onUnavailable) {
            onUnavailable();
        }
        co_return std::map<std::string, std::int64_t>{};
    }
    co_return matches;
}

Async<std::optional<UploadStorage>> DesktopVideoPreflight::storage(StorageFetch fetch) {
    std::optional<std::pair<OrderedJSON, OrderedJSON>> figures;
    try {
        figures = co_await fetch();
    } catch (...) {
        // Unknown storage figures only mean no storage check; the upload itself decides.
        co_return std::nullopt;
    }
    if (!figures) {
        co_return std::nullopt;
    }
    co_return storageFigures(figures->first, figures->second);
}

std::optional<UploadStorage> DesktopVideoPreflight::storageFigures(const OrderedJSON& used,
                                                                   const OrderedJSON& quota) {
    // Kept below the 64-bit maximum of about 9.22e18, since converting a double outside the
    // integer's range is undefined.
    constexpr double limit = 9'000'000'000'000'000'000.0;
    const double u = figure(used);
    const double q = figure(quota);
    if (!std::isfinite(u) || !std::isfinite(q) || std::abs(u) >= limit || std::abs(q) >= limit) {
        return std::nullopt;
    }
    // Fractions are cut toward zero: 1536.9 gives 1536.
    return UploadStorage{static_cast<std::int64_t>(std::trunc(u)), static_cast<std::int64_t>(std::trunc(q))};
}

} // namespace korvane
