#pragma once

#include "Observation/ObservationTracking.h"

#include <concepts>
#include <utility>

namespace korvane {

// Whether an equal write tells the trackers: by default only a real change does; fields declared
// `Tell::always` (lists, generic values) tell on every write.
enum class Tell { onChange, always };

// One observable field of a model. Reads inside withObservationTracking are recorded; a write
// that changes the value tells the trackers once, before the value is stored.
template <class T, Tell tell = Tell::onChange> class Observable {
public:
    Observable() = default;
    explicit Observable(T initial)
        : value_(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const {
        cell_.recordAccess();
        return value_;
    }
    void set(T value) {
        if constexpr (tell == Tell::onChange && std::equality_comparable<T>) {
            if (value_ == value) {
                value_ = std::move(value);
                return;
            }
        }
        cell_.willSet();
        value_ = std::move(value);
    }
    // Changes the value in place; always tells (whether it changed is not known beforehand).
    template <class F> void modify(F&& change) {
        cell_.willSet();
        std::forward<F>(change)(value_);
    }

private:
    T value_{};
    detail::ObservationCell cell_;
};

} // namespace korvane
