#pragma once

#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The assistant's payload of one album (what the desktop screens call a journey). Read forgivingly: only the
// id is required, every other member that is missing, null or malformed takes its default.
struct AlbumEntity {
    std::int64_t id = 0;
    std::string name;
    std::optional<AssistantEntityImage> cover;
    std::int64_t photoCount = 0;
    std::string visibility = "private";
    std::optional<double> dateFrom;
    std::optional<double> dateTo;
    bool owned = false;

    bool operator==(const AlbumEntity&) const = default;
};

template <> struct JSONCoder<AlbumEntity> {
    static JSONValue encode(const AlbumEntity& value);
    static AlbumEntity decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AlbumEntity> {
    std::size_t operator()(const korvane::AlbumEntity& v) const {
        return korvane::hashValues(v.id, v.name, v.cover, v.photoCount, v.visibility, v.dateFrom, v.dateTo,
                                   v.owned);
    }
};
