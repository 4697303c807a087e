/*
 * Checks the pure rules that turn a content width, a screen state or a video into columns, row
 * metrics, grid items, labels and flags, with no widget or event loop involved. Most tests compare
 * whole result structs or tables of cases, so a change to one field or constant shows up as a
 * failed equality. The geometry cases build on each other: a width gives a column count, the count
 * gives an item width and row height, and those give the card frames. The state cases feed the
 * alternatives of the screen's content variant to the snapshot, message and animation rules.
 */
#include "KorvaneApp/VideosScreen/VideosGridRules.h"
#include "Text/Locale.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The size is picked to land on a rounded label: 12,897,485 / 1,048,576 is 12.3, so the card shows
// "12.3 MB". Tests that need another status, size or title overwrite the field afterwards.
VideoSummary video(std::int64_t id) {
    VideoSummary v;
    v.id = id;
    v.title = "Clip " + std::to_string(id);
    v.filename = "clip.mp4";
    v.sizeBytes = 12'897'485;
    v.status = "completed";
    return v;
}

} // namespace

TEST(VideosGridRulesTest, ColumnsFollowTheContentWidth) {
    // Margins of 20 points on each side come off first, so widths up to 40 leave nothing and the
    // count still stays at 1, which keeps later divisions by it valid. At 1000 the remaining 960
    // holds four items of 229.5 and three gaps of 14: 918 + 42.
    struct Case {
        double width;
        int columns;
    } cases[] = {
        {-5, 1}, {0, 1}, {40, 1}, {41, 1}, {300, 1}, {1000, 4}, {595, 2}, {1920, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(videosGridColumns(c.width), c.columns) << c.width;
    }
}

// Placeholders have no text band and keep their fraction; cards add the band under a whole-point
// poster; the message row spans the width.
TEST(VideosGridRulesTest, RowsOfEachSection) {
    using Kind = VideosGridSection::Kind;
    // The metrics read as columns, item width, row height and gap. For a video row at 1000, 229.5
    // * 9 / 16 is 129.09, which becomes 129, and the 44-point text band makes 173. A message row
    // ignores the column count passed in and reports one column.
    struct Case {
        Kind section;
        double width;
        int columns;
        VideosRowMetrics metrics;
    } cases[] = {
        {Kind::videos, 1000, 4, {4, 229.5, 173, 14}},
        {Kind::skeleton, 1000, 4, {4, 229.5, 229.5 * 9 / 16, 14}},
        {Kind::videos, 300, 1, {1, 260, 146 + 44, 14}},
        {Kind::message, 1000, 4, {1, 960, 320, 0}},
        // Nothing left after the margins: items stay a point wide.
        {Kind::videos, 30, 1, {1, 1, 45, 14}},
        {Kind::skeleton, 30, 3, {3, 1, 1, 14}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(videosRowMetrics(c.section, c.width, c.columns), c.metrics) << c.width << " " << c.columns;
    }

    // Each frame starts one item width plus one gap after the last, from the left margin: 20, then
    // 20 + 243.5 = 263.5, then 507.
    EXPECT_EQ(
        cardFrames(3, 229.5, 14, 173),
        (std::vector<VideoCardFrame>{{20, 0, 229.5, 173}, {263.5, 0, 229.5, 173}, {507, 0, 229.5, 173}}));
    EXPECT_TRUE(cardFrames(0, 100, 14, 50).empty());
}

TEST(VideosGridRulesTest, TheSnapshotHoldsOneSectionPerContent) {
    using Item = VideosGridItem;
    const auto first = videosGridSnapshot(VideosScreenState::Loading{}, videosInitialColumns);
    ASSERT_EQ(first.sections, std::vector{VideosGridSection::Kind::skeleton});
    // Stops the test here if the count is wrong, because the loop below indexes nine items. Nine
    // is three rows of the three initial columns; five columns give fifteen.
    ASSERT_EQ(first.items[0].size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(first.items[0][std::size_t(i)], (Item{Item::Kind::skeleton, i, {}}));
    }
    EXPECT_EQ(videosGridSnapshot(VideosScreenState::Loading{}, 5).items[0].size(), 15u);

    // Video items keep the model's order and carry index 0, so the video itself is what tells them
    // apart; only placeholders are numbered.
    const auto grid = videosGridSnapshot(VideosScreenState::Grid{{video(7), video(3)}}, 4);
    ASSERT_EQ(grid.sections, std::vector{VideosGridSection::Kind::videos});
    EXPECT_EQ(grid.items[0],
              (std::vector<Item>{{Item::Kind::video, 0, video(7)}, {Item::Kind::video, 0, video(3)}}));

    for (const VideosScreenState::Content& content :
         {VideosScreenState::Content(VideosScreenState::Empty{}),
          VideosScreenState::Content(VideosScreenState::Failed{"x"})}) {
        const auto message = videosGridSnapshot(content, 4);
        EXPECT_EQ(message.sections, std::vector{VideosGridSection::Kind::message});
        EXPECT_EQ(message.items, (std::vector<std::vector<Item>>{{{Item::Kind::message, 0, {}}}}));
    }
    // A retitled video is another item.
    VideoSummary retitled = video(7);
    retitled.title = "Beach";
    // Both items hold id 7, so the comparison must look at the video's other fields too.
    EXPECT_NE((Item{Item::Kind::video, 0, video(7)}), (Item{Item::Kind::video, 0, retitled}));
}

TEST(VideosGridRulesTest, FooterAndChipFollowTheirStates) {
    using LoadMore = VideosScreenState::LoadMore;
    // The first field means hidden here, whereas in the chip's look below it means shown. A hidden
    // footer still keeps its title and is disabled.
    EXPECT_EQ(videosFooterLook(LoadMore::hidden), (VideosFooterLook{true, "Load more", false}));
    EXPECT_EQ(videosFooterLook(LoadMore::available), (VideosFooterLook{false, "Load more", true}));
    EXPECT_EQ(videosFooterLook(LoadMore::loading), (VideosFooterLook{false, "Loading…", false}));

    EXPECT_EQ(videosChipLook("Uploading 3 videos"), (VideosChipLook{true, "Uploading 3 videos", 44}));
    EXPECT_EQ(videosChipLook(std::nullopt), (VideosChipLook{false, "", 0}));
}

TEST(VideosGridRulesTest, MessageTextsAndAnimation) {
    const auto failed = videosMessageTexts(VideosScreenState::Failed{"The network is offline."});
    EXPECT_EQ(failed.symbol, "arrow.clockwise");
    EXPECT_EQ(failed.title, "Couldn't load your videos");
    EXPECT_EQ(failed.message, "The network is offline.");
    EXPECT_EQ(failed.button, "Try again");
    EXPECT_TRUE(failed.linkText.empty());
    // The announcement joins the failure title and the reason with a full stop and a space.
    EXPECT_EQ(videosFailureAnnouncement("The network is offline."),
              "Couldn't load your videos. The network is offline.");

    const auto empty = videosMessageTexts(VideosScreenState::Empty{});
    EXPECT_EQ(empty.symbol, "film");
    EXPECT_EQ(empty.title, "No videos yet");
    EXPECT_EQ(empty.message, "");
    EXPECT_EQ(empty.button, std::nullopt);
    // The brackets are added by the test to mark where the link begins and ends; the texts
    // themselves hold none.
    EXPECT_EQ(empty.linkPrefix + "[" + empty.linkText + "]" + empty.linkSuffix,
              "Drop videos or folders anywhere in this window, or use Add Files… — they are checked on the "
              "[Upload] page and sent alongside your photos.");

    using S = VideosScreenState;
    const S::Content two = S::Grid{{video(1), video(2)}}, one = S::Grid{{video(1)}};
    // Only a step from one grid to a shorter grid animates, and only with motion allowed. A first
    // state, a growing or equal list, and a change from or to a state without cards apply at once.
    struct Case {
        std::optional<S::Content> previous;
        S::Content next;
        bool reduceMotion;
        bool animates;
    } cases[] = {
        {two, one, false, true},
        {two, one, true, false},
        {one, two, false, false},
        {two, two, false, false},
        {std::nullopt, one, false, false},
        {S::Content(S::Loading{}), one, false, false},
        {two, S::Content(S::Empty{}), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(videosGridAnimates(c.previous, c.next, c.reduceMotion), c.animates);
    }
}

TEST(VideosGridRulesTest, CardTexts) {
    // A named locale keeps the decimal point in "12.3 MB" independent of the machine's settings.
    const Text::Locale locale = Text::Locale::named("en_US");
    // A duration of 0 still gets a "0:00" badge; only a missing one drops the badge and its part
    // of the poster label. The status match is exact, so "Completed" with a capital counts as
    // processing, as does an unknown status. Sizes step by 1024: 1536 bytes read "1.5 KB".
    struct Case {
        std::optional<double> duration;
        std::string status;
        double size;
        std::optional<std::string> badge;
        std::string detail;
        std::string posterLabel;
    } cases[] = {
        {3725, "completed", 12'897'485, "1:02:05", "12.3 MB", "Beach, 1:02:05"},
        {65, "pending", 12'897'485, "1:05", "12.3 MB · Processing", "Beach, 1:05"},
        {0, "completed", 0, "0:00", "0 B", "Beach, 0:00"},
        {std::nullopt, "failed", 0, std::nullopt, "0 B · Couldn't process", "Beach"},
        {std::nullopt, "transcoding", 1536, std::nullopt, "1.5 KB · Processing", "Beach"},
        {std::nullopt, "Completed", 1536, std::nullopt, "1.5 KB · Processing", "Beach"},
    };
    for (const auto& c : cases) {
        VideoSummary v = video(1);
        v.title = "Beach";
        v.durationSeconds = c.duration;
        v.status = c.status;
        v.sizeBytes = c.size;
        const auto texts = videoCardTexts(v, locale);
        EXPECT_EQ(texts.duration, c.badge) << c.status;
        EXPECT_EQ(texts.detail, c.detail) << c.status;
        EXPECT_EQ(texts.posterLabel, c.posterLabel) << c.status;
        EXPECT_EQ(texts.deleteLabel, "Delete Beach");
    }

    // Spaces only: the card reads the file name, the button the title as stored.
    VideoSummary blank = video(1);
    blank.title = "   ";
    EXPECT_EQ(videoCardTexts(blank, locale).title, "clip.mp4");
    EXPECT_EQ(videoCardTexts(blank, locale).deleteLabel, "Delete    ");

    // The poster: no source without a thumbnail (the film glyph shows); a text that is no URL
    // gives a source without one (the glyph stays hidden); the aspect needs both sides.
    VideoSummary poster = video(1);
    EXPECT_EQ(videoCardTexts(poster, locale).source, std::nullopt);
    EXPECT_FALSE(videoCardTexts(poster, locale).glyphHidden);
    poster.thumbnailUrl = "not a url";
    EXPECT_EQ(videoCardTexts(poster, locale).source, RemoteImageSource{});
    EXPECT_TRUE(videoCardTexts(poster, locale).glyphHidden);
    poster.thumbnailUrl = "https://cdn.example/t.jpg";
    poster.width = 1920;
    poster.height = 1080;
    EXPECT_EQ(videoCardTexts(poster, locale).source,
              (RemoteImageSource{"https://cdn.example/t.jpg", std::nullopt, 0, 1920.0 / 1080.0}));
    poster.height = 0;
    // A zero height leaves the aspect unset instead of dividing by it, while the source itself
    // stays because the thumbnail address is still there.
    EXPECT_EQ(videoCardTexts(poster, locale).source->aspect, std::nullopt);
}
