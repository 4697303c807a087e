/*
 * Reads integers, objects and texts out of JSON values, throwing AssistantDecodingError where a
 * required one does not fit. The keyed decodeLenientInt only finds the member and hands it to the
 * value overload, which decides by the kind of number. decodeLenientText takes the forgiving way
 * through decodeLenient, where such an error becomes none, and then trims what it got.
 */
#include "KorvaneCore/assistant/LenientReading.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

#include <charconv>
#include <cmath>
#include <string>

namespace korvane {

namespace {

// A double holds 2^63 exactly but not the largest int64, which is one less; so the upper bound is
// exclusive and the lower one inclusive.
constexpr double twoToThe63 = 9223372036854775808.0;

std::string shortestText(double number) {
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return std::string(buffer, end);
}

} // namespace

std::int64_t decodeLenientInt(const JSONValue& value, std::string_view key) {
    switch (value.kind()) {
    case JSONValue::Kind::int_:
        return *value.intValue();
    case JSONValue::Kind::double_: {
        double number = *value.doubleValue();
        // The range must be checked before the cast, since converting an out-of-range double to
        // int64 is undefined. 12.0 gives 12, 12.5 fails the trunc test, and 9223372036854775808.0
        // fails the upper bound.
        if (std::isfinite(number) && number == std::trunc(number) && number >= -twoToThe63 &&
            number < twoToThe63) {
            return static_cast<std::int64_t>(number);
        }
        throw AssistantDecodingError(std::string(key), "Expected an integer, found " + shortestText(number));
    }
    case JSONValue::Kind::null:
        throw AssistantDecodingError(std::string(key), "Expected a number but found null");
    default:
        throw AssistantDecodingError(std::string(key), "Expected a number but found another kind of value");
    }
}

std::int64_t decodeLenientInt(const JSONValue::Object& members, std::string_view key) {
    auto found = members.find(key);
    if (found == members.end()) {
        throw AssistantDecodingError(std::string(key),
                                     "No value associated with key \"" + std::string(key) + "\"");
    }
    return decodeLenientInt(found->second, key);
}

const JSONValue::Object& decodeObject(const JSONValue& value, std::string_view type) {
    // The result is a reference, not a copy, so the value has to outlive its use.
    if (const auto* members = value.objectValue()) {
        return *members;
    }
    throw AssistantDecodingError({}, "Expected to decode " + std::string(type) + " from an object");
}

std::string decodeRequiredString(const JSONValue::Object& members, std::string_view key) {
    auto found = members.find(key);
    if (found == members.end()) {
        throw AssistantDecodingError(std::string(key),
                                     "No value associated with key \"" + std::string(key) + "\"");
    }
    if (const std::string* text = found->second.stringValue()) {
        return *text;
    }
    throw AssistantDecodingError(std::string(key), "Expected a string at key \"" + std::string(key) + "\"");
}

std::optional<std::string> decodeLenientText(const JSONValue::Object& members, std::string_view key) {
    if (auto text = decodeLenient<std::string>(members, key)) {
        return trimmedNonEmpty(*text);
    }
    return std::nullopt;
}

} // namespace korvane
