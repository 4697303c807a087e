#include "Concurrency/TestLoop.h"
#include "Media/MediaCodecs.h"
#include "Media/MediaFile.h"
#include "Media/MediaLogging.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace korvane;
namespace fixtures = korvane::testing;
using Kind = MediaCodecs::Kind;

// A container's tag, as the uploads send it, or FFmpeg's own name of a codec, named as people
// know the codec; a text of the other kind of stream, or that FFmpeg does not know, is no codec.
TEST(MediaCodecsTest, TagsAndFFmpegNamesAreNamedAsPeopleKnowTheCodecs) {
    struct Case {
        const char* text;
        Kind kind;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {"avc1", Kind::video, "H.264"},      {"AVC1", Kind::video, "H.264"},
        {"h264", Kind::video, "H.264"},      {"hvc1", Kind::video, "HEVC"},
        {"hev1", Kind::video, "HEVC"},       {"apcn", Kind::video, "ProRes"},
        {"av01", Kind::video, "AV1"},        {"vp09", Kind::video, "VP9"},
        {"mp4v", Kind::video, "MPEG-4"},     {"mp4a", Kind::audio, "AAC"},
        {"aac", Kind::audio, "AAC"},         {"Opus", Kind::audio, "Opus"},
        {"ac-3", Kind::audio, "AC-3"},       {"sowt", Kind::audio, "PCM"},
        {"lpcm", Kind::audio, "PCM"},        {"mp4a", Kind::video, std::nullopt},
        {"avc1", Kind::audio, std::nullopt}, {"zzzz", Kind::video, std::nullopt},
        {"", Kind::video, std::nullopt},     {"a much longer text than a tag", Kind::audio, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MediaCodecs::readDisplayName(c.text, c.kind), c.name) << c.text;
    }
}

// Codecs outside the common ones keep the first part of FFmpeg's long name, or their short name
// in capitals without one.
TEST(MediaCodecsTest, OtherCodecsTakeTheHeadOfFFmpegsLongName) {
    EXPECT_EQ(MediaCodecs::displayName("vp6", "On2 VP6"), "On2 VP6");
    EXPECT_EQ(MediaCodecs::displayName("mss2", "MS Windows Media Video V9 Screen"),
              "MS Windows Media Video V9 Screen");
    EXPECT_EQ(MediaCodecs::displayName("rv40", "RealVideo 4.0"), "RealVideo 4.0");
    EXPECT_EQ(MediaCodecs::displayName("qdm2", "QDesign Music Codec 2"), "QDesign Music Codec 2");
    EXPECT_EQ(MediaCodecs::displayName("adpcm_ms", "ADPCM Microsoft"), "ADPCM Microsoft");
    EXPECT_EQ(MediaCodecs::displayName("gsm", "GSM (Global System for Mobile)"), "GSM");
    EXPECT_EQ(MediaCodecs::displayName("odd", ""), "ODD");
    EXPECT_EQ(MediaCodecs::displayName("", ""), std::nullopt);
}

// The tags our own probe reads from a clip, as the uploads send them, name its codecs; the
// async form answers in order.
TEST(MediaCodecsTest, TheTagsOfAClipNameItsCodecs) {
    fixtures::TemporaryDirectory folder;
    const std::string clip = fixtures::makeClip(folder.path(), "clip.mp4", {.seconds = 1});
    const MediaFacts facts = MediaFile::readFacts(clip);
    ASSERT_TRUE(facts.video && facts.video->fourCC && facts.audio && facts.audio->fourCC);
    TestLoop loop;
    const auto names = loop.run(MediaCodecs::displayNames(
        {{*facts.video->fourCC, Kind::video}, {*facts.audio->fourCC, Kind::audio}, {"zzzz", Kind::video}}));
    EXPECT_EQ(names, (std::vector<std::optional<std::string>>{"H.264", "AAC", std::nullopt}));
}

// FFmpeg's own messages (a file cut short: "moov atom not found") reach standard error only
// when asked for, whether asked before the video support opened or after. Each in a process of
// its own, where the video support opens afresh.
TEST(MediaLoggingTest, FFmpegsOwnMessagesShowOnlyWhenAsked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fixtures::TemporaryDirectory folder;
    const std::string clip = fixtures::makeClip(folder.path(), "clip.mp4", {.seconds = 1});
    const std::string whole = fixtures::readText(clip);
    const std::string cut = folder.path() + "/cut.mp4";
    fixtures::writeText(cut, whole.substr(0, whole.size() / 2));
    const auto readCut = [&] {
        try {
            (void)MediaFile::readFacts(cut);
        } catch (const std::exception&) {
        }
    };
    EXPECT_EXIT(
        {
            MediaLogging::showLibraryMessages(false);
            readCut();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("moov atom not found")));
    EXPECT_EXIT(
        {
            (void)MediaFile::readFacts(clip);
            MediaLogging::showLibraryMessages(false);
            readCut();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("moov atom not found")));
    EXPECT_EXIT(
        {
            MediaLogging::showLibraryMessages(true);
            readCut();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::HasSubstr("moov atom not found"));
}
