/*
 * Checks the rules that turn a video's summary and an optional detail into the inspector's
 * contents: its blocks, facts, rows and play button, and also the sentence of the delete sheet.
 * The functions take and return plain values, so no window, loop or server is needed. Shared
 * builders supply one complete video and detail; the cases alter a few fields and mostly compare
 * whole lists, so an extra entry or a changed order fails as well. Locale and time zone are passed
 * in, which keeps the expected texts independent of the machine.
 */
#include "KorvaneApp/VideosScreen/VideoDeleteSheet.h"
#include "KorvaneApp/VideosScreen/VideoInspectorRules.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace korvane;

namespace {

using B = VideoInspectorBlock;
using K = VideoInspectorRow::Kind;
constexpr auto browser = VideoInspectorMode::browser;
constexpr auto player = VideoInspectorMode::player;

// The baseline summary. Its numbers give the texts expected below: 1536 bytes / 1024 = 1.5 KB, and
// 65 seconds = 1:05. The description stays unset, so no description block appears unless a test
// sets one.
VideoSummary video(std::string status = "completed") {
    VideoSummary v;
    v.id = 7;
    v.title = "Beach";
    v.filename = "beach.mov";
    v.sizeBytes = 1536;
    v.durationSeconds = 65;
    v.width = 1920;
    v.height = 1080;
    v.status = std::move(status);
    v.createdAt = 1718900000;
    return v;
}

// The detail carries its own copy of the baseline summary. Tests that change the outer summary
// leave this copy alone, which shows that status and upload time are read from the outer one.
VideoDetail fullDetail() {
    VideoDetail d;
    d.video = video();
    d.frameRate = 29.97;
    d.containerFormat = "mp4";
    d.videoCodec = "h264";
    d.audioCodec = "aac";
    d.hasAudio = true;
    d.bitrateBps = 12'345'678;
    d.recordedAt = 1500000000;
    d.journeys = {{5, "Lisbon"}, {9, "Porto"}};
    return d;
}

// By default there is no detail, no load running and no error, the state in which neither spinner
// nor error block is due.
VideoInspectorContent content(VideoSummary v, std::optional<VideoDetail> d = std::nullopt,
                              bool loading = false, std::optional<std::string> error = std::nullopt) {
    return {std::move(v), std::move(d), loading, std::move(error)};
}

std::vector<std::string> names(const std::vector<VideoInspectorRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        out.push_back(row.name);
    }
    return out;
}

} // namespace

// The spinner stands for a load outstanding, the error block for a failed one; a detail that is
// there hides both whatever the flags say. The browser frames the column with the poster, the
// title and the actions; the player has none of them.
TEST(VideoInspectorRulesTest, TheBlocksFollowTheModeAndTheLoad) {
    VideoSummary described = video();
    // Setting the field is what counts, not its length.
    described.description = "";
    struct Case {
        const char* name;
        VideoInspectorContent content;
        VideoInspectorMode mode;
        std::vector<B> blocks;
    };
    // In the first case a new load runs while an old error is still present: the spinner shows and
    // the error doesn't. The player case has no detail, so its description block must come from
    // the summary.
    const std::vector<Case> cases = {
        {"loading",
         content(video(), std::nullopt, true, "old failure"),
         browser,
         {B::poster, B::title, B::facts, B::details, B::spinner, B::actions}},
        {"failed",
         content(video(), std::nullopt, false, "Offline"),
         browser,
         {B::poster, B::title, B::facts, B::details, B::error, B::actions}},
        {"detail wins",
         content(video(), fullDetail(), true, "Offline"),
         browser,
         {B::poster, B::title, B::facts, B::details, B::actions}},
        {"neither", content(video()), browser, {B::poster, B::title, B::facts, B::details, B::actions}},
        {"an empty description is still one",
         content(described, fullDetail()),
         browser,
         {B::poster, B::title, B::facts, B::details, B::description, B::actions}},
        {"player",
         content(described, std::nullopt, false, "Offline"),
         player,
         {B::facts, B::details, B::description, B::error}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(videoInspectorBlocks(c.content, c.mode), c.blocks) << c.name;
    }
}

TEST(VideoInspectorRulesTest, TheFactsReadADashForWhatIsMissing) {
    const Text::Locale english = Text::Locale::named("en_US");
    // Keeps just the values, in order; nullopt marks a fact that is missing.
    const auto values = [&](VideoSummary v, std::optional<VideoDetail> d) {
        std::vector<std::optional<std::string>> out;
        for (const auto& fact : videoInspectorFacts(content(std::move(v), std::move(d)), english)) {
            out.push_back(fact.value);
        }
        return out;
    };
    // Changes a fresh copy of the baseline, so no case sees another's edits.
    const auto with = [](auto change) {
        VideoSummary v = video();
        change(v);
        return v;
    };
    const auto rate = [](std::optional<double> fps) {
        VideoDetail d = fullDetail();
        d.frameRate = fps;
        return d;
    };
    using V = std::vector<std::optional<std::string>>;
    // Serves both as a missing detail and as a missing value in the table.
    const auto none = std::nullopt;
    struct Case {
        const char* name;
        VideoSummary video;
        std::optional<VideoDetail> detail;
        V values;
    };
    // Lengths gain an hours part when needed: 3725 = 3600 + 2 × 60 + 5 gives 1:02:05. Frame rates
    // keep at most two decimals, so 23.976 becomes 23.98 and 30 stays 30.
    const std::vector<Case> cases = {
        {"all", video(), fullDetail(), V{"1:05", "1.5 KB", "1920×1080", "29.97 fps"}},
        {"no detail: no frame rate", video(), none, V{"1:05", "1.5 KB", "1920×1080", none}},
        {"zero length", with([](VideoSummary& v) { v.durationSeconds = 0; }), rate(30),
         V{"0:00", "1.5 KB", "1920×1080", "30 fps"}},
        {"an hour and more", with([](VideoSummary& v) { v.durationSeconds = 3725; }), rate(23.976),
         V{"1:02:05", "1.5 KB", "1920×1080", "23.98 fps"}},
        {"nothing known", with([](VideoSummary& v) {
             // Zero means different things here: a length of 0 is a real 0:00 and must be unset to
             // be missing, while a size of 0 counts as unknown. A width of 0 drops the whole
             // resolution although the height is known, and an infinite frame rate is dropped like
             // one of 0.
             v.durationSeconds.reset();
             v.sizeBytes = 0;
             v.width = 0;
         }),
         rate(std::numeric_limits<double>::infinity()), V{none, none, none, none}},
        {"no height", with([](VideoSummary& v) { v.height.reset(); }), rate(0),
         V{"1:05", "1.5 KB", none, none}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(values(c.video, c.detail), c.values) << c.name;
    }

    // A missing value is spoken as "unknown" and the fact keeps its place, so there are four facts
    // even without a width or a detail.
    const auto facts = videoInspectorFacts(content(with([](VideoSummary& v) { v.width.reset(); })), english);
    ASSERT_EQ(facts.size(), 4u);
    EXPECT_EQ(facts[0].accessibilityLabel(), "Length: 1:05");
    EXPECT_EQ(facts[2].accessibilityLabel(), "Resolution: unknown");
    EXPECT_EQ(facts[3].label, "Frame rate");
}

TEST(VideoInspectorRulesTest, TheDetailRowsAppearOnlyWithSomethingToSay) {
    const Text::Locale english = Text::Locale::named("en_US");
    const Text::TimeZone utc = Text::TimeZone::utc();

    const auto full = videoInspectorRows(content(video(), fullDetail()), browser, utc, english);
    ASSERT_EQ(names(full),
              (std::vector<std::string>{"Recorded", "Uploaded", "Format", "Bitrate", "Journey"}));
    // The expected text comes from the same formatter, so this pins which time, zone and locale
    // are used, not how a timestamp looks.
    EXPECT_EQ(full[0],
              (VideoInspectorRow{"Recorded", K::text, *formatTimestamp(1500000000, utc, english), {}}));
    EXPECT_EQ(full[1].value, *formatTimestamp(1718900000, utc, english));
    // Container, video codec and audio codec, in that order and in upper case.
    EXPECT_EQ(full[2], (VideoInspectorRow{"Format", K::mono, "MP4 · H264 · AAC", {}}));
    EXPECT_EQ(full[3], (VideoInspectorRow{"Bitrate", K::mono, "12.3 Mbps", {}}));
    // One row for any number of journeys, in the detail's order.
    EXPECT_EQ(full[4], (VideoInspectorRow{"Journey", K::journeys, "", fullDetail().journeys}));

    // The player adds the file line; a video not processed says so.
    const auto inPlayer = videoInspectorRows(content(video("pending")), player, utc, english);
    // Without a detail, the recording time, format, bitrate and journeys have no source and their
    // rows are left out.
    ASSERT_EQ(names(inPlayer), (std::vector<std::string>{"Uploaded", "File", "Status"}));
    EXPECT_EQ(inPlayer[1], (VideoInspectorRow{"File", K::mono, "beach.mov · 1.5 KB", {}}));
    EXPECT_EQ(inPlayer[2].value, "Processing");

    struct Case {
        const char* name;
        std::function<void(VideoSummary&, VideoDetail&)> change;
        std::vector<std::string> rows;
        // Left empty when no Status row is expected.
        std::optional<std::string> status;
    };
    // A failed video has its own text, while a state the rules don't name, such as "transcoding",
    // reads as Processing, just like "pending" above. The Status row goes before the journeys.
    const std::vector<Case> cases = {
        {"failed",
         [](VideoSummary& v, VideoDetail&) { v.status = "failed"; },
         {"Recorded", "Uploaded", "Format", "Bitrate", "Status", "Journey"},
         "Couldn't process"},
        {"another state",
         [](VideoSummary& v, VideoDetail&) { v.status = "transcoding"; },
         {"Recorded", "Uploaded", "Format", "Bitrate", "Status", "Journey"},
         "Processing"},
        {"no times, no journeys, no bitrate, no format",
         [](VideoSummary& v, VideoDetail& d) {
             // Each source is made unusable in its own way: zero and NaN times, an empty journey
             // list, a negative bitrate, a blank container and an unset codec. The audio codec is
             // still "aac", so only the cleared audio flag keeps a Format row from appearing.
             v.createdAt = 0;
             d.recordedAt = std::numeric_limits<double>::quiet_NaN();
             d.journeys.clear();
             d.bitrateBps = -1;
             d.containerFormat = " ";
             d.videoCodec.reset();
             d.hasAudio = false;
         },
         {},
         std::nullopt},
    };
    for (const auto& c : cases) {
        VideoSummary v = video();
        VideoDetail d = fullDetail();
        c.change(v, d);
        const auto rows = videoInspectorRows(content(v, d), browser, utc, english);
        EXPECT_EQ(names(rows), c.rows) << c.name;
        if (c.status) {
            // Index 4 follows Recorded, Uploaded, Format and Bitrate, which these cases leave in
            // place.
            EXPECT_EQ(rows[4].value, *c.status) << c.name;
        }
    }
    // Only a completed video can be played; a failed one is refused just like one still pending.
    EXPECT_TRUE(videoInspectorShowsPlay(video("completed")));
    EXPECT_FALSE(videoInspectorShowsPlay(video("failed")));
    EXPECT_FALSE(videoInspectorShowsPlay(video("pending")));
}

// The format and bitrate texts the rows show, at the edges where their rounding turns.
TEST(VideoInspectorRulesTest, TheFormatAndBitrateTextsRoundAtTheirEdges) {
    const Text::Locale english = Text::Locale::named("en_US");
    const Text::TimeZone utc = Text::TimeZone::utc();
    // Finds a row by name, so these checks don't depend on its position. An absent row gives
    // nullopt, which fails the comparison instead of reading past the list.
    const auto row = [&](const VideoDetail& d, const std::string& name) -> std::optional<std::string> {
        for (const auto& r : videoInspectorRows(content(video(), d), browser, utc, english)) {
            if (r.name == name) {
                return r.value;
            }
        }
        return std::nullopt;
    };
    struct Case {
        double bps;
        const char* text;
    };
    // The unit is chosen before rounding: 999,600 is below a million, so it stays in kbps and
    // 999.6 rounds up to 1000. From 1,000,000 on it is Mbps with at most one decimal: 12.345678
    // gives 12.3, and a whole 1 has no ".0".
    for (const Case c : {Case{999'600, "1000 kbps"}, Case{1'000'000, "1 Mbps"}, Case{12'345'678, "12.3 Mbps"},
                         Case{640'400, "640 kbps"}}) {
        VideoDetail d = fullDetail();
        d.bitrateBps = c.bps;
        EXPECT_EQ(row(d, "Bitrate"), std::optional<std::string>(c.text)) << c.bps;
    }
    VideoDetail quiet = fullDetail();
    // The codec name is still set; the flag alone removes it from the text.
    quiet.hasAudio = false;
    EXPECT_EQ(row(quiet, "Format"), "MP4 · H264");
    VideoDetail same = fullDetail();
    // Once trimmed and put in upper case, this equals the container "mp4", so the name is shown
    // once rather than as "MP4 · MP4".
    same.videoCodec = " MP4";
    EXPECT_EQ(row(same, "Format"), "MP4 · AAC");
}

TEST(VideoDeleteSheetTextTest, TheTitleStandsInCurlyQuotesAsStored) {
    struct Case {
        const char* title;
        const char* text;
    };
    // The title is not trimmed or replaced: its spaces stay inside the quotes, and an empty title
    // leaves the two quotes side by side.
    for (const Case c :
         {Case{"Beach", "\u201CBeach\u201D and its thumbnail will be permanently removed."},
          Case{"", "\u201C\u201D and its thumbnail will be permanently removed."},
          Case{"  Sea ", "\u201C  Sea \u201D and its thumbnail will be permanently removed."}}) {
        EXPECT_EQ(videoDeleteInformativeText(c.title), c.text) << c.title;
    }
}
