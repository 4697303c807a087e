/*
 * Collects bytes from an opening brace to the brace that closes it and decodes the result as one
 * JSON object. Both feeds wait for '{', let walk append bytes and track depth and strings, then
 * pass the bytes through takeObject to decode. All walk state lives in the parser, so an object, a
 * string or an escape may be split between feeds at any byte.
 */
#include "KorvaneCCAPI/streams/CCAPIChunkParser.h"

#include "KorvaneCore/json/JSONValue.h"

#include <cstring>

namespace korvane {

namespace {

// Absent and null both give none, while an empty array gives an empty list; decode relies on that
// difference when it chooses between keys. One element that is not a string fails the whole list.
std::optional<std::vector<std::string>> stringList(const JSONValue& object, std::string_view key) {
    const JSONValue* value = object[key];
    if (!value || value->isNull()) {
        return std::nullopt;
    }
    const auto* array = value->arrayValue();
    if (!array) {
        throw CCAPIError::decoding("\"" + std::string(key) + "\": expected an array of strings");
    }
    std::vector<std::string> strings;
    strings.reserve(array->size());
    for (const JSONValue& element : *array) {
        const std::string* text = element.stringValue();
        if (!text) {
            throw CCAPIError::decoding("\"" + std::string(key) + "\": expected an array of strings");
        }
        strings.push_back(*text);
    }
    return strings;
}

std::optional<std::string> string(const JSONValue& object, std::string_view key) {
    const JSONValue* value = object[key];
    if (!value || value->isNull()) {
        return std::nullopt;
    }
    const std::string* text = value->stringValue();
    if (!text) {
        throw CCAPIError::decoding("\"" + std::string(key) + "\": expected a string");
    }
    return *text;
}

} // namespace

CCAPIChunkParser::Object CCAPIChunkParser::decode(std::string_view bytes) {
    JSONValue value;
    try {
        value = JSONValue::fromJSONData(bytes);
    } catch (const JSONValue::ParseError& error) {
        // Parse failures take the error type that the run-wise feed catches, so a broken object
        // becomes an outcome there instead of ending the run.
        throw CCAPIError::decoding(error.what());
    }
    if (!value.objectValue()) {
        throw CCAPIError::decoding("expected an object");
    }
    // Every known key is checked, whichever of them gives the result.
    auto path = stringList(value, "path");
    auto url = stringList(value, "url");
    auto message = string(value, "message");
    auto capitalizedMessage = string(value, "Message");
    // A message outranks entries, and "message" outranks "Message". Presence decides, not content:
    // an empty "path" beside a filled "url" gives no entries. An object with none of the four keys
    // gives empty Items.
    if (message) {
        return Message{std::move(*message)};
    }
    if (capitalizedMessage) {
        return Message{std::move(*capitalizedMessage)};
    }
    if (path) {
        return Items{std::move(*path)};
    }
    if (url) {
        return Items{std::move(*url)};
    }
    return Items{};
}

std::string CCAPIChunkParser::takeObject() {
    std::string bytes = std::move(buffer_);
    // A moved-from string has unspecified content, so a new one replaces it. Reserving the old
    // capacity spares the next object the repeated growth.
    buffer_ = std::string();
    buffer_.reserve(bytes.capacity());
    started_ = false;
    depth_ = 0;
    inString_ = escaped_ = false;
    return bytes;
}

// Must start at the object's '{', which both feeds ensure, so depth_ reaches 0 only at the
// matching brace. In {"a":"}"} the depth is 1 from the start, the quoted brace is passed over, and
// the last one closes the object.
std::size_t CCAPIChunkParser::walk(const std::uint8_t* bytes, std::size_t count, bool& closed) {
    closed = false;
    std::size_t i = 0;
    while (i < count) {
        if (inString_) {
            if (escaped_) {
                // Only the one byte after a backslash is skipped, which is enough to keep an
                // escaped quote from ending the string.
                escaped_ = false;
                ++i;
                continue;
            }
            // Nothing but a quote or a backslash matters inside a string.
            while (i < count && bytes[i] != '"' && bytes[i] != '\\') {
                ++i;
            }
            if (i == count) {
                break;
            }
            if (bytes[i] == '"') {
                inString_ = false;
            } else {
                escaped_ = true;
            }
            ++i;
            continue;
        }
        const std::uint8_t b = bytes[i++];
        if (b == '}') {
            if (--depth_ == 0) {
                closed = true;
                break;
            }
        } else if (b == '{') {
            ++depth_;
        } else if (b == '"') {
            inString_ = true;
        }
    }
    buffer_.append(reinterpret_cast<const char*>(bytes), i);
    return i;
}

std::optional<CCAPIChunkParser::Object> CCAPIChunkParser::feed(std::uint8_t byte) {
    if (!started_) {
        if (byte != '{') {
            return std::nullopt;
        }
        started_ = true;
    }
    // The opening brace is walked as well, taking depth_ from 0 to 1.
    bool closed = false;
    walk(&byte, 1, closed);
    if (!closed) {
        return std::nullopt;
    }
    return decode(takeObject());
}

std::vector<CCAPIChunkParser::Outcome> CCAPIChunkParser::feed(std::span<const std::uint8_t> bytes) {
    std::vector<Outcome> outcomes;
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while (p < end) {
        if (!started_) {
            const void* brace = std::memchr(p, '{', std::size_t(end - p));
            if (!brace) {
                break;
            }
            p = static_cast<const std::uint8_t*>(brace);
            started_ = true;
        }
        bool closed = false;
        p += walk(p, std::size_t(end - p), closed);
        if (!closed) {
            continue;
        }
        // takeObject has reset the state before decode can throw, so the loop goes on with the
        // bytes behind the failed object.
        try {
            outcomes.emplace_back(decode(takeObject()));
        } catch (const CCAPIError& error) {
            outcomes.emplace_back(error);
        }
    }
    return outcomes;
}

} // namespace korvane
