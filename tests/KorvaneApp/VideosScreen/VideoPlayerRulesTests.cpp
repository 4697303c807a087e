/*
 * Checks the rules behind the video player as plain functions: values go in, and the returned
 * state, key action, neighbours or text is compared with the expected one. No window, service or
 * media stack is made here. Small builders supply videos and details whose contents follow from
 * their arguments. The state and key rules run through tables of cases, while the list walk and
 * the texts are checked call by call.
 */
#include "KorvaneApp/VideosScreen/VideoPlayerRules.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The title follows the id, so video(3) is "Clip 3". Fields not set here keep the defaults of
// VideoSummary, and a test that depends on a date, duration or size sets it itself.
VideoSummary video(std::int64_t id, std::string status = "completed") {
    VideoSummary v;
    v.id = id;
    v.title = "Clip " + std::to_string(id);
    v.filename = "clip.mp4";
    v.status = std::move(status);
    return v;
}

// An empty url stands for a service that has no file yet. The video inside has id 1 and no size or
// duration of its own, so the subtitle test replaces it.
VideoDetail videoDetail(std::optional<std::string> url, std::string status) {
    VideoDetail d;
    d.video = video(1, std::move(status));
    d.url = std::move(url);
    return d;
}

// Ids run upwards from 1 without gaps, so the video with id n sits at index n - 1 and an id above
// the count is one that isn't loaded. A count of 0 gives an empty list.
std::vector<VideoSummary> list(int count) {
    std::vector<VideoSummary> all;
    for (int id = 1; id <= count; ++id) {
        all.push_back(video(id));
    }
    return all;
}

} // namespace

// The first row that holds wins: a file plays unless it proved unplayable; without a file the
// service's status picks the text; a failure of the detail offers a retry.
TEST(VideoPlayerRulesTest, TheStateAndItsTextsFollowTheDetail) {
    const std::string url = "https://cdn.example/clip.mp4";
    // Rows are filled by position: the first three members are the arguments of videoPlayerState
    // in order, the last is its expected result.
    struct Case {
        std::optional<VideoDetail> detail;
        std::optional<std::string> failure;
        bool unplayable;
        VideoPlayerState expected;
    };
    // The unplayable row has a detail with a url, yet its expected state carries none: the url is
    // handed on only in the playing state. The closing flag is true in the failure row alone.
    const std::vector<Case> cases = {
        {videoDetail(url, "completed"),
         std::nullopt,
         false,
         {VideoPlayerPhase::playing, url, std::nullopt, false}},
        {videoDetail(std::nullopt, "failed"),
         std::nullopt,
         false,
         {VideoPlayerPhase::processing, std::nullopt, "This video couldn't be processed, so it can't play.",
          false}},
        {videoDetail(std::nullopt, "pending"),
         std::nullopt,
         false,
         {VideoPlayerPhase::processing, std::nullopt,
          "This video is still processing. It plays once the server is done with it.", false}},
        // Only "failed" exactly is the failed text.
        {videoDetail(std::nullopt, ""),
         std::nullopt,
         false,
         {VideoPlayerPhase::processing, std::nullopt,
          "This video is still processing. It plays once the server is done with it.", false}},
        {videoDetail(std::nullopt, "FAILED"),
         std::nullopt,
         false,
         {VideoPlayerPhase::processing, std::nullopt,
          "This video is still processing. It plays once the server is done with it.", false}},
        {videoDetail(url, "completed"),
         std::nullopt,
         true,
         {VideoPlayerPhase::unplayable, std::nullopt, "This video can't play here.", false}},
        {std::nullopt,
         "Couldn't load this video",
         false,
         {VideoPlayerPhase::failed, std::nullopt, "Couldn't load this video", true}},
        {std::nullopt, std::nullopt, false, {VideoPlayerPhase::loading, std::nullopt, std::nullopt, false}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The index, counted from 0, names the failing row, and EXPECT lets the remaining rows
        // run.
        EXPECT_EQ(videoPlayerState(c.detail, c.failure, c.unplayable), c.expected) << "case " << i;
    }
}

// Space plays and pauses while there is a player and closes while there is none; nothing held
// with a modifier is the player's.
TEST(VideoPlayerRulesTest, KeysCloseOrTogglePlaybackOnlyWithoutModifiers) {
    struct Case {
        VideoKeyPress press;
        bool hasPlayer;
        VideoPlayerKey expected;
    };
    // The key text must match as a whole: two spaces are unhandled where one toggles playback.
    // Escape closes with or without a player, but the first flag of a press, the modifier,
    // overrides both keys.
    const std::vector<Case> cases = {
        {{false, false, " "}, true, VideoPlayerKey::togglePlayback},
        {{false, false, " "}, false, VideoPlayerKey::close},
        {{true, false, " "}, true, VideoPlayerKey::unhandled},
        {{true, false, " "}, false, VideoPlayerKey::unhandled},
        {{false, true, "\x1b"}, true, VideoPlayerKey::close},
        {{false, true, "\x1b"}, false, VideoPlayerKey::close},
        {{true, true, "\x1b"}, false, VideoPlayerKey::unhandled},
        {{false, false, "k"}, true, VideoPlayerKey::unhandled},
        {{false, false, "  "}, true, VideoPlayerKey::unhandled},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(videoPlayerKeyAction(cases[i].press, cases[i].hasPlayer), cases[i].expected)
            << "case " << i;
    }
}

// The walk through the loaded list: no previous at the first, no next at the last, neither for a
// video not loaded; stepping onto one of the last three asks for the next page.
TEST(VideoPlayerRulesTest, PreviousAndNextWalkTheLoadedListAndAskForMoreNearItsEnd) {
    const auto six = list(6);
    // The flags tell where the walk is blocked, not where it can go: {true, false} at the first
    // video means no previous one. A single video is blocked both ways.
    EXPECT_EQ(videoNeighbours(six, 1), (VideoNeighbours{true, false}));
    EXPECT_EQ(videoNeighbours(six, 3), (VideoNeighbours{false, false}));
    EXPECT_EQ(videoNeighbours(six, 6), (VideoNeighbours{false, true}));
    EXPECT_EQ(videoNeighbours(six, 42), (VideoNeighbours{true, true}));
    EXPECT_EQ(videoNeighbours(list(1), 1), (VideoNeighbours{true, true}));

    // The empty result covers both the first video and one that isn't loaded.
    EXPECT_EQ(previousVideoID(six, 1), std::nullopt);
    EXPECT_EQ(previousVideoID(six, 4), 3);
    EXPECT_EQ(previousVideoID(six, 42), std::nullopt);

    // The flag depends on the video stepped onto, not the one left: from 2 the step lands on 3,
    // just before the last three of six, so no page is asked for yet.
    EXPECT_EQ(nextVideo(six, 1), (NextVideo{2, false}));
    EXPECT_EQ(nextVideo(six, 2), (NextVideo{3, false}));
    // 4, 5 and 6 are the last three.
    EXPECT_EQ(nextVideo(six, 3), (NextVideo{4, true}));
    EXPECT_EQ(nextVideo(six, 5), (NextVideo{6, true}));
    EXPECT_EQ(nextVideo(six, 6), std::nullopt);
    EXPECT_EQ(nextVideo(six, 42), std::nullopt);
}

TEST(VideoPlayerRulesTest, TitleSubtitleAndTimes) {
    // A fixed locale and time zone keep the dates independent of the machine's settings.
    const auto english = Text::Locale::named("en_US");
    const auto utc = *Text::TimeZone::named("UTC");
    EXPECT_EQ(videoPlayerTitle(std::nullopt), "Video");
    VideoSummary untitled = video(1);
    // A title of nothing but white space counts as missing, so the filename takes its place.
    untitled.title = "  \n";
    untitled.filename = "beach.mov";
    EXPECT_EQ(videoPlayerTitle(untitled), "beach.mov");

    // No duration, no detail and no date: no subtitle.
    VideoSummary bare = video(1);
    // Zero means no date here; it isn't shown as the start of 1970.
    bare.createdAt = 0;
    EXPECT_EQ(videoPlayerSubtitle(bare, std::nullopt, utc, english), std::nullopt);
    EXPECT_EQ(videoPlayerSubtitle(std::nullopt, std::nullopt, utc, english), std::nullopt);

    VideoSummary full = video(1);
    // 3725 seconds are 1 × 3600 + 2 × 60 + 5, hence 1:02:05.
    full.durationSeconds = 3725;
    full.width = 1920;
    full.height = 1080;
    full.createdAt = 1718900000;
    VideoDetail loaded = videoDetail("https://cdn.example/a.mp4", "completed");
    loaded.video = full;
    loaded.frameRate = 29.97;
    const auto withDetail = videoPlayerSubtitle(full, loaded, utc, english);
    // Ends the test when there is no subtitle, because the next check dereferences it.
    ASSERT_TRUE(withDetail);
    EXPECT_TRUE(withDetail->starts_with("1:02:05 · 1920 × 1080 · 29.97 fps · ")) << *withDetail;
    // The recording time stands before the upload's.
    loaded.recordedAt = 1500000000;
    // The expected date comes from the same formatter, so this pins which timestamp is chosen and
    // not how it is written.
    EXPECT_EQ(videoPlayerSubtitle(full, loaded, utc, english),
              "1:02:05 · 1920 × 1080 · 29.97 fps · " + *formatTimestamp(1500000000, utc, english));
    // The summary has a width and height too, but the size and frame rate appear only once the
    // detail is given.
    EXPECT_EQ(videoPlayerSubtitle(full, std::nullopt, utc, english),
              "1:02:05 · " + *formatTimestamp(1718900000, utc, english));

    EXPECT_EQ(videoPlaybackTimes(0, 0), "0:00 / 0:00");
    // The fraction of 42.4 isn't shown, and 125 seconds become 2:05.
    EXPECT_EQ(videoPlaybackTimes(42.4, 125), "0:42 / 2:05");
}
