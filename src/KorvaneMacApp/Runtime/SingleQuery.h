#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/MainActor.h"
#include "Concurrency/Task.h"
#include "KorvaneMacApp/Runtime/DescribeError.h"
#include "KorvaneMacApp/Runtime/ErrorDescriber.h"
#include "KorvaneMacApp/Runtime/QueryFreshness.h"
#include "KorvaneMacApp/Runtime/QueryPolicy.h"
#include "KorvaneMacApp/Runtime/QueryRetry.h"
#include "KorvaneMacApp/Runtime/QueryStatus.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// An observable query for one value, on the main actor: the last answer, its loading and error
// state, and when to ask again. Only the newest load may change the state (loads are numbered by
// generation), so answers that arrive after they were superseded are dropped.
template <class T>
class SingleQuery : public std::enable_shared_from_this<SingleQuery<T>> {
public:
    using Loader = std::function<Async<T>()>;

    // `describe` makes the redacted, user-facing message of a failure from the error and the
    // fallback sentence.
    static std::shared_ptr<SingleQuery> make(QueryPolicy policy, std::string fallback, Loader load,
                                             Clock& clock = ContinuousClock::shared(),
                                             ErrorDescriber describe = describeError) {
        return std::shared_ptr<SingleQuery>(
            new SingleQuery(policy, std::move(fallback), std::move(load), clock, std::move(describe)));
    }

    const std::optional<T>& data() const { return data_.get(); }
    QueryStatus status() const { return status_.get(); }
    const std::optional<std::string>& errorMessage() const { return errorMessage_.get(); }
    bool isFetching() const { return isFetching_.get(); }
    const QueryPolicy& policy() const { return policy_; }
    const QueryFreshness& freshness() const { return freshness_; }
    std::uint64_t generation() const { return generation_; }

    // Starts a new load at once, superseding a running one; the returned task may be ignored.
    Task<void> refetch() {
        MainActor::assertIsolated("SingleQuery");
        const std::uint64_t generation = ++generation_;
        task_.cancel();
        if (!data_.get()) {
            status_.set(QueryStatus::pending);
            errorMessage_.set(std::nullopt);
        }
        isFetching_.set(true);
        // Weak until the task begins; once it runs it holds the query to its end.
        task_ = spawn(MainActor::executor(), [weak = this->weak_from_this(), generation]() -> Async<void> {
            auto self = weak.lock();
            if (!self) co_return;
            std::optional<T> value;
            std::exception_ptr failure;
            try {
                value.emplace(co_await loadWithRetries<T>(self->policy_, self->clock_, self->load_));
            } catch (...) {
                failure = std::current_exception();
            }
            if (generation != self->generation_) co_return; // superseded
            if (value) {
                self->data_.set(std::move(value));
                self->status_.set(QueryStatus::success);
                self->errorMessage_.set(std::nullopt);
                self->freshness_ = {self->clock_.now(), false};
                self->isFetching_.set(false);
            } else {
                self->status_.set(QueryStatus::error);
                self->errorMessage_.set(self->describe(failure));
                self->isFetching_.set(false);
            }
        });
        return task_;
    }

    // Loads only when stale and no load is running.
    void refetchIfStale() {
        MainActor::assertIsolated("SingleQuery");
        if (!freshness_.isStale(clock_.now(), policy_.staleAfter)) return;
        if (isFetching_.get()) return;
        refetch();
    }

    // Marks the answer stale, telling nobody and loading nothing.
    void invalidate() { freshness_.invalidated = true; }

private:
    SingleQuery(QueryPolicy policy, std::string fallback, Loader load, Clock& clock, ErrorDescriber describe)
        : policy_(policy)
        , fallback_(std::move(fallback))
        , load_(std::move(load))
        , clock_(clock)
        , describe_(std::move(describe)) {}

    std::string describe(const std::exception_ptr& failure) const {
        return describe_ ? describe_(failure, fallback_) : fallback_;
    }

    Observable<std::optional<T>, Tell::always> data_;
    Observable<QueryStatus> status_{QueryStatus::pending};
    Observable<std::optional<std::string>> errorMessage_;
    Observable<bool> isFetching_{false};
    const QueryPolicy policy_;
    const std::string fallback_;
    const Loader load_;
    QueryFreshness freshness_;
    std::uint64_t generation_ = 0;
    Task<void> task_;
    Clock& clock_;
    ErrorDescriber describe_;
};

} // namespace korvane
