#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace korvane {

// The texts of an enumeration that files store and programs compare: each enumeration that has
// them specialises RawValues with its cases in declaration order and their texts,
//
//     template <> struct RawValues<UploadPhase> {
//         static constexpr std::array cases{std::pair{UploadPhase::idle, std::string_view("idle")}, …};
//     };
//
// and then reads as `rawValue(phase)` and `fromRawValue<UploadPhase>("idle")`.
template <class E> struct RawValues;

template <class E> constexpr std::string_view rawValue(E value) noexcept {
    for (const auto& [which, text] : RawValues<E>::cases) {
        if (which == value) {
            return text;
        }
    }
    return {};
}

// The case whose text is exactly this one (case-sensitive); none for any other text.
template <class E> constexpr std::optional<E> fromRawValue(std::string_view text) noexcept {
    for (const auto& [which, raw] : RawValues<E>::cases) {
        if (raw == text) {
            return which;
        }
    }
    return std::nullopt;
}

// Every case in declaration order.
template <class E> constexpr auto allCases() noexcept {
    constexpr auto& cases = RawValues<E>::cases;
    std::array<E, cases.size()> all{};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        all[i] = cases[i].first;
    }
    return all;
}

} // namespace korvane
