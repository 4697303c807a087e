/*
 * Checks what happens to a start that the photo half refuses: the ready files are reviewed again,
 * the half may be asked for a recheck, and the start is tried once more or given up. `Wired`
 * builds the guard on a fake photo half, the conditions and an operation chain. Starts and reviews
 * write to one log, so a test can compare their exact order.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/hub/HubStartGuard.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/transfer/FakeTransferHalves.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

// `owner` keeps a reference to its `Wired`, and the guard is given addresses of members, so the
// object must stay where it was built. The guard comes last because it takes the half, the
// conditions, the chain and the owner.
struct Wired {
    TestLoop loop;
    std::shared_ptr<testing::FakePhotoHalf> photos = std::make_shared<testing::FakePhotoHalf>();
    HubConditions conditions;
    OperationChain chain{loop};
    std::vector<std::string> log;
    bool blocked = false;
    struct Owner : HubStartGuard::Owner {
        explicit Owner(Wired& wired)
            : wired(wired) {}
        Async<void> reviewReadyAgain() override {
            wired.log.push_back("review again");
            co_return;
        }
        bool blocked() override { return wired.blocked; }
        Wired& wired;
    } owner{*this};
    HubStartGuard guard{HubStartGuard::Context{photos, &conditions, &chain, uploadWording()}, owner};

    // A start that the photo half refuses `refusals` times before it goes.
    HubStartGuard::Operation start(std::string name, int refusals) {
        // The count sits behind a shared pointer, so copies of the operation use up the same
        // count. With `refusals` at 1 the first call throws and leaves 0, and a second call would
        // go through.
        auto left = std::make_shared<int>(refusals);
        return [this, name, left]() -> Async<void> {
            // Logged before the refusal is thrown, so a refused start still appears in the
            // expected order.
            log.push_back(name);
            if ((*left)-- > 0) {
                throw CheckRefusal(std::make_exception_ptr(UploadFailure("review blocked")));
            }
            co_return;
        };
    }
};

TEST(HubStartGuard, ARefusedStartIsRecheckedOnceThenTriedAgainUnlessABlockOrAPauseNowStands) {
    struct Case {
        const char* name;
        int refusals;
        std::deque<bool> refusesStart; // the photo half's answers after the review
        bool blocked;
        bool pausedByUser;
        std::vector<std::string> expected;
        // Only null or not null matters here: a case with a value expects the full text in
        // `storage`, not the word itself.
        const char* failure;
    };
    const std::string storage = HubConditions::refusalText(UploadBlockReason::storage, uploadWording());
    const Case cases[] = {
        {"no refusal", 0, {}, false, false, {"start"}, nullptr},
        {"refused, the recheck clears it",
         1,
         {false, false},
         false,
         false,
         {"start", "review again", "retry"},
         nullptr},
        {"refused, still refusing after the check",
         1,
         {true, true},
         false,
         false,
         {"start", "review again"},
         "storage"},
        {"refused, and now blocked", 1, {true}, true, false, {"start", "review again"}, nullptr},
        {"refused, and the user paused meanwhile",
         1,
         {false},
         false,
         true,
         {"start", "review again"},
         nullptr},
    };
    for (const auto& c : cases) {
        Wired w;
        w.photos->refusals = c.refusesStart;
        w.blocked = c.blocked;
        w.conditions.pausedByUser = c.pausedByUser;
        std::string failure;
        w.loop.run([&]() -> Async<void> {
            try {
                co_await w.guard.run(w.start("start", c.refusals), w.start("retry", 0), false);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        });
        EXPECT_EQ(w.log, c.expected) << c.name;
        EXPECT_EQ(failure, c.failure ? storage : "") << c.name;
        // A recheck is expected only when the half's first answer is still a refusal and no block
        // stands. {true, true} gives 1, {false, false} gives 0, and {true} with a block gives 0.
        EXPECT_EQ(w.photos->callsOf("recheckBatch"),
                  c.refusesStart.empty() || !c.refusesStart.front() || c.blocked ? 0 : 1)
            << c.name;
        // The flag has to be down again after a thrown failure too, not only after a retry that
        // went through.
        EXPECT_FALSE(w.guard.rechecking()) << c.name;
    }
}

TEST(HubStartGuard, ARefusalDuringTheRecheckIsPassedOnRatherThanStartingAnother) {
    Wired w;
    w.photos->refusals = {false, false};
    std::string failure;
    w.loop.run([&]() -> Async<void> {
        try {
            // The retry itself starts a guarded start that is refused: it must not recheck again.
            co_await w.guard.run(
                w.start("start", 1),
                [&]() -> Async<void> {
                    // "inner retry" is missing from the expected log: the refusal leaves the inner
                    // guard and then the outer one.
                    co_await w.guard.run(w.start("inner", 1), w.start("inner retry", 0), true);
                },
                false);
        } catch (const CheckRefusal&) {
            failure = "CheckRefusal";
        }
    });
    EXPECT_EQ(failure, "CheckRefusal");
    EXPECT_EQ(w.log, (std::vector<std::string>{"start", "review again", "inner"}));
    EXPECT_FALSE(w.guard.rechecking());
}

TEST(HubStartGuard, ARecheckOutsideTheChainWaitsForTheChainsTurn) {
    Wired w;
    auto gate = std::make_shared<TurnSignal>();
    auto busy = spawn(w.loop, [&]() -> Async<void> {
        // The gate keeps this operation unfinished, so the chain stays occupied until the test
        // opens it.
        co_await w.chain.run([&]() -> Async<void> {
            w.log.push_back("add");
            co_await gate->wait();
        });
    });
    w.loop.runUntilIdle();
    auto started = spawn(w.loop, [&]() -> Async<void> {
        co_await w.guard.run(w.start("start", 1), w.start("retry", 0), false);
    });
    w.loop.runUntilIdle();
    // "start" is already in the log although the chain is busy: the first attempt does not wait
    // for a turn, only the review and the retry do.
    EXPECT_EQ(w.log, (std::vector<std::string>{"add", "start"})) << "the recheck waits for the add";
    gate->open();
    w.loop.run(started);
    w.loop.run(busy);
    EXPECT_EQ(w.log, (std::vector<std::string>{"add", "start", "review again", "retry"}));
}

} // namespace
} // namespace korvane
