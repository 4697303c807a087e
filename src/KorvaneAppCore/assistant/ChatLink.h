#pragma once

#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvane {

// A page of the service's website that the assistant's screens open in the browser, as a path on
// the web host. Most pages belong to the signed-in user and are found under the user's slug.
struct ChatLink {
    struct Photo {
        std::int64_t id = 0;
        bool operator==(const Photo&) const = default;
    };
    struct Album {
        std::int64_t id = 0; // a journey
        bool operator==(const Album&) const = default;
    };
    struct Article {
        std::int64_t albumId = 0;
        bool operator==(const Article&) const = default;
    };
    struct ArticleEditor {
        std::int64_t albumId = 0;
        std::optional<std::string> language;
        bool operator==(const ArticleEditor&) const = default;
    };
    struct Dream {
        std::int64_t id = 0;
        bool operator==(const Dream&) const = default;
    };
    struct Person {
        std::int64_t id = 0;
        bool operator==(const Person&) const = default;
    };
    struct Video {
        std::int64_t id = 0;
        bool operator==(const Video&) const = default;
    };
    struct AiImage {
        std::int64_t id = 0; // a generated picture
        bool operator==(const AiImage&) const = default;
    };
    struct Place {
        std::int64_t id = 0; // not part of the path
        std::string city;
        std::string country;
        bool operator==(const Place&) const = default;
    };
    struct Memory {
        bool operator==(const Memory&) const = default;
    };
    struct Skills {
        bool operator==(const Skills&) const = default;
    };
    struct McpServers {
        bool operator==(const McpServers&) const = default;
    };
    struct SkillMarket {
        bool operator==(const SkillMarket&) const = default;
    };
    struct AiPreferences {
        bool operator==(const AiPreferences&) const = default;
    };

    using Value = std::variant<Photo, Album, Article, ArticleEditor, Dream, Person, Video, AiImage, Place,
                               Memory, Skills, McpServers, SkillMarket, AiPreferences>;

    Value value;

    template <class T>
        requires std::is_constructible_v<Value, T>
    ChatLink(T link)
        : value(std::move(link)) {}

    // The page's path, starting with "/". None for a page of the user's own when there is no
    // slug; the skill market is everyone's and always has its path.
    std::optional<std::string> path(const std::optional<std::string>& viewerSlug) const;

    // The text's UTF-8 bytes, each ASCII letter and digit and each byte of `kept` as it is, a space
    // as "+" when asked, every other byte as "%XX" (upper-case hexadecimal).
    static std::string percentEncode(std::string_view text, std::string_view kept, bool spaceAsPlus);
    // For a path segment (and the article editor's language): a space reads "%20".
    static std::string escapePathPart(std::string_view text);
    // For a form value: a space reads "+".
    static std::string escapeQueryValue(std::string_view text);

    bool operator==(const ChatLink&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::ChatLink> {
    std::size_t operator()(const korvane::ChatLink& v) const {
        return std::visit(
            [&](const auto& link) {
                using T = std::decay_t<decltype(link)>;
                if constexpr (std::is_same_v<T, korvane::ChatLink::ArticleEditor>) {
                    return korvane::hashValues(v.value.index(), link.albumId, link.language);
                } else if constexpr (std::is_same_v<T, korvane::ChatLink::Place>) {
                    return korvane::hashValues(v.value.index(), link.id, link.city, link.country);
                } else if constexpr (requires { link.id; }) {
                    return korvane::hashValues(v.value.index(), link.id);
                } else if constexpr (requires { link.albumId; }) {
                    return korvane::hashValues(v.value.index(), link.albumId);
                } else {
                    return korvane::hashValues(v.value.index());
                }
            },
            v.value);
    }
};
