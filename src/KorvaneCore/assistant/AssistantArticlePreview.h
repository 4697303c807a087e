#pragma once

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct GetAlbumArticleOutput;
struct SaveAlbumArticleOutput;

// The article card the transcript shows after the assistant saved or read an album's article:
// the album, the title, the status and a short plain-text excerpt of the markdown.
struct AssistantArticlePreview {
    enum class Status { draft, published };
    static std::string_view rawValue(Status status) noexcept;
    static std::optional<Status> statusFromRawValue(std::string_view rawValue) noexcept;

    static constexpr std::size_t excerptLimit = 220; // user-perceived characters

    std::int64_t albumId = 0;
    std::string albumName;
    std::string title;   // may be empty
    std::string content; // markdown, as far as known; may be empty
    std::optional<std::string> language;
    std::optional<Status> status;
    std::optional<bool> created; // after a save only
    bool truncated = false;
    std::string excerpt; // always the plain excerpt of `content`

    AssistantArticlePreview(std::int64_t albumId, std::string albumName, std::string title,
                            std::string content, std::optional<std::string> language,
                            std::optional<Status> status, std::optional<bool> created, bool truncated);

    // None unless the read succeeded and the album has an article.
    static std::optional<AssistantArticlePreview> fromReadArticle(const GetAlbumArticleOutput& output);
    // The save's output carries no text, so the card shows what the assistant sent in its input.
    static std::optional<AssistantArticlePreview> fromSavedArticle(const SaveAlbumArticleOutput& output,
                                                                   const std::optional<JSONValue>& input);

    // The markdown stripped line by line, joined, and cut to `limit` characters, at a word
    // boundary when one lies late enough, with "…" marking the cut.
    static std::string plainExcerpt(std::string_view text, std::size_t limit);

    bool operator==(const AssistantArticlePreview&) const = default;
};

template <> struct JSONCoder<AssistantArticlePreview::Status> {
    static JSONValue encode(AssistantArticlePreview::Status status) {
        return AssistantArticlePreview::rawValue(status);
    }
    static AssistantArticlePreview::Status decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantArticlePreview> {
    std::size_t operator()(const korvane::AssistantArticlePreview& v) const {
        std::optional<std::string_view> status;
        if (v.status) {
            status = korvane::AssistantArticlePreview::rawValue(*v.status);
        }
        return korvane::hashValues(v.albumId, v.albumName, v.title, v.content, v.language, status, v.created,
                                   v.truncated, v.excerpt);
    }
};
