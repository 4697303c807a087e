/*
 * Runs onThreads and onStretches on real threads and checks what a caller may rely on once the
 * call has returned. The parts put their results into vectors sized beforehand, each at its own
 * index, so these need no lock, and the test reads them after the call. Flags that belong to no
 * single index are atomic.
 */
#include "Base/Error.h"
#include "Concurrency/OnThreads.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

TEST(OnThreads, RunsEveryPartAtOnceTheFirstOnTheCallersThread) {
    constexpr std::size_t parts = 4;
    std::vector<std::thread::id> ranOn(parts);
    std::vector<int> runs(parts, 0);
    std::atomic<std::size_t> arrived = 0;
    std::atomic<bool> allMet = true;
    onThreads(parts, [&](std::size_t part) {
        ranOn[part] = std::this_thread::get_id();
        ++runs[part];
        // Each part waits for the others: parts run one after another would never all meet.
        ++arrived;
        // The limit turns a hang into a failure: were the parts run in turn, the first would
        // otherwise wait here for good.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (arrived.load() < parts && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        if (arrived.load() < parts) {
            allMet = false;
        }
    });
    EXPECT_TRUE(allMet);
    EXPECT_EQ(runs, std::vector<int>(parts, 1));
    EXPECT_EQ(ranOn[0], std::this_thread::get_id());
    EXPECT_EQ(std::set<std::thread::id>(ranOn.begin(), ranOn.end()).size(), parts);
}

TEST(OnThreads, ThrowsTheFirstFailedPartsFailureOnceEveryPartHasEnded) {
    std::atomic<bool> slowEnded = false;
    try {
        onThreads(4, [&](std::size_t part) {
            if (part == 1 || part == 3) {
                throw Error("part " + std::to_string(part));
            }
            // Part 1 throws at once while this one still sleeps, so slowEnded can be true in the
            // handler only if the call held the failure back until part 2 was through.
            if (part == 2) {
                std::this_thread::sleep_for(20ms);
                slowEnded = true;
            }
        });
        ADD_FAILURE() << "no failure thrown";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "part 1");
        EXPECT_TRUE(slowEnded);
    }
}

TEST(OnThreads, StretchesCoverTheRangeOnceInOrder) {
    struct Case {
        std::size_t count;
        std::size_t parts;
        std::vector<std::pair<std::size_t, std::size_t>> stretches;
    };
    // The step is count / parts rounded up: 10 in 3 gives 4, 4 and the remaining 2. With more
    // parts than items the surplus parts get an empty stretch at the end, and zero parts count as
    // one.
    const std::vector<Case> cases = {
        {10, 3, {{0, 4}, {4, 8}, {8, 10}}},
        {2, 4, {{0, 1}, {1, 2}, {2, 2}, {2, 2}}},
        {5, 0, {{0, 5}}},
        {0, 2, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::size_t, std::size_t>> seen(c.stretches.size());
        onStretches(c.count, c.parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
            seen[part] = {begin, end};
        });
        EXPECT_EQ(seen, c.stretches) << c.count << " items in " << c.parts << " parts";
    }
}
