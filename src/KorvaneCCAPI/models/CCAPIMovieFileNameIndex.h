#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The index setting of movie file names, as text.
struct CCAPIMovieFileNameIndex {
    std::string index;

    static CCAPIMovieFileNameIndex decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIMovieFileNameIndex&) const = default;
};

} // namespace korvane
