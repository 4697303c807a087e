#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/TurnSignal.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The words a failed page shows: the error's own, or a plain sentence for an error without any.
std::string pageErrorText(const std::exception_ptr& error);

// Pages of one list, loaded one after another through a fetch the caller supplies (it decides the
// request and the page size): the first page again on a refresh, else the next one. A refresh
// always starts and wins over every load started before it (a generation counter); a next page is
// refused while a load runs or when no further page exists. A failure leaves the pages as they are
// and shows as `error`; after a failed refresh, the next next-page request refreshes again. The
// pager must outlive its loads. GUI thread only.
template <class Page> class PeoplePaging {
public:
    using Fetch = std::function<Async<Page>(std::int32_t page)>;
    using HasNextPage = std::function<bool(const Page&)>;

    explicit PeoplePaging(std::vector<Page> pages = {}, bool hasNextPage = true)
        : pages_(std::move(pages))
        , hasNextPage_(hasNextPage) {}
    PeoplePaging(const PeoplePaging&) = delete;
    PeoplePaging& operator=(const PeoplePaging&) = delete;

    // Observed. `pages` tells on every write (a page need not be comparable); the others only on
    // a change.
    const std::vector<Page>& pages() const { return pages_.get(); }
    bool isLoading() const { return isLoading_.get(); }
    bool hasNextPage() const { return hasNextPage_.get(); }
    const std::optional<std::string>& error() const { return error_.get(); }
    int generation() const { return generation_.get(); }
    bool failedRefresh() const { return failedRefresh_.get(); }

    void setPages(std::vector<Page> pages) { pages_.set(std::move(pages)); }
    void setLoading(bool loading) { isLoading_.set(loading); }
    void setHasNextPage(bool hasNextPage) { hasNextPage_.set(hasNextPage); }
    void setError(std::optional<std::string> error) { error_.set(std::move(error)); }
    void setGeneration(int generation) { generation_.set(generation); }
    void setFailedRefresh(bool failedRefresh) { failedRefresh_.set(failedRefresh); }

    // Returns when this load has finished or was refused; never throws.
    Async<void> load(bool reset, Fetch fetch, HasNextPage readsNextPage) {
        const bool refresh = reset || (error().has_value() && failedRefresh());
        std::int32_t number = 1;
        if (refresh) {
            generation_.set(generation() + 1);
        } else {
            if (isLoading() || !hasNextPage()) {
                co_return;
            }
            number = static_cast<std::int32_t>(pages().size()) + 1;
        }
        const int started = generation();
        isLoading_.set(true);
        error_.set(std::nullopt);
        std::optional<Page> page;
        std::exception_ptr failure;
        try {
            page.emplace(co_await fetch(number));
        } catch (...) {
            failure = std::current_exception();
        }
        if (generation() != started) {
            // A newer refresh owns the state and the waiters.
            co_return;
        }
        if (page) {
            const bool more = readsNextPage(*page);
            if (refresh) {
                std::vector<Page> only;
                only.push_back(std::move(*page));
                pages_.set(std::move(only));
            } else {
                pages_.modify([&](std::vector<Page>& held) { held.push_back(std::move(*page)); });
            }
            failedRefresh_.set(false);
            hasNextPage_.set(more);
        } else {
            error_.set(pageErrorText(failure));
            failedRefresh_.set(refresh);
        }
        isLoading_.set(false);
        if (auto idle = std::exchange(idle_, nullptr)) {
            idle->open();
        }
    }

    // Returns at once when idle, else when the running load (or the refresh that replaced it)
    // has finished.
    Async<void> waitUntilIdle() {
        if (!isLoading()) {
            co_return;
        }
        if (!idle_) {
            idle_ = std::make_shared<TurnSignal>();
        }
        auto idle = idle_;
        co_await idle->wait();
    }

private:
    Observable<std::vector<Page>, Tell::always> pages_;
    Observable<bool> isLoading_{false};
    Observable<bool> hasNextPage_;
    Observable<std::optional<std::string>> error_;
    Observable<int> generation_{0};
    Observable<bool> failedRefresh_{false};
    // Opened, and let go, when a load of the current generation finishes.
    std::shared_ptr<TurnSignal> idle_;
};

} // namespace korvane
