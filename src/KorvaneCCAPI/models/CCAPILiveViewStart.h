#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The body that starts live view.
struct CCAPILiveViewStart {
    std::string liveviewsize;
    std::string cameradisplay;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPILiveViewStart&) const = default;
};

} // namespace korvane
