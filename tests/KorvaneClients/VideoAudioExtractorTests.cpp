/*
 * Checks how a video's sound is cut into AAC chunks of at most 900 seconds, first as bare
 * arithmetic and then through real exports of generated media. Each fixture test gets a fresh
 * temporary folder: sources are written at its top and exports go to a subfolder, so counting the
 * subfolder's entries counts exported files only. The extraction coroutine is driven to its end on
 * a test loop, which hands its segments or its exception back to the test.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneClients/video/VideoAPIError.h"
#include "KorvaneClients/video/VideoAudioExtractor.h"
#include "Media/MediaError.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

using namespace korvane;
namespace fixtures = korvane::testing;
using Range = VideoAudioExtractor::ChunkRange;

namespace {

struct AudioExtractionTest : ::testing::Test {
    TestLoop loop;
    fixtures::TemporaryDirectory folder;
    // Must stay below folder: members are initialised in declaration order, and this path is built
    // from it.
    std::string chunks = folder / "chunks";

    void SetUp() override { std::filesystem::create_directory(chunks); }

    // Blocks until the extraction ends, so the reference captures stay valid for the coroutine's
    // whole life. A failure inside it is rethrown here, which lets tests wrap this call in
    // EXPECT_THROW.
    std::vector<VideoAudioSegment> extract(const std::string& video) {
        return loop.run(
            [&]() -> Async<std::vector<VideoAudioSegment>> {
                co_return co_await VideoAudioExtractor::extract(video, chunks);
            },
            std::chrono::seconds(60));
    }
    std::size_t filesWritten() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(chunks),
                                                      std::filesystem::directory_iterator()));
    }
    // Takes the expected length from the segment's own range. The 0.05 second tolerance is needed
    // because AAC is stored in whole frames, so a file rarely matches its range exactly.
    void expectAACInM4A(const VideoAudioSegment& segment) {
        EXPECT_EQ(fixtures::probeStream(segment.path, "a", "codec_name"), "aac");
        EXPECT_NE(fixtures::probeFormat(segment.path).find("m4a"), std::string::npos);
        EXPECT_NEAR(fixtures::probeDuration(segment.path), segment.endSeconds - segment.startSeconds, 0.05);
    }
};

} // namespace

TEST(VideoAudioExtractor, PlansChunksOfFifteenMinutes) {
    // A chunk closes at each multiple of 900 and the last takes the rest: 900.5 gives a second
    // chunk of half a second, while 1800 gives two and no empty third. NaN needs its own case
    // because every ordered comparison with it is false, so a check for values at or below zero
    // would let it through.
    struct Case {
        double duration;
        std::vector<Range> ranges;
    } cases[] = {
        {30, {{0, 30}}},
        {900, {{0, 900}}},
        {900.5, {{0, 900}, {900, 900.5}}},
        {1800, {{0, 900}, {900, 1800}}},
        {0.25, {{0, 0.25}}},
        {0, {}},
        {-3, {}},
        {std::nan(""), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(VideoAudioExtractor::chunkRanges(c.duration), c.ranges);
    }
    // 7200 / 900 is exactly 8 chunks, and the last starts at 7 * 900 = 6300.
    auto twoHours = VideoAudioExtractor::chunkRanges(7200);
    ASSERT_EQ(twoHours.size(), 8u);
    EXPECT_EQ(twoHours.back(), (Range{6300, 7200}));
    EXPECT_EQ(VideoAudioExtractor::chunkFileName(0), "chunk_0000.m4a");
    EXPECT_EQ(VideoAudioExtractor::chunkFileName(7), "chunk_0007.m4a");
    // Four digits are a minimum width: a longer index is written in full, not cut.
    EXPECT_EQ(VideoAudioExtractor::chunkFileName(12345), "chunk_12345.m4a");
    EXPECT_EQ(VideoAudioExtractor::mimeType, "audio/mp4");
}

TEST_F(AudioExtractionTest, AThirtySecondClipGivesOneChunk) {
    auto segments = extract(fixtures::makeClip(
        folder.path(), "clip.mp4", {.seconds = 30, .width = 16, .height = 16, .framesPerSecond = 2}));
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0], (VideoAudioSegment{0, chunks + "/chunk_0000.m4a", 0, 30}));
    expectAACInM4A(segments[0]);
}

TEST_F(AudioExtractionTest, ALongClipIsCutAtFifteenMinutes) {
    auto segments = extract(fixtures::makeClip(folder.path(), "long.mov",
                                               {.seconds = 900.5,
                                                .width = 16,
                                                .height = 16,
                                                .framesPerSecond = 2,
                                                .silentSound = true,
                                                .container = "mov"}));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0], (VideoAudioSegment{0, chunks + "/chunk_0000.m4a", 0, 900}));
    EXPECT_EQ(segments[1], (VideoAudioSegment{1, chunks + "/chunk_0001.m4a", 900, 900.5}));
    expectAACInM4A(segments[0]);
    expectAACInM4A(segments[1]);
    EXPECT_EQ(filesWritten(), 2u);
}

TEST_F(AudioExtractionTest, SoundOnlyFilesExportAndSilentVideosWriteNothing) {
    auto sound = extract(fixtures::makeAudioOnly(folder.path(), "sound.m4a", 2));
    ASSERT_EQ(sound.size(), 1u);
    expectAACInM4A(sound[0]);
    // Removed so that the count of zero below speaks for the silent video alone.
    std::filesystem::remove(sound[0].path);

    EXPECT_TRUE(extract(fixtures::makeClip(folder.path(), "silent.mp4", {.sound = false})).empty());
    EXPECT_EQ(filesWritten(), 0u);
}

TEST_F(AudioExtractionTest, FailuresSayWhetherTheExportCouldBeMade) {
    fixtures::writeText(folder / "notes.mp4", "no video");
    EXPECT_THROW(extract(folder / "notes.mp4"), MediaError);

    // Sound nobody can decode (its sample entry and decoder description renamed): the export
    // cannot be set up at all.
    std::string bytes = fixtures::readText(fixtures::makeAudioOnly(folder.path(), "sound.m4a", 1));
    // The replacement is as long as the name, so box sizes and offsets in the file stay right and
    // only the format becomes unknown. The search resumes four bytes on, past the text just
    // written.
    for (const char* name : {"mp4a", "esds"}) {
        for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 4)) {
            bytes.replace(at, 4, "zzzz");
        }
    }
    fixtures::writeText(folder / "strange.m4a", bytes);
    try {
        extract(folder / "strange.m4a");
        ADD_FAILURE() << "extracted";
    } catch (const VideoAPIError& error) {
        EXPECT_EQ(error.kind(), VideoAPIError::Case::invalidResponse);
        EXPECT_STREQ(error.what(), "Invalid server response");
    }
    // Neither failure may leave an empty or partial chunk behind.
    EXPECT_EQ(filesWritten(), 0u);
}

TEST_F(AudioExtractionTest, CancellingStopsTheExport) {
    std::string clip = fixtures::makeClip(folder.path(), "clip.mp4", {.seconds = 3});
    auto task = spawn(loop, [&]() -> Async<std::vector<VideoAudioSegment>> {
        co_return co_await VideoAudioExtractor::extract(clip, chunks);
    });
    // Cancelled before the test first runs the loop, so the export cannot have finished by then.
    task.cancel();
    EXPECT_THROW(loop.run(task), CancellationError);
    EXPECT_EQ(filesWritten(), 0u);
}
