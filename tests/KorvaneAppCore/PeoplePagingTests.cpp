/*
 * Drives a pager through fetches that stay open until the test answers them, so each overlap of
 * refreshes and next-page requests plays out in a fixed order. Starting a load queues a numbered
 * call when the pager really fetches, and a test then answers calls by their position in that
 * queue, in whichever order it wants to examine. The loop is pumped until idle after each start
 * and each answer, so the expectations read a settled state.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "KorvaneAppCore/paging/PeoplePaging.h"

#include <deque>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;

namespace {

// One loaded page: what was asked for and what the answer said.
struct Page {
    std::int32_t number = 0;
    std::string tag;
    bool more = true;
};

// Page fetches that answer only when the test lets them.
struct GatedFetches {
    struct Call {
        std::int32_t number;
        // Gate and answer are held by shared pointer so that a copy of a call and the queued
        // original mean the same gate and the same answer.
        std::shared_ptr<TurnSignal> gate = std::make_shared<TurnSignal>();
        std::shared_ptr<std::optional<Page>> answer = std::make_shared<std::optional<Page>>();
    };
    std::deque<Call> calls;

    PeoplePaging<Page>::Fetch fetch() {
        return [this](std::int32_t number) -> Async<Page> {
            calls.push_back({number});
            // A copy, so that after the wait the coroutine uses only its own local and neither the
            // queue nor the lambda's capture. What the test writes into the queued call is still
            // seen here, through the shared pointers.
            auto call = calls.back();
            co_await call.gate->wait();
            // An open gate with no answer stored is how a failure is played. Calls still waiting
            // at teardown end this way too.
            if (!*call.answer) {
                throw std::runtime_error("The service is down");
            }
            co_return **call.answer;
        };
    }
};

std::vector<std::string> tags(const std::vector<Page>& pages) {
    std::vector<std::string> out;
    for (const auto& page : pages) {
        out.push_back(page.tag);
    }
    return out;
}

struct PeoplePagingTest : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    GatedFetches fetches;
    PeoplePaging<Page> pager;
    std::vector<Task<void>> running;

    // Lets every fetch still waiting finish and pumps the loop while the pager, the fetches and
    // the loop are all alive. Otherwise suspended loads would be left over when the members are
    // destroyed.
    ~PeoplePagingTest() override {
        for (auto& call : fetches.calls) {
            call.gate->open();
        }
        loop.runUntilIdle();
    }

    // The task is kept because a load that fetched is still suspended when this returns. A load
    // the pager refuses adds no call, which is what the tests count.
    void start(bool reset) {
        running.push_back(spawn(loop, [this, reset] {
            return pager.load(reset, fetches.fetch(), [](const Page& page) { return page.more; });
        }));
        loop.runUntilIdle();
    }
    // Answers call `index` with a page tagged `tag`, or fails it.
    void answer(std::size_t index, std::optional<std::string> tag, bool more = true) {
        // `at` throws for a call that was never made, so a missing fetch fails the test here
        // instead of reading past the queue. The page takes its number from the call, so it
        // matches what was asked for.
        auto& call = fetches.calls.at(index);
        if (tag) {
            *call.answer = Page{call.number, *tag, more};
        }
        call.gate->open();
        loop.runUntilIdle();
    }
};

TEST_F(PeoplePagingTest, ANextPageWhileALoadRunsFetchesNothing) {
    start(true);
    start(false);
    ASSERT_EQ(fetches.calls.size(), 1u);
    answer(0, "p1");
    start(false);
    // Two requests in a row, but only the first one fetches page 2, as the count of two calls in
    // all shows.
    start(false);
    ASSERT_EQ(fetches.calls.size(), 2u);
    EXPECT_EQ(fetches.calls[1].number, 2);
    answer(1, "p2", false);
    EXPECT_EQ(tags(pager.pages()), (std::vector<std::string>{"p1", "p2"}));

    // No further page: refused until a refresh says there is one again.
    start(false);
    EXPECT_EQ(fetches.calls.size(), 2u);
}

TEST_F(PeoplePagingTest, ARefreshDuringANextPageDropsItsAnswerAndReplacesAllPages) {
    start(true);
    answer(0, "p1");
    start(false);
    start(true);
    ASSERT_EQ(fetches.calls.size(), 3u);
    EXPECT_EQ(fetches.calls[2].number, 1);
    // Call 1 is the request for page 2 that the refresh overtook. Its answer changes nothing, and
    // the pager still counts as loading because call 2 is open.
    answer(1, "p2");
    EXPECT_EQ(tags(pager.pages()), (std::vector<std::string>{"p1"}));
    EXPECT_TRUE(pager.isLoading());
    answer(2, "fresh");
    EXPECT_EQ(tags(pager.pages()), (std::vector<std::string>{"fresh"}));
    EXPECT_FALSE(pager.isLoading());
    // Two refreshes and one next-page request were started, so the request for a next page does
    // not raise the number.
    EXPECT_EQ(pager.generation(), 2);
}

TEST_F(PeoplePagingTest, AFailedRefreshFollowedByANextPageRequestLoadsPageOneAgain) {
    start(true);
    answer(0, "p1");
    start(false);
    answer(1, "p2");
    start(true);
    answer(2, std::nullopt);
    EXPECT_EQ(pager.error(), "The service is down");
    EXPECT_TRUE(pager.failedRefresh());
    EXPECT_EQ(tags(pager.pages()), (std::vector<std::string>{"p1", "p2"}));

    // With two pages held, the next number would be 3. After a failed refresh the request becomes
    // a refresh again and asks for page 1, and its answer replaces both old pages.
    start(false);
    ASSERT_EQ(fetches.calls.size(), 4u);
    EXPECT_EQ(fetches.calls[3].number, 1);
    EXPECT_EQ(pager.error(), std::nullopt); // cleared as the load starts
    answer(3, "again");
    EXPECT_EQ(tags(pager.pages()), (std::vector<std::string>{"again"}));
    EXPECT_FALSE(pager.failedRefresh());
}

TEST_F(PeoplePagingTest, AFailedNextPageIsAskedAgainWithTheSameNumber) {
    start(true);
    answer(0, "p1");
    start(false);
    answer(1, std::nullopt);
    EXPECT_EQ(pager.error(), "The service is down");
    // Only a failed refresh sets this flag. Here page 1 is still good, so the retry asks for page
    // 2 and appends it.
    EXPECT_FALSE(pager.failedRefresh());
    EXPECT_TRUE(pager.hasNextPage());
    start(false);
    ASSERT_EQ(fetches.calls.size(), 3u);
    EXPECT_EQ(fetches.calls[2].number, 2);
    answer(2, "p2");
    EXPECT_EQ(tags(pager.pages()), (std::vector<std::string>{"p1", "p2"}));
}

TEST_F(PeoplePagingTest, OfTwoRefreshesInARowOnlyTheSecondAnswerIsUsedAndItsEndWakesEveryWaiter) {
    start(true);
    int woken = 0;
    auto waiter = spawn(loop, [&]() -> Async<void> {
        co_await pager.waitUntilIdle();
        ++woken;
    });
    start(true);
    answer(0, "first");
    // The first refresh was overtaken by the second, so its page is not taken, and the waiter
    // sleeps on because the pager is not idle yet.
    EXPECT_TRUE(pager.pages().empty());
    EXPECT_EQ(woken, 0);
    // Joins while the second refresh runs, so one waiter from before the overtaking and one from
    // after it must both be woken by the same end.
    auto second = spawn(loop, [&]() -> Async<void> {
        co_await pager.waitUntilIdle();
        ++woken;
    });
    loop.runUntilIdle();
    answer(1, "second");
    EXPECT_EQ(tags(pager.pages()), (std::vector<std::string>{"second"}));
    EXPECT_EQ(woken, 2);

    // Idle: returns at once.
    loop.run([&]() -> Async<void> { co_await pager.waitUntilIdle(); });

    // A stale failure is dropped too.
    start(true);
    // These two refreshes are calls 2 and 3. Call 2 fails after being overtaken, so its error must
    // not show.
    start(true);
    answer(2, std::nullopt);
    EXPECT_EQ(pager.error(), std::nullopt);
    answer(3, "third");
    EXPECT_EQ(tags(pager.pages()), (std::vector<std::string>{"third"}));
}

} // namespace
