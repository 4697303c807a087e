#pragma once

#include "KorvaneCCAPI/errors/CCAPIError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

// Finds the JSON objects of a chunked card listing as they arrive, by counting braces outside
// strings, and decodes each into the entries it lists or the camera's message. Bytes between
// objects are dropped.
class CCAPIChunkParser {
public:
    // The entries of one piece of the listing: its "path" list, else its "url" list.
    struct Items {
        std::vector<std::string> items;
        bool operator==(const Items&) const = default;
    };
    // The camera's "message" (or "Message") in place of entries.
    struct Message {
        std::string text;
        bool operator==(const Message&) const = default;
    };
    using Object = std::variant<Items, Message>;
    // What one completed object gave: its decoded form, or the CCAPIError::decoding it failed with.
    using Outcome = std::variant<Object, CCAPIError>;

    // The object this byte completed. Throws CCAPIError::decoding when it does not decode; the
    // parser is then back between objects and goes on with the next byte.
    std::optional<Object> feed(std::uint8_t byte);
    // Every object these bytes completed, in order, each decoded or with its failure: what
    // feeding them one at a time would have returned and thrown.
    std::vector<Outcome> feed(std::span<const std::uint8_t> bytes);
    std::vector<Outcome> feed(std::string_view bytes) {
        return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }

    // One complete object's bytes. Throws CCAPIError::decoding.
    static Object decode(std::string_view bytes);

private:
    // Walks bytes of the object being collected; returns how many it took, stopping after the
    // brace that closes the object (`closed` set).
    std::size_t walk(const std::uint8_t* bytes, std::size_t count, bool& closed);
    std::string takeObject();

    std::string buffer_;
    std::int64_t depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    bool started_ = false;
};

} // namespace korvane
