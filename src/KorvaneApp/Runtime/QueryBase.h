#pragma once

#include "Concurrency/Attempt.h"
#include "Concurrency/Clock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Runtime/ErrorDescriber.h"
#include "KorvaneApp/Runtime/QueryFreshness.h"
#include "KorvaneApp/Runtime/QueryPolicy.h"
#include "KorvaneApp/Runtime/QueryRetry.h"
#include "KorvaneApp/Runtime/QueryStatus.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace korvane {

// What every query shares, on the GUI thread: the status, the message of the last failure and
// whether a load runs (observable, telling only real changes), the policy and fallback fixed at
// creation, the freshness of the answer, the generation that lets only the newest load change the
// state, and the running load's task. `Query` is the concrete query, which offers `refetch()` and
// is shared (std::enable_shared_from_this).
template <class Query> class QueryBase {
public:
    QueryStatus status() const { return status_.get(); }
    const std::optional<std::string>& errorMessage() const { return errorMessage_.get(); }
    bool isFetching() const { return isFetching_.get(); }
    const QueryPolicy& policy() const { return policy_; }
    const std::string& fallback() const { return fallback_; }
    const QueryFreshness& freshness() const { return freshness_; }
    std::uint64_t generation() const { return generation_; }

    // Loads only when stale and no load is running.
    void refetchIfStale() {
        GuiThread::assertIsolated("query");
        if (!freshness_.isStale(clock_.now(), policy_.staleAfter)) {
            return;
        }
        if (isFetching_.get()) {
            return;
        }
        static_cast<Query*>(this)->refetch();
    }

    // Marks the answer stale, telling nobody and loading nothing.
    void invalidate() { freshness_.invalidated = true; }

    // For an owner that lets go of the query for good: ends the running load and its waits
    // between retries, and lets nothing it returns change the state. A running load holds its
    // query, so without this it would go on loading, and retrying, for nobody.
    void abandon() {
        GuiThread::assertIsolated("query");
        ++generation_;
        task_.cancel();
    }

protected:
    QueryBase(QueryPolicy policy, std::string fallback, Clock& clock, ErrorDescriber describe)
        : policy_(policy)
        , fallback_(std::move(fallback))
        , clock_(clock)
        , describe_(std::move(describe)) {}

    // A full load that supersedes any running one; returns its generation. Without an answer on
    // show the query is pending again, with no message.
    std::uint64_t beginLoad(bool hasAnswer) {
        const std::uint64_t generation = ++generation_;
        task_.cancel();
        if (!hasAnswer) {
            status_.set(QueryStatus::pending);
            errorMessage_.set(std::nullopt);
        }
        isFetching_.set(true);
        return generation;
    }

    // Starts `load(query)` under the retry rule as the running load of `generation`, and hands
    // `settle(query, result)` what it ended with only while that load is still the newest. Weak
    // until the task begins; once it runs it holds the query to its end.
    template <class Value, class Load, class Settle>
    Task<void> startLoad(std::uint64_t generation, Load load, Settle settle) {
        task_ = spawn(GuiThread::executor(),
                      [weak = static_cast<Query*>(this)->weak_from_this(), generation, load = std::move(load),
                       settle = std::move(settle)]() -> Async<void> {
                          auto self = weak.lock();
                          if (!self) {
                              co_return;
                          }
                          QueryBase& state = *self;
                          auto loaded = co_await attempt(loadWithRetries<Value>(
                              state.policy_, state.clock_, [self, &load]() { return load(*self); }));
                          if (generation != state.generation_) {
                              co_return; // superseded
                          }
                          settle(*self, std::move(loaded));
                      });
        return task_;
    }

    // Cancels a running load, lets `forgetAnswer()` drop the answer, and forgets the load state;
    // only the generation keeps counting.
    template <class ForgetAnswer> void resetLoad(ForgetAnswer forgetAnswer) {
        ++generation_;
        task_.cancel();
        task_ = {};
        forgetAnswer();
        status_.set(QueryStatus::pending);
        errorMessage_.set(std::nullopt);
        isFetching_.set(false);
        freshness_ = {};
    }

    // A newest load that succeeded, after its answer was stored. A next page leaves the freshness
    // of the full reload.
    void settleSuccess(bool fresh) {
        status_.set(QueryStatus::success);
        errorMessage_.set(std::nullopt);
        if (fresh) {
            freshness_ = {clock_.now(), false};
        }
        isFetching_.set(false);
    }

    // A newest load that failed: the answer on show stays, the message says what went wrong.
    void settleFailure(const std::exception_ptr& failure) {
        status_.set(QueryStatus::error);
        errorMessage_.set(describe_ ? describe_(failure, fallback_) : fallback_);
        isFetching_.set(false);
    }

    Observable<QueryStatus> status_{QueryStatus::pending};
    Observable<std::optional<std::string>> errorMessage_;
    Observable<bool> isFetching_{false};
    const QueryPolicy policy_;
    const std::string fallback_;
    QueryFreshness freshness_;
    std::uint64_t generation_ = 0;
    Task<void> task_;
    Clock& clock_;
    const ErrorDescriber describe_;
};

} // namespace korvane
