#pragma once

#include "KorvaneCore/json/ValueHash.h"

#include <string>

namespace korvane {

// One labelled point of the assistant's map.
struct AssistantMapPin {
    std::string label; // exactly as sent; may be empty
    double latitude = 0;
    double longitude = 0;

    // The label, "@" and the position to four decimals.
    std::string id() const;

    bool operator==(const AssistantMapPin&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantMapPin> {
    std::size_t operator()(const korvane::AssistantMapPin& v) const {
        return korvane::hashValues(v.label, v.latitude, v.longitude);
    }
};
