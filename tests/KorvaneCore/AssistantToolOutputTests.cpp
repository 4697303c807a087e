/*
 * Exercises how the JSON returned by an image tool becomes an ImageEditToolOutput, and what is
 * then derived from it: the result image, the source image and the generated picture entity. Cases
 * pass JSON text through one helper, so parsing and lenient decoding are tested together. A member
 * with an unusable value falls back on its own without spoiling its neighbours, while a top-level
 * value that is not an object makes the whole read throw.
 */
#include "KorvaneCore/assistant/ImageEditToolOutput.h"
#include "KorvaneCore/assistant/LenientReading.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

ImageEditToolOutput read(std::string_view text) {
    return decoded<ImageEditToolOutput>(JSONValue::fromJSONData(text));
}

} // namespace

TEST(AssistantImageToolOutputs, EveryMemberIsOptionalAndReadByItsOwnRule) {
    EXPECT_EQ(read("{}"), ImageEditToolOutput{});
    EXPECT_EQ(read("{}").resultImage(), std::nullopt);
    EXPECT_EQ(read("{}").sourceImage(), std::nullopt);
    for (const char* output : {"[]", "\"ok\"", "null", "3"}) {
        EXPECT_THROW((void)read(output), JSONValue::DecodingError) << output;
    }

    struct IdCase {
        const char* messageId;
        std::optional<std::int64_t> expected;
    };
    // A whole number written as 12.0 counts as the integer 12. A fraction, a number beyond the
    // 64-bit range such as 1e20 and a quoted number leave the id empty instead of being rounded or
    // parsed.
    for (const auto& c :
         {IdCase{"12.0", 12}, {"12", 12}, {"12.5", {}}, {"1e20", {}}, {"\"12\"", {}}, {"null", {}}}) {
        auto output = read(std::string(R"({"success":true,"imageUrl":"u","extra":[1],"messageId":)") +
                           c.messageId + "}");
        EXPECT_EQ(output.messageId, c.expected) << c.messageId;
        EXPECT_TRUE(output.success) << c.messageId;
        EXPECT_EQ(output.imageUrl, "u") << c.messageId;
    }

    // The flag takes a JSON boolean and nothing that merely resembles one, so 1 and the string
    // "true" leave it false.
    for (const char* success : {"1", "\"true\"", "false", "null"}) {
        EXPECT_FALSE(read(std::string(R"({"success":)") + success + "}").success) << success;
    }

    // The quoted height is dropped while the numeric width stays, and the URL is trimmed although
    // the error text keeps its blanks.
    auto sized = read(
        R"({"imageWidth":1024,"imageHeight":"768","error":"  ","imageUrl":" \n https://k.example/n.png\t"})");
    EXPECT_EQ(sized.imageWidth, 1024.0);
    EXPECT_EQ(sized.imageHeight, std::nullopt);
    EXPECT_EQ(sized.error, "  ");
    EXPECT_EQ(sized.imageUrl, "https://k.example/n.png");
    EXPECT_EQ(sized.resultImage(), (AssistantEntityImage{"https://k.example/n.png", 1024.0, {}, {}, {}}));
    // U+2028 is the Unicode line separator, so trimming has to reach beyond ASCII blanks. The URL
    // then counts as absent, which removes both the image and the entity despite success and a
    // usable id.
    auto blank = read(R"({"success":true,"messageId":3,"imageUrl":" \u2028 "})");
    EXPECT_EQ(blank.imageUrl, std::nullopt);
    EXPECT_EQ(blank.resultImage(), std::nullopt);
    EXPECT_EQ(blank.generatedImageEntity(), std::nullopt);

    EXPECT_EQ(read(R"({"sourceUrl":"s","sourceRotation":90.0,"sourceWidth":-1})").sourceImage(),
              (AssistantEntityImage{"s", -1.0, {}, {}, 90}));
    EXPECT_NE(read(R"({"imageChatId":1})"), read(R"({"imageChatId":2})"));
}

TEST(AssistantImageToolOutputs, FailureReasonsAfterTrimming) {
    struct Case {
        const char* failure;
        std::optional<ImageToolFailure> expected;
    };
    // Matching is case-sensitive once the blanks are trimmed. Another non-blank word still reports
    // a general failure, whereas blank text, null or a number means no failure was given.
    const Case cases[] = {
        {R"("insufficient_credits")", ImageToolFailure::insufficientCredits},
        {R"(" unavailable ")", ImageToolFailure::unavailable},
        {R"("INSUFFICIENT_CREDITS")", ImageToolFailure::failed},
        {R"("Unavailable")", ImageToolFailure::failed},
        {R"("quota")", ImageToolFailure::failed},
        {R"("failed")", ImageToolFailure::failed},
        {R"("")", std::nullopt},
        {R"("  ")", std::nullopt},
        {"null", std::nullopt},
        {"3", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(std::string(R"({"failure":)") + c.failure + "}").failure, c.expected) << c.failure;
    }
    // Called directly, the lookup wants the exact word and does no trimming. Trimming and the
    // fallback to failed belong to reading the record.
    EXPECT_EQ(imageToolFailure("failed"), ImageToolFailure::failed);
    EXPECT_EQ(imageToolFailure(" failed"), std::nullopt);
}

TEST(AssistantImageToolOutputs, TheGeneratedPictureNeedsSuccessAnIdAndAURL) {
    auto entity = read(R"({"success":true,"messageId":12,"imageUrl":"u","imageWidth":0,"imageHeight":768,
                           "imageBlurhash":" LKO2 "})")
                      .generatedImageEntity();
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->id(), "generatedImage:12");
    EXPECT_EQ(*entity, AssistantEntity(GeneratedImageEntity{12, {"u", {}, 768.0, "LKO2", {}}}));
    // Each output breaks one condition: an id of 0, no id, success false, an empty URL.
    for (const char* output :
         {R"({"success":true,"messageId":0,"imageUrl":"u"})", R"({"success":true,"imageUrl":"u"})",
          R"({"success":false,"messageId":12,"imageUrl":"u"})",
          R"({"success":true,"messageId":12,"imageUrl":""})"}) {
        EXPECT_EQ(read(output).generatedImageEntity(), std::nullopt) << output;
    }
}
