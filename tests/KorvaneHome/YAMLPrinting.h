#pragma once

#include "KorvaneHome/YAMLValue.h"

#include <ostream>

namespace korvane {

// Readable failure output for values in assertions.
inline void PrintTo(const YAMLValue& value, std::ostream* out) {
    static const char* const names[] = {"bool", "int", "double", "string", "sequence", "mapping", "null"};
    *out << names[static_cast<int>(value.kind())] << " " << YAMLValue::renderDocument(value);
}

} // namespace korvane
