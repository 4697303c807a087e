#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIIntRange.h"

#include <cstdint>
#include <optional>

namespace korvane {

// The reel or clip number of movie file names; a present ability must be a complete range.
struct CCAPIMovieNumber {
    std::int64_t value = 0;
    std::optional<CCAPIIntRange> ability;

    static CCAPIMovieNumber decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIMovieNumber&) const = default;
};

} // namespace korvane
