#pragma once

#include "KorvaneCore/assistant/PhotoCardFacts.h"
#include "KorvaneCore/json/ValueHash.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What a group of photos has in common, for the line above them.
struct SharedPhotoFacts {
    std::optional<std::string> camera;
    std::optional<std::string> place;
    std::optional<std::string> day;

    SharedPhotoFacts() = default;
    SharedPhotoFacts(std::optional<std::string> camera, std::optional<std::string> place,
                     std::optional<std::string> day);
    // Each fact only when every photo has it and they all agree; `dayText` turns a capture time
    // into the caller's day text.
    SharedPhotoFacts(const std::vector<PhotoCardFacts>& facts,
                     const std::function<std::optional<std::string>(double)>& dayText);

    bool isEmpty() const { return !camera && !place && !day; }
    // Camera, place and day, joined by " · ".
    std::optional<std::string> line() const;

    bool operator==(const SharedPhotoFacts&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::SharedPhotoFacts> {
    std::size_t operator()(const korvane::SharedPhotoFacts& v) const {
        return korvane::hashValues(v.camera, v.place, v.day);
    }
};
