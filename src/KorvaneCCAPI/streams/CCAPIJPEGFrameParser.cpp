/*
 * Follows the JPEG marker structure with a small state machine and returns each image once its end
 * marker arrives. The single-byte feed goes through step, which leaves bytes after an FF marker
 * prefix to markerStep; the run-wise feed copies uneventful stretches in bulk and sends the rest
 * through step too. While seeking a start nothing is buffered; from the start marker on, each byte
 * is stored before it is judged.
 */
#include "KorvaneCCAPI/streams/CCAPIJPEGFrameParser.h"

#include "KorvaneCCAPI/log/CCAPILog.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

using Phase = CCAPIJPEGFrameParser::Phase;

// Builds a fresh state, so a change of phase made through it also clears the marker, length and
// flags of the phase before.
CCAPIJPEGFrameParser::State at(Phase phase, bool afterFF = false) {
    CCAPIJPEGFrameParser::State state;
    state.phase = phase;
    state.afterFF = afterFF;
    return state;
}

} // namespace

void CCAPIJPEGFrameParser::startImage() {
    buffer_.clear();
    // A finished image takes its storage along, so the size of the last one serves as the guess
    // for the next.
    if (buffer_.capacity() < lastImageSize_) {
        buffer_.reserve(lastImageSize_);
    }
    // Seeking does not buffer, so the two start bytes are written here.
    buffer_.push_back(0xFF);
    buffer_.push_back(0xD8);
    state_ = at(Phase::expectingMarker);
}

void CCAPIJPEGFrameParser::drop() {
    buffer_.clear();
    state_ = at(Phase::seekingStart);
}

std::optional<CCAPIJPEGFrameParser::Image> CCAPIJPEGFrameParser::feed(std::uint8_t byte) {
    return step(byte);
}

std::optional<CCAPIJPEGFrameParser::Image> CCAPIJPEGFrameParser::step(std::uint8_t b) {
    if (state_.phase == Phase::seekingStart) {
        if (state_.afterFF && b == 0xD8) {
            startImage();
        } else {
            // An FF after an FF keeps the flag, so FF FF D8 still starts an image.
            state_.afterFF = b == 0xFF;
        }
        return std::nullopt;
    }
    buffer_.push_back(b);
    // The limit itself is allowed: the image is dropped at byte 16,777,217, even if that byte
    // would have completed it.
    if (buffer_.size() > maximumSize) {
        CCAPILog::warning(CCAPILogCategory::transport,
                          [] { return CCAPILogText::jpegFrameExceeded(maximumSize); });
        drop();
        return std::nullopt;
    }
    switch (state_.phase) {
    case Phase::seekingStart:
        break;
    case Phase::segmentLengthHigh:
        state_.phase = Phase::segmentLengthLow;
        state_.lengthHigh = b;
        break;
    case Phase::segmentLengthLow: {
        // The length counts its own two bytes: 00 10 gives 16 and leaves 14 to skip, 00 02 leaves
        // none, and less than 2 is malformed. After marker DA compressed data follows instead of
        // another marker.
        const std::size_t length = std::size_t(state_.lengthHigh) * 256 + b;
        const bool scan = state_.marker == 0xDA;
        if (length < 2) {
            drop();
        } else if (length == 2) {
            state_ = at(scan ? Phase::scanData : Phase::expectingMarker);
        } else {
            state_ = at(Phase::skippingSegment);
            state_.remaining = length - 2;
            state_.scanFollows = scan;
        }
        break;
    }
    case Phase::skippingSegment:
        // The byte in hand is already counted, so 1 remaining means it is the segment's last.
        if (state_.remaining <= 1) {
            state_ = at(state_.scanFollows ? Phase::scanData : Phase::expectingMarker);
        } else {
            --state_.remaining;
        }
        break;
    case Phase::scanData:
        if (!state_.afterFF) {
            state_.afterFF = b == 0xFF;
        } else if (b == 0x00 || (b >= 0xD0 && b <= 0xD7)) {
            state_.afterFF = false;
        } else if (b != 0xFF) {
            return markerStep(b);
        }
        break;
    case Phase::expectingMarker:
        if (state_.afterFF) {
            return markerStep(b);
        }
        if (b == 0xFF) {
            state_.afterFF = true;
        } else {
            drop();
        }
        break;
    }
    return std::nullopt;
}

std::optional<CCAPIJPEGFrameParser::Image> CCAPIJPEGFrameParser::markerStep(std::uint8_t m) {
    // Fill bytes come here only from expectingMarker, since scanData handles them itself.
    if (m == 0xFF) {
        state_ = at(Phase::expectingMarker, true);
    } else if (m == 0xD9) {
        Image image = std::move(buffer_);
        // The size is read from the image because buffer_ has already been moved from.
        lastImageSize_ = image.size();
        buffer_ = Image();
        state_ = at(Phase::seekingStart);
        return image;
    } else if ((m >= 0xD0 && m <= 0xD7) || m == 0x01) {
        state_ = at(Phase::expectingMarker);
    } else if (m == 0xD8) {
        // The image so far is abandoned; its storage serves the new one.
        startImage();
    } else {
        state_ = at(Phase::segmentLengthHigh);
        state_.marker = m;
    }
    return std::nullopt;
}

std::vector<CCAPIJPEGFrameParser::Image> CCAPIJPEGFrameParser::feed(std::span<const std::uint8_t> bytes) {
    std::vector<Image> images;
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while (p < end) {
        // Runs in which no byte changes anything but a count or a flag are taken at once; they
        // never reach the size limit, whose crossing byte goes the single-byte way.
        const std::size_t room = maximumSize - std::min(buffer_.size(), maximumSize);
        const std::size_t available = std::size_t(end - p);
        // Bytes outside an image are not stored, so the search can jump straight past the next FF,
        // whatever room is left.
        if (state_.phase == Phase::seekingStart && !state_.afterFF) {
            const void* ff = std::memchr(p, 0xFF, available);
            if (!ff) {
                p = end;
                break;
            }
            p = static_cast<const std::uint8_t*>(ff) + 1;
            state_.afterFF = true;
            continue;
        }
        if (state_.phase == Phase::scanData && !state_.afterFF && room > 0) {
            const std::size_t run = std::min(available, room);
            const void* ff = std::memchr(p, 0xFF, run);
            // The FF is taken along with the data: for 12 34 FF D9 three bytes are copied and the
            // flag is set, then D9 goes through step and ends the image.
            const std::size_t taken = ff ? std::size_t(static_cast<const std::uint8_t*>(ff) - p) + 1 : run;
            buffer_.insert(buffer_.end(), p, p + taken);
            state_.afterFF = ff != nullptr;
            p += taken;
            continue;
        }
        if (state_.phase == Phase::skippingSegment && room > 0 && state_.remaining > 1) {
            // All but the segment's last byte only count down.
            const std::size_t run = std::min({available, room, state_.remaining - 1});
            buffer_.insert(buffer_.end(), p, p + run);
            state_.remaining -= run;
            p += run;
            continue;
        }
        if (auto image = step(*p++)) {
            images.push_back(std::move(*image));
        }
    }
    return images;
}

} // namespace korvane
