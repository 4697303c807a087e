#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Cleanup.h"
#include "Concurrency/Continuation.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvane {

// The one gate every command that changes the camera passes, so that at most one is in flight per
// session. A plain object owned by the session's actor and touched only on its strand: the writers
// it wakes resume on that strand, one after another.
//
// A claim is tagged with the session it was made in. Ending the session frees the gate at once and
// wakes every waiter (each then fails "No camera is connected."); a command of the old session that
// finishes later leaves the gate alone, so it cannot free a claim of the next one.
class CameraWriteGate {
public:
    CameraWriteGate() = default;
    CameraWriteGate(const CameraWriteGate&) = delete;
    CameraWriteGate& operator=(const CameraWriteGate&) = delete;

    // A gated command is in flight.
    bool writeBusy() const noexcept { return writeBusy_; }
    // Writers of the queued form waiting for the gate.
    std::size_t waiterCount() const noexcept { return writeWaiters_.size(); }

    // Runs `operation(client)` with the gate claimed and returns its value or rethrows its error
    // unchanged. `requireClient()` hands over the session's client, or throws when no camera is
    // connected; it is asked before anything else and again just before the claim. With `queue`
    // false a claimed gate fails at once with the conflict "The camera is still handling the last
    // command." and nothing runs; with `queue` true the writer waits its turn. Between the test of
    // the gate and the claim nothing suspends. The gate must outlive the call (it is the actor's,
    // and the actor is kept by its caller).
    template <class RequireClient, class Operation>
    auto write(bool queue, RequireClient requireClient, Operation operation);

    // The session's teardown: the gate is free, every waiter wakes and fails "No camera is
    // connected.", and claims made so far no longer count.
    void endSession();

    // Wakes every waiting writer, oldest first; the first to run claims the gate, the others queue
    // again.
    void releaseWriteWaiters();

private:
    Async<void> waitForRelease();
    // The end of a command claimed in `session`.
    void finish(std::uint64_t session);
    [[noreturn]] static void refuseBusy();
    [[noreturn]] static void refuseNotConnected();

    bool writeBusy_ = false;
    std::uint64_t session_ = 0;
    std::vector<Continuation<void>> writeWaiters_;
};

template <class RequireClient, class Operation>
auto CameraWriteGate::write(bool queue, RequireClient requireClient, Operation operation) {
    using Client = std::invoke_result_t<RequireClient&>;
    using T = decltype(std::declval<Operation&>()(std::declval<Client&>()).await_resume());
    return
        [](CameraWriteGate& gate, bool queue, RequireClient requireClient, Operation operation) -> Async<T> {
            (void)requireClient();
            const std::uint64_t session = gate.session_;
            if (queue) {
                while (gate.writeBusy_) {
                    co_await gate.waitForRelease();
                    if (gate.session_ != session) {
                        refuseNotConnected();
                    }
                }
            } else if (gate.writeBusy_) {
                refuseBusy();
            }
            Client client = requireClient();
            gate.writeBusy_ = true;

            co_return co_await withCleanup([&] { return operation(client); },
                                           [&gate, session] { gate.finish(session); });
        }(*this, queue, std::move(requireClient), std::move(operation));
}

} // namespace korvane
