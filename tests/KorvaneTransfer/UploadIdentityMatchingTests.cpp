#include "Concurrency/CancellationError.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/identity/UploadIdentityMatching.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

std::vector<UploadIdentityQuery> queries(int count) {
    std::vector<UploadIdentityQuery> all;
    for (int i = 0; i < count; ++i) {
        all.push_back({"k" + std::to_string(i), "IMG_" + std::to_string(i) + ".JPG", "2024-05-01T09:30:15Z"});
    }
    return all;
}

struct IdentityMatching : ::testing::Test {
    TestLoop loop;
    ManualClock clock{loop.settler()};

    // Every request sleeps on the clock for as long as `delay` says for its batch, so that the
    // test decides the order in which they finish; it records what it was given and how many
    // requests were in flight at once.
    int inFlight = 0;
    int mostInFlight = 0;
    int cancelled = 0;
    std::vector<std::size_t> batchSizes;
    std::function<Clock::Duration(const std::vector<UploadIdentityQuery>&)> delay = [](const auto&) {
        return 1s;
    };
    std::function<std::vector<UploadIdentityMatch>(const std::vector<UploadIdentityQuery>&)> answer =
        [](const auto&) { return std::vector<UploadIdentityMatch>{}; };

    UploadIdentityMatching::Request request() {
        return [this](std::vector<UploadIdentityQuery> batch) -> Async<std::vector<UploadIdentityMatch>> {
            batchSizes.push_back(batch.size());
            mostInFlight = std::max(mostInFlight, ++inFlight);
            try {
                co_await clock.sleep(delay(batch));
            } catch (const CancellationError&) {
                --inFlight;
                ++cancelled;
                throw;
            }
            --inFlight;
            co_return answer(batch);
        };
    }

    Task<UploadIdentityMatching::Table> start(std::vector<UploadIdentityQuery> all, int batchSize,
                                              int concurrency,
                                              UploadIdentityMatching::Progress progress = {}) {
        return spawn(loop, [=, this]() -> Async<UploadIdentityMatching::Table> {
            co_return co_await UploadIdentityMatching::match(all, batchSize, concurrency, progress,
                                                             request());
        });
    }
};

TEST_F(IdentityMatching, SendsBatchesOfFiveHundredAndReportsProgressInFinishingOrder) {
    // The last, short batch answers first, then the first, then the second.
    delay = [](const std::vector<UploadIdentityQuery>& batch) {
        return batch.front().clientKey == "k0" ? 2s : batch.front().clientKey == "k500" ? 3s : 1s;
    };
    answer = [](const std::vector<UploadIdentityQuery>& batch) {
        std::vector<UploadIdentityMatch> matches;
        for (const auto& query : batch) {
            if (query.clientKey == "k7" || query.clientKey == "k1200") {
                matches.push_back({query.clientKey, 100 + static_cast<std::int64_t>(query.clientKey.size())});
            }
        }
        matches.push_back({"not-asked", 1});
        return matches;
    };
    std::vector<std::pair<int, int>> reports;
    auto task = start(queries(1201), 500, 4, [&](int done, int total) { reports.emplace_back(done, total); });
    loop.runUntilIdle();
    EXPECT_EQ(batchSizes, (std::vector<std::size_t>{500, 500, 201}));
    clock.advance(3s);
    const auto table = loop.run(task);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{201, 1201}, {701, 1201}, {1201, 1201}}));
    EXPECT_EQ(table, (UploadIdentityMatching::Table{{"k7", 102}, {"k1200", 105}}));
}

TEST_F(IdentityMatching, NeverHasMoreRequestsInFlightThanItsConcurrency) {
    // Later batches finish sooner, so every finish makes room for the next batch in order.
    delay = [](const std::vector<UploadIdentityQuery>& batch) {
        return std::chrono::seconds(20 - std::stoi(batch.front().clientKey.substr(1)));
    };
    auto task = start(queries(13), 1, 4);
    loop.runUntilIdle();
    EXPECT_EQ(batchSizes.size(), 4u);
    clock.advance(60s);
    loop.run(task);
    EXPECT_EQ(batchSizes.size(), 13u);
    EXPECT_EQ(mostInFlight, 4);
}

TEST_F(IdentityMatching, ClampsBatchSizeAndConcurrency) {
    struct Case {
        int count, batchSize, concurrency;
        std::vector<std::size_t> sizes;
        int mostInFlight;
    };
    const Case cases[] = {
        {3, 0, 4, {1, 1, 1}, 3},
        {1200, 10'000, 4, {500, 500, 200}, 3},
        {3, 2, 0, {2, 1}, 1},
        {3, 2, -3, {2, 1}, 1},
    };
    for (const Case& c : cases) {
        batchSizes.clear();
        mostInFlight = 0;
        auto task = start(queries(c.count), c.batchSize, c.concurrency);
        loop.runUntilIdle();
        clock.advance(10s);
        loop.run(task);
        EXPECT_EQ(batchSizes, c.sizes) << c.batchSize;
        EXPECT_EQ(mostInFlight, c.mostInFlight) << c.concurrency;
    }
}

TEST_F(IdentityMatching, LaterMatchForAKeyWinsInBatchOrderNotFinishingOrder) {
    delay = [](const std::vector<UploadIdentityQuery>& batch) {
        return batch.front().clientKey == "k0" ? 5s : 1s;
    };
    answer = [](const std::vector<UploadIdentityQuery>& batch) {
        return std::vector<UploadIdentityMatch>{{"k0", batch.front().clientKey == "k0" ? 1 : 2}};
    };
    auto task = start(queries(2), 1, 4);
    loop.runUntilIdle();
    clock.advance(5s);
    EXPECT_EQ(loop.run(task), (UploadIdentityMatching::Table{{"k0", 2}}));
}

TEST_F(IdentityMatching, RepeatedKeysFailBeforeAnyRequest) {
    auto all = queries(3);
    all[2].clientKey = "k0";
    auto task = start(all, 500, 4);
    try {
        loop.run(task);
        FAIL() << "no failure";
    } catch (const UploadFailure& failure) {
        EXPECT_EQ(failure.message(), "Upload identity client keys must be unique");
    }
    EXPECT_TRUE(batchSizes.empty());
}

TEST_F(IdentityMatching, NoQueriesMeansNoRequestAndNoProgress) {
    int reports = 0;
    auto task = start({}, 500, 4, [&](int, int) { ++reports; });
    EXPECT_TRUE(loop.run(task).empty());
    EXPECT_TRUE(batchSizes.empty());
    EXPECT_EQ(reports, 0);
}

TEST_F(IdentityMatching, AFailingRequestCancelsTheOthersAndReturnsNoTable) {
    delay = [](const std::vector<UploadIdentityQuery>& batch) {
        return batch.front().clientKey == "k1" ? 1s : 1h;
    };
    answer = [](const std::vector<UploadIdentityQuery>& batch) -> std::vector<UploadIdentityMatch> {
        if (batch.front().clientKey == "k1") {
            throw UploadFailure("The service refused the lookup");
        }
        return {{batch.front().clientKey, 9}};
    };
    int reports = 0;
    auto task = start(queries(3), 1, 4, [&](int, int) { ++reports; });
    loop.runUntilIdle();
    clock.advance(1s);
    try {
        loop.run(task);
        FAIL() << "no failure";
    } catch (const UploadFailure& failure) {
        EXPECT_EQ(failure.message(), "The service refused the lookup");
    }
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(inFlight, 0);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(IdentityMatching, CancellingTheLookupCancelsItsRequests) {
    delay = [](const auto&) { return 1h; };
    auto task = start(queries(3), 1, 4);
    loop.runUntilIdle();
    task.cancel();
    EXPECT_THROW(loop.run(task), CancellationError);
    EXPECT_EQ(cancelled, 3);
}

TEST_F(IdentityMatching, ConfirmLooksUpEveryCandidateByItsId) {
    answer = [](const std::vector<UploadIdentityQuery>& batch) {
        std::vector<UploadIdentityMatch> matches;
        for (const auto& query : batch) {
            EXPECT_EQ(query.originalFilename, "name-" + query.clientKey);
            EXPECT_EQ(query.capturedAt, "2024-01-02T03:04:05Z");
            if (query.clientKey != "b") {
                matches.push_back({query.clientKey, query.clientKey == "a" ? 11 : 33});
            }
        }
        return matches;
    };
    auto confirm = UploadIdentityMatching::confirm(request());
    auto task = spawn(loop, [&]() -> Async<UploadIdentityMatching::Table> {
        co_return co_await confirm(UploadAccount{"42", std::nullopt},
                                   {{"a", "name-a", "2024-01-02T03:04:05Z"},
                                    {"b", "name-b", "2024-01-02T03:04:05Z"},
                                    {"c", "name-c", "2024-01-02T03:04:05Z"}});
    });
    loop.runUntilIdle();
    clock.advance(1s);
    EXPECT_EQ(loop.run(task), (UploadIdentityMatching::Table{{"a", 11}, {"c", 33}}));
    EXPECT_EQ(batchSizes, (std::vector<std::size_t>{3}));
}

} // namespace
