#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace korvane {

// Cuts whole JPEG images (FF D8 through FF D9) out of a stream of images sent back to back. It
// walks the marker structure: segments are skipped by their declared length and markers are
// looked for only where the format allows them, so FF D9 inside a segment or in compressed data
// does not end an image. A malformed image is dropped silently; one beyond 16,777,216 bytes is
// dropped with a warning. Bytes outside images are ignored.
class CCAPIJPEGFrameParser {
public:
    using Image = std::vector<std::uint8_t>;

    static constexpr std::size_t maximumSize = 16'777'216;

    enum class Phase {
        seekingStart,
        segmentLengthHigh,
        segmentLengthLow,
        skippingSegment,
        scanData,
        expectingMarker
    };

    // Where the walker is. `afterFF` belongs to seekingStart, scanData and expectingMarker,
    // `marker` to the two length states, `lengthHigh` to segmentLengthLow, `remaining` and
    // `scanFollows` to skippingSegment.
    struct State {
        Phase phase = Phase::seekingStart;
        bool afterFF = false;
        std::uint8_t marker = 0;
        std::uint8_t lengthHigh = 0;
        std::size_t remaining = 0;
        bool scanFollows = false;

        bool operator==(const State&) const = default;
    };

    // The image this byte completed.
    std::optional<Image> feed(std::uint8_t byte);
    // The images these bytes completed, in order: the same images and warnings as feeding them
    // one at a time.
    std::vector<Image> feed(std::span<const std::uint8_t> bytes);
    std::vector<Image> feed(std::string_view bytes) {
        return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }

private:
    std::optional<Image> step(std::uint8_t byte);
    std::optional<Image> markerStep(std::uint8_t marker);
    void startImage();
    void drop();

    State state_;
    Image buffer_;
    std::size_t lastImageSize_ = 0;
};

} // namespace korvane
