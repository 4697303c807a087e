#pragma once

#include "Concurrency/Async.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace korvane {

// Bytes of memory shared by every piece of one kind of work that runs at once (pictures being
// decoded, bodies being downloaded): each piece holds a lease on what it uses, and what all the
// leases hold together never passes the capacity. A lease is waited for in turn, by a task
// (`awaitLease`) or by a thread that blocks anyway (`waitForLease`), or grown when there is room
// now (`Lease::tryGrow`). Any thread may use it; it outlives its leases.
class ByteBudget {
public:
    explicit ByteBudget(std::uint64_t capacity);
    ByteBudget(const ByteBudget&) = delete;
    ByteBudget& operator=(const ByteBudget&) = delete;

    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease();

        // Holds `bytes` more when they fit beside every other lease now; false (and nothing more
        // held) when they do not, or for a lease of no budget.
        bool tryGrow(std::uint64_t bytes);
        // Holds exactly `bytes`: less is handed back at once, more only when it fits (false, and
        // what was held kept, when it does not).
        bool trySettle(std::uint64_t bytes);
        // Hands back everything held.
        void release();
        std::uint64_t held() const noexcept { return held_; }
        explicit operator bool() const noexcept { return static_cast<bool>(state_); }

    private:
        friend class ByteBudget;
        struct State;
        Lease(std::shared_ptr<State> state, std::uint64_t held)
            : state_(std::move(state))
            , held_(held) {}
        std::shared_ptr<State> state_;
        std::uint64_t held_ = 0;
    };

    // A lease holding nothing yet, to grow as the work goes.
    Lease lease();
    // A lease of `bytes` as soon as they fit, in the order the calls came (of both kinds): blocks
    // the calling thread meanwhile (never call it on the main thread). None for more than the
    // capacity, which never fits.
    std::optional<Lease> waitForLease(std::uint64_t bytes);
    // The same for a task, which is suspended meanwhile and resumed on its executor. A task
    // cancelled while it waits keeps its turn: it is resumed with its lease when that comes.
    Async<std::optional<Lease>> awaitLease(std::uint64_t bytes);

    std::uint64_t capacity() const noexcept { return capacity_; }
    // What the leases hold now.
    std::uint64_t inUse() const;
    // How many callers wait in line for a lease now.
    std::size_t waiting() const;
    // The most they ever held at once since the budget was made or `resetPeak` was last called.
    std::uint64_t peak() const;
    void resetPeak();

private:
    std::uint64_t capacity_;
    std::shared_ptr<Lease::State> state_;
};

} // namespace korvane
