/*
 * Orders operations by a chain of signals: `nextTurn` hands back the tail task to wait for and
 * puts in its place one that ends when the new signal opens, with no suspension between, so turns
 * follow the order in which they were taken.
 */
#include "KorvaneTransfer/hub/OperationChain.h"

#include "Concurrency/Attempt.h"

namespace korvane {

OperationChain::OperationChain(Executor& executor)
    : executor_(executor) {}

std::pair<Task<void>, std::shared_ptr<TurnSignal>> OperationChain::nextTurn() {
    auto previous = tail_;
    auto signal = std::make_shared<TurnSignal>();
    tail_ = work_.spawn(executor_, [signal]() -> Async<void> { co_await signal->wait(); });
    return {previous, signal};
}

Async<void> OperationChain::run(Operation operation) {
    auto [previous, signal] = nextTurn();
    if (previous) {
        co_await previous;
    }
    // The failure is held until the signal is open; thrown earlier, it would leave the later turns
    // waiting.
    const auto ran = co_await attempt(operation());
    signal->open();
    ran.value();
}

void OperationChain::queue(Operation operation) {
    auto [previous, signal] = nextTurn();
    work_.spawn(executor_, [previous, signal, operation = std::move(operation)]() -> Async<void> {
        if (previous) {
            co_await previous;
        }
        // The operation's own outcome is the owner's state; the chain only needs to move on.
        (void)co_await attempt(operation());
        signal->open();
    });
}

Async<void> OperationChain::drained() {
    if (tail_) {
        // Copied because a later turn may replace `tail_` during the wait.
        auto tail = tail_;
        co_await tail;
    }
}

Async<void> OperationChain::shutdown() {
    co_await work_.shutdown();
    tail_ = {};
}

} // namespace korvane
