/*
 * Drives a paged query over a pretend service and checks which pages it asks for, what it keeps on
 * show and what it tells observers. The loader built in makeQuery reads the fixture's script
 * fields and notes each call before it sleeps, so a test can change the service between two loads.
 * Time moves only when a test advances the manual clock: a load that sleeps or waits for a retry
 * needs runUntilIdle, then an advance, and only then can its task be run to the end. Most tests
 * reach their starting point through load, which also empties the call record.
 */
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Runtime/InfiniteQuery.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneClients/auth/AuthError.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// One request to the loader. The time is measured from the clock's origin, which lets a test tell
// a first try at 0 s from its retry at 1 s.
struct Call {
    std::int64_t page;
    Clock::Duration at;
    bool operator==(const Call&) const = default;
};

// A paged list on a pretend service: pages of two items up to `lastPage`, each answered after its
// scripted time; a page in `failOnce` fails the next time it is asked for.
struct InfiniteQueryTest : GuiThreadFixture {
    // Read when a page answers, not when the query is made, so lowering it between loads makes the
    // list shrink on the service.
    std::int64_t lastPage = 4;
    std::set<std::int64_t> failOnce;
    // Pages without an entry answer after 0 s, with no need to advance the clock.
    std::map<std::int64_t, Clock::Duration> takes;
    std::vector<Call> calls;

    using Query = InfiniteQuery<std::string>;

    std::shared_ptr<Query> makeQuery(QueryPolicy policy = {
                                         .staleAfter = 30s, .retries = 1, .retryDelay = 1s}) {
        return Query::make(
            policy, "Couldn't load your journeys",
            [this](std::int64_t page) -> Async<PageResult<std::string>> {
                // Noted before the sleep, so a page whose answer is later dropped still counts as
                // asked for.
                calls.push_back({page, elapsed()});
                // Ignores cancellation, like an answer already on its way.
                co_await clock.sleepReporting(takes.count(page) ? takes[page] : 0s);
                // Erasing returns 1 only while the page is listed. The failure uses up its entry,
                // and the next request for the same page succeeds.
                if (failOnce.erase(page)) {
                    throw std::runtime_error("page " + std::to_string(page) + " failed");
                }
                // Filled by position. With lastPage at 4 the total is 8 items, and page 4 is the
                // first to say that no page follows.
                co_return PageResult<std::string>{
                    {"p" + std::to_string(page) + "a", "p" + std::to_string(page) + "b"},
                    page,
                    lastPage * 2,
                    lastPage,
                    page < lastPage};
            },
            clock);
    }

    std::vector<std::int64_t> pagesCalled() const {
        std::vector<std::int64_t> pages;
        for (const Call& c : calls) {
            pages.push_back(c.page);
        }
        return pages;
    }
    // Gives an empty list when nothing is loaded; tests that must see the missing value itself
    // look at pages() directly.
    std::vector<std::int64_t> pageNumbers(const Query& query) const {
        std::vector<std::int64_t> numbers;
        if (query.pages()) {
            for (const auto& page : *query.pages()) {
                numbers.push_back(page.page);
            }
        }
        return numbers;
    }
    // Loads the first page, then next pages until `count` are on show.
    void load(Query& query, std::size_t count) {
        // Needs pages that answer after 0 s, because nothing here moves the clock. The first load
        // must succeed, since pages() is dereferenced right after it. If the list is shorter than
        // `count`, the assertion ends this helper, though not the calling test.
        loop.run(query.refetch());
        while (query.pages()->size() < count) {
            auto next = query.fetchNextPage();
            ASSERT_TRUE(next);
            loop.run(*next);
        }
        // Leaves only the calls made after the setup for the test to compare.
        calls.clear();
    }
};

TEST_F(InfiniteQueryTest, ItemsListEveryPageInLoadOrder) {
    auto query = makeQuery();
    EXPECT_TRUE(query->items().empty());
    EXPECT_EQ(query->status(), QueryStatus::pending);
    lastPage = 2;
    load(*query, 2);
    EXPECT_EQ(query->items(), (std::vector<std::string>{"p1a", "p1b", "p2a", "p2b"}));
    EXPECT_EQ(query->status(), QueryStatus::success);
}

// The reload takes its length from the pages on show, but each answer decides whether it goes on.
// With four loaded and lastPage lowered to 2, it asks for 1 and 2 and ends there.
TEST_F(InfiniteQueryTest, ARefetchReloadsAsManyPagesAsAreLoadedAndStopsAtTheLastPage) {
    auto query = makeQuery();
    load(*query, 4);
    loop.run(query->refetch());
    EXPECT_EQ(pagesCalled(), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(pageNumbers(*query), (std::vector<std::int64_t>{1, 2, 3, 4}));

    // The list shrank on the service: page 2 is its last now, and the two replace all four.
    calls.clear();
    lastPage = 2;
    loop.run(query->refetch());
    EXPECT_EQ(pagesCalled(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(pageNumbers(*query), (std::vector<std::int64_t>{1, 2}));
    EXPECT_FALSE(query->fetchNextPage());
}

TEST_F(InfiniteQueryTest, AFailureOnAnyPageRestartsTheReloadFromPageOneAfterTheRetryDelay) {
    auto query = makeQuery();
    load(*query, 4);
    failOnce = {3};
    auto task = query->refetch();
    // The task cannot be run to its end yet: after page 3 fails it waits on the clock for the 1 s
    // retry delay.
    loop.runUntilIdle();
    EXPECT_EQ(calls, (std::vector<Call>{{1, 0s}, {2, 0s}, {3, 0s}}));
    // Waiting for a retry still counts as fetching.
    EXPECT_TRUE(query->isFetching());
    clock.advance(1s);
    loop.run(task);
    // The retry does not resume at page 3. Pages 1 and 2, already answered at 0 s, are asked for
    // again at 1 s, so the stored list comes from a single pass.
    EXPECT_EQ(calls, (std::vector<Call>{{1, 0s}, {2, 0s}, {3, 0s}, {1, 1s}, {2, 1s}, {3, 1s}, {4, 1s}}));
    EXPECT_EQ(query->status(), QueryStatus::success);
    EXPECT_EQ(pageNumbers(*query), (std::vector<std::int64_t>{1, 2, 3, 4}));

    // When the retry fails too, the pages on show stay and the failure is worded.
    failOnce = {2};
    calls.clear();
    auto noRetry = makeQuery({.staleAfter = 30s, .retries = 0, .retryDelay = 1s});
    // Page 2 fails once in here and uses up its entry. The loop in load then asks for it again and
    // still reaches three pages, which is why failOnce is filled anew below.
    load(*noRetry, 3);
    failOnce = {2};
    loop.run(noRetry->refetch());
    EXPECT_EQ(noRetry->status(), QueryStatus::error);
    EXPECT_EQ(noRetry->errorMessage(), "page 2 failed");
    // Page 1 had already answered in the failed reload, yet none of the old list is replaced.
    EXPECT_EQ(pageNumbers(*noRetry), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_FALSE(noRetry->isFetching());
}

// An empty result from fetchNextPage means that no load was started. The cases are: nothing
// loaded, a first load running, a next page already running, and a last page without a successor.
TEST_F(InfiniteQueryTest, ANextPageStartsOnlyAfterALoadedPageThatHasOneAndWhileIdle) {
    auto query = makeQuery();
    EXPECT_FALSE(query->fetchNextPage()) << "no page loaded";

    takes[1] = 2s;
    auto first = query->refetch();
    loop.runUntilIdle();
    EXPECT_FALSE(query->fetchNextPage()) << "nothing loaded yet";
    clock.advance(2s);
    loop.run(first);
    takes.clear();

    // While a load runs nothing starts and nothing is told.
    takes[2] = 1s;
    auto second = query->fetchNextPage();
    ASSERT_TRUE(second);
    // Lets the load begin and settle on its sleep, so the changes made by its start are over
    // before the observer is bound.
    loop.runUntilIdle();
    const auto generation = query->generation();
    // Observing runs its closure once when made, which brings the count to 0. Anything above that
    // is a re-run caused by a change.
    int reruns = -1;
    Observing watch([&] {
        (void)query->pages();
        (void)query->isFetching();
        (void)query->isFetchingNextPage();
        ++reruns;
    });
    EXPECT_FALSE(query->fetchNextPage());
    loop.runUntilIdle();
    EXPECT_EQ(reruns, 0);
    EXPECT_EQ(query->generation(), generation);
    clock.advance(1s);
    loop.run(*second);

    takes.clear();
    lastPage = 2;
    // Two pages are already on show, so the refetch alone reaches the count and load asks for no
    // next page.
    load(*query, 2);
    EXPECT_FALSE(query->fetchNextPage()) << "the last page has no next page";
    EXPECT_TRUE(calls.empty());
}

// With no retries, one scripted failure is enough to end the next-page load in error.
TEST_F(InfiniteQueryTest, AFailedNextPageKeepsThePagesAndSetsItsFlagUntilOneSucceeds) {
    auto query = makeQuery({.staleAfter = 30s, .retries = 0, .retryDelay = 1s});
    load(*query, 1);
    failOnce = {2};
    auto failed = query->fetchNextPage();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(query->isFetchingNextPage());
    loop.run(*failed);
    EXPECT_EQ(query->status(), QueryStatus::error);
    EXPECT_EQ(query->errorMessage(), "page 2 failed");
    EXPECT_TRUE(query->isFetchNextPageError());
    EXPECT_FALSE(query->isFetchingNextPage());
    EXPECT_FALSE(query->isFetching());
    EXPECT_EQ(pageNumbers(*query), (std::vector<std::int64_t>{1}));

    // The flag stays while the next try runs, and a success clears it with the error.
    auto again = query->fetchNextPage();
    ASSERT_TRUE(again);
    EXPECT_TRUE(query->isFetchNextPageError());
    loop.run(*again);
    EXPECT_EQ(query->status(), QueryStatus::success);
    EXPECT_EQ(query->errorMessage(), std::nullopt);
    EXPECT_FALSE(query->isFetchNextPageError());
    EXPECT_EQ(pageNumbers(*query), (std::vector<std::int64_t>{1, 2}));

    // A full reload clears the next-page flags as it starts.
    failOnce = {3};
    loop.run(*query->fetchNextPage());
    EXPECT_TRUE(query->isFetchNextPageError());
    // The loop is not run before the checks below, so they see what refetch changes within the
    // call itself.
    query->refetch();
    EXPECT_FALSE(query->isFetchNextPageError());
    EXPECT_FALSE(query->isFetchingNextPage());
    EXPECT_EQ(query->status(), QueryStatus::error) << "the status stays until the reload ends";
    loop.runUntilIdle();
    EXPECT_EQ(query->status(), QueryStatus::success);
}

// Only a full reload sets fetchedAt. If the next page at 20 s renewed it, the list would be just
// 10 s old at 30 s and refetchIfStale would load nothing.
TEST_F(InfiniteQueryTest, ANextPageLeavesTheFreshnessOfTheLastFullReload) {
    auto query = makeQuery();
    loop.run(query->refetch());
    const auto fetchedAt = query->freshness().fetchedAt;
    clock.advance(20s);
    loop.run(*query->fetchNextPage());
    EXPECT_EQ(query->freshness().fetchedAt, fetchedAt);
    clock.advance(10s); // 30 s since the full reload, 10 s since the next page
    calls.clear();
    query->refetchIfStale();
    loop.runUntilIdle();
    EXPECT_EQ(pagesCalled(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_GT(query->freshness().fetchedAt, fetchedAt);
}

TEST_F(InfiniteQueryTest, AResetDropsTheAnswerOfARunningNextPageAndARefetchAfterItIsPending) {
    auto query = makeQuery();
    load(*query, 1);
    takes[2] = 5s;
    // The loader has to be asleep inside page 2 before the reset. Its sleep ignores cancellation,
    // so the answer does arrive at 5 s and the query itself must turn it away.
    auto next = query->fetchNextPage();
    ASSERT_TRUE(next);
    loop.runUntilIdle();
    query->reset();
    EXPECT_TRUE(next->isCancelled());
    clock.advance(5s);
    loop.runUntilIdle();
    EXPECT_EQ(calls.size(), 1u) << "the page was asked for";
    EXPECT_EQ(query->pages(), std::nullopt) << "and its answer dropped";
    EXPECT_EQ(query->status(), QueryStatus::pending);
    EXPECT_FALSE(query->isFetching());
    EXPECT_FALSE(query->isFetchingNextPage());
    EXPECT_EQ(query->freshness(), QueryFreshness{});

    takes.clear();
    auto reload = query->refetch();
    EXPECT_EQ(query->status(), QueryStatus::pending);
    EXPECT_TRUE(query->isFetching());
    loop.run(reload);
    EXPECT_EQ(pageNumbers(*query), (std::vector<std::int64_t>{1}));
}

TEST_F(InfiniteQueryTest, AFailureIsWordedByTheApplicationsDescriberAndEveryPagesAssignmentTells) {
    auto query = Query::make(
        {.staleAfter = 0s, .retries = 0, .retryDelay = 1s}, "Couldn't load your journeys",
        [](std::int64_t) -> Async<PageResult<std::string>> {
            throw AuthError::unauthorized();
            // Never reached, but a co_return makes the lambda a coroutine, so the exception is
            // raised inside the task and not out of the call to the loader.
            co_return PageResult<std::string>{};
        },
        clock);
    loop.run(query->refetch());
    EXPECT_EQ(query->status(), QueryStatus::error);
    // The session message replaces the fallback text given to make, whereas a plain runtime_error
    // elsewhere in these tests shows its own words.
    EXPECT_EQ(query->errorMessage(), "Your Korvane session has ended. Sign in again.");
    EXPECT_EQ(query->pages(), std::nullopt);

    auto same = makeQuery();
    lastPage = 1;
    loop.run(same->refetch());
    int reruns = -1;
    Observing watch([&] {
        (void)same->pages();
        ++reruns;
    });
    loop.run(same->refetch()); // the same page again
    loop.runUntilIdle();
    // Storing an equal list still tells observers: one reload gives exactly one re-run.
    EXPECT_EQ(reruns, 1);
}

} // namespace
