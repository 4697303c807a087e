#pragma once

#include "Concurrency/Attempt.h"
#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/QueryBase.h"
#include "KorvaneApp/Runtime/QueryRetry.h"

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
class SingleQuery : public QueryBase<SingleQuery<T>>, public std::enable_shared_from_this<SingleQuery<T>> {
    using Base = QueryBase<SingleQuery<T>>;
    using Base::clock_;
    using Base::errorMessage_;
    using Base::freshness_;
    using Base::generation_;
    using Base::isFetching_;
    using Base::status_;
    using Base::task_;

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
            if (!self) {
                co_return;
            }
            std::optional<T> value;
            auto loaded = co_await attempt(loadWithRetries<T>(self->policy_, self->clock_, self->load_));
            const std::exception_ptr failure = loaded.error();
            if (loaded.ok()) {
                value.emplace(std::move(loaded).value());
            }
            if (generation != self->generation_) {
                co_return; // superseded
            }
            if (value) {
                self->data_.set(std::move(value));
                self->settleSuccess(true);
            } else {
                self->settleFailure(failure);
            }
        });
        return task_;
    }

    // Forgets the answer and cancels a running load; only the generation keeps counting.
    void reset() {
        MainActor::assertIsolated("SingleQuery");
        ++generation_;
        task_.cancel();
        task_ = {};
        data_.set(std::nullopt);
        status_.set(QueryStatus::pending);
        errorMessage_.set(std::nullopt);
        isFetching_.set(false);
        freshness_ = {};
    }

private:
    SingleQuery(QueryPolicy policy, std::string fallback, Loader load, Clock& clock, ErrorDescriber describe)
        : Base(policy, std::move(fallback), clock, std::move(describe))
        , load_(std::move(load)) {}

    Observable<std::optional<T>, Tell::always> data_;
    const Loader load_;
};

} // namespace korvane
