#pragma once

#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "Concurrency/TurnSignal.h"

#include <functional>
#include <memory>
#include <utility>

namespace korvane {

// Runs the hub's long operations (adds and their review, starts after a refusal, rechecks,
// discards, uploads again) one after another in the order they were asked for: each waits for
// the one before to end, however that one ended. Each turn is held by a task of the chain's own,
// on the owner's executor; `shutdown` cancels and awaits them: the turns asked for end when their
// operations do, and work queued after it never runs. Touched only on the owner's executor.
class OperationChain {
public:
    using Operation = std::function<Async<void>()>;

    explicit OperationChain(Executor& executor);

    // Runs `operation` in its turn inside the caller's task; its failure is the caller's, and the
    // next turn comes all the same.
    Async<void> run(Operation operation);
    // Queues `operation` as work of the chain's own that nobody awaits; its failure ends with it.
    void queue(Operation operation);
    // Waits until every operation asked for so far has ended.
    Async<void> drained();
    Async<void> shutdown();

private:
    // The turn before and the signal that ends the new one.
    std::pair<Task<void>, std::shared_ptr<TurnSignal>> nextTurn();

    Executor& executor_;
    Task<void> tail_;
    TaskScope work_;
};

} // namespace korvane
