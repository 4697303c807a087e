#pragma once

#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The assistant's payload of one article written for an album. Read forgivingly: only the id is required,
// every other member that is missing, null or malformed takes its default.
struct ArticleEntity {
    std::int64_t id = 0;
    std::string title;
    std::string status = "draft";
    std::int64_t albumId = 0;
    std::string albumName;
    std::optional<AssistantEntityImage> cover;
    std::vector<std::string> languages;
    std::optional<double> updatedAt;

    bool operator==(const ArticleEntity&) const = default;
};

template <> struct JSONCoder<ArticleEntity> {
    static JSONValue encode(const ArticleEntity& value);
    static ArticleEntity decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::ArticleEntity> {
    std::size_t operator()(const korvane::ArticleEntity& v) const {
        return korvane::hashValues(v.id, v.title, v.status, v.albumId, v.albumName, v.cover, v.languages,
                                   v.updatedAt);
    }
};
