#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Cuts a "multipart/x-mixed-replace" body into the bodies of its parts as the bytes arrive. The
// delimiter is learned from the stream itself (its first line that starts with two hyphens); a
// part ends after its Content-Length bytes when its headers give one, else at the next
// delimiter. Bytes outside parts are dropped; when 16,777,216 bytes are held without a complete
// part, a warning is logged and they are dropped too.
class CCAPIMultipartParser {
public:
    // Bytes, held as text so that they go on to where pictures are decoded without a copy.
    using Body = std::string;

    static constexpr std::size_t maximumBuffered = 16'777'216;

    // The bodies this byte completed, in order.
    std::vector<Body> feed(std::uint8_t byte);
    // The bodies these bytes completed, in order: the same bodies, drops and warnings as feeding
    // them one at a time.
    std::vector<Body> feed(std::span<const std::uint8_t> bytes);
    std::vector<Body> feed(std::string_view bytes) {
        return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }

    // A part's length from its header lines: the first line named Content-Length (in any case,
    // spaces and tabs around name and value) decides; none when its value is not a decimal
    // integer that fits 64 bits, or when no line has that name.
    static std::optional<std::int64_t> contentLength(std::span<const std::string_view> headerLines);

private:
    struct Head {
        std::size_t bodyStart = 0;
        std::optional<std::size_t> length;
    };

    // How far the walk of the bytes held from head_ got, so that a part, a preamble or a run of
    // bytes between parts that arrives in many pieces is walked once rather than again from its
    // start at every piece (a part that never ends would otherwise cost the square of its size).
    // Offsets are from head_; consuming bytes forgets them.
    struct Walk {
        // The bytes from head_ to here hold nothing the current search looks for: the end of the
        // line being read, or the start of the delimiter (before the next part, or at the end
        // of a body without a length).
        std::size_t searched = 0;
        // The part's header block, read line by line once the held bytes begin with the
        // delimiter.
        bool delimiterLineRead = false;
        std::size_t lineStart = 0;
        std::optional<std::optional<std::int64_t>> length; // the first Content-Length line's say
        std::optional<std::size_t> bodyStart;
    };

    std::optional<Body> nextPart();
    std::size_t nextEvent();
    bool startsWithBoundary() const;
    std::optional<std::size_t> findBoundary(std::size_t from, std::size_t to) const;
    // The first delimiter at or after head_ + walk_.searched, remembering how far a miss looked.
    std::optional<std::size_t> seekBoundary(std::size_t from);
    // The first LF at or after head_ + walk_.searched, remembering how far a miss looked.
    const std::uint8_t* seekLineEnd();
    std::optional<Head> readHead();
    void consumeTo(std::size_t head);
    void limitBuffered();
    void compact();

    // The bytes received and not yet consumed are buffer_[head_, fed_): exactly what a parser fed
    // one byte at a time would hold after byte fed_. Bytes from fed_ on were handed over but are
    // not walked yet.
    std::vector<std::uint8_t> buffer_;
    std::size_t head_ = 0;
    std::size_t fed_ = 0;
    std::optional<std::vector<std::uint8_t>> boundary_;
    Walk walk_;
};

} // namespace korvane
