/*
 * Runs a table of probe outcomes through VideoProbeVerdict::of and checks two separate answers:
 * whether the video is skipped, with which reason and text, and whether its metadata is kept. Each
 * row supplies either metadata, an exception or neither, plus a file size. The two answers are
 * independent, because a video over the size limit is skipped yet keeps its facts.
 */
#include "KorvaneTransfer/video/VideoProbeVerdict.h"
#include "KorvaneTransfer/video/VideoQueueDependencies.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

using namespace korvane;

namespace {

VideoMetadata facts(double duration, int width, int height, std::optional<double> frameRate) {
    VideoMetadata meta;
    meta.durationSeconds = duration;
    meta.width = width;
    meta.height = height;
    meta.videoCodec = "avc1";
    meta.frameRate = frameRate;
    meta.hasAudio = true;
    return meta;
}

TEST(VideoProbeVerdict, TheProbesAnswerDecidesTheSkipAndTheFactsKept) {
    const std::string details = "Korvane could not read this video's details. It may be truncated, still "
                                "being written, or not a video.";
    const std::string tooLarge = "This video is larger than the 100 GB upload limit.";
    constexpr std::int64_t limit = VideoProbeVerdict::sizeLimit;
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::optional<VideoMetadata> result;
        std::exception_ptr error;
        std::int64_t size;
        std::optional<UploadSkipReason> reason;
        std::string text;
        // The two levels of optional mean different things. An empty outer value says the verdict
        // holds no video at all, while an engaged outer value around an empty inner one says the
        // video is kept without a frame rate, as in the NaN row.
        std::optional<std::optional<double>> frameRate; // set when facts are kept
    };
    // The limit itself is still accepted and limit + 1 is not. An unreadable picture or length
    // outranks the size: a height of 0 at limit + 1 bytes gives unreadable, not tooLarge.
    // VideoProbeError alone maps to unsupported; the runtime_error row and the row with no answer
    // both give the details text, so the exception's own message is not shown.
    const std::vector<Case> cases{
        {"readable", facts(2, 640, 480, 25), nullptr, 10, std::nullopt, "", std::optional<double>(25)},
        {"exactly the limit", facts(2, 640, 480, 25), nullptr, limit, std::nullopt, "",
         std::optional<double>(25)},
        {"one byte over", facts(2, 640, 480, 25), nullptr, limit + 1, UploadSkipReason::tooLarge, tooLarge,
         std::optional<double>(25)},
        {"no frame rate worth keeping", facts(2, 640, 480, nan), nullptr, 10, std::nullopt, "",
         std::optional<double>()},
        {"a format it cannot read", std::nullopt, std::make_exception_ptr(VideoProbeError()), 10,
         UploadSkipReason::unsupported, "Unsupported file format", std::nullopt},
        {"a damaged file", std::nullopt, std::make_exception_ptr(std::runtime_error("moov atom not found")),
         10, UploadSkipReason::unreadable, details, std::nullopt},
        {"no answer at all", std::nullopt, nullptr, 10, UploadSkipReason::unreadable, details, std::nullopt},
        {"no picture, and too large", facts(2, 640, 0, 25), nullptr, limit + 1, UploadSkipReason::unreadable,
         details, std::nullopt},
        {"no length", facts(nan, 640, 480, 25), nullptr, 10, UploadSkipReason::unreadable, details,
         std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const VideoProbeVerdict verdict =
            VideoProbeVerdict::of(test.result, test.error, test.size, uploadWording());
        EXPECT_EQ(verdict.skipReason, test.reason);
        EXPECT_EQ(verdict.skipText, test.text);
        // This must stop the row on a mismatch, because the block below dereferences
        // test.frameRate whenever a video is present.
        ASSERT_EQ(verdict.video.has_value(), test.frameRate.has_value());
        if (verdict.video) {
            EXPECT_EQ(verdict.video->frameRate, *test.frameRate);
            EXPECT_EQ(verdict.video->width, 640);
        }
    }
}

} // namespace
