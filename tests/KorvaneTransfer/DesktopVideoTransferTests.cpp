#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadFailureClassifier.h"
#include "KorvaneTransfer/video/DesktopVideoTransfer.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "VideoUploadTestSupport.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>

using namespace korvane;
namespace fixtures = korvane::testing;
using Stage = UploadItemStage;

namespace {

// A transfer whose preparation and upload do what each test asks, and a record of the hooks.
struct DesktopVideoTransferTest : ::testing::Test {
    TestLoop loop;
    fixtures::TemporaryDirectory folder;
    std::string path = folder / "clip.mp4";
    std::string contents = "0123456789abcdefghijklmnopqrstuvwxy"; // 35 bytes

    DesktopVideoInit init = fixtures::measuredInit(35);
    int prepares = 0;
    int cleanups = 0;
    int uploads = 0;
    int sessionChecks = 0;
    std::vector<Stage> stages;
    std::vector<double> fractions;
    // What the upload does with the reader and the options; by default it reads every 10-byte part.
    std::function<Async<std::int64_t>(DesktopVideoPartReader, DesktopVideoUploadOptions)> onUpload;
    std::vector<std::string> partsRead;
    std::optional<VideoAccount> pinned;
    // Runs inside the preparation, after the path was accepted and before any part is read, so a
    // test can change the file at that point.
    std::function<void()> duringPreparation;

    void SetUp() override { fixtures::writeText(path, contents); }

    // The functions set here capture the fixture, so the transfer must not outlive the test.
    DesktopVideoTransfer transfer() {
        DesktopVideoTransfer t;
        t.words = uploadWording();
        t.prepare =
            [this](std::string,
                   std::function<void(DesktopVideoPreparationPhase)> onPhase) -> Async<DesktopPreparedVideo> {
            ++prepares;
            onPhase(DesktopVideoPreparationPhase::probing);
            onPhase(DesktopVideoPreparationPhase::thumbnail);
            onPhase(DesktopVideoPreparationPhase::audio);
            if (duringPreparation) {
                duringPreparation();
            }
            DesktopPreparedVideo prepared;
            prepared.initInput = init;
            // The cleanup arrives with the prepared result, so a run that stops before preparing
            // has none to call.
            prepared.cleanup = [this]() -> Async<void> {
                ++cleanups;
                co_return;
            };
            co_return prepared;
        };
        t.upload = [this](DesktopVideoInit input, DesktopVideoPartReader readPart,
                          DesktopVideoUploadOptions options) -> Async<std::int64_t> {
            ++uploads;
            EXPECT_EQ(input, init);
            // Asked before the test's own upload gets control, because the options are moved into
            // it further down.
            if (options.pinnedAccount) {
                pinned = co_await options.pinnedAccount();
            }
            if (onUpload) {
                co_return co_await onUpload(std::move(readPart), std::move(options));
            }
            // Part numbers start at 1 and the end of a range is exclusive. For 35 bytes the ranges
            // are 0 to 10, 10 to 20, 20 to 30 and 30 to 35, the last one cut short by the minimum.
            for (std::int64_t start = 0, n = 1; start < input.sizeBytes; start += 10, ++n) {
                partsRead.push_back(co_await readPart(n, start, std::min(input.sizeBytes, start + 10)));
            }
            co_return 42;
        };
        return t;
    }

    VideoTransferHooks hooks() {
        VideoTransferHooks h;
        h.onStage = [this](Stage stage) { stages.push_back(stage); };
        h.onProgress = [this](double fraction) { fractions.push_back(fraction); };
        h.assertSession = [this]() -> Async<void> {
            ++sessionChecks;
            co_return;
        };
        h.pinnedAccount = []() -> Async<std::optional<VideoAccount>> { co_return VideoAccount{"user-1", 3}; };
        return h;
    }

    Async<std::int64_t> start(std::string at) {
        return runDesktopVideoTransfer(transfer(), std::move(at), hooks());
    }
    std::string failure(std::string at) { return fixtures::messageOf(loop.failure(start(std::move(at)))); }
};

TEST_F(DesktopVideoTransferTest, ReadsThePartsOfTheFileAndAnswersTheVideoId) {
    EXPECT_EQ(loop.run(start(path)), 42);
    EXPECT_EQ(partsRead, (std::vector<std::string>{"0123456789", "abcdefghij", "klmnopqrst", "uvwxy"}));
    // Before its own work, after preparing, and before every part.
    EXPECT_EQ(sessionChecks, 2 + 4);
    EXPECT_EQ(pinned, (VideoAccount{"user-1", 3}));
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(stages,
              (std::vector<Stage>{Stage::probing, Stage::probing, Stage::extractingAudio, Stage::uploading}));
}

// Both refusals come from looking at the path alone. No stage is reported, nothing is prepared,
// and so there is nothing to clean up.
TEST_F(DesktopVideoTransferTest, RefusesWhatIsNoRegularFileBeforePreparing) {
    const std::string missing = folder / "gone.mp4";
    std::filesystem::create_directory(folder / "folder.mp4");
    EXPECT_EQ(failure(folder / "folder.mp4"), folder / "folder.mp4" + " is not a file");
    EXPECT_EQ(failure(missing), "ENOENT: no such file or directory, stat '" + missing + "'");
    EXPECT_EQ(prepares, 0);
    EXPECT_EQ(cleanups, 0);
    EXPECT_TRUE(stages.empty());
}

TEST_F(DesktopVideoTransferTest, RefusesAnIncompleteMeasurementAndStillCleansUp) {
    struct Case {
        std::function<void(DesktopVideoInit&)> change;
        std::string item;
    };
    const Case cases[] = {
        {[](DesktopVideoInit& i) { i.metadata.durationSeconds = 0; }, "the duration"},
        {[](DesktopVideoInit& i) { i.metadata.durationSeconds = std::nan(""); }, "the duration"},
        {[](DesktopVideoInit& i) { i.metadata.width = 0; }, "the dimensions"},
        {[](DesktopVideoInit& i) { i.metadata.height = -1; }, "the dimensions"},
        {[](DesktopVideoInit& i) { i.metadata.containerFormat = "  \n"; }, "the container format"},
        {[](DesktopVideoInit& i) { i.metadata.videoCodec = "\t"; }, "the video codec"},
    };
    for (const Case& c : cases) {
        // Starts from a complete measurement each time, so that only the field changed by the case
        // can cause the refusal. NaN has its own case because it compares false with every number,
        // and a plain test for zero or less would let it pass. Names made of white space count as
        // missing.
        init = fixtures::measuredInit(35);
        c.change(init);
        cleanups = 0;
        EXPECT_EQ(failure(path), "Korvane could not read " + c.item +
                                     " of clip.mp4. The file may be truncated, still being written, or in a "
                                     "variant this build cannot measure.");
        // The preparation had finished before its result was refused, so its cleanup is still due.
        EXPECT_EQ(cleanups, 1) << c.item;
    }
    EXPECT_EQ(uploads, 0);
}

TEST_F(DesktopVideoTransferTest, AFileThatShrankWhileUploadingFailsItsLastPart) {
    // Leaves 32 bytes while the measurement still says 35. Three parts are read whole; the fourth
    // asks for bytes 30 to 35, finds only two and fails, so it is not recorded.
    duringPreparation = [this] { fixtures::writeText(path, contents.substr(0, 32)); };
    EXPECT_EQ(failure(path), "clip.mp4 ended early; it changed while uploading");
    EXPECT_EQ(partsRead.size(), 3u);
    EXPECT_EQ(cleanups, 1);
}

TEST_F(DesktopVideoTransferTest, AnUploadFailureStillCleansUpAndPassesThrough) {
    onUpload = [](DesktopVideoPartReader, DesktopVideoUploadOptions) -> Async<std::int64_t> {
        throw UploadFailure("Part 2 failed with status 500");
        // Never reached, but it makes the lambda a coroutine, so the exception comes out when the
        // result is awaited and not from the call itself.
        co_return 0;
    };
    EXPECT_EQ(failure(path), "Part 2 failed with status 500");
    EXPECT_EQ(cleanups, 1);
}

// Each failure of the transfer itself says what kind it is, whatever its words: a folder in the
// path that became a file is a file that went away though its code's words match no rule.
TEST_F(DesktopVideoTransferTest, ItsFailuresCarryTheirCauses) {
    auto causeAt = [this](const std::string& at) { return classifyFailure(loop.failure(start(at))); };
    // A regular file where the path needs a folder, so looking up clip.mp4 below it fails with
    // ENOTDIR and not ENOENT.
    fixtures::writeText(folder / "not-a-folder", "x");
    EXPECT_EQ(causeAt(folder / "gone.mp4"), UploadFailureCause::missing);
    EXPECT_EQ(failure(folder / "not-a-folder/clip.mp4"),
              "ENOTDIR: not a directory, stat '" + folder / "not-a-folder/clip.mp4" + "'");
    EXPECT_EQ(causeAt(folder / "not-a-folder/clip.mp4"), UploadFailureCause::missing);
    init.metadata.width = 0;
    EXPECT_EQ(causeAt(path), UploadFailureCause::changed);
    // Puts the width back, so that the next failure can only come from the file that shrinks.
    init = fixtures::measuredInit(35);
    duringPreparation = [this] { fixtures::writeText(path, contents.substr(0, 32)); };
    EXPECT_EQ(causeAt(path), UploadFailureCause::changed);
}

TEST_F(DesktopVideoTransferTest, ReportsFinalizingOnceWhenTheLastByteIsSent) {
    onUpload = [](DesktopVideoPartReader, DesktopVideoUploadOptions options) -> Async<std::int64_t> {
        // The byte count stays 0 throughout, so the fractions follow the percentage alone: it is
        // divided by 100 and held between 0 and 1, which turns -5 into 0 and 120 into 1. Three
        // reports reach the end, yet finalizing is announced once.
        for (double percent : {-5.0, 40.0, 100.0, 100.0, 120.0}) {
            options.onProgress({0, 35, percent});
        }
        co_return 42;
    };
    EXPECT_EQ(loop.run(start(path)), 42);
    EXPECT_EQ(fractions, (std::vector<double>{0, 0.4, 1, 1, 1}));
    EXPECT_EQ(stages, (std::vector<Stage>{Stage::probing, Stage::probing, Stage::extractingAudio,
                                          Stage::uploading, Stage::finalizing}));
}

TEST_F(DesktopVideoTransferTest, AChangedSessionStopsTheRunAtTheCheckAfterPreparing) {
    VideoTransferHooks h = hooks();
    h.assertSession = [this]() -> Async<void> {
        // The first check comes before the transfer's own work and passes; the second comes after
        // preparing. Throwing there leaves one preparation, one cleanup and no upload.
        if (++sessionChecks == 2) {
            throw UploadFailure("Video upload stopped because the session or environment changed.");
        }
        co_return;
    };
    EXPECT_EQ(fixtures::messageOf(loop.failure(runDesktopVideoTransfer(transfer(), path, h))),
              "Video upload stopped because the session or environment changed.");
    EXPECT_EQ(prepares, 1);
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(uploads, 0);
}

} // namespace
