#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace korvane {

// Why a picture tool made no picture. `failed` also stands for every reason the program does not
// know.
enum class ImageToolFailure { insufficientCredits, unavailable, failed };

std::string_view rawValue(ImageToolFailure failure) noexcept;
// Exactly one of the three words; none otherwise.
std::optional<ImageToolFailure> imageToolFailure(std::string_view rawValue) noexcept;

} // namespace korvane

template <> struct std::hash<korvane::ImageToolFailure> {
    std::size_t operator()(korvane::ImageToolFailure failure) const noexcept {
        return std::hash<std::string_view>{}(korvane::rawValue(failure));
    }
};
