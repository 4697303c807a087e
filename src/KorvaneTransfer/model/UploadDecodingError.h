#pragma once

#include "Base/Error.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/text/RawValues.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// A stored upload record (a video's facts, the upload settings, a stored enumeration) that is
// missing a key or holds a value of the wrong type.
class UploadDecodingError : public Error {
public:
    using Error::Error;
};

// Reading the fields of a stored upload record; each throws UploadDecodingError naming the key.
namespace UploadDecoding {

const OrderedJSON::Object& object(const OrderedJSON& value, std::string_view type);
const OrderedJSON& required(const OrderedJSON::Object& object, std::string_view key);
std::string string(const OrderedJSON::Object& object, std::string_view key);
double number(const OrderedJSON::Object& object, std::string_view key);
// A number without a fraction that fits in 64 bits.
std::int64_t integer(const OrderedJSON::Object& object, std::string_view key);
bool boolean(const OrderedJSON::Object& object, std::string_view key);

// An enumeration stored as its raw text; any other text or type fails.
template <class E> E rawValue(const OrderedJSON& value, std::string_view type) {
    if (const std::string* text = value.stringValue()) {
        if (auto which = fromRawValue<E>(*text)) {
            return *which;
        }
        throw UploadDecodingError("Cannot read " + std::string(type) + " from \"" + *text + "\"");
    }
    throw UploadDecodingError("Expected " + std::string(type) + " to be a string");
}

} // namespace UploadDecoding

} // namespace korvane
