#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>

namespace korvane {

// The count of a folder's contents and of its listing's pages.
struct CCAPIContentsNumber {
    std::int64_t contentsNumber = 0;
    std::int64_t pageNumber = 0;

    static CCAPIContentsNumber decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIContentsNumber&) const = default;
};

} // namespace korvane
