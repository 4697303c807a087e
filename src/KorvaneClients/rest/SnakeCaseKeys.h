#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <string>
#include <string_view>

namespace korvane {

// The REST endpoints write snake_case keys; the program's records use camelCase field names.
struct SnakeCaseKeys {
    // "session_id" becomes "sessionId"; a key without "_" is left as it is.
    static std::string toCamelCase(std::string_view key);
    // "sessionId" becomes "session_id", "myURLValue" "my_url_value".
    static std::string toSnakeCase(std::string_view key);
    // Every object key of the value, at every depth.
    static JSONValue fromSnakeCase(const JSONValue& value);
    static JSONValue toSnakeCase(const JSONValue& value);
};

} // namespace korvane
