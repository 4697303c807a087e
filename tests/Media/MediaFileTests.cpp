/*
 * Checks MediaFile against small clips that the fixtures make in a temporary folder: the facts it
 * reads, the frames it decodes, the audio it exports and the kind of MediaError it throws. Frames
 * are compared with ffmpeg's own picture of the same clip, and exports are measured by a separate
 * probe, so that MediaFile is not its own yardstick there. The tests call the blocking functions
 * directly, except the last one, which runs the coroutine versions on a TestLoop and cancels one
 * of them. Googletest makes a new fixture, and so a new folder object, for each test.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/TestLoop.h"
#include "Media/MediaFile.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <malloc.h>
#include <optional>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

struct MediaFileTest : ::testing::Test {
    fixtures::TemporaryDirectory folder;

    // The picture is packed RGB, three bytes a pixel, with no padding between rows. In a frame 16
    // wide, pixel (8, 8) starts at (8 * 16 + 8) * 3 = 408. Nothing checks the range, so x and y
    // must lie inside the frame.
    static std::array<int, 3> pixel(const VideoFrame& frame, int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * frame.width + x) * 3;
        return {frame.rgb[at], frame.rgb[at + 1], frame.rgb[at + 2]};
    }
    // Only a MediaError is caught; another exception leaves here and fails the test by itself.
    // When nothing is thrown, the returned kind is a mere filler: ADD_FAILURE has already failed
    // the test, even if the caller happens to expect exportFailed.
    static MediaError::Kind failureKind(const std::function<void()>& work) {
        try {
            work();
        } catch (const MediaError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "no MediaError";
        return MediaError::Kind::exportFailed;
    }
};

} // namespace

TEST_F(MediaFileTest, ReadsTheFirstStreamsOfAClip) {
    // No size or frame rate is given, so the 64 by 32 pixels and 10 frames a second expected below
    // are the fixture's defaults and must change with them.
    std::string clip = fixtures::makeClip(
        folder.path(), "clip.mp4", {.seconds = 2, .language = "eng", .creationTime = "2024-05-06T07:08:09Z"});
    MediaFacts facts = MediaFile::readFacts(clip);
    // At 10 frames a second a frame lasts 0.1 seconds, so the tolerance is half a frame: one frame
    // too many or too few fails.
    EXPECT_NEAR(facts.durationSeconds, 2.0, 0.05);
    ASSERT_TRUE(facts.video);
    EXPECT_EQ(facts.video->displayWidth, 64);
    EXPECT_EQ(facts.video->displayHeight, 32);
    EXPECT_EQ(facts.video->nominalFrameRate, 10.0);
    EXPECT_EQ(facts.video->fourCC, "avc1");
    // A missing rate counts as 0 here and fails the comparison, instead of an empty optional being
    // read.
    EXPECT_GT(facts.video->dataRate.value_or(0), 0);
    ASSERT_TRUE(facts.audio);
    EXPECT_EQ(facts.audio->fourCC, "mp4a");
    EXPECT_EQ(facts.audio->language, "eng");
    EXPECT_GT(facts.audio->dataRate.value_or(0), 0);
    ASSERT_TRUE(facts.creationDate);
    // The date given above as Unix time: 19,849 days of 86,400 seconds make 1,714,953,600, and
    // 07:08:09 adds 25,689. A time zone applied by mistake would shift it by whole hours.
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::seconds>(facts.creationDate->time_since_epoch()).count(),
        1714979289);

    MediaFacts silent =
        MediaFile::readFacts(fixtures::makeClip(folder.path(), "silent.mp4", {.sound = false}));
    EXPECT_TRUE(silent.video);
    EXPECT_FALSE(silent.audio);
    // This clip was made without a creation time, which must show as no date and not as the epoch
    // or the current time.
    EXPECT_FALSE(silent.creationDate);

    // Matroska keeps codec names, not four-letter tags.
    MediaFacts matroska = MediaFile::readFacts(fixtures::makeClip(folder.path(), "clip.mkv", {}));
    ASSERT_TRUE(matroska.video && matroska.audio);
    EXPECT_FALSE(matroska.video->fourCC);
    EXPECT_FALSE(matroska.audio->fourCC);

    MediaFacts sound = MediaFile::readFacts(fixtures::makeAudioOnly(folder.path(), "sound.m4a", 1.5));
    EXPECT_FALSE(sound.video);
    ASSERT_TRUE(sound.audio);
    EXPECT_NEAR(sound.durationSeconds, 1.5, 0.05);
}

TEST_F(MediaFileTest, RefusesWhatIsNoMediaFile) {
    // The name promises a video and the content is plain text: the content has to decide.
    fixtures::writeText(folder / "notes.mp4", "not a video at all");
    EXPECT_EQ(failureKind([&] { MediaFile::readFacts(folder / "notes.mp4"); }), MediaError::Kind::unreadable);
    EXPECT_EQ(failureKind([&] { MediaFile::readFacts(folder / "missing.mp4"); }),
              MediaError::Kind::unreadable);
    // A file that cannot be opened is unreadable for frames too; undecodable is kept for files
    // that open but yield no picture.
    EXPECT_EQ(failureKind([&] { MediaFile::readFrame(folder / "missing.mp4", 1); }),
              MediaError::Kind::unreadable);
}

// The display matrix turns both the reported size and the frame, the way ffmpeg itself shows the clip.
TEST_F(MediaFileTest, TurnsRotatedClipsUpright) {
    for (int degrees : {90, 180, 270}) {
        SCOPED_TRACE(degrees);
        std::string clip = fixtures::makeClip(folder.path(), "rotated" + std::to_string(degrees) + ".mp4",
                                              {.sound = false, .rotateDegrees = degrees});
        MediaFacts facts = MediaFile::readFacts(clip);
        ASSERT_TRUE(facts.video);
        // Only a quarter turn swaps the sides: 64 by 32 becomes 32 by 64 at 90 and 270 degrees and
        // stays as it is at 180.
        const bool sideways = degrees != 180;
        EXPECT_EQ(facts.video->displayWidth, sideways ? 32 : 64);
        EXPECT_EQ(facts.video->displayHeight, sideways ? 64 : 32);

        VideoFrame frame = MediaFile::readFrame(clip, 0);
        ASSERT_EQ(frame.width, sideways ? 32 : 64);
        ASSERT_EQ(frame.height, sideways ? 64 : 32);
        std::vector<unsigned char> shown = fixtures::ffmpegFrameRGB(clip, frame.width, frame.height);
        // The loop below uses one index for both pictures, so different sizes have to end the test
        // here.
        ASSERT_EQ(shown.size(), frame.rgb.size());
        // The test pattern's coloured bars and corners differ by far more than the two scalers do.
        int far = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            far += std::abs(int(shown[i]) - int(frame.rgb[i])) > 48;
        }
        // A frame has 64 * 32 * 3 = 6144 colour values, and a fiftieth of that is 122, so up to
        // 121 may be far off. A picture turned the wrong way misses by many more.
        EXPECT_LT(far, int(shown.size() / 50));
    }
}

// Widths whose RGB rows are no multiple of the scaler's vector blocks (200, 296, 300, 360, 1080
// and every odd one) had it write past the end of the picture, which broke the heap.
TEST_F(MediaFileTest, ReadsFramesOfEverySizeWhole) {
    // The scaler is no instrumented code, so a sanitizer cannot see its writes. Pictures are kept
    // on the heap beside other blocks instead of in mappings of their own, as they are in a
    // program that has run a while: a write past one then breaks its neighbour's header, and the
    // C library stops the test at the next free.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    // Each shape is width, height, rotation and pixel format. The shapes with an odd side use
    // yuv444p, which has colour samples for each pixel, because yuv420p shares them among blocks
    // of 2 by 2 and wants even sides.
    const fixtures::ClipShape cases[] = {
        {360, 640, {}, "yuv420p"}, {300, 200, {}, "yuv420p"},  {200, 300, {}, "yuv420p"},
        {296, 200, {}, "yuv420p"}, {1080, 192, {}, "yuv420p"}, {300, 200, 90, "yuv420p"},
        {201, 301, {}, "yuv444p"}, {201, 301, 270, "yuv444p"}, {3, 5, {}, "yuv444p"},
        {1, 1, {}, "yuv444p"},     {1, 64, {}, "yuv444p"},     {64, 1, 90, "yuv444p"}};
    for (const fixtures::ClipShape& c : cases) {
        const std::string clip = fixtures::makeShapedClip(folder.path(), c, 0.2);
        SCOPED_TRACE(clip);
        // The remainder is 90 for both 90 and 270 degrees and 0 for 180; a shape without a
        // rotation counts as 0.
        const bool sideways = c.rotateDegrees.value_or(0) % 180 != 0;
        VideoFrame frame = MediaFile::readFrame(clip, 0);
        ASSERT_EQ(frame.width, sideways ? c.height : c.width);
        ASSERT_EQ(frame.height, sideways ? c.width : c.height);
        std::vector<unsigned char> shown = fixtures::ffmpegFrameRGB(clip, frame.width, frame.height);
        ASSERT_EQ(shown.size(), frame.rgb.size());
        int far = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            far += std::abs(int(shown[i]) - int(frame.rgb[i])) > 48;
        }
        // At most, not less than: the 1 by 1 picture has 3 values and 3 / 50 is 0, so a strict
        // comparison could not hold even for a perfect match.
        EXPECT_LE(far, int(shown.size() / 50));
        // Again a moment in, by the seeking road.
        EXPECT_EQ(MediaFile::readFrame(clip, 0.1).rgb.size(), frame.rgb.size());
    }
}

TEST_F(MediaFileTest, TakesTheFirstFrameAtOrAfterTheTimeElseTheFirstFrame) {
    std::string clip = fixtures::makeRedThenBlueClip(folder.path(), "halves.mp4");
    // The limits leave room for the shift that YUV conversion and lossy coding give to a pure
    // colour. Green is not looked at.
    auto isRed = [](std::array<int, 3> p) { return p[0] > 180 && p[2] < 80; };
    auto isBlue = [](std::array<int, 3> p) { return p[2] > 180 && p[0] < 80; };
    // The steps at 0.4 and 0.45 fix the direction of the search: a time after the start of the
    // last red frame goes on to the next frame, which is blue, and not back to the red one. A time
    // before the start gives the first frame.
    struct Case {
        double seconds;
        bool red;
    } cases[] = {{0, true},
                 {-1, true},
                 {0.4, true},
                 {0.45, false},
                 {0.5, false},
                 {0.9, false},
                 // Past the end: the first frame.
                 {1.0, true},
                 {30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        VideoFrame frame = MediaFile::readFrame(clip, c.seconds);
        ASSERT_EQ(frame.width, 16);
        EXPECT_TRUE(c.red ? isRed(pixel(frame, 8, 8)) : isBlue(pixel(frame, 8, 8)));
    }
}

// A poster asked for at one second of a half-second clip is its first frame.
TEST_F(MediaFileTest, AClipShorterThanTheTimeGivesItsFirstFrame) {
    std::string clip = fixtures::makeClip(folder.path(), "short.mp4", {.seconds = 0.5, .sound = false});
    EXPECT_NEAR(MediaFile::readFacts(clip).durationSeconds, 0.5, 0.05);
    VideoFrame late = MediaFile::readFrame(clip, 1.0);
    EXPECT_EQ(late, MediaFile::readFrame(clip, 0));
    // Shows that the comparison above means something: the pattern changes over time, so a frame
    // from the middle is not equal to the first one.
    EXPECT_NE(late, MediaFile::readFrame(clip, 0.3));
}

TEST_F(MediaFileTest, MeasuresButCannotShowAClipNobodyDecodes) {
    // The facts come from what the container says about the stream, so the tag and the size are
    // there although no decoder takes the data. Only asking for a picture fails.
    std::string clip = fixtures::makeUndecodableClip(folder.path(), "broken.mp4");
    MediaFacts facts = MediaFile::readFacts(clip);
    ASSERT_TRUE(facts.video);
    EXPECT_EQ(facts.video->fourCC, "zzzz");
    EXPECT_EQ(facts.video->displayWidth, 64);
    EXPECT_EQ(failureKind([&] { MediaFile::readFrame(clip, 1); }), MediaError::Kind::undecodable);
    std::string sound = fixtures::makeAudioOnly(folder.path(), "sound.m4a", 1);
    // A sound file opens well and has no picture, so this too is undecodable and not unreadable.
    EXPECT_EQ(failureKind([&] { MediaFile::readFrame(sound, 0); }), MediaError::Kind::undecodable);
}

TEST_F(MediaFileTest, ExportsATimeRangeAsAACInM4A) {
    std::string clip = fixtures::makeClip(folder.path(), "clip.mp4", {.seconds = 6});
    struct Case {
        std::string source;
        // Seconds in the source. The export must last end - start, so the range from 1 to 3.5
        // gives 2.5 seconds.
        double start, end;
    } cases[] = {{clip, 0, 6},
                 {clip, 1, 3.5},
                 {clip, 5, 6},
                 {fixtures::makeAudioOnly(folder.path(), "sound.m4a", 3), 0.5, 2},
                 // PCM in QuickTime, at a rate the encoder takes as it is.
                 {fixtures::makeClip(folder.path(), "clip.mov", {.seconds = 3, .container = "mov"}), 1, 3}};
    // Numbers the output files, so that no case can pass on the file an earlier one has left.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " " + std::to_string(c.start));
        std::string out = folder / ("chunk" + std::to_string(n++) + ".m4a");
        MediaFile::writeAudioM4A(c.source, out, c.start, c.end);
        EXPECT_EQ(fixtures::probeStream(out, "a", "codec_name"), "aac");
        EXPECT_EQ(fixtures::probeStream(out, "v", "codec_name"), "");
        EXPECT_NE(fixtures::probeFormat(out).find("m4a"), std::string::npos);
        // An AAC frame holds 1024 samples, about 0.023 seconds at 44.1 kHz, so the tolerance
        // allows for roughly one frame of rounding.
        EXPECT_NEAR(fixtures::probeDuration(out), c.end - c.start, 0.03);
    }
}

TEST_F(MediaFileTest, AnExportThatCannotBeMadeOrIsStoppedLeavesNoFile) {
    std::string silent = fixtures::makeClip(folder.path(), "silent.mp4", {.sound = false});
    EXPECT_EQ(failureKind([&] { MediaFile::writeAudioM4A(silent, folder / "a.m4a", 0, 1); }),
              MediaError::Kind::exportUnavailable);
    // For an export, a missing source and a source without sound give the same kind, unlike
    // readFacts, which calls a missing file unreadable.
    EXPECT_EQ(failureKind([&] { MediaFile::writeAudioM4A(folder / "missing.mp4", folder / "a.m4a", 0, 1); }),
              MediaError::Kind::exportUnavailable);
    std::string clip = fixtures::makeClip(folder.path(), "clip.mp4", {.seconds = 2});
    EXPECT_EQ(failureKind([&] { MediaFile::writeAudioM4A(clip, folder / "no/such/folder.m4a", 0, 1); }),
              MediaError::Kind::exportFailed);

    // Counts how often the export asks whether to stop. The first three calls answer no and the
    // fourth yes, so the export is under way when it stops, and it has to ask at least four times
    // within two seconds of sound.
    int asked = 0;
    EXPECT_THROW(MediaFile::writeAudioM4A(clip, folder / "b.m4a", 0, 2, [&] { return ++asked > 3; }),
                 CancellationError);
    EXPECT_GT(asked, 3);
    // Neither the refused exports nor the stopped one may leave a file at its target, not even an
    // empty or partial one.
    EXPECT_FALSE(std::filesystem::exists(folder / "a.m4a"));
    EXPECT_FALSE(std::filesystem::exists(folder / "b.m4a"));
}

TEST_F(MediaFileTest, AsyncOperationsRunOnWorkersAndStopWithTheirTask) {
    TestLoop loop;
    std::string clip = fixtures::makeClip(folder.path(), "clip.mp4", {.seconds = 2});
    MediaFacts facts = loop.run([&]() -> Async<MediaFacts> { co_return co_await MediaFile::facts(clip); });
    EXPECT_NEAR(facts.durationSeconds, 2, 0.05);
    VideoFrame frame = loop.run([&]() -> Async<VideoFrame> { co_return co_await MediaFile::frame(clip, 1); });
    EXPECT_EQ(frame.width, 64);
    loop.run([&]() -> Async<void> { co_await MediaFile::exportAudioM4A(clip, folder / "whole.m4a", 0, 2); });
    EXPECT_NEAR(fixtures::probeDuration(folder / "whole.m4a"), 2, 0.03);

    auto task = spawn(loop, [&]() -> Async<void> {
        co_await MediaFile::exportAudioM4A(clip, folder / "stopped.m4a", 0, 2);
    });
    // The loop does not run between the spawn and this cancel, so the run below must end in
    // CancellationError instead of finishing the export.
    task.cancel();
    EXPECT_THROW(loop.run(task), CancellationError);
    EXPECT_FALSE(std::filesystem::exists(folder / "stopped.m4a"));
}
