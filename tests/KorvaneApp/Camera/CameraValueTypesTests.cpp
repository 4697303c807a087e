/*
 * Checks the plain values the camera session passes around: their raw texts, capability flags,
 * equality and hashing, display texts, and the patterns for file name parts. Each test stands
 * alone and builds its values in place, with no loop, camera or shared state. A template walks a
 * whole enum for the round trips, and literal expectations beside it pin the spellings. The hash
 * checks work through unordered sets, where a repeated value must fold into the one already there.
 */
#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>
#include <unordered_set>

namespace korvane {
namespace {

// Works for an enum that has `allCases`, `rawValue` and `fromRawValue`. It only proves that the
// two directions agree with each other, so a text misspelled the same way in both would still
// pass.
template <class E> void expectRoundTrip() {
    for (E which : allCases<E>()) {
        EXPECT_EQ(fromRawValue<E>(rawValue(which)), which) << rawValue(which);
    }
}

TEST(CameraValueTypes, RawTextsReadBackAndUnknownWordsGiveNoValue) {
    expectRoundTrip<CameraPhase>();
    expectRoundTrip<CameraShutterPhase>();
    expectRoundTrip<CameraMediaKind>();
    expectRoundTrip<CameraAlbumFilter>();
    expectRoundTrip<CameraLiveViewSize>();
    expectRoundTrip<CameraTransferState::Status>();
    expectRoundTrip<CameraQualityFormat>();
    expectRoundTrip<CameraIncrementKind>();
    expectRoundTrip<CameraIdentityField>();
    expectRoundTrip<CameraFileNamePart>();

    // Literal texts pin the spelling, which the round trips above cannot do. The raw text has an
    // underscore, so neither the enumerator's own name nor a hyphenated form reads back.
    EXPECT_EQ(fromRawValue<CameraShutterPhase>("half_press"), CameraShutterPhase::halfPress);
    EXPECT_EQ(fromRawValue<CameraShutterPhase>("full_press"), CameraShutterPhase::fullPress);
    EXPECT_EQ(fromRawValue<CameraShutterPhase>("halfPress"), std::nullopt);
    EXPECT_EQ(fromRawValue<CameraShutterPhase>("half-press"), std::nullopt);
    EXPECT_EQ(fromRawValue<CameraShutterPhase>("release"), std::nullopt);
    // Matching is exact about case: a capital at the front or throughout is enough to give no
    // value.
    EXPECT_EQ(fromRawValue<CameraPhase>("Connected"), std::nullopt);
    EXPECT_EQ(fromRawValue<CameraAlbumFilter>("Photos"), std::nullopt);
    EXPECT_EQ(fromRawValue<CameraLiveViewSize>("large"), std::nullopt);
    EXPECT_EQ(fromRawValue<CameraQualityFormat>("RAW"), std::nullopt);
    EXPECT_EQ(fromRawValue<CameraIncrementKind>("ISO"), std::nullopt);
    EXPECT_EQ(fromRawValue<CameraFileNamePart>("index"), std::nullopt);
    EXPECT_EQ(fromRawValue<CameraTransferState::Status>(""), std::nullopt);
}

TEST(CameraValueTypes, CapabilitiesSetEachFlagFromItsOwnPathOnly) {
    // With no path offered, the result equals a default-constructed value, which the loop below
    // uses as its all-off starting point.
    EXPECT_EQ(CameraCapabilities::derive([](std::string_view) { return false; }), CameraCapabilities{});

    // Every row sets its own flag and no other.
    std::set<std::string_view> paths;
    // Each row pairs a pointer to a flag member with the path that turns it on, so a new row is
    // covered here without a new expectation.
    for (const auto& [flag, path] : CameraCapabilities::endpointPaths()) {
        // `insert` reports false for a path already seen, so two flags sharing a path fail here by
        // name.
        EXPECT_TRUE(paths.insert(path).second) << path;
        const auto capabilities =
            CameraCapabilities::derive([&](std::string_view asked) { return asked == path; });
        CameraCapabilities expected;
        // Comparing the whole struct, not just this flag, is what catches a path that also
        // switches on a neighbour.
        expected.*flag = true;
        EXPECT_EQ(capabilities, expected) << path;
    }

    // Names that merely resemble each other must not leak: the power zoom control path says
    // nothing about its settings or status, and a longer path below `shooting/control/af` does not
    // count as autofocus.
    const auto powerZoomOnly = CameraCapabilities::derive([](std::string_view path) {
        return path == "shooting/control/powerzoom" || path == "shooting/control/af/x";
    });
    EXPECT_TRUE(powerZoomOnly.powerZoom);
    EXPECT_FALSE(powerZoomOnly.powerZoomSettings);
    EXPECT_FALSE(powerZoomOnly.powerZoomStatus);
    EXPECT_FALSE(powerZoomOnly.autofocus);
}

TEST(CameraValueTypes, RecordsHashOverEveryMemberTheyCompare) {
    // A missing model and an empty one are different values, so a comparison that treated them
    // alike would fold these two cameras into one.
    const FoundCamera noModel{"192.168.1.2", 443, true, std::nullopt};
    const FoundCamera emptyModel{"192.168.1.2", 443, true, ""};
    EXPECT_NE(noModel, emptyModel);
    // Three insertions with one repeat must leave two. The repeat is dropped only if equal values
    // also hash alike; a mere hash collision between different values would not fail this.
    EXPECT_EQ(std::unordered_set<FoundCamera>({noModel, emptyModel, noModel}).size(), 2u);

    const CameraAlbumEntry first{"/ccapi/ver110/contents/sd/100CANON/IMG_0001.JPG", "IMG_0001.JPG",
                                 CameraMediaKind::photo};
    // Same path, other name: comparing by the path alone would leave one entry instead of two.
    auto renamed = first;
    renamed.name = "IMG_0001 copy.JPG";
    EXPECT_EQ(std::unordered_set<CameraAlbumEntry>({first, renamed, first}).size(), 2u);

    const CameraAlbumDirectory folder{"sd/100CANON", "100CANON", false};
    auto reel = folder;
    reel.movieReel = true;
    EXPECT_EQ(std::unordered_set<CameraAlbumDirectory>({folder, reel, folder}).size(), 2u);

    CameraState state;
    state.discovered = {noModel, FoundCamera{"192.168.1.3", 8080, false, "EOS"}};
    auto reordered = state;
    // The list of found cameras compares by position, so the same two cameras in another order
    // make a different state.
    std::swap(reordered.discovered[0], reordered.discovered[1]);
    EXPECT_NE(state, reordered);
}

TEST(CameraValueTypes, ValuesCompareWithinTheirCaseAndNumbersNumerically) {
    const std::hash<CameraValue> hash;
    // The two zeros compare equal but differ in their sign bit, so a hash taken over the raw bytes
    // would break the rule that equal values hash alike.
    EXPECT_EQ(CameraValue::number(0.0), CameraValue::number(-0.0));
    EXPECT_EQ(hash(CameraValue::number(0.0)), hash(CameraValue::number(-0.0)));
    EXPECT_NE(CameraValue::string("5"), CameraValue::number(5));
    EXPECT_NE(CameraValue::string("null"), CameraValue::null());
    EXPECT_EQ(CameraValue::null(), CameraValue::null());
    EXPECT_EQ(hash(CameraValue::null()), hash(CameraValue::null()));
    // 1 and 1.0 are the same number, while the text "1" stays apart, so four values leave three.
    EXPECT_EQ(std::unordered_set<CameraValue>({CameraValue::number(1), CameraValue::number(1.0),
                                               CameraValue::string("1"), CameraValue::null()})
                  .size(),
              3u);
}

TEST(CameraValueTypes, DisplayTextsFollowTheJSONNumberWriter) {
    EXPECT_TRUE(cameraValueTexts({}).empty());
    // Whole numbers lose their fraction, texts pass through without quotes, and 1e21 takes the
    // exponent form. JSON has no infinity, so it is written as "null", the same text as a real
    // null.
    EXPECT_EQ(cameraValueTexts({CameraValue::number(2), CameraValue::string("1/250"), CameraValue::null(),
                                CameraValue::number(-0.5), CameraValue::number(1e21),
                                CameraValue::number(std::numeric_limits<double>::infinity())}),
              (std::vector<std::string>{"2", "1/250", "null", "-0.5", "1e+21", "null"}));
}

TEST(CameraValueTypes, FileNamePartsAcceptOnlyTheirWholePattern) {
    struct Case {
        CameraFileNamePart part;
        std::string text;
        bool accepted;
    };
    // Most refusals differ from an accepted text in one respect: a leading underscore, small
    // letters, or one character too many or too few. The trailing newline catches a pattern whose
    // end anchor also matches before a final line break, and "Ä" catches a letter test wider than
    // ASCII.
    const Case cases[] = {
        {CameraFileNamePart::usersetting1, "AB_1", true},
        {CameraFileNamePart::usersetting1, "1___", true},
        {CameraFileNamePart::usersetting1, "_AB1", false},
        {CameraFileNamePart::usersetting1, "ab_1", false},
        {CameraFileNamePart::usersetting1, "AB_12", false},
        {CameraFileNamePart::usersetting1, "AB1", false},
        {CameraFileNamePart::usersetting1, "AB_1\n", false},
        {CameraFileNamePart::usersetting1, "ÄB_1", false},
        {CameraFileNamePart::usersetting2, "X_9", true},
        {CameraFileNamePart::usersetting2, "X_99", false},
        {CameraFileNamePart::movieindex, "A_", true},
        {CameraFileNamePart::movieindex, "A", false},
        {CameraFileNamePart::movieindex, "", false},
        {CameraFileNamePart::movieuserdefined, "ABC12", true},
        {CameraFileNamePart::movieuserdefined, "AB_12", false},
        {CameraFileNamePart::movieuserdefined, "ABC1", false},
    };
    for (const auto& [part, text, accepted] : cases) {
        EXPECT_EQ(accepts(part, text), accepted) << rawValue(part) << " '" << text << "'";
    }
}

} // namespace
} // namespace korvane
