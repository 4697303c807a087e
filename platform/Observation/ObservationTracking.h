#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace korvane {

namespace detail {

struct ObservationRegistration;

// The part of an observable property that trackers attach to.
class ObservationCell {
public:
    ObservationCell();
    ObservationCell(const ObservationCell&) = delete;
    ObservationCell& operator=(const ObservationCell&) = delete;
    ~ObservationCell();

    // Records a read in every tracking scope open on this thread.
    void recordAccess() const;
    // Tells every tracker that read this property, once each, before the new value is stored.
    void willSet() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Opens a tracking scope on this thread; closing it returns the properties read inside.
class TrackingScope {
public:
    TrackingScope();
    ~TrackingScope();
    TrackingScope(const TrackingScope&) = delete;
    TrackingScope& operator=(const TrackingScope&) = delete;
    // Attaches `onChange` to everything read in the scope (call once, after the reads).
    void install(std::function<void()> onChange);

private:
    std::vector<std::shared_ptr<ObservationCell::State>> accessed_;
    TrackingScope* outer_;
    friend class ObservationCell;
};

} // namespace detail

// Runs `apply` and records every observable property it reads on this thread. The first later
// change of any of them calls `onChange` once, before the new value is stored; then the tracking
// ends (call again to keep following). Returns what `apply` returns.
template <class Apply> decltype(auto) withObservationTracking(Apply&& apply, std::function<void()> onChange) {
    detail::TrackingScope scope;
    if constexpr (std::is_void_v<std::invoke_result_t<Apply&>>) {
        apply();
        scope.install(std::move(onChange));
    } else {
        decltype(auto) result = apply();
        scope.install(std::move(onChange));
        return result;
    }
}

} // namespace korvane
