/*
 * Builds the web path for a link value: the variant's alternative picks the page pattern, and ids
 * and escaped text fill it in. Paths under a user begin with the viewer's slug, so they exist only
 * when a non-empty slug is given. Free text goes through one byte-wise encoder, which two thin
 * wrappers call with the characters to keep and the form a space takes in a path part or a query
 * value.
 */
#include "KorvaneAppCore/assistant/ChatLink.h"

#include "Text/ASCIICase.h"

#include <string>

namespace korvane {

namespace {

// Joins one lambda per alternative into a single callable for std::visit; the using line puts
// their call operators into one overload set, and the guide below deduces the types from the
// lambdas.
template <class... T> struct Overloaded : T... {
    using T::operator()...;
};
template <class... T> Overloaded(T...) -> Overloaded<T...>;

} // namespace

std::string ChatLink::percentEncode(std::string_view text, std::string_view kept, bool spaceAsPlus) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned, because a negative char would give an index outside `hex`. The UTF-8 bytes of
        // "é", C3 and A9, become "%C3%A9".
        auto byte = static_cast<unsigned char>(c);
        if (Text::isASCIIAlphanumeric(c) || (byte < 0x80 && kept.find(c) != std::string_view::npos)) {
            out += c;
        } else if (byte == ' ' && spaceAsPlus) {
            out += '+';
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

std::string ChatLink::escapePathPart(std::string_view text) {
    // "/" is not kept, so a slug such as "a/b" reads "a%2Fb" and stays one segment.
    return percentEncode(text, "-_.!~*'()", false);
}

std::string ChatLink::escapeQueryValue(std::string_view text) {
    // "&" and "=" are not kept, so a value cannot end early or start another parameter.
    return percentEncode(text, "*-._", true);
}

std::optional<std::string> ChatLink::path(const std::optional<std::string>& viewerSlug) const {
    // Answered before the slug is looked at, since this page does not need one.
    if (std::holds_alternative<SkillMarket>(value)) {
        return "/market/skills";
    }
    if (!viewerSlug || viewerSlug->empty()) {
        return std::nullopt;
    }
    std::string prefix = "/users/" + escapePathPart(*viewerSlug);
    auto under = [&](std::string_view page, std::int64_t id) {
        return prefix + std::string(page) + std::to_string(id);
    };
    // The handlers must share one return type and cover every alternative, so the skill market has
    // one here although it has returned above.
    return std::visit(Overloaded{
                          [&](const Photo& link) { return under("/images/", link.id); },
                          [&](const Album& link) { return under("/journey/", link.id); },
                          [&](const Article& link) { return under("/journey/", link.albumId) + "/article"; },
                          [&](const ArticleEditor& link) {
                              std::string path = under("/journey/", link.albumId) + "/article/edit";
                              if (link.language && !link.language->empty()) {
                                  path += "?lang=" + escapePathPart(*link.language);
                              }
                              return path;
                          },
                          [&](const Dream& link) { return under("/dreams/", link.id); },
                          [&](const Person& link) { return under("/peoples/", link.id); },
                          [&](const Video& link) { return under("/videos/", link.id); },
                          [&](const AiImage& link) { return under("/ai-images/", link.id); },
                          [&](const Place& link) {
                              if (link.city.empty() && link.country.empty()) {
                                  return prefix + "/places";
                              }
                              std::string query;
                              if (!link.city.empty()) {
                                  query = "city=" + escapeQueryValue(link.city);
                              }
                              if (!link.country.empty()) {
                                  // The separator depends on whether a city was written: "Rio" and
                                  // "Brazil" give "city=Rio&country=Brazil", an empty city gives
                                  // "country=Brazil".
                                  query += (query.empty() ? "country=" : "&country=") +
                                           escapeQueryValue(link.country);
                              }
                              return prefix + "/images?" + query;
                          },
                          [&](const Memory&) { return prefix + "/ai/memory"; },
                          [&](const Skills&) { return prefix + "/ai/skills"; },
                          [&](const McpServers&) { return prefix + "/ai/mcp"; },
                          [&](const AiPreferences&) { return prefix + "/settings/privacy/visibility"; },
                          [&](const SkillMarket&) { return std::string("/market/skills"); },
                      },
                      value);
}

} // namespace korvane
