#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The user-defined part of movie file names.
struct CCAPIMovieFileNameUserDefined {
    std::string userdefined;

    static CCAPIMovieFileNameUserDefined decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIMovieFileNameUserDefined&) const = default;
};

} // namespace korvane
