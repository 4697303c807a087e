/*
 * Reads typed fields out of parsed JSON in narrowing steps: the field readers go through
 * `required`, `integer` through `number` first, and whichever check fails throws, so a caller gets
 * no default in place of a bad value.
 */
#include "KorvaneTransfer/model/UploadDecodingError.h"

#include <cmath>

namespace korvane::UploadDecoding {

const OrderedJSON::Object& object(const OrderedJSON& value, std::string_view type) {
    if (const OrderedJSON::Object* found = value.objectValue()) {
        return *found;
    }
    throw UploadDecodingError("Expected " + std::string(type) + " to be an object");
}

const OrderedJSON& required(const OrderedJSON::Object& object, std::string_view key) {
    // A key that holds null fails just like an absent one.
    if (const OrderedJSON* found = object.value(key); found && !found->isNull()) {
        return *found;
    }
    throw UploadDecodingError("No value for the key \"" + std::string(key) + "\"");
}

std::string string(const OrderedJSON::Object& object, std::string_view key) {
    if (const std::string* text = required(object, key).stringValue()) {
        return *text;
    }
    throw UploadDecodingError("Expected \"" + std::string(key) + "\" to be a string");
}

double number(const OrderedJSON::Object& object, std::string_view key) {
    if (auto value = required(object, key).numberValue()) {
        return *value;
    }
    throw UploadDecodingError("Expected \"" + std::string(key) + "\" to be a number");
}

std::int64_t integer(const OrderedJSON::Object& object, std::string_view key) {
    const double value = number(object, key);
    // Checked before the cast, which is undefined for a double out of range. The upper bound,
    // 2^63, is itself refused, as it is one more than the largest 64-bit value; -2^63 fits. 3.0
    // passes, 3.5 fails on its fraction, and NaN fails because it equals nothing.
    if (std::trunc(value) != value || value < -9223372036854775808.0 || value >= 9223372036854775808.0) {
        throw UploadDecodingError("Expected \"" + std::string(key) + "\" to be a whole number");
    }
    return static_cast<std::int64_t>(value);
}

bool boolean(const OrderedJSON::Object& object, std::string_view key) {
    if (auto value = required(object, key).boolValue()) {
        return *value;
    }
    throw UploadDecodingError("Expected \"" + std::string(key) + "\" to be true or false");
}

} // namespace korvane::UploadDecoding
