#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace korvane {

// Folds the hash of each value into one, in order, so that records hash over the same fields
// their equality compares.
inline void hashCombine(std::size_t&) {}

template <class T, class... Rest> void hashCombine(std::size_t& seed, const T& value, const Rest&... rest) {
    std::size_t h;
    if constexpr (requires(const T& v) {
                      v.has_value();
                      *v;
                  }) {
        h = value ? std::hash<std::remove_cvref_t<decltype(*value)>>{}(*value) + 1 : 0;
    } else if constexpr (
        requires(const T& v) {
            v.begin();
            v.size();
            typename T::value_type;
        } && !requires { typename T::traits_type; }) {
        h = value.size();
        for (const auto& element : value) {
            hashCombine(h, element);
        }
    } else {
        h = std::hash<T>{}(value);
    }
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    hashCombine(seed, rest...);
}

template <class... Values> std::size_t hashValues(const Values&... values) {
    std::size_t seed = 0;
    hashCombine(seed, values...);
    return seed;
}

} // namespace korvane
