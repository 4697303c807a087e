#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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
    using Body = std::vector<std::uint8_t>;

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

    std::optional<Body> nextPart();
    std::size_t nextEvent() const;
    bool startsWithBoundary() const;
    std::optional<std::size_t> findBoundary(std::size_t from, std::size_t to) const;
    std::optional<Head> readHead() const;
    void limitBuffered();
    void compact();

    // The bytes received and not yet consumed are buffer_[head_, fed_): exactly what a parser fed
    // one byte at a time would hold after byte fed_. Bytes from fed_ on were handed over but are
    // not walked yet.
    std::vector<std::uint8_t> buffer_;
    std::size_t head_ = 0;
    std::size_t fed_ = 0;
    std::optional<std::vector<std::uint8_t>> boundary_;
};

} // namespace korvane
