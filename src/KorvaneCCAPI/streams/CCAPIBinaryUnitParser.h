#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Cuts a camera's stream of binary units (FF 00, a type byte, a 32-bit big-endian size, the
// payload, FF FF) into units. Bytes outside units are dropped; a unit with an implausible size
// (above 16,777,216) or without its end marker costs only its two marker bytes, and the search
// for the next start marker goes on right after them. Both rejections are logged as warnings.
class CCAPIBinaryUnitParser {
public:
    struct Unit {
        std::uint8_t type = 0;
        // Held as text, so that it goes on to where it is read without a copy.
        std::string payload;

        bool operator==(const Unit&) const = default;
    };

    static constexpr std::uint32_t maximumSize = 16'777'216;

    // The units this byte completed, in order: usually none or one, more when a rejected unit
    // exposes units already complete behind it.
    std::vector<Unit> feed(std::uint8_t byte);
    // The units these bytes completed, in order: the same units and warnings as feeding them one
    // at a time.
    std::vector<Unit> feed(std::span<const std::uint8_t> bytes);
    std::vector<Unit> feed(std::string_view bytes) {
        return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }

private:
    void drain(std::vector<Unit>& units);
    bool resync();
    std::size_t count() const noexcept { return buffer_.size() - head_; }
    void compact();

    // The bytes received and not yet consumed are buffer_[head_…]; consuming moves head_, and the
    // consumed front is dropped once it is at least half of the storage.
    std::vector<std::uint8_t> buffer_;
    std::size_t head_ = 0;
};

} // namespace korvane
