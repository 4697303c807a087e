/*
 * Cuts the bodies out of a multipart stream whose delimiter is learned from the stream itself.
 * Bytes from head_ to fed_ count as received, and nextPart takes at most one finished part from
 * them; walk_ remembers how far the current part was examined, so waiting does not repeat
 * searches. The run-wise feed stores everything at once but moves fed_ only to places named by
 * nextEvent, which makes it act like the single-byte feed. After the parts are taken,
 * limitBuffered bounds what is held and compact releases consumed storage.
 */
#include "KorvaneCCAPI/streams/CCAPIMultipartParser.h"

#include "KorvaneCCAPI/log/CCAPILog.h"
#include "Text/ASCIICase.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace korvane {

namespace {

std::string_view trimmedHorizontalSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// A decimal integer with an optional sign and nothing else, that fits 64 bits.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // One sign at most: "+-5" gives none, as does a sign alone.
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (failure != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    const auto limit = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    // Negative values reach one further than positive ones, so "-9223372036854775808" fits while
    // the same digits without the sign do not.
    if (magnitude > limit + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    if (negative) {
        // The smallest value is returned directly, because its magnitude has no positive 64-bit
        // counterpart to negate.
        return magnitude == limit + 1 ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(magnitude);
    }
    return std::int64_t(magnitude);
}

const std::uint8_t* findByte(const std::uint8_t* from, const std::uint8_t* to, std::uint8_t byte) {
    if (from >= to) {
        return nullptr;
    }
    return static_cast<const std::uint8_t*>(std::memchr(from, byte, std::size_t(to - from)));
}

// One header line's say on the length: none when it is not a Content-Length line, else its
// value (none inside when the value does not read).
std::optional<std::optional<std::int64_t>> lengthLine(std::string_view line) {
    // Split at the first colon, passing over empty pieces: leading colons give no name.
    while (!line.empty() && line.front() == ':') {
        line.remove_prefix(1);
    }
    const std::size_t colon = line.find(':');
    // A line that ends at its colon is no length line at all, so a later one may still decide.
    // With a space after the colon it counts, with a value that does not read.
    if (colon == std::string_view::npos || colon + 1 == line.size()) {
        return std::nullopt;
    }
    if (!Text::asciiCaseInsensitiveEqual(trimmedHorizontalSpace(line.substr(0, colon)), "content-length")) {
        return std::nullopt;
    }
    return decimalInteger(trimmedHorizontalSpace(line.substr(colon + 1)));
}

} // namespace

std::optional<std::int64_t>
CCAPIMultipartParser::contentLength(std::span<const std::string_view> headerLines) {
    for (std::string_view line : headerLines) {
        if (auto length = lengthLine(line)) {
            // The first length line ends the search even if its value is unreadable; the result is
            // then none.
            return *length;
        }
    }
    return std::nullopt;
}

std::vector<CCAPIMultipartParser::Body> CCAPIMultipartParser::feed(std::uint8_t byte) {
    buffer_.push_back(byte);
    fed_ = buffer_.size();
    std::vector<Body> bodies;
    while (auto body = nextPart()) {
        bodies.push_back(std::move(*body));
    }
    // Parts are taken first, so a byte that both passes the limit and completes a part still
    // delivers that part.
    limitBuffered();
    compact();
    return bodies;
}

std::vector<CCAPIMultipartParser::Body> CCAPIMultipartParser::feed(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    std::vector<Body> bodies;
    // Walk from one byte at which something can happen to the next; between them a parser fed
    // byte by byte would only have held the bytes.
    while (fed_ < buffer_.size()) {
        // nextEvent returns a position beyond fed_, so each round takes in at least one byte and
        // the loop ends.
        fed_ = nextEvent();
        while (auto body = nextPart()) {
            bodies.push_back(std::move(*body));
        }
        limitBuffered();
    }
    compact();
    return bodies;
}

void CCAPIMultipartParser::limitBuffered() {
    const std::size_t held = fed_ - head_;
    if (held > maximumBuffered) {
        CCAPILog::warning(CCAPILogCategory::transport, [&] { return CCAPILogText::multipartOverflow(held); });
        // All received bytes go, but the learned boundary stays, so parsing resumes at the next
        // delimiter.
        consumeTo(fed_);
    }
}

// The offsets in walk_ count from head_, so moving head_ to new content must clear them; stale
// ones would skip bytes of the next part.
void CCAPIMultipartParser::consumeTo(std::size_t head) {
    head_ = head;
    walk_ = {};
}

void CCAPIMultipartParser::compact() {
    // The walk's offsets count from head_, so they hold across the move.
    if (head_ == buffer_.size()) {
        buffer_.clear();
        head_ = fed_ = 0;
    } else if (head_ > 0 && head_ >= buffer_.size() / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(head_));
        fed_ -= head_;
        head_ = 0;
    }
}

bool CCAPIMultipartParser::startsWithBoundary() const {
    const auto& boundary = *boundary_;
    return fed_ - head_ >= boundary.size() &&
           std::memcmp(buffer_.data() + head_, boundary.data(), boundary.size()) == 0;
}

std::optional<std::size_t> CCAPIMultipartParser::findBoundary(std::size_t from, std::size_t to) const {
    const auto& boundary = *boundary_;
    // The order of the tests matters: to - from is unsigned and would wrap if from lay beyond to.
    if (to <= from || to - from < boundary.size()) {
        return std::nullopt;
    }
    const void* found = ::memmem(buffer_.data() + from, to - from, boundary.data(), boundary.size());
    if (!found) {
        return std::nullopt;
    }
    return std::size_t(static_cast<const std::uint8_t*>(found) - buffer_.data());
}

std::optional<std::size_t> CCAPIMultipartParser::seekBoundary(std::size_t from) {
    const std::size_t start = std::max(from, head_ + walk_.searched);
    auto found = findBoundary(start, fed_);
    // A delimiter may still begin in the last bytes, completed by the next ones.
    const std::size_t overlap = boundary_->size() - 1;
    if (!found && fed_ > start + overlap) {
        // With a 10-byte delimiter and 100 bytes searched from 0, the next search starts at 91,
        // since a delimiter beginning earlier would already have been complete.
        walk_.searched = fed_ - overlap - head_;
    }
    return found;
}

// A miss is remembered, so the same bytes are not scanned again; after a hit the caller has to
// move walk_ or head_ past the line.
const std::uint8_t* CCAPIMultipartParser::seekLineEnd() {
    const std::uint8_t* const data = buffer_.data();
    const std::uint8_t* lineEnd = findByte(data + head_ + walk_.searched, data + fed_, '\n');
    if (!lineEnd) {
        walk_.searched = fed_ - head_;
    }
    return lineEnd;
}

// The part's headers when the held bytes begin with the delimiter and hold its whole header
// block; none while they do not.
std::optional<CCAPIMultipartParser::Head> CCAPIMultipartParser::readHead() {
    const std::uint8_t* const data = buffer_.data();
    while (!walk_.bodyStart) {
        const std::uint8_t* lineEnd = seekLineEnd();
        if (!lineEnd) {
            return std::nullopt;
        }
        // Offsets for "--b", "Content-Length: 5" and an empty line, each ending in CR LF: the
        // lines end at 5, 24 and 26, so the body starts at 26.
        const std::size_t next = std::size_t(lineEnd + 1 - data) - head_;
        // The delimiter line runs to the first LF; the header lines follow it.
        if (walk_.delimiterLineRead) {
            const std::uint8_t* line = data + head_ + walk_.lineStart;
            const std::uint8_t* textEnd = lineEnd > line && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
            if (textEnd == line) {
                walk_.bodyStart = walk_.searched = next;
                break;
            }
            // The first Content-Length line decides.
            if (!walk_.length) {
                // An unreadable value still fills the outer optional, so later length lines are
                // ignored and the part is treated as having no length.
                walk_.length = lengthLine(
                    std::string_view(reinterpret_cast<const char*>(line), std::size_t(textEnd - line)));
            }
        }
        walk_.delimiterLineRead = true;
        walk_.lineStart = walk_.searched = next;
    }
    Head head;
    // The stored offset becomes an index into buffer_, valid only until head_ moves or the buffer
    // is compacted.
    head.bodyStart = head_ + *walk_.bodyStart;
    // A negative length cannot cut the buffer: such a part ends at the next delimiter.
    if (walk_.length && *walk_.length && **walk_.length >= 0) {
        head.length = std::size_t(**walk_.length);
    }
    return head;
}

std::optional<CCAPIMultipartParser::Body> CCAPIMultipartParser::nextPart() {
    const std::uint8_t* const data = buffer_.data();
    while (!boundary_) {
        const std::uint8_t* lineEnd = seekLineEnd();
        if (!lineEnd) {
            return std::nullopt;
        }
        const std::uint8_t* line = data + head_;
        const std::uint8_t* textEnd = lineEnd > line && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
        if (textEnd - line >= 2 && line[0] == '-' && line[1] == '-') {
            // The whole line without its line end becomes the boundary, hyphens included:
            // "--frame" is 7 bytes. head_ stays on it, since the same line also opens the first
            // part.
            boundary_.emplace(line, textEnd);
            walk_ = {};
            break;
        }
        // The line did not begin with two hyphens, but they may follow other bytes: "junk--frame"
        // is cut at offset 4 and read again as "--frame". With no pair in the received bytes, the
        // line is dropped.
        std::size_t hyphens = head_;
        while (hyphens + 1 < fed_ && !(data[hyphens] == '-' && data[hyphens + 1] == '-')) {
            ++hyphens;
        }
        if (hyphens + 1 < fed_ && hyphens > head_) {
            consumeTo(hyphens);
        } else {
            consumeTo(std::size_t(lineEnd + 1 - data));
        }
    }

    const std::size_t delimiterSize = boundary_->size();
    // Whatever lies between the end of a part and the next delimiter is discarded here. Without a
    // delimiter the bytes stay held, as its beginning may be among them.
    if (!startsWithBoundary()) {
        auto found = seekBoundary(head_);
        if (!found) {
            return std::nullopt;
        }
        consumeTo(*found);
    }
    if (fed_ - head_ >= delimiterSize + 2 && data[head_ + delimiterSize] == '-' &&
        data[head_ + delimiterSize + 1] == '-') {
        // The closing delimiter is not consumed, so later calls stop here too until the limit
        // clears the held bytes.
        return std::nullopt; // the closing delimiter
    }
    const auto head = readHead();
    if (!head) {
        return std::nullopt;
    }
    const std::size_t bodyStart = head->bodyStart;
    if (!head->length) {
        // Without a usable length the part stays open until the next delimiter has arrived in
        // full.
        auto delimiter = seekBoundary(bodyStart);
        if (!delimiter) {
            return std::nullopt;
        }
        std::size_t bodyEnd = *delimiter;
        // The line end before a delimiter belongs to the delimiter: "abc" with CR LF is cut from 5
        // bytes to 3. One line end at most is removed, and a lone LF counts.
        if (bodyEnd > bodyStart && data[bodyEnd - 1] == '\n') {
            --bodyEnd;
            if (bodyEnd > bodyStart && data[bodyEnd - 1] == '\r') {
                --bodyEnd;
            }
        }
        Body body(reinterpret_cast<const char*>(data) + bodyStart, bodyEnd - bodyStart);
        consumeTo(*delimiter);
        return body;
    }
    const std::size_t length = *head->length;
    // With a length the content is not searched, so delimiter bytes inside the body do not cut it.
    if (fed_ - bodyStart < length) {
        return std::nullopt;
    }
    const std::size_t bodyEnd = bodyStart + length;
    Body body(reinterpret_cast<const char*>(data) + bodyStart, length);
    // If no delimiter has been received yet, head_ stops right after the body and the next call
    // skips to one.
    consumeTo(findBoundary(bodyEnd, fed_).value_or(bodyEnd));
    return body;
}

// Finds how far fed_ may advance before nextPart or limitBuffered could act differently.
// limitBuffered has kept the held bytes within the limit, so cap lies beyond fed_ while unfed
// bytes remain. Stopping too late would change which bytes an overflow drops; stopping too early
// only costs a round.
std::size_t CCAPIMultipartParser::nextEvent() {
    const std::size_t end = buffer_.size();
    // The byte that would make the held bytes pass the limit.
    const std::size_t cap = std::min(end, head_ + maximumBuffered + 1);
    const std::uint8_t* const data = buffer_.data();
    auto nextLineEnd = [&]() -> std::size_t {
        const std::uint8_t* lineEnd = findByte(data + fed_, data + cap, '\n');
        // The position is one past the LF, so that nextPart sees the finished line.
        return lineEnd ? std::size_t(lineEnd + 1 - data) : cap;
    };
    // The end of the first delimiter that completes at or after the next byte, searched from
    // `from` on.
    auto nextDelimiterEnd = [&](std::size_t from) -> std::size_t {
        const std::size_t overlap = boundary_->size() - 1;
        // Stepping back by the overlap finds a delimiter already partly received. With 7 bytes and
        // fed_ at 20 the search starts at 14, so the earliest end is 21, beyond fed_.
        const std::size_t start = std::max(from, fed_ > overlap ? fed_ - overlap : 0);
        auto found = findBoundary(start, cap);
        return found ? *found + boundary_->size() : cap;
    };
    if (!boundary_) {
        return nextLineEnd();
    }
    if (!startsWithBoundary()) {
        return nextDelimiterEnd(head_);
    }
    const std::size_t delimiterSize = boundary_->size();
    // The two bytes after the delimiter tell a closing one from a part, so they are taken singly.
    if (fed_ - head_ < delimiterSize + 2) {
        return fed_ + 1;
    }
    if (data[head_ + delimiterSize] == '-' && data[head_ + delimiterSize + 1] == '-') {
        // Nothing after the closing delimiter gives a part, which leaves the limit as the only
        // event.
        return cap;
    }
    const auto head = readHead();
    if (!head) {
        return nextLineEnd();
    }
    if (!head->length) {
        return nextDelimiterEnd(head->bodyStart);
    }
    // Compared by subtraction, because adding a huge declared length to bodyStart could wrap. A
    // body that does not fit before cap cannot complete in this step.
    if (*head->length > cap - head->bodyStart) {
        return cap;
    }
    // The body's last byte is the event; the second operand guarantees progress.
    return std::max(head->bodyStart + *head->length, fed_ + 1);
}

} // namespace korvane
