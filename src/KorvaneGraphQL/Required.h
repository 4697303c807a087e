#pragma once

#include <type_traits>
#include <utility>

namespace korvane::KorvaneAPI {

// A required field of an input object. It has no default, so an input object cannot be built
// without giving it; otherwise it reads and writes like the value it holds.
template <class T> class Required {
public:
    Required() = delete;
    Required(T value)
        : value_(std::move(value)) {}
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Required> &&
                 !std::is_same_v<std::remove_cvref_t<U>, T> && std::is_convertible_v<U, T>)
    Required(U&& value)
        : value_(std::forward<U>(value)) {}

    const T& get() const noexcept { return value_; }
    T& get() noexcept { return value_; }
    operator const T&() const noexcept { return value_; }
    const T& operator*() const noexcept { return value_; }
    T& operator*() noexcept { return value_; }
    const T* operator->() const noexcept { return &value_; }
    T* operator->() noexcept { return &value_; }

    friend bool operator==(const Required& a, const Required& b) { return a.value_ == b.value_; }
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Required>)
    friend bool operator==(const Required& a, const U& b) {
        return a.value_ == b;
    }

private:
    T value_;
};

} // namespace korvane::KorvaneAPI
