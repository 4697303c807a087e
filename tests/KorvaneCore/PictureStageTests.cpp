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
    for (const auto& c : {Case{1.5, {520, 347}},
                          {1, {400, 400}},
                          {0.5, {240, 480}},
                          {0.25, {240, 720}},
                          {std::nullopt, {400, 400}},
                          {10, {520, 130}},
                          {nan, {400, 400}},
                          {inf, {400, 400}},
                          {-2, {400, 400}}})
        EXPECT_EQ(PictureStage::fit(c.aspect, PictureFitBox::standard()), c.expected)
            << c.aspect.value_or(-1);
    EXPECT_EQ(PictureStage::fit(1.5, {0, 400, 240}), (PictureStageSize{0, 0}));
    EXPECT_EQ(PictureStage::fit(0.5, {520, 400, -10}), (PictureStageSize{200, 400}));
    EXPECT_EQ(PictureStage::fit(0.25, {200, 400, 300}), (PictureStageSize{200, 600}));
    EXPECT_EQ(PictureFitBox::withMaxWidth(300), (PictureFitBox{300, 480, 240}));
    EXPECT_EQ((PictureStageSize{300, 0}).aspect(), 1);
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
    EXPECT_EQ(PictureTurn::latestPhotoSource(messages)->id, 4);
    EXPECT_EQ(PictureTurn::latestPhotoSource({messages[2]}), std::nullopt);

    AssistantToolPart part;
    for (const auto& [input, title] : std::vector<std::pair<const char*, std::optional<std::string>>>{
             {R"({"title":"  x "})", "x"}, {R"({"title":3})", {}}, {R"({"title":"   "})", {}}, {"[]", {}}}) {
        part.input = JSONValue::fromJSONData(input);
        EXPECT_EQ(part.inputTitle(), title) << input;
    }
    part.input.reset();
    EXPECT_EQ(part.inputTitle(), std::nullopt);
}
