#pragma once

#include "KorvaneCore/assistant/PhotoEntity.h"
#include "KorvaneCore/json/ValueHash.h"

#include <string>
#include <vector>

namespace korvane {

// The photos of one spot of the assistant's map: those whose positions agree to four decimals.
struct AssistantMapPhotoGroup {
    std::string id;       // the position to four decimals, "10.0000,20.0000"
    double latitude = 0;  // the first photo's, exactly
    double longitude = 0; // the first photo's, exactly
    std::vector<PhotoEntity> photos;

    bool operator==(const AssistantMapPhotoGroup&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantMapPhotoGroup> {
    std::size_t operator()(const korvane::AssistantMapPhotoGroup& v) const {
        return korvane::hashValues(v.id, v.latitude, v.longitude, v.photos);
    }
};
