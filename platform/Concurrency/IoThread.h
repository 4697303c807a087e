#pragma once

#include "Concurrency/Executor.h"

#include <memory>

namespace boost::asio {
class io_context;
}

namespace korvane {

// One thread running an Asio io_context: sockets, timers and curl's sockets live here. Completion
// handlers run on this thread and only hand results back to the awaiting task's executor, so the
// objects of one IoThread need no strand.
class IoThread {
public:
    IoThread();
    // Runs what is already queued (such as the completions of operations aborted by closing their
    // sockets), then stops the context and joins the thread; operations still pending are abandoned.
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    boost::asio::io_context& context() noexcept;
    // The thread as an executor, for code that must run there between its awaits (a library that
    // is driven from the thread that owns its socket).
    Executor& executor() noexcept;
    bool isCurrent() const noexcept;

    static IoThread& shared();

    // Waits, on every I/O thread alive, for what is queued there now to have run: for the end of
    // the process, so that work its owners handed over as they went (a session taken down, which
    // frees its crypto state) is done before the libraries it uses are cleaned up at exit. Returns
    // at once on an I/O thread, and gives up on a thread that does not get there within a bound.
    static void settleAll() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace korvane
