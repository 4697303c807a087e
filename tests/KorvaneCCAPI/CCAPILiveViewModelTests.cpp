/*
 * Pins down how live view payloads turn into models and back: which case a unit's type byte
 * selects, when its JSON is read, and which members may be absent. Most checks go through
 * decodeText, failsToDecode and encodedText, which take or give JSON text directly. The recurring
 * rule is that an absent or null optional member stays empty, while a present value of the wrong
 * kind fails the whole decode.
 */
#include "CCAPIModelTesting.h"
#include "KorvaneCCAPI/models/CCAPIAFAreaInformation.h"
#include "KorvaneCCAPI/models/CCAPIAFFrame.h"
#include "KorvaneCCAPI/models/CCAPIAFFrameInformation.h"
#include "KorvaneCCAPI/models/CCAPIFramePosition.h"
#include "KorvaneCCAPI/models/CCAPILiveViewIncidental.h"
#include "KorvaneCCAPI/models/CCAPILiveViewInfo.h"
#include "KorvaneCCAPI/models/CCAPILiveViewStart.h"
#include "KorvaneCCAPI/models/CCAPILiveViewUnit.h"
#include "KorvaneCCAPI/models/CCAPIVisibleRegion.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace testing_ccapi;

TEST(CCAPILiveViewUnit, TheTypeByteChoosesTheCase) {
    auto empty = CCAPILiveViewUnit::fromStreamUnit(0, "");
    EXPECT_EQ(empty.kind, CCAPILiveViewUnit::Case::image);
    // An image with no bytes is still an image: the result is an empty string, not the nullopt
    // that other cases give.
    EXPECT_EQ(empty.imageData(), std::string());
    EXPECT_EQ(CCAPILiveViewUnit::fromStreamUnit(1, "{}").kind, CCAPILiveViewUnit::Case::info);
    // Types above 1 keep their number and payload in the catch-all case, up to 255, the largest
    // value a byte holds.
    EXPECT_EQ(CCAPILiveViewUnit::fromStreamUnit(2, "x"), CCAPILiveViewUnit::other(2, "x"));
    EXPECT_EQ(CCAPILiveViewUnit::fromStreamUnit(255, "x").type, 255);
    // Equality covers the case and, for other units, the type number, not just the payload.
    EXPECT_NE(CCAPILiveViewUnit::image("x"), CCAPILiveViewUnit::info("x"));
    EXPECT_NE(CCAPILiveViewUnit::other(2, "x"), CCAPILiveViewUnit::other(3, "x"));
    EXPECT_EQ(CCAPILiveViewUnit::info("x").imageData(), std::nullopt);
}

TEST(CCAPILiveViewUnit, IncidentalOnlyFromAnInfoUnitThatDecodes) {
    // An empty object decodes to a value whose members are all unset, which differs from nullopt,
    // the answer for a payload that could not be read.
    EXPECT_EQ(CCAPILiveViewUnit::info("{}").incidental(), CCAPILiveViewIncidental{});
    EXPECT_EQ(CCAPILiveViewUnit::info("not json").incidental(), std::nullopt);
    EXPECT_EQ(CCAPILiveViewUnit::image("{}").incidental(), std::nullopt);
    auto histogram = CCAPILiveViewUnit::info(R"({"liveviewdata":{"histogram":[[1,2],[3,4]]}})").incidental();
    ASSERT_TRUE(histogram && histogram->liveviewdata);
    EXPECT_EQ(histogram->liveviewdata->histogram, (std::vector<std::vector<std::int64_t>>{{1, 2}, {3, 4}}));
    EXPECT_EQ(histogram->liveviewdata->afframe, std::nullopt);
    EXPECT_EQ(histogram->angleinformation, std::nullopt);
}

// Past its size an info unit is not read at all; within it, nesting deeper than any camera answer
// is read fails like any other undecodable payload.
TEST(CCAPILiveViewUnit, IncidentalWithinItsSizeAndNesting) {
    // Builds valid JSON of exactly the given size. The 2 leaves room for the closing quote and
    // brace: for size 100 the opening takes 43 characters, 55 fillers follow, and the end brings
    // it to 100. A size below 45 would wrap the unsigned subtraction.
    const auto padded = [](std::size_t size) {
        std::string text = R"({"liveviewdata":{"histogram":[[1]]},"pad":")";
        text += std::string(size - text.size() - 2, 'x') + "\"}";
        return text;
    };
    // The maximum itself still counts as within the limit; one byte more is over it.
    const CCAPILiveViewUnit largest = CCAPILiveViewUnit::info(padded(CCAPILiveViewUnit::maximumInfoSize));
    EXPECT_FALSE(largest.isOversizedInfo());
    EXPECT_TRUE(largest.incidental());
    const CCAPILiveViewUnit over = CCAPILiveViewUnit::info(padded(CCAPILiveViewUnit::maximumInfoSize + 1));
    EXPECT_TRUE(over.isOversizedInfo());
    EXPECT_EQ(over.incidental(), std::nullopt);
    // The limit concerns info units alone, so an image of the same length is not reported.
    EXPECT_FALSE(CCAPILiveViewUnit::image(padded(CCAPILiveViewUnit::maximumInfoSize + 1)).isOversizedInfo());
    // 1209 bytes with 600 nested arrays: small enough to pass the size check, so the empty result
    // below comes from the depth.
    const std::string deep = R"({"deep":)" + std::string(600, '[') + std::string(600, ']') + "}";
    EXPECT_FALSE(CCAPILiveViewUnit::info(deep).isOversizedInfo());
    EXPECT_EQ(CCAPILiveViewUnit::info(deep).incidental(), std::nullopt);
}

TEST(CCAPILiveViewIncidental, OneMistypedValueAnywhereFailsTheWhole) {
    auto full = decodeText<CCAPILiveViewIncidental>(
        R"({"liveviewdata":{"afframe":[{"status":1,"select":0,"x":1,"y":2,"width":3,"height":4}],)"
        R"("image":{"positionx":0,"positiony":0,"positionwidth":6000,"positionheight":4000},"systemtime":{"sec":5,"subsec":1}},)"
        R"("angleinformation":{"cameraposture":0,"rolling":-150,"pitching":20}})");
    EXPECT_EQ(full.liveviewdata->afframe->at(0).width, 3);
    EXPECT_EQ(full.angleinformation->rolling, -150);
    // Each text has a single fault: a string for a number, a fraction for an integer, and a string
    // deep inside a list element.
    for (auto json :
         {R"({"liveviewdata":{"zoom":{"magnification":"2"}}})",
          R"({"liveviewdata":{"systemtime":{"sec":1.5}}})", R"({"liveviewdata":{"afframe":[{"x":"1"}]}})"}) {
        EXPECT_TRUE(failsToDecode<CCAPILiveViewIncidental>(json)) << json;
    }
}

TEST(CCAPILiveViewInfo, FramesNeedBothPositions) {
    EXPECT_EQ(decodeText<CCAPILiveViewInfo>(R"({"afframe":null})").afframe, std::nullopt);
    EXPECT_EQ(decodeText<CCAPILiveViewInfo>("{}").afframe, std::nullopt);
    // An empty list is kept as an empty list, apart from the null and the missing member above,
    // which both give nullopt.
    EXPECT_EQ(decodeText<CCAPILiveViewInfo>(R"({"afframe":[]})").afframe, std::vector<CCAPIAFFrame>{});
    EXPECT_EQ(decodeText<CCAPILiveViewInfo>(R"({"afframe":[{"positionx":1,"positiony":2}]})").afframe,
              (std::vector<CCAPIAFFrame>{{1, 2, std::nullopt, std::nullopt}}));
    // The second frame lacks positiony, and that discards the valid first frame as well.
    EXPECT_TRUE(
        failsToDecode<CCAPILiveViewInfo>(R"({"afframe":[{"positionx":1,"positiony":2},{"positionx":1}]})"));
}

TEST(CCAPILiveViewBodies, WriteBothMembersAlways) {
    // Empty strings and zeros are real values here and must not be dropped as if they were unset.
    EXPECT_EQ(encodedText(CCAPILiveViewStart{"", "on"}), R"({"liveviewsize":"","cameradisplay":"on"})");
    EXPECT_EQ(encodedText(CCAPIFramePosition{0, 0}), R"({"positionx":0,"positiony":0})");
}

TEST(CCAPIOpticalFinderAF, OptionalMembersStrictKinds) {
    EXPECT_EQ(decodeText<CCAPIAFFrameInformation>("{}"), CCAPIAFFrameInformation{});
    EXPECT_EQ(decodeText<CCAPIAFAreaInformation>("{}"), CCAPIAFAreaInformation{});
    EXPECT_EQ(decodeText<CCAPIAFFrameInformation>(R"({"visible":null})").visible, std::nullopt);
    EXPECT_EQ(decodeText<CCAPIAFFrameInformation>(R"({"visible":{}})").visible, CCAPIVisibleRegion{});
    // The frames are an object keyed by strings, not a list, and the unknown member "z" is
    // ignored.
    auto frames = decodeText<CCAPIAFFrameInformation>(
        R"({"afframenum":2,"afframe":{"1":{"x":1},"2":{"select":1}},"z":0})");
    EXPECT_EQ(frames.afframe->size(), 2u);
    EXPECT_EQ(frames.afframe->at("1").x, 1);
    // Neither the order of the keys nor the ignored member plays a part in equality.
    EXPECT_EQ(frames, decodeText<CCAPIAFFrameInformation>(
                          R"({"afframe":{"2":{"select":1},"1":{"x":1}},"afframenum":2})"));
    for (auto json : {R"({"afframe":[]})", R"({"afframe":{"1":{"x":"1"}}})", R"({"visible":{"x":"0"}})"}) {
        EXPECT_TRUE(failsToDecode<CCAPIAFFrameInformation>(json)) << json;
    }
    auto areas =
        decodeText<CCAPIAFAreaInformation>(R"({"largeZone":{"afareanum":1},"zone":{"afareanum":3}})");
    // The JSON name is large_zone; the C++ spelling counts as an unknown member and leaves the
    // field empty.
    EXPECT_EQ(areas.largeZone, std::nullopt);
    EXPECT_EQ(areas.zone->afareanum, 3);
    EXPECT_EQ(
        decodeText<CCAPIAFAreaInformation>(R"({"large_zone":{"afarea":{"a":{}}}})").largeZone->afarea->size(),
        1u);
}

} // namespace
} // namespace korvane
