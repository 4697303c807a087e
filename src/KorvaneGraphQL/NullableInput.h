#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvane::KorvaneAPI {

// The value of an optional input field or operation variable: absent (the default; not sent),
// null (sent as JSON null) or a value. Made from `nullptr` it is null; from a value, that value.
template <class T> class NullableInput {
public:
    NullableInput() = default;
    NullableInput(std::nullptr_t)
        : null_(true) {}
    NullableInput(T value)
        : value_(std::move(value)) {}
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, NullableInput> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullptr_t> &&
                 !std::is_same_v<std::remove_cvref_t<U>, T> && std::is_convertible_v<U, T>)
    NullableInput(U&& value)
        : value_(T(std::forward<U>(value))) {}

    bool isNull() const noexcept { return null_; }

    // The value, or nothing when absent or null.
    const T* value() const noexcept { return value_ ? &*value_ : nullptr; }
    T* value() noexcept { return value_ ? &*value_ : nullptr; }
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }

    friend bool operator==(const NullableInput& a, const NullableInput& b) {
        return a.null_ == b.null_ && a.value_ == b.value_;
    }

private:
    std::optional<T> value_;
    bool null_ = false;
};

} // namespace korvane::KorvaneAPI
