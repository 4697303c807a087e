/*
 * Checks how a chat link turns into a site path for a given viewer slug. One shared list of links
 * feeds the path table and the missing-slug test, while the others build single links to pin down
 * escaping and equality. Two encodings are in play: path escaping for the slug and the editor's
 * language, and form encoding for place names.
 */
#include "KorvaneAppCore/assistant/ChatLink.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// The order must match the table of expected paths in the next test, which pairs the two by index.
// The list is built on first use and lives until the program ends, so the returned reference stays
// valid. The two places share id 9 and differ in their names, because the names decide which path
// they get.
const std::vector<ChatLink>& everyLink() {
    static const std::vector<ChatLink> links{ChatLink::Photo{1},
                                             ChatLink::Album{2},
                                             ChatLink::Article{3},
                                             ChatLink::ArticleEditor{4, "en"},
                                             ChatLink::Dream{5},
                                             ChatLink::Person{6},
                                             ChatLink::Video{7},
                                             ChatLink::AiImage{8},
                                             ChatLink::Place{9, "Paris", "France"},
                                             ChatLink::Place{9, "", ""},
                                             ChatLink::Memory{},
                                             ChatLink::Skills{},
                                             ChatLink::McpServers{},
                                             ChatLink::SkillMarket{},
                                             ChatLink::AiPreferences{}};
    return links;
}

// A place with a city or country becomes a filter on the images page, and one with neither goes to
// the places page; its id shows up in neither path. The skill market is the one path here without
// the slug.
TEST(ChatLink, PathsLieUnderTheViewersSlug) {
    const std::vector<std::string> paths{"/users/ana/images/1",
                                         "/users/ana/journey/2",
                                         "/users/ana/journey/3/article",
                                         "/users/ana/journey/4/article/edit?lang=en",
                                         "/users/ana/dreams/5",
                                         "/users/ana/peoples/6",
                                         "/users/ana/videos/7",
                                         "/users/ana/ai-images/8",
                                         "/users/ana/images?city=Paris&country=France",
                                         "/users/ana/places",
                                         "/users/ana/ai/memory",
                                         "/users/ana/ai/skills",
                                         "/users/ana/ai/mcp",
                                         "/market/skills",
                                         "/users/ana/settings/privacy/visibility"};
    // This must stop the test on a mismatch, since the loop indexes the links by the length of the
    // path table and could run past the end.
    ASSERT_EQ(paths.size(), everyLink().size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(everyLink()[i].path("ana"), paths[i]);
    }
}

TEST(ChatLink, WithoutASlugOnlyTheSkillMarketHasAPath) {
    // A missing slug and an empty one count as the same, so no path with an empty segment like
    // /users//images/1 comes out.
    for (const auto& slug : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        for (const auto& link : everyLink()) {
            if (std::holds_alternative<ChatLink::SkillMarket>(link.value)) {
                EXPECT_EQ(link.path(slug), "/market/skills");
            } else {
                EXPECT_EQ(link.path(slug), std::nullopt) << link.value.index();
            }
        }
    }
}

TEST(ChatLink, TheSlugIsEscapedByteByByte) {
    // "é" is two bytes in UTF-8, each escaped on its own.
    EXPECT_EQ(ChatLink(ChatLink::Photo{1}).path("ana maría"), "/users/ana%20mar%C3%ADa/images/1");
    // The marks - _ . ! ~ * ' ( ) stay as they are, while / ? & % + are escaped. Left bare, the
    // slash would start a new path segment and the question mark a query.
    EXPECT_EQ(ChatLink(ChatLink::Memory{}).path("a-_.!~*'()b/?&%+"),
              "/users/a-_.!~*'()b%2F%3F%26%25%2B/ai/memory");
    EXPECT_EQ(ChatLink(ChatLink::Photo{-12}).path("ana"), "/users/ana/images/-12");
    EXPECT_EQ(ChatLink::escapePathPart(""), "");
    // The encoder works on bytes and does not need valid UTF-8: a lone 0xFF comes out as %FF.
    EXPECT_EQ(ChatLink::percentEncode("\xff", "", false), "%FF");
}

TEST(ChatLink, PlaceQueriesAreFormEncoded) {
    struct Case {
        std::string city;
        std::string country;
        std::string path;
    };
    // Naming Case on the first entry gives the braced list its element type, which the bare braces
    // after it could not supply. Unlike in the slug, a space becomes +, and the apostrophe and ~
    // are escaped while * - . _ stay. A blank name is left out together with its key and
    // separator.
    for (const auto& c : {Case{"New York", "", "/users/u/images?city=New+York"},
                          {"", "Côte d'Ivoire", "/users/u/images?country=C%C3%B4te+d%27Ivoire"},
                          {"a&b=c/d*-._~", "x", "/users/u/images?city=a%26b%3Dc%2Fd*-._%7E&country=x"},
                          {"", "", "/users/u/places"}}) {
        EXPECT_EQ(ChatLink(ChatLink::Place{1, c.city, c.country}).path("u"), c.path) << c.city;
    }
}

TEST(ChatLink, TheEditorsLanguageIsAddedOnlyWhenGiven) {
    EXPECT_EQ(ChatLink(ChatLink::ArticleEditor{4, ""}).path("u"), "/users/u/journey/4/article/edit");
    EXPECT_EQ(ChatLink(ChatLink::ArticleEditor{4, std::nullopt}).path("u"),
              "/users/u/journey/4/article/edit");
    // The language is escaped as in a path, so its space becomes %20 and not the + of a place
    // query.
    EXPECT_EQ(ChatLink(ChatLink::ArticleEditor{4, "zh Hans"}).path("u"),
              "/users/u/journey/4/article/edit?lang=zh%20Hans");
}

// The two places differ in id alone and give the same path, so equality cannot be judged by path.
// The kind counts too: photo 1 is not album 1. Equal links must also hash alike, or a lookup in a
// hashed container would miss them.
TEST(ChatLink, EqualityCoversTheWholePayload) {
    const ChatLink a = ChatLink::Place{1, "Paris", ""};
    const ChatLink b = ChatLink::Place{2, "Paris", ""};
    EXPECT_NE(a, b);
    EXPECT_EQ(a.path("u"), b.path("u"));
    EXPECT_EQ(a, ChatLink(ChatLink::Place{1, "Paris", ""}));
    EXPECT_NE(ChatLink(ChatLink::Photo{1}), ChatLink(ChatLink::Album{1}));
    EXPECT_EQ(std::hash<ChatLink>{}(a), std::hash<ChatLink>{}(ChatLink::Place{1, "Paris", ""}));
}

} // namespace
