#pragma once

#include "Concurrency/Attempt.h"
#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/PageResult.h"
#include "KorvaneApp/Runtime/QueryBase.h"
#include "KorvaneApp/Runtime/QueryRetry.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The query of a list the service hands out page by page, on the main actor: the loaded pages in
// order, `refetch` reloading as many as are loaded (a failure on any page starts again from page
// 1 under the retry rule), `fetchNextPage` appending one. Status, policy, freshness, the
// generation rule and retries are those of SingleQuery; only a full reload refreshes the
// freshness.
template <class Item>
class InfiniteQuery : public QueryBase<InfiniteQuery<Item>>,
                      public std::enable_shared_from_this<InfiniteQuery<Item>> {
    using Base = QueryBase<InfiniteQuery<Item>>;
    using Base::clock_;
    using Base::errorMessage_;
    using Base::freshness_;
    using Base::generation_;
    using Base::isFetching_;
    using Base::status_;
    using Base::task_;

public:
    using Page = PageResult<Item>;
    using Pages = std::vector<Page>;
    // Loads the page of that number (counted from 1).
    using Loader = std::function<Async<Page>(std::int64_t page)>;

    static std::shared_ptr<InfiniteQuery> make(QueryPolicy policy, std::string fallback, Loader load,
                                               Clock& clock = ContinuousClock::shared(),
                                               ErrorDescriber describe = describeError) {
        return std::shared_ptr<InfiniteQuery>(
            new InfiniteQuery(policy, std::move(fallback), std::move(load), clock, std::move(describe)));
    }

    // None before the first answer and after a reset. Every assignment tells observers.
    const std::optional<Pages>& pages() const { return pages_.get(); }
    bool isFetchingNextPage() const { return isFetchingNextPage_.get(); }
    bool isFetchNextPageError() const { return isFetchNextPageError_.get(); }

    // Every item of every loaded page, page after page.
    std::vector<Item> items() const {
        std::vector<Item> all;
        if (const auto& loaded = pages_.get()) {
            for (const Page& page : *loaded) {
                all.insert(all.end(), page.items.begin(), page.items.end());
            }
        }
        return all;
    }

    // Reloads as many pages as are loaded (at least one), superseding any running load.
    Task<void> refetch() {
        MainActor::assertIsolated("InfiniteQuery");
        const std::uint64_t generation = ++generation_;
        task_.cancel();
        if (!pages_.get()) {
            status_.set(QueryStatus::pending);
            errorMessage_.set(std::nullopt);
        }
        isFetching_.set(true);
        isFetchingNextPage_.set(false);
        isFetchNextPageError_.set(false);
        const std::size_t count = std::max<std::size_t>(1, pages_.get() ? pages_.get()->size() : 0);
        // Weak until the task begins; once it runs it holds the query to its end.
        task_ =
            spawn(MainActor::executor(), [weak = this->weak_from_this(), generation, count]() -> Async<void> {
                auto self = weak.lock();
                if (!self) {
                    co_return;
                }
                std::optional<Pages> reloaded;
                auto loaded = co_await attempt(loadWithRetries<Pages>(
                    self->policy_, self->clock_, [self, count]() { return self->loadPages(count); }));
                const std::exception_ptr failure = loaded.error();
                if (loaded.ok()) {
                    reloaded.emplace(std::move(loaded).value());
                }
                if (generation != self->generation_) {
                    co_return; // superseded
                }
                if (reloaded) {
                    self->pages_.set(std::move(reloaded));
                    self->settleSuccess(true);
                } else {
                    self->settleFailure(failure);
                }
            });
        return task_;
    }

    // Loads the page after the last loaded one, when there is one and nothing is loading;
    // otherwise starts nothing and changes nothing.
    std::optional<Task<void>> fetchNextPage() {
        MainActor::assertIsolated("InfiniteQuery");
        const auto& loaded = pages_.get();
        if (!loaded || loaded->empty() || !loaded->back().hasNextPage || isFetching_.get()) {
            return std::nullopt;
        }
        const std::uint64_t generation = ++generation_;
        isFetching_.set(true);
        isFetchingNextPage_.set(true);
        const std::int64_t next = loaded->back().page + 1;
        // No load runs (isFetching was false), so there is nothing to cancel.
        task_ =
            spawn(MainActor::executor(), [weak = this->weak_from_this(), generation, next]() -> Async<void> {
                auto self = weak.lock();
                if (!self) {
                    co_return;
                }
                std::optional<Page> page;
                auto loaded = co_await attempt(loadWithRetries<Page>(
                    self->policy_, self->clock_, [self, next]() { return self->load_(next); }));
                const std::exception_ptr failure = loaded.error();
                if (loaded.ok()) {
                    page.emplace(std::move(loaded).value());
                }
                if (generation != self->generation_) {
                    co_return; // superseded by a refetch or a reset
                }
                if (page) {
                    Pages grown = self->pages_.get().value_or(Pages{});
                    grown.push_back(std::move(*page));
                    self->pages_.set(std::move(grown));
                    self->isFetchNextPageError_.set(false);
                    self->isFetchingNextPage_.set(false);
                    self->settleSuccess(false);
                } else {
                    self->isFetchNextPageError_.set(true);
                    self->isFetchingNextPage_.set(false);
                    self->settleFailure(failure);
                }
            });
        return task_;
    }

    // Forgets everything loaded and cancels a running load; only the generation keeps counting.
    void reset() {
        MainActor::assertIsolated("InfiniteQuery");
        ++generation_;
        task_.cancel();
        task_ = {};
        pages_.set(std::nullopt);
        status_.set(QueryStatus::pending);
        errorMessage_.set(std::nullopt);
        isFetching_.set(false);
        isFetchingNextPage_.set(false);
        isFetchNextPageError_.set(false);
        freshness_ = {};
    }

private:
    InfiniteQuery(QueryPolicy policy, std::string fallback, Loader load, Clock& clock,
                  ErrorDescriber describe)
        : Base(policy, std::move(fallback), clock, std::move(describe))
        , load_(std::move(load)) {}

    // Pages 1 to `count` in order, ending early at a page that says no page follows.
    Async<Pages> loadPages(std::size_t count) {
        Pages loaded;
        if (count == 0) {
            co_return loaded;
        }
        loaded.push_back(co_await load_(1));
        while (loaded.back().hasNextPage && loaded.size() < count) {
            const std::int64_t next = loaded.back().page + 1;
            loaded.push_back(co_await load_(next));
        }
        co_return loaded;
    }

    Observable<std::optional<Pages>, Tell::always> pages_;
    Observable<bool> isFetchingNextPage_{false};
    Observable<bool> isFetchNextPageError_{false};
    const Loader load_;
};

} // namespace korvane
