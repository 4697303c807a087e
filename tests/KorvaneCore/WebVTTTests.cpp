#include "KorvaneCore/video/WebVTT.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;

namespace {

TEST(WebVTT, Timestamps) {
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"1:02:03.5", 3723.5},
        {"02:03", 123},
        {"00:01,500", 1.5},
        {"1,500", std::nullopt}, // seconds alone
        {"00:00:01,500", 1.5},
        {"1::02:03.5", 3723.5}, // two colons in a row count as one
        {"00:60.000", std::nullopt},
        {"00:59:60", std::nullopt},
        {"60:00.000", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"3.5", std::nullopt},
        {"", std::nullopt},
        {"-1:00:00", std::nullopt},
        {"+1:+02:03", 3723},
        {"00:-1", std::nullopt},
        {"aa:01", std::nullopt},
        {"00:01x", std::nullopt},
        {"00: 01", std::nullopt},
        // Hours beyond 64 bits, and hours whose seconds overflow, fail.
        {"99999999999999999999:00:00", std::nullopt},
        {"9223372036854775807:00:00", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WebVTT::parseTimestamp(c.text), c.seconds) << c.text;
    }
    EXPECT_EQ(WebVTT::parseTimestamp("1000000:00:00"), 3.6e9);
}

TEST(WebVTT, TimingLines) {
    using Timing = std::optional<std::pair<double, double>>;
    EXPECT_EQ(WebVTT::parseTiming("00:01.000 --> 00:04.000"), (Timing{{1, 4}}));
    EXPECT_EQ(WebVTT::parseTiming("\u00a000:01.000\t-->   00:04.000 align:start position:10%"),
              (Timing{{1, 4}}));
    EXPECT_EQ(WebVTT::parseTiming("00:01.000 --> "), std::nullopt);
    EXPECT_EQ(WebVTT::parseTiming("00:01.000 --> 00:02.000 --> 00:03.000"), std::nullopt);
    EXPECT_EQ(WebVTT::parseTiming("00:01.000 -> 00:02.000"), std::nullopt);
}

TEST(WebVTT, ReadsCueBlocksAndPassesOverTheRest) {
    EXPECT_TRUE(WebVTT::parse("").empty());
    EXPECT_TRUE(WebVTT::parse("WEBVTT\n\nNOTE nothing timed here\n").empty());

    EXPECT_EQ(WebVTT::parse("WEBVTT\n\n00:01.000 --> 00:04.000\nHello\n"),
              (std::vector<WebVTTCue>{{1, 4, "Hello"}}));
    // Without the blank line the signature line is the cue's identifier.
    EXPECT_EQ(WebVTT::parse("WEBVTT\n00:01.000 --> 00:04.000\nHello"),
              (std::vector<WebVTTCue>{{1, 4, "Hello"}}));
    // An identifier, two text lines, CR LF line ends.
    EXPECT_EQ(WebVTT::parse("intro\r\n00:00:01.000 --> 00:00:02.000 line:0\r\nOne\r\nTwo\r\n"),
              (std::vector<WebVTTCue>{{1, 2, "One\nTwo"}}));
    // Lone CRs end lines too.
    EXPECT_EQ(WebVTT::parse("00:01.000 --> 00:02.000\rOne\r\rx\r00:03.000 --> 00:04.000\rTwo"),
              (std::vector<WebVTTCue>{{1, 2, "One"}, {3, 4, "Two"}}));
    // Two lines before the timing line: no cue.
    EXPECT_TRUE(WebVTT::parse("a\nb\n00:01.000 --> 00:04.000\nHello").empty());
    // A start after the end gives none; a start equal to the end a cue of no length.
    EXPECT_TRUE(WebVTT::parse("00:05.000 --> 00:04.000\nBackwards").empty());
    EXPECT_EQ(WebVTT::parse("00:04.000 --> 00:04.000\nFlash"), (std::vector<WebVTTCue>{{4, 4, "Flash"}}));
    // A cue without text, and a text line that itself holds "-->".
    EXPECT_EQ(WebVTT::parse("00:01.000 --> 00:02.000\n\n00:03.000 --> 00:04.000\nA --> B"),
              (std::vector<WebVTTCue>{{1, 2, ""}, {3, 4, "A --> B"}}));
    // Blank lines of spaces inside a block are passed over.
    EXPECT_EQ(WebVTT::parse("00:01.000 --> 00:02.000\n \nOne"), (std::vector<WebVTTCue>{{1, 2, "One"}}));
}

TEST(WebVTT, CleansTextLines) {
    const auto text = [](const std::string& line) {
        const auto cues = WebVTT::parse("00:01.000 --> 00:02.000\n" + line);
        return cues.size() == 1 ? cues[0].text : std::string("(no cue)");
    };
    EXPECT_EQ(text("<v Ann>Fish &amp; chips</v>"), "Fish & chips");
    EXPECT_EQ(text("&amp;lt;"), "&lt;");
    EXPECT_EQ(text("&lt;b&gt; &nbsp;&lrm;&rlm;"), "<b> \u00a0\u200e\u200f");
    EXPECT_EQ(text("  <c.loud>Hey</c> <00:00:01.500>you\t"), "Hey you");
    EXPECT_EQ(text("1 < 2"), "1 < 2");
    EXPECT_EQ(text("a <b>c<d"), "a c<d");
    // A line of tags alone becomes an empty line in the cue.
    EXPECT_EQ(text("<i></i>\nafter"), "\nafter");
}

TEST(WebVTT, SortsByStartKeepingTextOrderForEqualStarts) {
    const auto cues = WebVTT::parse("00:05.000 --> 00:06.000\nC\n\n00:01.000 --> 00:03.000\nA\n\n"
                                    "00:01.000 --> 00:02.000\nB");
    EXPECT_EQ(cues, (std::vector<WebVTTCue>{{1, 3, "A"}, {1, 2, "B"}, {5, 6, "C"}}));
}

TEST(WebVTT, LooksUpTheLatestCueToStart) {
    const std::vector<WebVTTCue> cues{{0, 2, "first"}, {1, 5, "second"}};
    EXPECT_EQ(WebVTT::cue(1.5, cues), (WebVTTCue{1, 5, "second"}));
    EXPECT_EQ(WebVTT::cue(0.5, cues), (WebVTTCue{0, 2, "first"}));
    EXPECT_EQ(WebVTT::cue(5, cues), std::nullopt);
    EXPECT_EQ(WebVTT::cue(-1, cues), std::nullopt);
    // The latest to start has ended: none, though the earlier, longer cue covers the time.
    EXPECT_EQ(WebVTT::cue(5, {{0, 10, "long"}, {3, 4, "short"}}), std::nullopt);
    EXPECT_EQ(WebVTT::cue(1, {}), std::nullopt);
}

TEST(WebVTT, ReadsAHundredThousandCues) {
    // A quadratic reader (re-scanning the text for every block) would take minutes here.
    std::string text = "WEBVTT\n\n";
    const int count = 100000;
    for (int i = 0; i < count; ++i) {
        const int h = i / 3600, m = i / 60 % 60, s = i % 60;
        char line[64];
        std::snprintf(line, sizeof line, "%d\n%02d:%02d:%02d.000 --> %02d:%02d:%02d.500\n", i, h, m, s, h, m,
                      s);
        text += line;
        text += "Line <i>" + std::to_string(i) + "</i> &amp; more\n\n";
    }
    const auto cues = WebVTT::parse(text);
    ASSERT_EQ(cues.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(cues[12345], (WebVTTCue{12345, 12345.5, "Line 12345 & more"}));
    EXPECT_EQ(WebVTT::cue(99999.25, cues), cues.back());
    EXPECT_EQ(WebVTT::cue(99998.75, cues), std::nullopt);
}

} // namespace
