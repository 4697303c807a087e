/*
 * Checks how a picture's place in a chat is sized from its aspect ratio, which is width over
 * height. The aspect comes from an image's sides and turn, is held between 1/3 and 4, and then
 * becomes a rounded width and height inside a box. An aspect that is missing, negative or not
 * finite counts as 1, so a size comes out even when nothing usable is known. Alongside the sizing,
 * one test covers which photo a conversation last referred to and how a tool call's title is read
 * from its JSON input.
 */
#include "KorvaneCore/assistant/AssistantToolPart.h"
#include "KorvaneCore/assistant/PictureStage.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace korvane;

TEST(PictureStage, FitsTheAspectWithinTheBox) {
    struct Case {
        std::optional<double> aspect;
        PictureStageSize expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The sizes follow from a width of at most 520, a height of 400 and a least width of 240.
    // Aspect 1.5 fills the width, and 520 / 1.5 rounds to 347. Aspect 0.5 would be 200 wide at
    // height 400, so the least width wins and the height grows to 480. Aspect 0.25 is first raised
    // to 1/3, giving 240 by 720, and 10 is lowered to 4, giving 520 by 130.
    for (const auto& c : {Case{1.5, {520, 347}},
                          {1, {400, 400}},
                          {0.5, {240, 480}},
                          {0.25, {240, 720}},
                          {std::nullopt, {400, 400}},
                          {10, {520, 130}},
                          {nan, {400, 400}},
                          {inf, {400, 400}},
                          {-2, {400, 400}}}) {
        EXPECT_EQ(PictureStage::fit(c.aspect, PictureFitBox::chat()), c.expected) << c.aspect.value_or(-1);
    }
    // A box without width gives an empty stage, not one widened to the least width.
    EXPECT_EQ(PictureStage::fit(1.5, {0, 400, 240}), (PictureStageSize{0, 0}));
    // A negative least width sets no floor, so the width stays at 400 * 0.5 = 200.
    EXPECT_EQ(PictureStage::fit(0.5, {520, 400, -10}), (PictureStageSize{200, 400}));
    // A least width above the greatest one yields to it: 200 wide, and at the raised aspect of 1/3
    // that is 600 high.
    EXPECT_EQ(PictureStage::fit(0.25, {200, 400, 300}), (PictureStageSize{200, 600}));
    EXPECT_EQ(PictureFitBox::withMaxWidth(300), (PictureFitBox{300, 480, 240}));
    // A height of zero would divide by zero, so the aspect falls back to 1.
    EXPECT_EQ((PictureStageSize{300, 0}).aspect(), 1);
    // 0.0 and -0.0 compare equal, so their hashes must match or equal sizes could land in
    // different buckets of a hash map.
    EXPECT_EQ(std::hash<PictureStageSize>{}({-0.0, 1}), std::hash<PictureStageSize>{}({0.0, 1}));
}

TEST(PictureStage, TurnsTakeTheNewestPhotoAndTheInputsTitle) {
    auto refPart = [](AssistantEntityKind kind, std::int64_t id) {
        return AssistantMessagePart(AssistantContextRefData{kind, id, "x", std::nullopt});
    };
    using K = AssistantEntityKind;
    std::vector<AssistantUIMessage> messages{
        {"1", AssistantUIMessage::Role::user, {refPart(K::photo, 1), refPart(K::photo, 2)}, {}},
        {"2",
         AssistantUIMessage::Role::user,
         {refPart(K::photo, 3), refPart(K::photo, 4), refPart(K::album, 5)},
         {}},
        {"3", AssistantUIMessage::Role::user, {refPart(K::place, 6), AssistantTextPart{"t", false}}, {}},
    };
    // The last message holds no photo and is passed over. In the one before it the later photo, 4,
    // wins over 3, and the album after it does not count.
    EXPECT_EQ(PictureTurn::latestPhotoSource(messages)->id, 4);
    EXPECT_EQ(PictureTurn::latestPhotoSource({messages[2]}), std::nullopt);

    AssistantToolPart part;
    // Surrounding spaces are trimmed. A title that is not a string, one that is blank after
    // trimming, and input that is not an object all count as no title.
    for (const auto& [input, title] : std::vector<std::pair<const char*, std::optional<std::string>>>{
             {R"({"title":"  x "})", "x"}, {R"({"title":3})", {}}, {R"({"title":"   "})", {}}, {"[]", {}}}) {
        part.input = JSONValue::fromJSONData(input);
        EXPECT_EQ(part.inputTitle(), title) << input;
    }
    part.input.reset();
    EXPECT_EQ(part.inputTitle(), std::nullopt);
}

TEST(PictureStage, AspectsSwapSidesOnAQuarterTurnOnly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Turns are taken modulo a half turn, whatever their sign: 450 is 360 + 90 and swaps the sides
    // like 90, so 4000 by 3000 becomes 3000 / 4000 = 0.75.
    for (std::int64_t turn : {90, -90, 270, 450}) {
        EXPECT_DOUBLE_EQ(*computeAspectRatio(4000, 3000, turn), 0.75) << turn;
    }
    // A turn of 45 is no quarter turn and leaves the sides as they are, as a missing turn does.
    for (std::optional<std::int64_t> turn :
         {std::optional<std::int64_t>{}, {0}, {180}, {360}, {-180}, {45}}) {
        EXPECT_DOUBLE_EQ(*computeAspectRatio(4000, 3000, turn), 4.0 / 3.0) << turn.value_or(-1);
    }
    for (auto [w, h] : std::vector<std::pair<std::optional<double>, std::optional<double>>>{
             {0, 3000}, {4000, -1}, {inf, 3000}, {4000, nan}, {std::nullopt, 3000}, {4000, std::nullopt}}) {
        EXPECT_EQ(computeAspectRatio(w, h, 90), std::nullopt);
    }

    AssistantEntityImage image{"https://x/a.jpg", 4000, 3000, std::nullopt, 90};
    // Without a turn from the caller the image's own 90 applies; the 0 passed next overrides it,
    // so zero must not be treated as missing.
    EXPECT_DOUBLE_EQ(*PictureStage::imageAspectRatio(image, std::nullopt), 0.75);
    EXPECT_DOUBLE_EQ(*PictureStage::imageAspectRatio(image, 0), 4.0 / 3.0);
    EXPECT_EQ(PictureStage::imageAspectRatio(std::nullopt, 90), std::nullopt);
    EXPECT_EQ(PictureStage::imageStageSize(image, std::nullopt, PictureFitBox::chat()),
              (PictureStageSize{300, 400}));
    // With one side unknown there is no aspect, and the stage falls back to the square.
    image.width.reset();
    EXPECT_EQ(PictureStage::imageStageSize(image, std::nullopt, PictureFitBox::chat()),
              (PictureStageSize{400, 400}));
}

TEST(PictureStage, ClampsAspectsAndGivesHeightsForWidths) {
    struct Case {
        std::optional<double> aspect;
        double clamped;
    };
    // Both limits belong to the range. A negative aspect becomes 1, not the lower limit of 1/3.
    for (const auto& c :
         {Case{0.2, 1.0 / 3.0}, {5, 4}, {1.0 / 3.0, 1.0 / 3.0}, {4, 4}, {std::nullopt, 1}, {-1, 1}}) {
        EXPECT_DOUBLE_EQ(PictureStage::clampedAspect(c.aspect), c.clamped) << c.aspect.value_or(0);
    }

    EXPECT_EQ(PictureStage::heightForWidth(1.5, 300), 200);
    EXPECT_EQ(PictureStage::heightForWidth(1.5, 0), 0);
    EXPECT_EQ(PictureStage::heightForWidth(1.5, -10), 0);
    EXPECT_EQ(PictureStage::heightForWidth(std::nullopt, 250.4), 250);
    // A half rounds away from zero.
    EXPECT_EQ(PictureStage::heightForWidth(2, 1), 1);
    // The aspect is clamped here too: 10 counts as 4, and 800 / 4 is 200.
    EXPECT_EQ(PictureStage::heightForWidth(10, 800), 200);
}

TEST(PictureStage, TheLayoutKeepsTheStagesWidthWhileThePictureChanges) {
    struct Case {
        std::optional<double> stage;
        std::optional<double> picture;
        PictureStageSize expected;
    };
    // The width comes from the stage's aspect and the height from the picture's. Stage 1.5 with
    // picture 0.75 keeps the width of 520 and gets 520 / 0.75, rounded to 693, well past the box's
    // height. With stage 0.2 and no picture aspect, the width is 240 and the picture counts as
    // square.
    for (const auto& c : {Case{1.5, 1.5, {520, 347}},
                          {1.5, 0.75, {520, 693}},
                          {std::nullopt, std::nullopt, {400, 400}},
                          {4.0 / 3.0, 4.0 / 3.0, {520, 390}},
                          {0.75, 0.75, {300, 400}},
                          {0.2, 0.2, {240, 720}},
                          {0.2, std::nullopt, {240, 240}},
                          {10, 8, {520, 130}}}) {
        SCOPED_TRACE(testing::Message() << c.stage.value_or(-1) << " / " << c.picture.value_or(-1));
        EXPECT_EQ(PictureStage::layout(c.stage, c.picture, PictureFitBox::chat()), c.expected);
    }
    EXPECT_EQ(PictureStage::layout(1.5, 0.75, {0, 400, 240}), (PictureStageSize{0, 0}));
    EXPECT_EQ(PictureStage::layout(1.5, 1.5, {0, 400, 240}), (PictureStageSize{0, 0}));
}
