/*
 * Checks how picture style parameters and their allowed ranges are read from JSON and written
 * back. Two keys, filtereffect and toningeffect, carry either of two kinds, and each kind lands in
 * its own member, so much of the checking is about which member is filled and which one is
 * written. Reading is lenient about single parameters but strict about the objects that hold them.
 * Exact text comparisons also fix the order of the keys.
 */
#include "CCAPIModelTesting.h"
#include "KorvaneCCAPI/models/CCAPIIntRange.h"
#include "KorvaneCCAPI/models/CCAPIPictureStyleDetail.h"
#include "KorvaneCCAPI/models/CCAPISettingPut.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace testing_ccapi;
using Parameters = CCAPIPictureStyleParameters;
using Ranges = CCAPIPictureStyleParameterRanges;

TEST(CCAPIPictureStyleDetail, AParameterOfAnotherKindIsOnlyAbsent) {
    auto detail = decodeText<CCAPIPictureStyleDetail>(
        R"({"value":{"contrast":"high","saturation":1,"colortone":true}})");
    // The text "high" and the boolean are each read as absent without failing the record, and
    // saturation between them still arrives as 1.
    EXPECT_EQ(detail.value.contrast, std::nullopt);
    EXPECT_EQ(detail.value.saturation, 1);
    EXPECT_EQ(detail.value.colorTone, std::nullopt);
    EXPECT_EQ(detail.ability, std::nullopt);
    auto words = decodeText<CCAPIPictureStyleDetail>(R"({"value":{"contrast":2,"filtereffect":"yellow"}})");
    EXPECT_EQ(words.value.contrast, 2);
    // filtereffect is sorted by its kind: text goes to filter, and the numeric member stays empty.
    EXPECT_EQ(words.value.filter, "yellow");
    EXPECT_EQ(words.value.legacyFilterEffect, std::nullopt);
    auto fraction = decodeText<CCAPIPictureStyleDetail>(R"({"value":{"filtereffect":2.5}})");
    // 2.5 is neither text nor an integer, so it fills neither member and the result equals a
    // record with nothing set.
    EXPECT_EQ(fraction.value, Parameters{});
}

TEST(CCAPIPictureStyleDetail, LegacyEffectsRoundTripAsNumbers) {
    auto detail = decodeText<CCAPIPictureStyleDetail>(R"({"value":{"filtereffect":3,"toningeffect":0}})");
    EXPECT_EQ(detail.value.legacyFilterEffect, 3);
    // Zero is a real value here and must stay apart from an absent one, or the key would vanish
    // when written.
    EXPECT_EQ(detail.value.legacyToningEffect, 0);
    EXPECT_EQ(detail.value.filter, std::nullopt);
    EXPECT_EQ(detail.value.toning, std::nullopt);
    EXPECT_EQ(encodedText(detail.value), R"({"filtereffect":3,"toningeffect":0})");
    Parameters both;
    both.filter = "red";
    both.legacyFilterEffect = 1;
    // Both members share one key, so only one can be written; with "red" and 1 both set, the text
    // wins.
    EXPECT_EQ(encodedText(both), R"({"filtereffect":"red"})");
    EXPECT_EQ(encodedText(Parameters{}), "{}");
    // The wrapper keeps its value key even when the parameters inside are all absent.
    EXPECT_EQ(encodedText(CCAPISettingPut<Parameters>{{}}), R"({"value":{}})");
}

TEST(CCAPIPictureStyleDetail, EveryParameterIsWrittenBackInItsPlace) {
    const std::string range = R"({"min":-4,"max":4,"step":1})";
    const std::string numbers =
        R"({"sharpness_strength":1,"sharpness_fineness":2,"sharpness_threshold":3,)"
        R"("contrast":-1,"saturation":-2,"colortone":-3,"basepicturestyle":"standard",)";
    const std::string ranges = R"({"sharpness_strength":)" + range + R"(,"sharpness_fineness":)" + range +
                               R"(,"sharpness_threshold":)" + range + R"(,"contrast":)" + range +
                               R"(,"saturation":)" + range + R"(,"colortone":)" + range +
                               R"(,"basepicturestyle":["standard","fine"],)";
    // The shared keys can hold just one kind per text, so two texts are needed: one with words and
    // one with numbers, after the same leading parameters.
    const std::string cases[] = {
        numbers + R"("filtereffect":"yellow","toningeffect":"sepia"})",
        numbers + R"("filtereffect":1,"toningeffect":2})",
    };
    for (const auto& json : cases) {
        EXPECT_EQ(encodedText(decodeText<Parameters>(json)), json);
    }
    // The same split for the ranges, where the two kinds are a list of words and a min, max and
    // step object.
    const std::string rangeCases[] = {
        ranges + R"("filtereffect":["none","red"],"toningeffect":["none","blue"]})",
        ranges + R"("filtereffect":)" + range + R"(,"toningeffect":)" + range + "}",
    };
    for (const auto& json : rangeCases) {
        EXPECT_EQ(encodedText(decodeText<Ranges>(json)), json);
    }
}

TEST(CCAPIPictureStyleDetail, ValueIsRequiredAndBothMustBeObjects) {
    EXPECT_EQ(decodeText<CCAPIPictureStyleDetail>(R"({"value":{}})"), (CCAPIPictureStyleDetail{}));
    EXPECT_EQ(decodeText<CCAPIPictureStyleDetail>(R"({"value":{},"ability":null})").ability, std::nullopt);
    // The cases are a missing value, a null value, a value that is text and an ability that is a
    // list. A null ability is fine, as the line above shows, but one of the wrong kind is not.
    for (auto json : {R"({"ability":{}})", R"({"value":null})", R"({"value":"standard"})",
                      R"({"value":{},"ability":[]})"}) {
        EXPECT_TRUE(failsToDecode<CCAPIPictureStyleDetail>(json)) << json;
    }
}

TEST(CCAPIPictureStyleParameterRanges, ListsWinOverRangesAndIncompleteRangesAreAbsent) {
    auto ranges =
        decodeText<CCAPIPictureStyleDetail>(
            R"({"value":{},"ability":{"contrast":{"min":-4,"max":4,"step":1},"saturation":{"min":-4,"max":4},)"
            R"("filtereffect":["none","yellow"],"toningeffect":{"min":0,"max":4,"step":1}}})")
            .ability.value();
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(ranges.contrast, (CCAPIIntRange{-4, 4, 1}));
    // saturation has no step, so the range is dropped as a whole instead of being kept with a gap,
    // and the rest of the ability is still read.
    EXPECT_EQ(ranges.saturation, std::nullopt);
    EXPECT_EQ(ranges.filterOptions, (std::vector<std::string>{"none", "yellow"}));
    EXPECT_EQ(ranges.legacyFilterEffect, std::nullopt);
    EXPECT_EQ(ranges.toningOptions, std::nullopt);
    EXPECT_EQ(ranges.legacyToningEffect, (CCAPIIntRange{0, 4, 1}));
    // The dropped saturation leaves no trace in the text, while the list and the numeric range
    // each go back under their own key.
    EXPECT_EQ(encodedText(ranges),
              R"({"contrast":{"min":-4,"max":4,"step":1},"filtereffect":["none","yellow"],)"
              R"("toningeffect":{"min":0,"max":4,"step":1}})");
    auto empty = decodeText<Ranges>(R"({"filtereffect":[]})");
    ASSERT_TRUE(empty.filterOptions.has_value());
    EXPECT_TRUE(empty.filterOptions->empty());
    EXPECT_EQ(encodedText(empty), R"({"filtereffect":[]})");
    // An empty list of filters means something other than no list, so the two must compare as
    // different.
    EXPECT_NE((CCAPIPictureStyleDetail{{}, empty}), (CCAPIPictureStyleDetail{{}, Ranges{}}));
}

TEST(CCAPIPictureStyleDefaults, TheValueIsOptional) {
    EXPECT_EQ(decodeText<CCAPIPictureStyleDefaults>("{}").value, std::nullopt);
    // Unlike the detail record, this one accepts a missing value; a value that is present still
    // has to be an object.
    EXPECT_EQ(decodeText<CCAPIPictureStyleDefaults>(R"({"value":{"contrast":0}})").value->contrast, 0);
    EXPECT_TRUE(failsToDecode<CCAPIPictureStyleDefaults>(R"({"value":"x"})"));
}

} // namespace
} // namespace korvane
