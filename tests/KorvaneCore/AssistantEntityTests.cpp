/*
 * Checks how loosely shaped JSON becomes typed entities, context references and map views, and
 * which malformed input is refused or passed over. Decoding a single entity throws an error naming
 * the key at fault, while the list and map readers drop what they cannot read and keep the rest.
 * The cases feed JSON literals through a shared parse helper or build entities directly. One
 * golden file pins the written form of a photo.
 */
#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneCore/assistant/AssistantMapView.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "Text/UTF16.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace korvane;

namespace {

JSONValue parse(std::string_view text) {
    return JSONValue::fromJSONData(text);
}

// Opened in binary so line endings are not translated, and stripped of trailing newlines because
// the compact JSON compared with it has none. A missing file is reported with its path, but the
// test goes on with an empty string.
std::string golden(const char* name) {
    auto path = std::filesystem::path(KORVANE_TEST_SOURCE_DIR) / "golden" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// Gives the key and message of the decoding error, or two empty strings when the text reads
// without one, so an input wrongly accepted shows up as a mismatch. Exceptions of other types pass
// through and fail the test.
std::pair<std::string, std::string> readingError(std::string_view text) {
    try {
        (void)decoded<AssistantEntity>(parse(text));
        return {};
    } catch (const AssistantDecodingError& error) {
        return {error.key(), error.message()};
    }
}

// Has no original picture on purpose: the first test expects the thumbnail to stand in for it.
const char* validPhoto =
    R"({"kind":"photo","id":42,"name":"Harbour","thumbnail":{"url":"https://k.example/t.jpg"}})";

} // namespace

TEST(AssistantEntities, ReadTheKindThenThePayloadFromOneFlatObject) {
    AssistantEntity photo = decoded<AssistantEntity>(parse(validPhoto));
    EXPECT_EQ(photo.kind(), AssistantEntityKind::photo);
    EXPECT_EQ(photo.entityId(), 42);
    EXPECT_EQ(photo.id(), "photo:42");
    ASSERT_NE(photo.as<PhotoEntity>(), nullptr);
    EXPECT_EQ(photo.as<PhotoEntity>()->original.url, "https://k.example/t.jpg");

    using Failure = std::pair<std::string, std::string>;
    // Kinds are matched with exact case, so Photo is unknown.
    EXPECT_EQ(readingError(R"({"kind":"Photo","id":1})"), (Failure{"kind", "Unknown entity kind Photo"}));
    // A missing, null or numeric kind is blamed on the key kind, not on the payload.
    EXPECT_EQ(readingError(R"({"id":1})").first, "kind");
    EXPECT_EQ(readingError(R"({"kind":null,"id":1})").first, "kind");
    EXPECT_EQ(readingError(R"({"kind":3,"id":1})").first, "kind");
    EXPECT_EQ(readingError(R"({"kind":"photo","id":1})"), (Failure{"thumbnail", "A photo needs a picture"}));
    // A fractional id is an error; it is not cut down to 1.
    EXPECT_EQ(readingError(R"({"kind":"album","id":1.5})"),
              (Failure{"id", "Expected an integer, found 1.5"}));

    // Fixes the exact written text, then reads it back to show that the entity survives the round
    // trip.
    EXPECT_EQ(JSONValue::encoding(photo).compactJSONString(), golden("assistant-photo-as-entity.json"));
    EXPECT_EQ(decoded<AssistantEntity>(parse(golden("assistant-photo-as-entity.json"))), photo);
    EXPECT_EQ((AssistantEntity(PersonEntity{-3, {}, 0, {}}).id()), "person:-3");
}

TEST(AssistantEntities, ListsKeepOnlyWhatReadsWhole) {
    // Only the album survives. The number, the unknown kind, the photo without a picture and the
    // empty object are each dropped without costing their neighbours.
    auto entities = AssistantEntity::entitiesFromJSON(parse(R"([
        3,
        {"kind":"memory","id":1},
        {"kind":"photo","id":2},
        {},
        {"kind":"album","id":7,"name":"Porto"}
    ])"));
    ASSERT_EQ(entities.size(), 1u);
    // The 0, "private" and false are what the reader fills in for members absent from the JSON.
    EXPECT_EQ(entities[0], AssistantEntity(AlbumEntity{7, "Porto", {}, 0, "private", {}, {}, false}));
    // A valid entity that is not inside a list gives nothing, as does a null value.
    EXPECT_TRUE(AssistantEntity::entitiesFromJSON(parse(validPhoto)).empty());
    EXPECT_TRUE(AssistantEntity::entitiesFromJSON(JSONValue()).empty());

    const AssistantEntity a(
        PhotoEntity{1, "a", {"t", {}, {}, {}, {}}, {"t", {}, {}, {}, {}}, 0, {}, {}, {}, {}, {}, {}});
    const AssistantEntity b(AlbumEntity{2, "b", {}, 0, "private", {}, {}, true});
    const AssistantEntity c(
        PhotoEntity{3, "c", {"t", {}, {}, {}, {}}, {"t", {}, {}, {}, {}}, 0, {}, {}, {}, {}, {}, {}});
    const AssistantEntity d(PersonEntity{4, "d", 0, {}});
    // The photo c joins a although an album stands between them, and the input order is kept
    // inside the group.
    auto groups = AssistantEntity::groupedByKind({a, b, c, d});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (std::pair{AssistantEntityKind::photo, std::vector<AssistantEntity>{a, c}}));
    EXPECT_EQ(groups[1], (std::pair{AssistantEntityKind::album, std::vector<AssistantEntity>{b}}));
    EXPECT_EQ(groups[2], (std::pair{AssistantEntityKind::person, std::vector<AssistantEntity>{d}}));
    EXPECT_TRUE(AssistantEntity::groupedByKind({}).empty());
    // Hashes of unequal values may collide in general, so this vouches for these two photos only.
    EXPECT_NE(std::hash<AssistantEntity>{}(a), std::hash<AssistantEntity>{}(c));
}

TEST(AssistantEntities, ContextReferencesByKind) {
    const AssistantEntityImage cover{"https://k.example/c.jpg", {}, {}, {}, {}};
    // An empty expectation means that the entity cannot be referred to at all.
    struct Case {
        AssistantEntity entity;
        std::optional<AssistantContextRefData> expected;
    };
    using K = AssistantEntityKind;
    // An album gives a reference only when its last flag is true. A dream with an empty title
    // falls back to its date, but a title of one space is kept. A person without a name still
    // gives a reference, with an empty label. A place joins city and country with a comma.
    const Case cases[] = {
        {AlbumEntity{2, "Porto", cover, 3, "private", {}, {}, false}, std::nullopt},
        {AlbumEntity{2, "Porto", cover, 3, "private", {}, {}, true},
         AssistantContextRefData{K::album, 2, "Porto", cover}},
        {DreamEntity{3, "", "2024-05-01", "ready", cover, 0},
         AssistantContextRefData{K::dream, 3, "2024-05-01", cover}},
        {DreamEntity{3, " ", "2024-05-01", "ready", {}, 0}, AssistantContextRefData{K::dream, 3, " ", {}}},
        {PersonEntity{4, {}, 0, {}}, AssistantContextRefData{K::person, 4, "", {}}},
        {PersonEntity{4, "Ana", 0, "https://k.example/p.jpg"},
         AssistantContextRefData{K::person, 4, "Ana",
                                 AssistantEntityImage{"https://k.example/p.jpg", {}, {}, {}, {}}}},
        {GeneratedImageEntity{5, cover}, AssistantContextRefData{K::generatedImage, 5, "", cover}},
        {PlaceEntity{6, "Lyon", {}, "France", 0, {}, 45.76, 4.83},
         AssistantContextRefData{K::place, 6, "Lyon, France", {}}},
        {VideoEntity{7, "Ski", cover, {}, "completed", {}},
         AssistantContextRefData{K::video, 7, "Ski", cover}},
        {ArticleEntity{8, "Days", "draft", 2, "", {}, {}, {}},
         AssistantContextRefData{K::article, 8, "Days", {}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.entity.contextRef(), c.expected) << c.entity.id();
        if (c.expected) {
            // The key of a reference must equal the id of its entity, such as album:2, or the two
            // could not be matched later.
            EXPECT_EQ(c.entity.contextRef()->key(), c.entity.id());
        }
    }
    // Each é takes two bytes in UTF-8 but one UTF-16 unit. The 300 letters are cut to 200 units; a
    // limit of 200 bytes would have left 100 letters.
    std::string longName;
    for (int i = 0; i < 300; ++i) {
        longName += "\u00E9";
    }
    AssistantEntity photo(PhotoEntity{1, longName, cover, cover, 0, {}, {}, {}, {}, {}, {}});
    EXPECT_EQ(Text::utf16Length(photo.contextRef()->label), 200u);
    EXPECT_EQ(photo.contextRef()->thumbnail, cover);
}

TEST(AssistantMapViews, ReadsOnlyPositionedItemsOfTheirKind) {
    // Of the photos only 2 and 3 survive. Photo 1 sits at 0,0, which is treated as no position,
    // while 2 has a single zero and is kept. Photo 3 lies exactly on the limits and 4 just beyond
    // them. Photo 5 lacks a longitude, 6 a kind and 8 a picture, and 7 is of the wrong kind. The
    // same kind check drops the photo listed among the places.
    auto view = AssistantMapView::fromToolOutput(parse(R"({"map":{
        "photos":[
            {"kind":"photo","id":1,"thumbnail":{"url":"t"},"latitude":0,"longitude":0},
            {"kind":"photo","id":2,"thumbnail":{"url":"t"},"latitude":0,"longitude":10},
            {"kind":"photo","id":3,"thumbnail":{"url":"t"},"latitude":90,"longitude":180},
            {"kind":"photo","id":4,"thumbnail":{"url":"t"},"latitude":90.0001,"longitude":0},
            {"kind":"photo","id":5,"thumbnail":{"url":"t"},"latitude":10},
            {"id":6,"thumbnail":{"url":"t"},"latitude":10,"longitude":10},
            {"kind":"place","id":7,"thumbnail":{"url":"t"},"latitude":10,"longitude":10},
            {"kind":"photo","id":8,"latitude":10,"longitude":10}
        ],
        "places":[
            {"kind":"photo","id":1,"latitude":10,"longitude":10},
            {"kind":"place","id":2,"city":"Lyon","latitude":45.76,"longitude":4.83}
        ],
        "pins":[
            {"label":"Cafe","latitude":45,"longitude":-2.25},
            {"label":"","latitude":1.5,"longitude":2},
            {"label":"Str","latitude":"45","longitude":2},
            {"latitude":45,"longitude":2},
            {"label":"Zero","latitude":0,"longitude":0}
        ]}})"));
    ASSERT_TRUE(view);
    std::vector<std::int64_t> photoIds;
    for (const auto& photo : view->photos) {
        photoIds.push_back(photo.id);
    }
    EXPECT_EQ(photoIds, (std::vector<std::int64_t>{2, 3}));
    ASSERT_EQ(view->places.size(), 1u);
    EXPECT_EQ(view->places[0].id, 2);
    // An empty label is allowed but a missing one is not. A latitude given as a string is not
    // converted, and the pin at 0,0 is dropped like the photo.
    EXPECT_EQ(view->pins, (std::vector<AssistantMapPin>{{"Cafe", 45.0, -2.25}, {"", 1.5, 2.0}}));
    // The id writes both coordinates with four decimals, so -2.25 becomes -2.2500.
    EXPECT_EQ(view->pins[0].id(), "Cafe@45.0000,-2.2500");
    EXPECT_FALSE(view->nearViewer);
    // Coordinates come out as photos, then places, then pins, each in list order.
    EXPECT_EQ(view->coordinates(), (std::vector<std::pair<double, double>>{
                                       {0, 10}, {90, 180}, {45.76, 4.83}, {45, -2.25}, {1.5, 2}}));
}

TEST(AssistantMapViews, AMapNeedsSomethingToShowOrTheViewersSurroundings) {
    struct Case {
        const char* output;
        bool present;
    };
    // A map needs at least one readable item or nearViewer set to the boolean true; 1 and "true"
    // do not count. An array around the output is refused even though its element would do. In the
    // last case photos has the wrong type, yet the pin still carries the map.
    const Case cases[] = {
        {R"([{"map":{"nearViewer":true}}])", false},
        {R"({"photos":[]})", false},
        {R"({"map":"here"})", false},
        {R"({"map":{"photos":[],"places":[],"pins":[]}})", false},
        {R"({"map":{"photos":[],"places":[],"pins":[],"nearViewer":true}})", true},
        {R"({"map":{"nearViewer":1}})", false},
        {R"({"map":{"nearViewer":"true"}})", false},
        {R"({"map":{"photos":{},"pins":[{"label":"a","latitude":1,"longitude":1}]}})", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AssistantMapView::fromToolOutput(parse(c.output)).has_value(), c.present) << c.output;
    }
    auto near = AssistantMapView::fromToolOutput(parse(R"({"map":{"nearViewer":true}})"));
    ASSERT_TRUE(near);
    // The lists may be absent altogether when nearViewer is true, and they read as empty.
    EXPECT_EQ(*near, (AssistantMapView{{}, {}, {}, true}));
}

TEST(AssistantMapViews, PhotosGroupByPositionToFourDecimals) {
    auto photo = [](std::int64_t id, std::optional<double> latitude, std::optional<double> longitude) {
        AssistantEntityImage t{"t", {}, {}, {}, {}};
        return PhotoEntity{id, "", t, t, 0, {}, {}, {}, {}, latitude, longitude};
    };
    // Photos 1 and 2 are 0.00001 degrees apart and both round to 10.0000, so they share a group.
    // Photo 4 has no latitude and appears in none.
    AssistantMapView view{
        {photo(1, 10.00001, 20), photo(2, 10.00002, 20), photo(3, 10.1, 20), photo(4, {}, 20)},
        {},
        {},
        false};
    auto groups = view.photoGroups();
    ASSERT_EQ(groups.size(), 2u);
    // The group's position is that of its first photo, 10.00001, while only the id is rounded.
    EXPECT_EQ(groups[0],
              (AssistantMapPhotoGroup{"10.0000,20.0000", 10.00001, 20, {view.photos[0], view.photos[1]}}));
    EXPECT_EQ(groups[1].id, "10.1000,20.0000");
    EXPECT_EQ(AssistantMapView::groupKey(48.85661, 2.35222), "48.8566,2.3522");
    // The sign survives rounding, so a point just below zero gets a different key from one at
    // 0.0000.
    EXPECT_EQ(AssistantMapView::groupKey(-0.00001, -180), "-0.0000,-180.0000");
    // The limits themselves are valid. NaN or a missing half makes the pair invalid.
    EXPECT_TRUE(AssistantMapView::isValidCoordinate(-90, -180));
    EXPECT_FALSE(AssistantMapView::isValidCoordinate(std::nan(""), 1));
    EXPECT_FALSE(AssistantMapView::isValidCoordinate(1, std::nullopt));
}
