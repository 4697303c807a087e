#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "Observation/Observable.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// The records the inspector and the viewer show, loaded one identifier at a time: concurrent
// loads of one identifier share one task, a failure stays until a forced load, the oldest stored
// records go beyond the limit, and answers that arrive after a reset are dropped. Main thread
// only; its loads are called off when it goes.
template <class T> class DetailStore {
public:
    using Loader = std::function<Async<T>(std::int64_t)>;

    static std::shared_ptr<DetailStore> make(std::size_t limit, std::string fallback, Loader load) {
        return std::shared_ptr<DetailStore>(new DetailStore(limit, std::move(fallback), std::move(load)));
    }

    const std::map<std::int64_t, T>& details() const { return details_.get(); }
    const std::map<std::int64_t, std::string>& failures() const { return failures_.get(); }
    std::optional<T> detail(std::int64_t id) const {
        const auto& all = details_.get();
        const auto found = all.find(id);
        return found == all.end() ? std::nullopt : std::optional<T>(found->second);
    }
    std::optional<std::string> failure(std::int64_t id) const {
        const auto& all = failures_.get();
        const auto found = all.find(id);
        return found == all.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    bool isLoading(std::int64_t id) const { return tasks_.contains(id); }
    // What an inspector shows of one record: the stored record or the failure of its last load.
    // While it has neither and no load runs, an `open` inspector starts one; a folded one
    // fetches nothing, it loads when it opens.
    struct Inspected {
        std::optional<T> detail;
        std::optional<std::string> failure;
    };
    Inspected inspect(std::int64_t id, bool open) {
        Inspected shown{detail(id), failure(id)};
        if (!shown.detail && !shown.failure && !isLoading(id) && open) {
            (void)load(id);
        }
        return shown;
    }
    const std::vector<std::int64_t>& order() const { return order_; }

    // Starts or joins the load of one record; none when it is loaded already, or failed and not
    // forced.
    std::optional<Task<void>> load(std::int64_t id, bool force = false) {
        if (details_.get().contains(id)) {
            return std::nullopt;
        }
        if (const auto running = tasks_.find(id); running != tasks_.end()) {
            return running->second;
        }
        if (failures_.get().contains(id) && !force) {
            return std::nullopt;
        }
        if (failures_.get().contains(id)) {
            failures_.modify([id](auto& all) { all.erase(id); });
        }
        Task<void> task = loads_.spawn(GuiThread::executor(),
                                       [this, id, load = load_]() -> Async<void> { return run(load, id); });
        // A load that ended before it could be awaited (it failed at once) has written its
        // outcome already; keeping its task would mark the record loading for ever.
        if (!task.isFinished()) {
            tasks_.emplace(id, task);
        }
        return task;
    }

    // Forgets one record and its failure so that its next display loads it again; a running
    // load of it is left to finish.
    void remove(std::int64_t id) {
        if (details_.get().contains(id)) {
            details_.modify([id](auto& all) { all.erase(id); });
        }
        if (failures_.get().contains(id)) {
            failures_.modify([id](auto& all) { all.erase(id); });
        }
        std::erase(order_, id);
    }

    void reset() {
        auto running = std::exchange(tasks_, {});
        for (auto& [id, task] : running) {
            task.cancel();
        }
        details_.set({});
        if (!failures_.get().empty()) {
            failures_.set({});
        }
        order_.clear();
    }

private:
    DetailStore(std::size_t limit, std::string fallback, Loader load)
        : load_(std::move(load))
        , fallback_(std::move(fallback))
        , limit_(limit) {}

    // Ends quietly for whoever awaits it when it was called off (a reset, the store's end), and
    // then touches nothing of the store, which may be gone.
    Async<void> run(Loader load, std::int64_t id) {
        std::optional<T> record;
        std::exception_ptr error;
        try {
            record = co_await load(id);
        } catch (...) {
            // Every failure is the record's outcome, kept below; a load called off has none and
            // ends quietly for its awaiters.
            error = std::current_exception();
        }
        if (isCancelled() || isCancellation(error)) {
            co_return;
        }
        if (record) {
            store(id, std::move(*record));
        } else {
            const std::string text = describeError(error, fallback_);
            failures_.modify([&](auto& all) { all[id] = text; });
        }
        tasks_.erase(id);
    }

    void store(std::int64_t id, T record) {
        details_.modify([&](auto& all) { all.insert_or_assign(id, std::move(record)); });
        std::erase(order_, id);
        order_.push_back(id);
        while (order_.size() > limit_) {
            const std::int64_t oldest = order_.front();
            order_.erase(order_.begin());
            if (details_.get().contains(oldest)) {
                details_.modify([oldest](auto& all) { all.erase(oldest); });
            }
        }
    }

    Observable<std::map<std::int64_t, T>, Tell::always> details_;
    Observable<std::map<std::int64_t, std::string>> failures_;
    std::map<std::int64_t, Task<void>> tasks_;
    Loader load_;
    std::string fallback_;
    std::size_t limit_;
    std::vector<std::int64_t> order_;
    // Last: its end calls off the loads first.
    TaskScope loads_;
};

} // namespace korvane
