/*
 * Declares the lens record, with both members optional.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// The mounted lens.
struct CCAPILens {
    std::optional<std::string> name;
    // Has three states: "if (mount)" is true for a held false as well.
    std::optional<bool> mount;

    static CCAPILens decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPILens&) const = default;
};

} // namespace korvane
