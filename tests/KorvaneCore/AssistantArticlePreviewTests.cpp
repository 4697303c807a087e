#include "KorvaneCore/assistant/AlbumArticleToolOutputs.h"
#include "KorvaneCore/assistant/AssistantArticlePreview.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;

namespace {

std::string excerpt(std::string_view text) {
    return AssistantArticlePreview::plainExcerpt(text, AssistantArticlePreview::excerptLimit);
}

} // namespace

TEST(AssistantArticlePreview, MarkdownBecomesPlainText) {
    struct Case {
        const char* markdown;
        const char* plain;
    };
    for (const auto& c : {
             Case{"One  line\n\n\tand\r\nanother\u2028third", "One line and another third"},
             {"## Our trip", "Our trip"},
             {"> - 1. Item", "Item"},
             {"**bold** *soft* ~~gone~~ a`b`c", "bold soft gone abc"},
             {"See [the coast](https://k.example/c) now", "See the coast now"},
             {"Look ![a seal](https://k.example/s.jpg) here", "Look here"},
             {"a <b>word</b> b", "a word b"},
             {"a _one_ b", "a one b"},
             {"a _one_ _two_ b", "a one _two_ b"},
             {"```swift\ncode\n~~~\n---\n* * *\n___", "code"},
             {"", ""},
             {"\n\n```\n\n", ""},
         }) {
        EXPECT_EQ(excerpt(c.markdown), c.plain) << c.markdown;
    }
}

TEST(AssistantArticlePreview, LongTextsAreCutAtAWordWithAnEllipsis) {
    std::string exact(220, 'a');
    EXPECT_EQ(excerpt(exact), exact);

    // The last blank within the first 220 characters stands after 150 of them.
    std::string late = std::string(150, 'a') + " " + std::string(149, 'b');
    EXPECT_EQ(excerpt(late), std::string(150, 'a') + "…");
    // After only 100 the hard cut at 220 stays.
    std::string early = std::string(100, 'a') + " " + std::string(199, 'b');
    EXPECT_EQ(excerpt(early), std::string(100, 'a') + " " + std::string(119, 'b') + "…");

    std::string comma = std::string(150, 'a') + ", " + std::string(149, 'b');
    EXPECT_EQ(excerpt(comma), std::string(150, 'a') + "…");
    std::string dollar = std::string(150, 'a') + "$ " + std::string(149, 'b');
    EXPECT_EQ(excerpt(dollar), std::string(150, 'a') + "$…");

    // Characters are user-perceived: 221 accented letters of two scalars each are cut to 220.
    std::string accented;
    for (int i = 0; i < 221; ++i) {
        accented += "e\u0301";
    }
    std::string kept;
    for (int i = 0; i < 220; ++i) {
        kept += "e\u0301";
    }
    EXPECT_EQ(excerpt(accented), kept + "…");
}

TEST(AssistantArticlePreview, PreviewsOfReadAndSavedArticles) {
    GetAlbumArticleOutput read{.success = true, .albumId = 3, .albumName = "Coast", .hasArticle = false};
    EXPECT_EQ(AssistantArticlePreview::fromReadArticle(read), std::nullopt);
    read.hasArticle = true;
    auto preview = AssistantArticlePreview::fromReadArticle(read);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->title, "");
    EXPECT_EQ(preview->excerpt, "");
    EXPECT_EQ(preview->created, std::nullopt);

    SaveAlbumArticleOutput saved{true, 3, "Coast", 8, " \n", 2, "", true};
    auto input =
        JSONValue::object({{"title", "Sea days"}, {"content", "# Sea\n**days**"}, {"language", " en "}});
    auto card = AssistantArticlePreview::fromSavedArticle(saved, input);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "Sea days");
    EXPECT_EQ(card->content, "# Sea\n**days**");
    EXPECT_EQ(card->excerpt, "Sea days");
    EXPECT_EQ(card->language, "en");
    EXPECT_EQ(card->status, AssistantArticlePreview::Status::draft);
    EXPECT_EQ(card->created, true);
    EXPECT_FALSE(card->truncated);
    auto bare = AssistantArticlePreview::fromSavedArticle(saved, std::nullopt);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->title, "");
    EXPECT_EQ(bare->content, "");
    EXPECT_EQ(bare->language, std::nullopt);
    saved.success = false;
    EXPECT_EQ(AssistantArticlePreview::fromSavedArticle(saved, input), std::nullopt);
}
