#pragma once

#include "KorvaneHome/config/YAMLValue.h"

#include <optional>
#include <ostream>
#include <string_view>

namespace korvane {

// Readable failure output for values in assertions.
inline void PrintTo(const YAMLValue& value, std::ostream* out) {
    static const char* const names[] = {"bool", "int", "double", "string", "sequence", "mapping", "null"};
    *out << names[static_cast<int>(value.kind())] << " " << YAMLValue::renderDocument(value);
}

// The value a text reads as, or nothing when the reader refuses it.
inline std::optional<YAMLValue> readBack(std::string_view text) {
    try {
        return YAMLValue::parse(text);
    } catch (const YAMLValue::ParseError&) {
        return std::nullopt;
    }
}

} // namespace korvane
