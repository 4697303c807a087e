/*
 * Drives a query for a single answer through retries, superseded loads, staleness, invalidation
 * and observer updates. The scripted loader picks its step by the number of calls recorded so far,
 * sleeps on the manual clock, then answers or fails. Clearing calledAt therefore also starts the
 * script again from its first step. A load begins in a later turn of the loop, so tests run the
 * loop before they rely on the loader having been called.
 */
#include "Concurrency/Continuation.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Runtime/SingleQuery.h"

#include <stdexcept>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// The delay is retryDelay × 2^attempt, at most 30 s: 1 s at attempt 2 gives 4 s, and 20 s at
// attempt 1 gives 30 s instead of 40 s. The products for 1 s at attempt 63 and 24 h at attempt 40
// do not fit in 64-bit nanoseconds, yet must still come out as the cap.
TEST(QueryRetryDelayTest, DoublesFromTheFirstDelayAndIsCappedAtThirtySeconds) {
    struct Case {
        std::chrono::nanoseconds retryDelay;
        int attempt;
        std::chrono::nanoseconds expected;
    };
    for (const Case& c : std::vector<Case>{{1s, 0, 1s},
                                           {1s, 2, 4s},
                                           {20s, 0, 20s},
                                           {20s, 1, 30s},
                                           {1s, 63, 30s},
                                           {24h, 40, 30s},
                                           {1s, 64, 0s}}) {
        EXPECT_EQ(queryRetryDelay(c.retryDelay, c.attempt), c.expected)
            << c.retryDelay.count() << " × 2^" << c.attempt;
    }
}

struct QueryTest : GuiThreadFixture {
    // Each call sleeps for its scripted duration and then answers or fails.
    struct Step {
        Clock::Duration takes;
        std::optional<std::string> answer; // nullopt: fail
    };
    std::vector<Step> script;
    std::vector<Clock::Duration> calledAt;

    std::shared_ptr<SingleQuery<std::string>> makeQuery(QueryPolicy policy) {
        return SingleQuery<std::string>::make(
            policy, "The action did not complete",
            [this]() -> Async<std::string> {
                // Taken before the call is recorded, so the first call gets index 0.
                std::size_t index = calledAt.size();
                calledAt.push_back(elapsed());
                // Copied because a test may assign a new script while this call sleeps. Calls
                // beyond the end of the script answer "default" at once.
                Step step = index < script.size() ? script[index] : Step{0s, "default"};
                // Ignores cancellation, like a server answer already on its way.
                co_await clock.sleepReporting(step.takes);
                if (!step.answer) {
                    throw std::runtime_error("server failed");
                }
                co_return *step.answer;
            },
            clock,
            [](const std::exception_ptr&, std::string_view fallback) {
                // The prefix shows that the message went through the describer passed to make and
                // was given the fallback text.
                return "Described: " + std::string(fallback);
            });
    }
};

TEST_F(QueryTest, RetriesWaitTheDoublingDelayCappedAtThirtySeconds) {
    script = {{0s, std::nullopt}, {0s, std::nullopt}, {0s, std::nullopt}, {0s, std::nullopt}};
    auto query = makeQuery({.staleAfter = 0s, .retries = 3, .retryDelay = 20s});
    query->refetch();
    loop.runUntilIdle();
    // One long advance is enough, because the clock stops at each deadline on the way and lets the
    // next try start its own wait.
    clock.advance(200s);
    // Three retries make four calls. The waits are 20 s, then 40 s and 80 s both cut to 30 s,
    // which gives 0, 20, 50 and 80 s.
    EXPECT_EQ(calledAt, (std::vector<Clock::Duration>{0s, 20s, 50s, 80s}));
    EXPECT_EQ(query->status(), QueryStatus::error);
    EXPECT_EQ(query->errorMessage(), "Described: The action did not complete");
    EXPECT_FALSE(query->isFetching());
}

TEST_F(QueryTest, ASecondFailureAfterOneRetryEndsInError_AndNoRetriesMeansOneCall) {
    struct Case {
        int retries;
        std::vector<Clock::Duration> calls;
    };
    // A negative number of retries behaves like zero: one call and no second try.
    for (const Case& c : std::vector<Case>{{1, {0s, 1s}}, {0, {0s}}, {-2, {0s}}}) {
        calledAt.clear();
        script = {{0s, std::nullopt}, {0s, std::nullopt}};
        auto query = makeQuery({.staleAfter = 0s, .retries = c.retries, .retryDelay = 1s});
        auto task = query->refetch();
        loop.runUntilIdle();
        clock.advance(10s);
        loop.run(task);
        // Only the counts are compared, since the clock runs on from case to case and the second
        // one starts at 10 s.
        EXPECT_EQ(calledAt.size(), c.calls.size()) << "retries " << c.retries;
        EXPECT_EQ(query->status(), QueryStatus::error);
    }
}

TEST_F(QueryTest, ASupersededAnswerIsDroppedAndOnlyTheNewestIsStored) {
    script = {{5s, "old"}, {1s, "new"}};
    auto query = makeQuery(QueryPolicy::defaultPolicy());
    auto first = query->refetch();
    // The first load must reach its loader before the second starts, so that it takes the 5 s step
    // and the newer load takes the 1 s step.
    loop.runUntilIdle();
    auto second = query->refetch();
    EXPECT_TRUE(first.isCancelled());
    loop.runUntilIdle();
    clock.advance(1s);
    EXPECT_EQ(query->data(), "new");
    clock.advance(10s); // the first load's answer still arrives, and is ignored
    EXPECT_EQ(query->data(), "new");
    EXPECT_EQ(query->status(), QueryStatus::success);
    EXPECT_FALSE(query->isFetching());
}

TEST_F(QueryTest, WhileAnAnswerIsOnShowANewLoadKeepsTheOldStatusUntilItEnds) {
    // The three loads in turn store an answer, fail without a retry, and succeed after 2 s, which
    // leaves time to look at the state during the last one.
    script = {{0s, "first"}, {0s, std::nullopt}, {2s, "second"}};
    auto query = makeQuery({.staleAfter = 0s, .retries = 0, .retryDelay = 1s});
    loop.run(query->refetch());
    loop.run(query->refetch());
    EXPECT_EQ(query->status(), QueryStatus::error) << "a failure after a success";
    EXPECT_EQ(query->data(), "first") << "keeps the answer";
    ASSERT_TRUE(query->freshness().fetchedAt);
    auto fetchedAt = *query->freshness().fetchedAt;

    // The returned task is not kept; the load carries on without it.
    query->refetch();
    loop.runUntilIdle();
    EXPECT_EQ(query->status(), QueryStatus::error) << "no pending while an answer is on show";
    EXPECT_EQ(query->errorMessage(), "Described: The action did not complete");
    EXPECT_TRUE(query->isFetching());
    clock.advance(2s);
    EXPECT_EQ(query->status(), QueryStatus::success);
    EXPECT_EQ(query->errorMessage(), std::nullopt);
    // A failed load does not renew the time. The first answer came at 0 s and the third at 2 s.
    EXPECT_GT(*query->freshness().fetchedAt, fetchedAt);
}

TEST_F(QueryTest, RefetchIfStaleLoadsOnlyWhenStaleAndIdle) {
    script = {{1s, "a"}, {0s, "b"}, {0s, "c"}};
    auto eager = makeQuery({.staleAfter = 0s, .retries = 1, .retryDelay = 1s});
    eager->refetchIfStale();
    // Needs no turn of the loop in between: the load counts as running as soon as the first call
    // returns.
    eager->refetchIfStale(); // stale, but a load is running
    loop.runUntilIdle();
    clock.advance(1s);
    EXPECT_EQ(calledAt.size(), 1u);
    eager->refetchIfStale(); // staleAfter 0: every answer is stale at once
    loop.runUntilIdle();
    EXPECT_EQ(calledAt.size(), 2u);

    // Starts the new script at its first step for the second query, which shares the record with
    // the first.
    calledAt.clear();
    script = {{0s, "x"}, {0s, "y"}, {0s, "z"}};
    auto patient = makeQuery({.staleAfter = 30s, .retries = 1, .retryDelay = 1s});
    loop.run(patient->refetch());
    clock.advance(29s);
    patient->refetchIfStale();
    loop.runUntilIdle();
    EXPECT_EQ(calledAt.size(), 1u) << "fresh for strictly less than staleAfter";
    // Brings the age to exactly 30 s, the first moment at which the answer counts as stale.
    clock.advance(1s);
    patient->refetchIfStale();
    loop.runUntilIdle();
    EXPECT_EQ(calledAt.size(), 2u);
}

TEST_F(QueryTest, InvalidateTellsNoObserverAndTheNextRefetchIfStaleReloads) {
    auto query = makeQuery({.staleAfter = 300s, .retries = 1, .retryDelay = 1s});
    loop.run(query->refetch());
    int reruns = -1;
    Observing watch([&] {
        (void)query->data();
        (void)query->status();
        (void)query->isFetching();
        (void)query->errorMessage();
        ++reruns;
    });
    // The answer has an age of 0 s against a limit of 300 s, so only the invalidation can cause
    // the reload below. A successful load then clears the mark.
    query->invalidate();
    loop.runUntilIdle();
    EXPECT_EQ(reruns, 0);
    query->refetchIfStale();
    loop.runUntilIdle();
    EXPECT_EQ(calledAt.size(), 2u);
    EXPECT_FALSE(query->freshness().invalidated);
}

TEST_F(QueryTest, OnlyRealChangesTellObserversButEveryDataAssignmentDoes) {
    script = {{0s, "same"}, {0s, "same"}};
    auto query = makeQuery(QueryPolicy::defaultPolicy());
    loop.run(query->refetch());
    int statusReruns = -1, dataReruns = -1;
    // isFetching is left out of both closures because it does change during a reload and would add
    // re-runs.
    Observing statusWatch([&] {
        (void)query->status();
        (void)query->errorMessage();
        ++statusReruns;
    });
    Observing dataWatch([&] {
        (void)query->data();
        ++dataReruns;
    });
    loop.run(query->refetch()); // same answer, same status
    loop.runUntilIdle();
    EXPECT_EQ(statusReruns, 0);
    // The new answer equals the old one, yet storing it still tells those who read data().
    EXPECT_EQ(dataReruns, 1);
}

TEST_F(QueryTest, AQueryDroppedBeforeItsLoadBeginsLoadsNothing) {
    auto query = makeQuery(QueryPolicy::defaultPolicy());
    auto task = query->refetch();
    // Drops the test's reference before the loop has run. The waiting load does not keep the query
    // alive, so its task ends without calling the loader.
    query.reset();
    loop.run(task);
    EXPECT_TRUE(calledAt.empty());
}

} // namespace
