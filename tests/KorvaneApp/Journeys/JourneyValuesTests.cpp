/*
 * Checks the plain values behind a journey: the draft a form fills in, the texts and links built
 * from a journey, and the summary read from a service card. A draft is validated, then turned into
 * a create or update input, which the tests compare as compact JSON text. Dates are instants read
 * as days in the draft's time zone, so two hours of one Berlin day count as the same day. The card
 * helpers go the other way: they wrap JSON text into a whole answer, decode it and build a
 * summary, from which a draft can be made again.
 */
#include "KorvaneApp/Journeys/JourneyDraft.h"
#include "KorvaneApp/Journeys/JourneySummary.h"
#include "KorvaneAppCore/journeys/JourneyIdentifier.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneGraphQL/operations/fragments/DesktopJourneyCard.h"
#include "KorvaneGraphQL/operations/queries/DesktopJourneysQuery.h"
#include "KorvaneGraphQL/schema/inputs/CreateJourneyInput.h"
#include "KorvaneGraphQL/schema/inputs/UpdateJourneyInput.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

JourneyInstant at(std::int64_t seconds) {
    return JourneyInstant(std::chrono::seconds(seconds));
}

// 2024-03-09 in Berlin (UTC+1): 08:00 and 23:00 local; the 8th at 08:00.
constexpr std::int64_t march9Morning = 1709967600;
constexpr std::int64_t march9Night = 1710021600;
constexpr std::int64_t march8Morning = 1709881200;
// 11:00 UTC, which is noon in Berlin because the city is still on winter time in mid-March.
constexpr std::int64_t march12Noon = 1710241200;

// Valid as it stands, with a zone and no dates, so a test changes just the field it is about.
JourneyDraft draft(std::string name = "Alps") {
    JourneyDraft d;
    d.name = std::move(name);
    d.timeZone = "Europe/Berlin";
    return d;
}

// Compared as text, so a member that isn't sent has to be absent rather than null. The keys come
// out in alphabetical order, which the expected strings follow.
std::string json(const KorvaneAPI::UpdateJourneyInput& input) {
    return input.jsonObject().compactJSONString();
}

TEST(JourneyDraft, ValidationMessages) {
    // The name is trimmed before it is checked, so blanks alone count as no name.
    EXPECT_EQ(draft(" \n\t ").validationMessage(), "Give the journey a name.");
    // 102 characters go in, but the two trailing spaces are trimmed off and the 100 left still
    // pass.
    EXPECT_EQ(draft(std::string(100, 'a') + "  ").validationMessage(), std::nullopt);
    EXPECT_EQ(draft(std::string(101, 'a')).validationMessage(), "Keep the name under 100 characters.");
    // An emoji of several scalars is one character.
    std::string emoji;
    // Each family is three emoji joined by two U+200D, five scalars in all. The name has 500
    // scalars but 100 characters, so a limit on scalars or bytes would refuse it.
    for (int i = 0; i < 100; ++i) {
        emoji += "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    }
    EXPECT_EQ(draft(emoji).validationMessage(), std::nullopt);

    auto long_ = draft();
    long_.description = std::string(500, 'd');
    EXPECT_EQ(long_.validationMessage(), std::nullopt);
    long_.description += "d";
    EXPECT_EQ(long_.validationMessage(), "Keep the description under 500 characters.");

    auto days = draft();
    // The first instant is 15 hours later than the last one, yet both fall on the 9th in Berlin.
    // Comparing instants instead of days would refuse this draft.
    days.dateFrom = at(march9Night);
    days.dateTo = at(march9Morning);
    EXPECT_EQ(days.validationMessage(), std::nullopt); // one day, whatever the hours
    days.dateTo = at(march8Morning);
    EXPECT_EQ(days.validationMessage(), "The first day comes after the last.");
    EXPECT_EQ(days.dayString(days.dateFrom), "2024-03-09");
    EXPECT_EQ(days.dayString(std::nullopt), std::nullopt);
}

TEST(JourneyDraft, AnUnknownZoneReadsDaysInTheComputersZone) {
    auto d = draft();
    d.timeZone = "Nowhere/Atlantis";
    // The expected day comes from a draft in the computer's own zone, so the case holds wherever
    // it runs.
    JourneyDraft local = draft();
    local.timeZone = Text::TimeZone::current().identifier();
    EXPECT_EQ(d.dayString(at(march9Night)), local.dayString(at(march9Night)));
}

TEST(JourneyDraft, CreateInputs) {
    auto d = draft("  Alps \n");
    // Without dates the zone is left out, and so is the empty description; the empty tag list is
    // still sent.
    EXPECT_EQ(d.createInput().jsonObject().compactJSONString(),
              R"({"isSecret":false,"name":"Alps","permission":"private","tagIds":[]})");
    d.description = " Snow ";
    // One date is enough to bring the zone along.
    d.dateTo = at(march9Morning);
    d.isSecret = true;
    EXPECT_EQ(
        d.createInput().jsonObject().compactJSONString(),
        R"({"dateTo":"2024-03-09","description":"Snow","isSecret":true,"name":"Alps","permission":"private",)"
        R"("tagIds":[],"timezone":"Europe/Berlin"})");
}

TEST(JourneyDraft, UpdateInputsSendOnlyWhatChanged) {
    auto original = draft();
    original.dateFrom = at(march9Morning);
    original.dateTo = at(march12Noon);
    // Nothing changed, yet the id, name and description go with the update, while dates, zone and
    // secrecy stay out.
    EXPECT_EQ(json(original.updateInput(42, original, false)), R"({"description":"","id":42,"name":"Alps"})");

    auto lastRemoved = original;
    // A removed day needs a clear flag, since a missing dateTo means no change. The zone goes
    // along because the first day still stands.
    lastRemoved.dateTo.reset();
    EXPECT_EQ(json(lastRemoved.updateInput(42, original, false)),
              R"({"clearDateTo":true,"description":"","id":42,"name":"Alps","timezone":"Europe/Berlin"})");
    // With the last argument true, the same change goes without the zone.
    EXPECT_EQ(json(lastRemoved.updateInput(42, original, true)),
              R"({"clearDateTo":true,"description":"","id":42,"name":"Alps"})");

    auto bothRemoved = lastRemoved;
    // No day is left, so no zone is sent either.
    bothRemoved.dateFrom.reset();
    EXPECT_EQ(json(bothRemoved.updateInput(42, original, false)),
              R"({"clearDateFrom":true,"clearDateTo":true,"description":"","id":42,"name":"Alps"})");

    // Another hour of the same day is no change.
    auto sameDay = original;
    sameDay.dateFrom = at(march9Night);
    sameDay.isSecret = true;
    EXPECT_EQ(json(sameDay.updateInput(42, original, false)),
              R"({"description":"","id":42,"isSecret":true,"name":"Alps"})");
}

TEST(JourneyDraft, AnIdentifierBeyond32BitsBuildsNoUpdate) {
    const auto d = draft();
    // One past each end of the 32-bit range. The refusal comes while the input is being built, and
    // the exception carries the whole 64-bit id.
    for (std::int64_t id : {std::int64_t{2147483648}, std::int64_t{-2147483649}}) {
        try {
            (void)d.updateInput(id, d, false);
            ADD_FAILURE() << "an update of journey " << id << " was built";
        } catch (const JourneyIdentifierOutOfRange& error) {
            EXPECT_EQ(error.id(), id);
        }
    }
    EXPECT_EQ(json(d.updateInput(2147483647, d, false)),
              R"({"description":"","id":2147483647,"name":"Alps"})");
}

TEST(JourneyShareLink, BuildsThePublicLink) {
    // Both slashes at the end of the base are dropped, so the path starts with a single one.
    EXPECT_EQ(journeyShareLink("https://korvane.test//", "ann lee", 42),
              "https://korvane.test/users/ann%20lee/journey/42");
    EXPECT_EQ(journeyShareLink("https://korvane.test", "\u00e9t\u00e9(1)", 7),
              "https://korvane.test/users/%C3%A9t%C3%A9(1)/journey/7");
    EXPECT_EQ(journeyShareLink("https://korvane.test", "", 42), std::nullopt);
    EXPECT_EQ(journeyShareLink("https://korvane.test", std::nullopt, 42), std::nullopt);
    // Without a base a default one is used. The test checks its scheme and the path, and leaves
    // the host open.
    const auto fallback = journeyShareLink(std::nullopt, "ann", 42);
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(fallback->starts_with("https://")) << *fallback;
    EXPECT_TRUE(fallback->ends_with("/users/ann/journey/42")) << *fallback;
    EXPECT_EQ(journeyShareLink("not a url", "ann", 42), std::nullopt);
}

TEST(JourneyTexts, PlacesDatesAndCounts) {
    // Paris counts once and the blank entry is dropped. Three places remain, so the first is named
    // and 3 - 1 = 2 are counted.
    EXPECT_EQ(journeyPlacesText(
                  {{"Paris", "", ""}, {"Paris", "", ""}, {" ", "", ""}, {"Lyon", "", ""}, {"Nice", "", ""}}),
              "Paris & 2 more");
    // The label is taken from the first field that isn't blank, here the third.
    EXPECT_EQ(journeyPlacesText({{"", " ", "France"}}), "France");
    EXPECT_EQ(journeyPlacesText({{"Paris", "", ""}, {"Lyon", "", ""}}), "Paris & Lyon");
    // Canonically equal labels are one place.
    EXPECT_EQ(journeyPlacesText({{"Cr\u00e9teil", "", ""}, {"Cre\u0301teil", "", ""}}), "Cr\u00e9teil");
    EXPECT_EQ(journeyPlacesText({}), std::nullopt);

    const auto english = Text::Locale::named("en_US");
    const auto german = Text::Locale::named("de_DE");
    const std::optional<std::string> berlin = "Europe/Berlin";
    EXPECT_EQ(journeyDateRangeText(at(march9Morning), std::nullopt, berlin, english),
              "Mar 9, 2024 \u2013 \u2026");
    EXPECT_EQ(journeyDateRangeText(std::nullopt, at(march9Morning), berlin, english),
              "\u2026 \u2013 Mar 9, 2024");
    EXPECT_EQ(journeyDateRangeText(at(march9Morning), at(march12Noon), berlin, english),
              "Mar 9\u2009\u2013\u200912, 2024");
    EXPECT_EQ(journeyDateRangeText(at(march9Morning), at(march12Noon), berlin, german), "9.\u2013"
                                                                                        "12. M\u00e4rz 2024");
    // Dates in the wrong order are each written in full, in the order given, rather than merged
    // into one range.
    EXPECT_EQ(journeyDateRangeText(at(march12Noon), at(march9Morning), berlin, english),
              "Mar 12, 2024 \u2013 Mar 9, 2024");
    EXPECT_EQ(journeyDateRangeText(std::nullopt, std::nullopt, berlin, english), std::nullopt);

    // Days past what an instant holds are read at its limit, never beyond it.
    EXPECT_EQ(journeyInstant(1e15), journeyInstant(9e9));
    EXPECT_EQ(journeyInstant(-1e15), journeyInstant(-9e9));

    EXPECT_EQ(journeysCountText(1, english), "1 journey");
    EXPECT_EQ(journeysCountText(0, english), "0 journeys");
    EXPECT_EQ(journeysCountText(1234, german), "1.234 journeys");
}

// The caller has to supply coverImage, aiCoverImage and previewImages, without a trailing comma,
// because the closing brace follows at once.
std::string card(const std::string& members) {
    return R"({"__typename":"Journey","id":42,"name":"Alps","description":"","permission":"secret-ish","status":"ready",
      "isSecret":false,"isOwner":true,"imageCount":3,"videoCount":0,"dateFrom":null,"dateTo":null,"timezone":null,
      "places":{"__typename":"JourneyPlaceConnection","edges":[]},)" +
           members + "}";
}

// Puts one card into a whole page, since a card is decoded as part of its query. decodeData gets
// the object with "me" at its top, without the "data" envelope around it.
JourneySummary summaryOf(const std::string& members) {
    const std::string data =
        R"({"me":{"__typename":"User","id":1,"journeys":{"__typename":"JourneyConnection","edges":[)" +
        card(members) +
        R"(],"pageInfo":{"__typename":"PageInfo","page":1,"totalCount":1,"totalPages":1,"hasNextPage":false}}}})";
    const auto decoded = KorvaneAPI::DesktopJourneysQuery::decodeData(JSONValue::fromJSONData(data));
    return JourneySummary::fromCard(decoded.me().journeys().edges().at(0).fragments().desktopJourneyCard());
}

TEST(JourneySummary, FromCards) {
    const auto withAssistantCover =
        summaryOf(R"("coverImage":{"__typename":"Image","id":1,"thumbnailUrl":"","blurhash":null,
        "width":1,"height":1,"rotation":90},
      "aiCoverImage":{"__typename":"AiImage","id":2,"resultUrl":"https://x/ai","resultBlurhash":"B","resultWidth":10,
        "resultHeight":20},"previewImages":[])");
    // The cover has an empty address, so the generated picture is taken instead. Its rotation is
    // 0, not the 90 of the cover that was passed over.
    EXPECT_EQ(withAssistantCover.cover, (JourneyCoverImage{"https://x/ai", "B", 10, 20, 0}));
    EXPECT_EQ(withAssistantCover.visibility, JourneyVisibility::onlyYou); // an unknown permission
    EXPECT_FALSE(withAssistantCover.isCollecting);

    const auto withPreview = summaryOf(R"("coverImage":null,"aiCoverImage":null,"previewImages":[
        {"__typename":"Image","id":1,"thumbnailUrl":null,"blurhash":null,"width":null,"height":null,"rotation":0},
        {"__typename":"Image","id":2,"thumbnailUrl":"https://x/p","blurhash":null,"width":null,"height":null,"rotation":180}])");
    // With no cover of either kind, the first preview that has an address is used, here the
    // second. Its missing sizes stay empty.
    EXPECT_EQ(withPreview.cover,
              (JourneyCoverImage{"https://x/p", std::nullopt, std::nullopt, std::nullopt, 180}));
    // The card's zone is null, so the draft starts in the computer's.
    EXPECT_EQ(JourneyDraft::fromSummary(withPreview).timeZone, Text::TimeZone::current().identifier());
}

} // namespace
