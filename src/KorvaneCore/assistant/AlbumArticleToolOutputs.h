#pragma once

#include "KorvaneCore/assistant/AssistantArticlePreview.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// What "saveAlbumArticle" answers. Its language is taken as sent, not trimmed.
struct SaveAlbumArticleOutput {
    bool success = false;
    std::int64_t albumId = 0;
    std::string albumName;
    std::int64_t articleId = 0;
    std::string language;
    std::int64_t revision = 0;
    std::string title;
    bool created = false; // false when an existing article was changed

    bool operator==(const SaveAlbumArticleOutput&) const = default;
};

// What "getAlbumArticle" answers: "success" at the top, everything else inside "data", which it
// cannot do without.
struct GetAlbumArticleOutput {
    bool success = false;
    std::int64_t albumId = 0;
    std::string albumName;
    bool hasArticle = false;
    std::optional<AssistantArticlePreview::Status> status;
    std::optional<std::string> language; // trimmed
    std::optional<std::string> title;    // as sent
    std::optional<std::string> content;  // as sent; possibly only the article's beginning
    bool truncated = false;

    bool operator==(const GetAlbumArticleOutput&) const = default;
};

template <> struct JSONCoder<SaveAlbumArticleOutput> {
    static SaveAlbumArticleOutput decode(const JSONValue& value);
};
template <> struct JSONCoder<GetAlbumArticleOutput> {
    static GetAlbumArticleOutput decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::SaveAlbumArticleOutput> {
    std::size_t operator()(const korvane::SaveAlbumArticleOutput& v) const {
        return korvane::hashValues(v.success, v.albumId, v.albumName, v.articleId, v.language, v.revision,
                                   v.title, v.created);
    }
};
template <> struct std::hash<korvane::GetAlbumArticleOutput> {
    std::size_t operator()(const korvane::GetAlbumArticleOutput& v) const {
        std::optional<std::string_view> status;
        if (v.status) {
            status = korvane::AssistantArticlePreview::rawValue(*v.status);
        }
        return korvane::hashValues(v.success, v.albumId, v.albumName, v.hasArticle, status, v.language,
                                   v.title, v.content, v.truncated);
    }
};
