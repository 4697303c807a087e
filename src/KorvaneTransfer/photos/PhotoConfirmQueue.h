#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneHome/upload/StoredUploadTask.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// The delivered photos waiting for the service to confirm them. They are asked about in groups:
// a full group goes at once, the rest when the batch settles. Confirmations run one after
// another, in the order they were asked for.
//
// Part of its owner, an actor: every call is made on the owner's strand, and the confirmations
// run there, holding the owner until they end. `shutdown` cancels and awaits them.
class PhotoConfirmQueue {
public:
    // Confirms one group; reports its own failures.
    using Confirm = std::function<Async<void>(std::vector<StoredUploadTask>)>;
    static constexpr std::size_t groupSize = 100;

    // Without `confirm` nothing is ever confirmed.
    PhotoConfirmQueue(Executor& strand, Confirm confirm, std::size_t group = groupSize);
    ~PhotoConfirmQueue();
    PhotoConfirmQueue(const PhotoConfirmQueue&) = delete;
    PhotoConfirmQueue& operator=(const PhotoConfirmQueue&) = delete;

    void attach(std::weak_ptr<Actor> owner);

    // Adds a delivered photo, or renews the copy of one waiting; a full group goes at once.
    void add(StoredUploadTask task);
    // Confirms what waits, after the confirmations before it; the latest confirmation when nothing
    // waits, none when none was ever asked for.
    std::optional<Task<void>> confirmNow();
    // Photos waiting or being confirmed: a batch is not finished until they are.
    bool isBusy() const { return !awaitingConfirm_.empty() || confirmsInFlight_ > 0; }

    Async<void> shutdown();

private:
    Executor& strand_;
    const Confirm confirm_;
    const std::size_t group_;
    std::weak_ptr<Actor> owner_;
    std::vector<StoredUploadTask> awaitingConfirm_;
    std::optional<Task<void>> confirming_;
    int confirmsInFlight_ = 0;
    TaskScope work_;
};

} // namespace korvane
