#pragma once

#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/QueryBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// An observable query for one value, on the GUI thread: the last answer, its loading and error
// state, and when to ask again. Only the newest load may change the state (loads are numbered by
// generation), so answers that arrive after they were superseded are dropped.
template <class T>
class SingleQuery : public QueryBase<SingleQuery<T>>, public std::enable_shared_from_this<SingleQuery<T>> {
    using Base = QueryBase<SingleQuery<T>>;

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
        GuiThread::assertIsolated("SingleQuery");
        const std::uint64_t generation = this->beginLoad(data_.get().has_value());
        return this->template startLoad<T>(
            generation, [](SingleQuery& query) { return query.load_(); },
            [](SingleQuery& query, Result<T> loaded) {
                if (loaded.ok()) {
                    query.data_.set(std::move(loaded).value());
                    query.settleSuccess(true);
                } else {
                    query.settleFailure(loaded.error());
                }
            });
    }

    // Forgets the answer and cancels a running load; only the generation keeps counting.
    void reset() {
        GuiThread::assertIsolated("SingleQuery");
        this->resetLoad([this] { data_.set(std::nullopt); });
    }

private:
    SingleQuery(QueryPolicy policy, std::string fallback, Loader load, Clock& clock, ErrorDescriber describe)
        : Base(policy, std::move(fallback), clock, std::move(describe))
        , load_(std::move(load)) {}

    Observable<std::optional<T>, Tell::always> data_;
    const Loader load_;
};

} // namespace korvane
