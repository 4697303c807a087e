#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The name of a folder to create on the card.
struct CCAPIDirectoryName {
    std::string directoryname;

    static CCAPIDirectoryName decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIDirectoryName&) const = default;
};

} // namespace korvane
