/*
 * Turns a byte stream into units by appending to one buffer and walking it from head_. Both feeds
 * append and then call drain, which lets resync find the next start marker and then checks the
 * size and end marker there. Consuming only moves head_; storage is released by compact after the
 * walk, so pointers into the buffer hold during a round.
 */
#include "KorvaneCCAPI/streams/CCAPIBinaryUnitParser.h"

#include "KorvaneCCAPI/log/CCAPILog.h"

#include <cstring>

namespace korvane {

std::vector<CCAPIBinaryUnitParser::Unit> CCAPIBinaryUnitParser::feed(std::uint8_t byte) {
    buffer_.push_back(byte);
    std::vector<Unit> units;
    drain(units);
    return units;
}

std::vector<CCAPIBinaryUnitParser::Unit> CCAPIBinaryUnitParser::feed(std::span<const std::uint8_t> bytes) {
    // Every decision of the unit walk depends only on bytes at or before the one that settles it,
    // so walking the whole run at once gives what walking it byte by byte would.
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    std::vector<Unit> units;
    drain(units);
    return units;
}

void CCAPIBinaryUnitParser::drain(std::vector<Unit>& units) {
    while (resync()) {
        const std::uint8_t* at = buffer_.data() + head_;
        const std::size_t available = count();
        if (available < 7) {
            break;
        }
        const std::uint8_t type = at[2];
        const std::uint32_t size = (std::uint32_t(at[3]) << 24) | (std::uint32_t(at[4]) << 16) |
                                   (std::uint32_t(at[5]) << 8) | std::uint32_t(at[6]);
        // Checked before waiting for the payload; otherwise a false size near 4 GiB would hold the
        // stream up until that many bytes had come.
        if (size > maximumSize) {
            CCAPILog::warning(CCAPILogCategory::transport,
                              [&] { return CCAPILogText::implausibleUnitSize(size, type); });
        } else {
            // A unit is 7 header bytes, the payload and 2 end bytes: size 3 makes 12 bytes, with
            // the end marker at offsets 10 and 11.
            if (available < std::size_t(size) + 9) {
                break;
            }
            if (at[7 + size] == 0xFF && at[8 + size] == 0xFF) {
                units.push_back(Unit{type, std::string(reinterpret_cast<const char*>(at) + 7, size)});
                head_ += std::size_t(size) + 9;
                continue;
            }
            CCAPILog::warning(CCAPILogCategory::transport,
                              [&] { return CCAPILogText::missingUnitEndMarker(size, type); });
        }
        head_ += 2;
    }
    compact();
}

bool CCAPIBinaryUnitParser::resync() {
    const std::size_t available = count();
    if (available == 0) {
        return false;
    }
    const std::uint8_t* begin = buffer_.data() + head_;
    const std::uint8_t* last = begin + available - 1;
    if (available >= 2) {
        for (const std::uint8_t* p = begin; p < last;) {
            p = static_cast<const std::uint8_t*>(std::memchr(p, 0xFF, std::size_t(last - p)));
            if (!p) {
                break;
            }
            // The loop stops short of the last byte, so p[1] can be read. A mismatch moves on by
            // one byte only, because in FF FF 00 the second FF begins the marker.
            if (p[1] == 0x00) {
                head_ += std::size_t(p - begin);
                return true;
            }
            ++p;
        }
    }
    // No start marker: only a final 0xFF may be the first half of one.
    if (*last == 0xFF) {
        head_ = buffer_.size() - 1;
    } else {
        head_ = buffer_.size();
    }
    return false;
}

// Waiting for half the storage keeps the bytes erase moves to about the number it drops, so small
// feeds do not shift a long remainder each time.
void CCAPIBinaryUnitParser::compact() {
    if (head_ == buffer_.size()) {
        buffer_.clear();
        head_ = 0;
    } else if (head_ > 0 && head_ >= buffer_.size() / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(head_));
        head_ = 0;
    }
}

} // namespace korvane
