/*
 * Checks that OperationChain runs asynchronous operations strictly one at a time, in the order
 * they were asked for. A gate holds the first operation open while others line up behind it, and
 * the shared log shows whether anything overtook it. run hands a failure to its caller, queue has
 * no caller to tell, and shutdown waits for what was asked before it.
 */
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "KorvaneTransfer/hub/OperationChain.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

// An operation that notes its start, waits for its gate when given one, notes its end and fails
// when asked to.
OperationChain::Operation step(std::vector<std::string>& log, std::string name,
                               std::shared_ptr<TurnSignal> gate = {}, bool fails = false) {
    // The name and gate are copied because the operation runs after step has returned; the log is
    // a reference and must outlive the chain's work.
    return [&log, name, gate, fails]() -> Async<void> {
        log.push_back(name + " starts");
        if (gate) {
            co_await gate->wait();
        }
        log.push_back(name + " ends");
        if (fails) {
            throw std::runtime_error(name + " failed");
        }
    };
}

TEST(HubOperationChain, OperationsRunOneAfterAnotherInTheOrderAskedWhateverTheOneBeforeDid) {
    TestLoop loop;
    OperationChain chain(loop);
    std::vector<std::string> log;
    auto gate = std::make_shared<TurnSignal>();
    auto first = spawn(loop, [&]() -> Async<void> { co_await chain.run(step(log, "add", gate, true)); });
    // Lets the add start and reach its gate before the others are asked for, which fixes the
    // order.
    loop.runUntilIdle();
    // This one fails with nobody awaiting it; discard must still get its turn.
    chain.queue(step(log, "recheck", nullptr, true));
    auto third = spawn(loop, [&]() -> Async<void> { co_await chain.run(step(log, "discard")); });
    bool drained = false;
    auto waiter = spawn(loop, [&]() -> Async<void> {
        co_await chain.drained();
        drained = true;
    });
    loop.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"add starts"}) << "nothing overtakes the add under way";
    EXPECT_FALSE(drained);

    gate->open();
    EXPECT_NE(loop.failure(first), nullptr) << "the add's failure is its caller's";
    loop.run(third);
    loop.run(waiter);
    EXPECT_TRUE(drained);
    EXPECT_EQ(log, (std::vector<std::string>{"add starts", "add ends", "recheck starts", "recheck ends",
                                             "discard starts", "discard ends"}));
    loop.run(chain.shutdown());
}

TEST(HubOperationChain, ShutdownAwaitsEveryTurnAskedForAndRunsNothingQueuedLater) {
    TestLoop loop;
    OperationChain chain(loop);
    std::vector<std::string> log;
    auto gate = std::make_shared<TurnSignal>();
    auto first = spawn(loop, [&]() -> Async<void> { co_await chain.run(step(log, "add", gate)); });
    loop.runUntilIdle();
    // Asked for before the shutdown, so it still gets its turn once the add ends.
    chain.queue(step(log, "recheck"));
    loop.runUntilIdle();

    auto shutdown = spawn(loop, [&]() -> Async<void> { co_await chain.shutdown(); });
    loop.runUntilIdle();
    EXPECT_FALSE(shutdown.isFinished()) << "the add under way ends before the chain does";
    gate->open();
    loop.run(shutdown);
    loop.run(first);
    EXPECT_EQ(log, (std::vector<std::string>{"add starts", "add ends", "recheck starts", "recheck ends"}));

    chain.queue(step(log, "late recheck"));
    loop.runUntilIdle();
    // The four entries are the start and end of add and of recheck.
    EXPECT_EQ(log.size(), 4u) << "a recheck queued after the shutdown never runs";
}

} // namespace
} // namespace korvane
