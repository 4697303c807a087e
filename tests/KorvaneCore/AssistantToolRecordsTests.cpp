/*
 * Pins down how the result records of the cover, album, article and memory tools read from JSON.
 * One helper returns the decoded record, the other turns a decoding error into its message so that
 * a refused read can be compared as text. Members follow two regimes: a required one fails the
 * whole read when it is missing or has the wrong type, a lenient one takes its default and leaves
 * its neighbours alone. Which regime holds depends on the record, and even an album id can fall
 * under either.
 */
#include "KorvaneCore/assistant/AlbumActionToolOutputs.h"
#include "KorvaneCore/assistant/AlbumArticleToolOutputs.h"
#include "KorvaneCore/assistant/AlbumCoverToolOutputs.h"
#include "KorvaneCore/assistant/AlbumUpdateToolOutputs.h"
#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/assistant/MemoryToolOutputs.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace korvane;

namespace {

template <class T> T read(std::string_view text) {
    return decoded<T>(JSONValue::fromJSONData(text));
}

// The message of the error a read fails with, or "" when it reads.
template <class T> std::string failure(std::string_view text) {
    // Just the decoding error is caught. Another kind of exception leaves the helper and fails the
    // test instead of passing for a refused read.
    try {
        (void)read<T>(text);
        return "";
    } catch (const JSONValue::DecodingError& error) {
        return error.what();
    }
}

constexpr const char* photoRef = R"({"kind":"photo","id":7,"label":"Dune"})";
constexpr const char* videoRef = R"({"kind":"video","id":9,"label":"Surf"})";
constexpr const char* personRef = R"({"kind":"person","id":3,"label":"Ana"})";

} // namespace

TEST(AssistantCoverToolOutputs, CandidatesAndPagesFallBackElementByElement) {
    auto empty = read<AlbumCoverCandidatesOutput>("{}");
    EXPECT_EQ(empty, AlbumCoverCandidatesOutput{});
    // Without page info the page is 1, not 0, and both optional members are empty.
    EXPECT_EQ(empty.pageInfo, (AlbumCoverCandidatesOutput::PageInfo{1, {}, {}, false}));

    // Elements are judged one by one: the entry without an id, the bare string and the entry whose
    // id is "8" are skipped, which leaves 7, 9 and 10. A missing or null name becomes "#" and the
    // id, but an empty name is a string and stays empty. Page 0 is kept as given, so the default
    // of 1 is not a lower bound.
    auto listed = read<AlbumCoverCandidatesOutput>(
        R"({"success":true,"albumId":4.0,"images":[{"name":"x"},"photo",{"id":7},{"id":"8"},{"id":9.0,"name":""},
            {"id":10,"name":null}],"pageInfo":{"page":0,"totalCount":30,"hasNextPage":true}})");
    EXPECT_TRUE(listed.success);
    EXPECT_EQ(listed.albumId, 4);
    ASSERT_EQ(listed.images.size(), 3u);
    EXPECT_EQ(listed.images[0].id, 7);
    EXPECT_EQ(listed.images[0].name, "#7");
    EXPECT_EQ(listed.images[1].name, "");
    EXPECT_EQ(listed.images[2].name, "#10");
    EXPECT_EQ(listed.pageInfo, (AlbumCoverCandidatesOutput::PageInfo{0, 30, {}, true}));

    for (const char* page : {R"("pageInfo":[])", R"("pageInfo":{"page":2.5})", R"("pageInfo":null)"}) {
        EXPECT_EQ(read<AlbumCoverCandidatesOutput>(std::string("{") + page + "}").pageInfo.page, 1) << page;
    }
    // The leniency towards elements does not extend to the record itself: an array in its place is
    // still an error.
    EXPECT_EQ(failure<AlbumCoverCandidatesOutput>("[]").empty(), false);
}

TEST(AssistantCoverToolOutputs, CandidatePhotosAndCoverPictures) {
    // One trimmed URL serves both pictures, and the width of 0 is dropped while the height of 600
    // stays. The two images differ in their last field alone, which is 0 for the thumbnail and
    // empty for the original.
    auto candidate = read<AlbumCoverCandidatesOutput::Candidate>(
        R"({"id":42,"name":"Sunset","previewUrl":" https://k.example/p.jpg ","width":0,"height":600,"rating":5})");
    auto photo = candidate.photoEntity();
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->name, "#42 · Sunset");
    EXPECT_EQ(photo->thumbnail, (AssistantEntityImage{"https://k.example/p.jpg", {}, 600.0, {}, 0}));
    EXPECT_EQ(photo->original, (AssistantEntityImage{"https://k.example/p.jpg", {}, 600.0, {}, {}}));
    EXPECT_EQ(photo->capturedAt, std::nullopt);
    EXPECT_EQ(read<AlbumCoverCandidatesOutput::Candidate>(R"({"id":1,"previewUrl":"  "})").photoEntity(),
              std::nullopt);

    // The quoted album id falls back to 0 without an error, and the picture entity is still made
    // because it does not depend on the album.
    auto cover = read<AlbumCoverToolOutput>(
        R"({"success":true,"applied":true,"albumId":"5","messageId":12,"imageUrl":"u","imageWidth":0,"imageHeight":768})");
    EXPECT_EQ(cover.albumId, 0);
    EXPECT_TRUE(cover.applied);
    auto entity = cover.generatedImageEntity();
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->as<GeneratedImageEntity>()->image, (AssistantEntityImage{"u", {}, 768.0, {}, {}}));
    // Having been applied does not stand in for success, so a message id and a URL are not enough
    // here.
    EXPECT_FALSE(read<AlbumCoverToolOutput>(R"({"applied":true,"messageId":12,"imageUrl":"u"})")
                     .generatedImageEntity());
    EXPECT_EQ(read<SetAlbumCoverOutput>(R"({"albumId":"3","applied":true,"imageId":8})"),
              (SetAlbumCoverOutput{false, 0, true, 8, {}}));
}

TEST(AssistantAlbumActionOutputs, RequiredMembersAndValueReadings) {
    // The URL is required and success does not make up for it, yet an empty string counts as
    // present.
    EXPECT_NE(failure<AlbumPublicLinkOutput>(R"({"success":true})"), "");
    EXPECT_EQ(read<AlbumPublicLinkOutput>(R"({"url":""})").url, "");
    EXPECT_EQ(read<RecollectAlbumOutput>(R"({"status":3,"alreadyRunning":"true"})"), RecollectAlbumOutput{});

    // The value is pasted in as raw JSON, so a string needs its own quotes. An empty argument
    // leaves the member out altogether, which is how the missing value is tested.
    auto update = [](const std::string& field, const std::string& value) {
        return read<UpdatePhotoOutput>(R"({"imageId":1,"field":")" + field + R"(","photo":)" + photoRef +
                                       (value.empty() ? "" : R"(,"value":)" + value) + "}");
    };
    // A string is shown without quotes and other values as compact JSON with sorted keys and
    // unescaped slashes. A missing value reads as JSON null and is therefore shown as the word
    // null.
    EXPECT_EQ(update("title", R"("Dunes")").valueText(), "Dunes");
    EXPECT_EQ(update("title", "").value, JSONValue());
    EXPECT_EQ(update("title", "").valueText(), "null");
    EXPECT_EQ(update("title", R"({"b":1,"a":"x/y"})").valueText(), R"({"a":"x/y","b":1})");
    EXPECT_EQ(update("title", "2.5").valueText(), "2.5");
    struct Rating {
        const char* value;
        std::optional<std::int64_t> expected;
    };
    // A rating is a whole number, or a string of digits with at most one sign in front. So "+4"
    // gives 4 and "-2" gives -2, which also shows that no range is enforced, while "4 " fails on
    // its trailing blank and "-" on having no digits. 4.5 is not rounded, and 1e20 does not fit
    // into 64 bits.
    for (const auto& c : {Rating{"4", 4},
                          {"4.0", 4},
                          {"4.5", {}},
                          {R"("+4")", 4},
                          {R"("-2")", -2},
                          {R"("4 ")", {}},
                          {R"("++4")", {}},
                          {R"("+-4")", {}},
                          {R"("-")", {}},
                          {R"("")", {}},
                          {"true", {}},
                          {"1e20", {}}}) {
        EXPECT_EQ(update("rating", c.value).ratingValue(), c.expected) << c.value;
    }
    // The field decides whether the value is a rating at all: the same 4 under title gives none.
    EXPECT_EQ(update("title", "4").ratingValue(), std::nullopt);
    // Field names are matched exactly, and an unfamiliar one fails the read instead of falling
    // back to a default.
    for (const char* field : {"Title", "colour"}) {
        EXPECT_NE(failure<UpdatePhotoOutput>(std::string(R"({"imageId":1,"field":")") + field +
                                             R"(","photo":)" + photoRef + "}"),
                  "")
            << field;
    }
    EXPECT_NE(failure<UpdatePhotoOutput>(R"({"imageId":1,"field":"title"})"), "");

    EXPECT_EQ(
        read<RenamePersonOutput>(std::string(R"({"personId":12.0,"name":"Ana","person":)") + personRef + "}")
            .personId,
        12);
    // A required id accepts 12.0 as 12 but does not parse a quoted number; where a lenient member
    // would take its default, this one fails.
    EXPECT_NE(failure<RenamePersonOutput>(std::string(R"({"personId":"12","name":"Ana","person":)") +
                                          personRef + "}"),
              "");
}

TEST(AssistantAlbumUpdateOutputs, RequiredIntegersFailAndCountsDefault) {
    auto created = read<CreateAlbumOutput>(R"({"albumId":12.0,"name":"Trip"})");
    EXPECT_EQ(created, (CreateAlbumOutput{false, 12, "Trip", "private", 0, {}}));
    // Null takes the default, but an empty string is a valid string and replaces it.
    EXPECT_EQ(read<CreateAlbumOutput>(R"({"albumId":1,"name":"n","visibility":null})").visibility, "private");
    EXPECT_EQ(read<CreateAlbumOutput>(R"({"albumId":1,"name":"n","visibility":""})").visibility, "");
    // The whole message is compared, so its wording and the way it prints the number are fixed by
    // this test.
    EXPECT_EQ(failure<CreateAlbumOutput>(R"({"albumId":12.5,"name":"Trip"})"),
              "Expected an integer, found 12.5");
    EXPECT_NE(failure<CreateAlbumOutput>(R"({"albumId":"12","name":"Trip"})"), "");
    EXPECT_EQ(read<CreateAlbumOutput>(R"({"albumId":1,"name":"n","added":"3"})").added, 0);
    // The unusable added count becomes 0 without disturbing removed beside it, which reads 2.0 as
    // 2.
    EXPECT_EQ(read<ChangeAlbumPhotosOutput>(R"({"albumId":1,"name":"n","added":"3","removed":2.0})").removed,
              2);
    // The usable integers keep their order, while the string, the fraction and the null are
    // dropped one by one.
    EXPECT_EQ(read<CreateAlbumOutput>(R"({"albumId":1,"name":"n","failedImageIds":[4,"x",6.5,null,7]})")
                  .failedImageIds,
              (std::vector<std::int64_t>{4, 7}));
    // A lone number is not taken for a list of one element.
    EXPECT_TRUE(
        read<CreateAlbumOutput>(R"({"albumId":1,"name":"n","failedImageIds":4})").failedImageIds.empty());

    EXPECT_EQ(read<TagPhotosOutput>("{}"), TagPhotosOutput{});
    EXPECT_EQ(read<TagPhotosOutput>(R"({"added":["sea",3,"sand"]})").added,
              (std::vector<std::string>{"sea", "sand"}));

    auto video = [](const std::string& rest) {
        return failure<UpdateVideoOutput>(R"({"videoId":9,)" + rest + "}");
    };
    EXPECT_EQ(video(std::string(R"("field":"titleZh","video":)") + videoRef), "");
    // A video update without a value reads as an empty string, unlike a photo update, where the
    // missing value is JSON null.
    EXPECT_EQ(
        read<UpdateVideoOutput>(std::string(R"({"videoId":9,"field":"titleZh","video":)") + videoRef + "}")
            .value,
        "");
    EXPECT_NE(video(std::string(R"("field":"Title","video":)") + videoRef), "");
    EXPECT_NE(video(R"("field":"title")"), "");

    // The name is taken from the nested album object. If that is not an object, or its name is not
    // a string, the result is an empty name and not a failed read.
    EXPECT_EQ(read<UpdateAlbumOutput>(R"({"albumId":1,"field":"name","album":{"name":"Coast"}})").albumName,
              "Coast");
    for (const char* album : {R"("album":"Coast")", R"("album":null)", R"("album":{"name":4})"}) {
        EXPECT_EQ(
            read<UpdateAlbumOutput>(std::string(R"({"albumId":1,"field":"name",)") + album + "}").albumName,
            "")
            << album;
    }

    // Unknown keys are not kept, so they cannot make two records differ. Equal records also have
    // to hash alike, or lookups in hashed containers would miss them.
    auto a = read<CreateAlbumOutput>(R"({"albumId":1,"name":"n","extra":1})");
    auto b = read<CreateAlbumOutput>(R"({"albumId":1,"name":"n","extra":2})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<CreateAlbumOutput>{}(a), std::hash<CreateAlbumOutput>{}(b));
}

TEST(AssistantArticleToolOutputs, SavedAndReadArticles) {
    EXPECT_EQ(read<SaveAlbumArticleOutput>(R"({"albumId":1,"articleId":2})"),
              (SaveAlbumArticleOutput{false, 1, "", 2, "", 0, "", false}));
    // An unusable revision falls back to 0, whereas an article id of 2.5 fails the read: the same
    // sort of value under two rules.
    for (const char* revision : {R"("2")", "2.5"}) {
        EXPECT_EQ(read<SaveAlbumArticleOutput>(std::string(R"({"albumId":1,"articleId":2,"revision":)") +
                                               revision + "}")
                      .revision,
                  0)
            << revision;
    }
    EXPECT_EQ(failure<SaveAlbumArticleOutput>(R"({"albumId":1,"articleId":2.5})"),
              "Expected an integer, found 2.5");
    // A saved article keeps its language as written, blanks included, while an article that is
    // read back has it trimmed.
    EXPECT_EQ(read<SaveAlbumArticleOutput>(R"({"albumId":1,"articleId":2,"language":"  "})").language, "  ");

    EXPECT_EQ(read<GetAlbumArticleOutput>(R"({"data":{"albumId":1}})"),
              (GetAlbumArticleOutput{.albumId = 1}));
    // The article's members are looked for under data, so an album id at the top level does not
    // help, and data has to be an object.
    EXPECT_NE(failure<GetAlbumArticleOutput>(R"({"success":true,"albumId":1})"), "");
    EXPECT_NE(failure<GetAlbumArticleOutput>(R"({"success":true,"data":[]})"), "");
    auto article = read<GetAlbumArticleOutput>(
        R"({"success":true,"data":{"albumId":1,"language":" fr ","title":"  ","content":"","status":"published"}})");
    EXPECT_TRUE(article.success);
    EXPECT_EQ(article.language, "fr");
    EXPECT_EQ(article.title, "  ");
    EXPECT_EQ(article.content, "");
    EXPECT_EQ(article.status, AssistantArticlePreview::Status::published);
    // A status with different capitals, an unfamiliar word and a number all leave the status at
    // its default, and a blank language counts as absent. The record then equals one that holds
    // nothing but the album id.
    for (const char* status : {R"("Draft")", R"("final")", "3"}) {
        EXPECT_EQ(read<GetAlbumArticleOutput>(
                      std::string(R"({"data":{"albumId":1,"language":"  ","status":)") + status + "}}"),
                  (GetAlbumArticleOutput{.albumId = 1}))
            << status;
    }
}

TEST(AssistantMemoryToolOutputs, IdsAndContent) {
    EXPECT_EQ(read<ForgetMemoryOutput>(R"({"memoryId":5})"), (ForgetMemoryOutput{false, 5}));
    // Remembering a fact needs the content as well as the id, while forgetting one needs just the
    // id.
    EXPECT_NE(failure<RememberFactOutput>(R"({"memoryId":5})"), "");
    EXPECT_EQ(read<ForgetMemoryOutput>(R"({"memoryId":5.0,"success":"true"})"),
              (ForgetMemoryOutput{false, 5}));
    EXPECT_EQ(failure<ForgetMemoryOutput>(R"({"memoryId":5.5})"), "Expected an integer, found 5.5");
    EXPECT_NE(failure<ForgetMemoryOutput>(R"({"memoryId":"5"})"), "");
    // Empty content is accepted because it is still a string, but null is not.
    EXPECT_EQ(read<RememberFactOutput>(R"({"memoryId":5,"content":""})").content, "");
    EXPECT_NE(failure<RememberFactOutput>(R"({"memoryId":5,"content":null})"), "");
}
