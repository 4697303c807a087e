#pragma once

#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/PageResult.h"
#include "KorvaneApp/Runtime/QueryBase.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The query of a list the service hands out page by page, on the GUI thread: the loaded pages in
// order, `refetch` reloading as many as are loaded (a failure on any page starts again from page
// 1 under the retry rule), `fetchNextPage` appending one. Status, policy, freshness, the
// generation rule and retries are those of SingleQuery; only a full reload refreshes the
// freshness.
template <class Item>
class InfiniteQuery : public QueryBase<InfiniteQuery<Item>>,
                      public std::enable_shared_from_this<InfiniteQuery<Item>> {
    using Base = QueryBase<InfiniteQuery<Item>>;
    using Base::generation_;
    using Base::isFetching_;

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
        GuiThread::assertIsolated("InfiniteQuery");
        const std::uint64_t generation = this->beginLoad(pages_.get().has_value());
        isFetchingNextPage_.set(false);
        isFetchNextPageError_.set(false);
        const std::size_t count = std::max<std::size_t>(1, pages_.get() ? pages_.get()->size() : 0);
        return this->template startLoad<Pages>(
            generation, [count](InfiniteQuery& query) { return query.loadPages(count); },
            [](InfiniteQuery& query, Result<Pages> loaded) {
                if (loaded.ok()) {
                    query.pages_.set(std::move(loaded).value());
                    query.settleSuccess(true);
                } else {
                    query.settleFailure(loaded.error());
                }
            });
    }

    // Loads the page after the last loaded one, when there is one and nothing is loading;
    // otherwise starts nothing and changes nothing.
    std::optional<Task<void>> fetchNextPage() {
        GuiThread::assertIsolated("InfiniteQuery");
        const auto& loaded = pages_.get();
        if (!loaded || loaded->empty() || !loaded->back().hasNextPage || isFetching_.get()) {
            return std::nullopt;
        }
        const std::uint64_t generation = ++generation_;
        isFetching_.set(true);
        isFetchingNextPage_.set(true);
        const std::int64_t next = loaded->back().page + 1;
        // No load runs (isFetching was false), so there is nothing to cancel.
        return this->template startLoad<Page>(
            generation, [next](InfiniteQuery& query) { return query.load_(next); },
            [](InfiniteQuery& query, Result<Page> page) {
                if (page.ok()) {
                    Pages grown = query.pages_.get().value_or(Pages{});
                    grown.push_back(std::move(page).value());
                    query.pages_.set(std::move(grown));
                    query.isFetchNextPageError_.set(false);
                    query.isFetchingNextPage_.set(false);
                    query.settleSuccess(false);
                } else {
                    query.isFetchNextPageError_.set(true);
                    query.isFetchingNextPage_.set(false);
                    query.settleFailure(page.error());
                }
            });
    }

    // Forgets everything loaded and cancels a running load; only the generation keeps counting.
    void reset() {
        GuiThread::assertIsolated("InfiniteQuery");
        this->resetLoad([this] { pages_.set(std::nullopt); });
        isFetchingNextPage_.set(false);
        isFetchNextPageError_.set(false);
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
