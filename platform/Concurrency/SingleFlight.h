#pragma once

#include "Concurrency/Task.h"

#include <memory>
#include <mutex>

namespace korvane {

// One shared task for concurrent callers: while a run is in flight, `run` hands every caller the
// same task; the run removes itself (exactly once, and only itself) when it ends, so the next
// call after that starts afresh.
template <class T> class SingleFlight {
public:
    explicit SingleFlight(Executor& executor)
        : executor_(executor)
        , state_(std::make_shared<State>()) {}

    template <class F> Task<T> run(F fn) {
        std::lock_guard lock(state_->mutex);
        if (state_->current && !state_->current.isFinished()) {
            return state_->current;
        }
        auto id = ++state_->nextID;
        state_->currentID = id;
        state_->current = spawn(executor_, [state = state_, id, fn = std::move(fn)]() mutable -> Async<T> {
            struct Clear {
                State& s;
                std::uint64_t id;
                ~Clear() { s.clear(id); }
            } clear{*state, id};
            co_return co_await fn();
        });
        return state_->current;
    }

    bool isInFlight() const {
        std::lock_guard lock(state_->mutex);
        return state_->current && !state_->current.isFinished();
    }

private:
    struct State {
        std::mutex mutex;
        Task<T> current;
        std::uint64_t currentID = 0;
        std::uint64_t nextID = 0;
        void clear(std::uint64_t id) {
            Task<T> dropped;
            std::lock_guard lock(mutex);
            if (currentID != id) {
                return;
            }
            currentID = 0;
            dropped = std::move(current);
            current = Task<T>();
        }
    };
    Executor& executor_;
    std::shared_ptr<State> state_;
};

} // namespace korvane
