/*
 * Checks the suggestions the assistant offers on its home, built from the user's latest photos and
 * journeys and a text lookup passed in as a function. Suggestions about the user's own work come
 * first, and general prompts fill the list up to four. The helpers make entities with predictable
 * pictures and a lookup holding three English texts, so the tests can compare whole suggestions by
 * value. The last test swaps that lookup for one that returns its key.
 */
#include "KorvaneApp/Assistant/TobrinHome.h"
#include "KorvaneCore/assistant/AssistantEntity.h"

#include <gtest/gtest.h>
#include <map>

using namespace korvane;

namespace {

// The transparent comparator lets a string_view be looked up without making a string first. An
// unknown key comes back as itself, so a missing text would show up in a comparison.
std::string englishText(std::string_view key) {
    static const std::map<std::string, std::string, std::less<>> texts{
        {"chat.welcome.chatSuggestion1", "What did I shoot most this year?"},
        {"chat.welcome.chatSuggestion2", "Plan a sunrise shoot for this weekend"},
        {"chat.welcome.chatSuggestion3", "Help me write a journey story"}};
    const auto found = texts.find(key);
    return found == texts.end() ? std::string(key) : found->second;
}

// Owned unless a case says otherwise; a journey that is not owned gives no suggestions.
AlbumEntity journey(std::int64_t id, std::string name, std::int64_t photos, bool owned = true) {
    AlbumEntity album;
    album.id = id;
    album.name = std::move(name);
    album.photoCount = photos;
    album.owned = owned;
    album.cover = AssistantEntityImage{"https://img/cover-" + std::to_string(id), 300, 200, std::nullopt, 0};
    return album;
}

PhotoEntity photo(std::int64_t id, std::string name) {
    PhotoEntity entity;
    entity.id = id;
    entity.name = std::move(name);
    entity.thumbnail =
        AssistantEntityImage{"https://img/thumb-" + std::to_string(id), 48, 32, std::nullopt, 0};
    return entity;
}

std::vector<std::string> idsOf(const std::vector<TobrinSuggestion>& suggestions) {
    std::vector<std::string> ids;
    for (const auto& suggestion : suggestions) {
        ids.push_back(suggestion.id);
    }
    return ids;
}

using Ids = std::vector<std::string>;

// The photo count decides whether "best" appears: 2 photos are enough and 1 is not. With two
// journeys it looks at the second, so 40 photos in Lisbon do not help when Porto has 1, while
// Porto's 2 give "best:5". The story stays with the first journey in both cases.
TEST(TobrinSuggestion, TheUsersOwnWorkComesFirstAndGeneralPromptsFillUpToFour) {
    const struct {
        const char* what;
        std::vector<PhotoEntity> photos;
        std::vector<AlbumEntity> journeys;
        // "story:4" belongs to journey 4 and plain "story" is the general prompt. The ids differ,
        // so both can stand in one list.
        Ids ids;
    } cases[] = {
        {"nothing", {}, {}, {"plan", "most", "story", "sharpest"}},
        {"one journey of 5 and a photo",
         {photo(9, "IMG_9.jpg")},
         {journey(4, "Lisbon", 5)},
         {"story:4", "critique:9", "best:4", "plan"}},
        {"one journey of 1, no photos", {}, {journey(4, "Lisbon", 1)}, {"story:4", "plan", "most", "story"}},
        {"the second journey decides",
         {},
         {journey(4, "Lisbon", 40), journey(5, "Porto", 1)},
         {"story:4", "plan", "most", "story"}},
        {"the second journey's frames",
         {},
         {journey(4, "Lisbon", 1), journey(5, "Porto", 2)},
         {"story:4", "best:5", "plan", "most"}},
        {"journeys not owned", {}, {journey(4, "Shared", 9, false)}, {"plan", "most", "story", "sharpest"}},
    };
    // With one journey of 5 and a photo, three suggestions are the user's own and "plan" alone
    // fills the fourth place. With nothing at all, the four general prompts appear in their own
    // order.
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(TobrinSuggestion::suggestions(c.photos, c.journeys, englishText)), c.ids) << c.what;
    }
}

TEST(TobrinSuggestion, EachSuggestionCarriesItsTextsReferenceAndPicture) {
    const AlbumEntity lisbon = journey(4, "Lisbon", 5);
    // The photo has no name, and its suggestion does not need one: the title speaks of the latest
    // photo and the reference says which.
    const PhotoEntity latest = photo(9, "");
    const auto suggestions = TobrinSuggestion::suggestions({latest}, {lisbon}, englishText);
    ASSERT_EQ(suggestions.size(), 4u);
    // The prompt says "this journey" without naming it. The reference sent along tells which one
    // is meant, so the two have to stay together.
    EXPECT_EQ(suggestions[0], (TobrinSuggestion{"story:4", "Write the story of Lisbon", "5 photos",
                                                "Write a short story for this journey, in my voice.",
                                                AssistantEntity(lisbon).contextRef(), lisbon.cover, "book"}));
    EXPECT_EQ(suggestions[1],
              (TobrinSuggestion{"critique:9", "What works in my latest photo?", "Just uploaded",
                                "What works in this photo, and what would make it stronger?",
                                AssistantEntity(latest).contextRef(), latest.thumbnail, "photo"}));
    // With a single journey, that same journey serves both the story and the best frames.
    EXPECT_EQ(suggestions[2],
              (TobrinSuggestion{"best:4", "Pick the best frames", "From Lisbon",
                                "Pick the strongest frames in this journey and tell me why.",
                                AssistantEntity(lisbon).contextRef(), lisbon.cover, "sparkles"}));
    // A general prompt has no reference or picture, and here one looked-up text is both title and
    // prompt.
    EXPECT_EQ(
        suggestions[3],
        (TobrinSuggestion{"plan", "Plan a sunrise shoot for this weekend", "Sun times and where to stand",
                          "Plan a sunrise shoot for this weekend", std::nullopt, std::nullopt, "sunrise"}));

    EXPECT_EQ(TobrinSuggestion::suggestions({}, {journey(4, "Lisbon", 1)}, englishText)[0].subtitle,
              "1 photo");
    // A journey without photos still gets its story suggestion, and the count is written out as "0
    // photos".
    EXPECT_EQ(TobrinSuggestion::suggestions({}, {journey(4, "Lisbon", 0)}, englishText)[0].subtitle,
              "0 photos");

    const auto general = TobrinSuggestion::suggestions({}, {}, englishText);
    // englishText has no entry for these words, so they do not come through the lookup, unlike the
    // plan's title.
    EXPECT_EQ(general[3], (TobrinSuggestion{"sharpest", "Find my sharpest frames", "Across the last 30 days",
                                            "Find my sharpest photos from the last 30 days.", std::nullopt,
                                            std::nullopt, "scope"}));
}

TEST(TobrinSuggestion, AMissingTextShowsItsKeyAsTitleAndPrompt) {
    const auto suggestions =
        TobrinSuggestion::suggestions({}, {}, [](std::string_view key) { return std::string(key); });
    // The second suggestion uses the key ending in 1, because the plan, listed first, takes the
    // text under chatSuggestion2. List position and key number do not match.
    EXPECT_EQ(suggestions[1].title, "chat.welcome.chatSuggestion1");
    EXPECT_EQ(suggestions[1].prompt, "chat.welcome.chatSuggestion1");
    // The subtitle stays in plain words even with this lookup, so it is not one of the looked-up
    // texts.
    EXPECT_EQ(suggestions[1].subtitle, "Across your whole library");
}

} // namespace
