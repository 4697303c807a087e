#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPILiveViewIncidental.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace korvane {

// One unit of the binary live-view stream, by its type byte: 0 a picture, 1 the incidental
// information as JSON text, anything else kept with its type.
struct CCAPILiveViewUnit {
    enum class Case { image, info, other };

    Case kind = Case::other;
    // Meaningful for `other` only; 0 and 1 for the other two cases.
    std::uint8_t type = 0;
    std::string payload;

    static CCAPILiveViewUnit image(std::string bytes) { return {Case::image, 0, std::move(bytes)}; }
    static CCAPILiveViewUnit info(std::string bytes) { return {Case::info, 1, std::move(bytes)}; }
    static CCAPILiveViewUnit other(std::uint8_t type, std::string bytes) {
        return {Case::other, type, std::move(bytes)};
    }
    // The unit a stream unit of this type and payload makes.
    static CCAPILiveViewUnit fromStreamUnit(std::uint8_t type, std::string payload);

    // The picture bytes of an `image` unit (possibly empty); none for the other cases.
    std::optional<std::string> imageData() const;
    // The most of an `info` unit that is read. A camera's report beside a picture is a few
    // kilobytes (a histogram and the AF frames shown); one far larger is refused unread, since
    // reading it holds many times its size.
    static constexpr std::size_t maximumInfoSize = 1'048'576;

    // The payload of an `info` unit decoded; none for another case, a payload that does not
    // decode (nested deeper than any JSON answer of the camera is read, among others) or one
    // larger than `maximumInfoSize`.
    std::optional<CCAPILiveViewIncidental> incidental() const;
    // An `info` unit larger than is read.
    bool isOversizedInfo() const { return kind == Case::info && payload.size() > maximumInfoSize; }

    bool operator==(const CCAPILiveViewUnit&) const = default;
};

} // namespace korvane
