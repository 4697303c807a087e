/*
 * Drives a video upload queue through adding, running, pausing, failing, shutting down and
 * restoring, with everything outside the queue replaced by callbacks the tests control. The
 * fixture's callbacks answer from its fields, so a test sets the scene by changing a field and
 * then calls the queue on a test loop with a hand-moved clock. A transfer adds itself to a shared
 * list and waits on a channel until the test sends it an ending, so files are first prepared, then
 * started, and then ended by index. A relaunch is played by building a second store and queue over
 * the same file. The last test leaves the loop out of the queue's options and lets the queue run
 * on real threads.
 */
#include "Concurrency/Channel.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/files/POSIXErrorText.h"
#include "KorvaneHome/files/POSIXFailure.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "KorvaneTransfer/video/VideoQueue.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "Networking/URLError.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::readText;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;

namespace {

// What the probe answers of a clip: only the facts the queue reads.
VideoMetadata probed(double duration, int width, int height, std::string codec,
                     std::optional<double> frameRate, bool hasAudio) {
    VideoMetadata facts;
    facts.durationSeconds = duration;
    facts.width = width;
    facts.height = height;
    facts.videoCodec = std::move(codec);
    facts.frameRate = frameRate;
    facts.hasAudio = hasAudio;
    return facts;
}

// The LL suffix makes the whole product 64-bit, so multiples such as 10 * GiB do not overflow an
// int.
constexpr std::int64_t GiB = 1024LL * 1024 * 1024;
// Shutdown leaves this text on the task that was uploading and on those still queued.
constexpr const char* closedText = "Interrupted when Korvane closed. Retry to upload it again.";
constexpr const char* sessionText = "Video upload stopped because the session or environment changed.";

// One call of the scripted transfer: it waits until the test tells it how to end, and ends with
// CancellationError when the queue cancels it first.
struct ScriptedUpload {
    std::string path;
    // Kept so that a test can report progress and stages from outside while the transfer is
    // waiting.
    VideoTransferHooks hooks;
    // Carries a function instead of a result, so one channel serves a transfer that returns an id,
    // one that throws and one that waits for something first.
    Channel<std::function<Async<std::int64_t>()>> ending;
};

// The order of the fields matters, because they are initialised from top to bottom: the clock
// needs the loop, the store needs the folder, clock and loop, and the queue needs the store and
// the logger. A field that makeStore() or make() reads has to stay above the line that calls it.
class VideoQueueTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::trace, {}, {}, log};

    // Read again at each call of the account callback, so assigning it changes the sign-in under a
    // running queue. A different number with the same id already counts as a changed session, and
    // an empty value means signed out.
    std::optional<VideoAccount> account = VideoAccount{"u1", 1};
    // Answers without opening the file, which is why clips with no real content are accepted. The
    // queue's callback goes through this field, so a test can replace it after the queue exists.
    std::function<Async<VideoMetadata>(std::string)> probe = [](std::string) -> Async<VideoMetadata> {
        co_return probed(12.5, 1920, 1080, "avc1", 30, true);
    };
    // In the order the transfers began, a retry included: the index given to end(), succeed() and
    // fail() is a position in this list, not in the queue.
    std::vector<std::shared_ptr<ScriptedUpload>> uploads;
    std::map<std::string, std::int64_t> heldByService; // file name to the service's id
    bool duplicateCheckUnavailable = false;
    // One entry for each request, so a test can check both how many were made and what they held.
    std::vector<std::vector<VideoUploadIdentity>> duplicateChecks;
    std::optional<UploadStorage> storage;

    std::shared_ptr<VideoQueueStore> store = makeStore();
    std::shared_ptr<VideoQueue> queue = make();

    // An upload a test leaves running ends the way it does at quit.
    void TearDown() override { loop.run(queue->shutdown()); }

    // The path is the same at each call, so a later store reads what an earlier one wrote.
    std::shared_ptr<VideoQueueStore> makeStore() {
        return VideoQueueStore::make(dir / "queue.json", 250ms, clock, loop);
    }
    // The callbacks hold the fixture and read its fields when called, but the store is handed over
    // here. A test that wants another store therefore has to assign it before calling this.
    std::shared_ptr<VideoQueue> make() {
        VideoQueueDependencies dependencies(
            [this]() -> Async<std::optional<VideoAccount>> { co_return account; },
            [this](std::string path) -> Async<VideoMetadata> { co_return co_await probe(path); },
            [this](std::string path, VideoTransferHooks hooks) -> Async<std::int64_t> {
                // Shared between the list and the waiting coroutine, so clearing or growing the
                // list does not destroy a channel that is still being awaited.
                auto upload = std::make_shared<ScriptedUpload>(
                    ScriptedUpload{path, hooks, Channel<std::function<Async<std::int64_t>()>>()});
                // Listed before the wait begins, otherwise the test would have no channel to send
                // the ending to.
                uploads.push_back(upload);
                auto ending = co_await upload->ending.next();
                // Cancelling has to leave as its own exception type: the queue records it as
                // cancelled or interrupted and logs no failure for it.
                if (!ending) {
                    throw CancellationError();
                }
                // The ending runs inside the transfer's coroutine, so what it throws reaches the
                // queue just as an error of the uploader would.
                co_return co_await (*ending)();
            },
            [this](std::vector<VideoUploadIdentity> identities, VideoQueueDependencies::Progress progress,
                   std::function<void()> unavailable) -> Async<std::map<std::string, std::int64_t>> {
                duplicateChecks.push_back(identities);
                std::map<std::string, std::int64_t> matches;
                for (const VideoUploadIdentity& identity : identities) {
                    // Matches on the file name alone and ignores the size. The answer is keyed by
                    // the client key, which is the task's id, because two tasks can have the same
                    // file name.
                    if (auto held = heldByService.find(identity.filename); held != heldByService.end()) {
                        matches[identity.clientKey] = held->second;
                    }
                }
                // Being unavailable is signalled beside the matches, not in place of them, so the
                // review still gets an answer and goes on.
                if (duplicateCheckUnavailable) {
                    unavailable();
                }
                // Reports the whole check as done in one step, for example 7 of 7 for seven files.
                progress(identities.size(), identities.size());
                co_return matches;
            },
            [this]() -> Async<std::optional<UploadStorage>> { co_return storage; }, uploadWording());
        // The base option puts the queue on the test's loop, so its work advances when the test
        // runs that loop.
        return VideoQueue::make(store, std::move(dependencies), logger, {.base = &loop});
    }

    // Returns the full path of a clip with the wanted length and no meaningful content. Name and
    // size are what the duplicate checks compare, so tests choose both on purpose.
    std::string file(const std::string& name, std::int64_t size = 10) {
        const std::string path = dir / name;
        // Lets names such as sub/a.mp4 be used; a folder that already exists is not an error.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeText(path, "");
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size)); // sparse when large
        return path;
    }
    // Returns when the review is over. What the queue throws comes out here, and an empty reserved
    // callback means the test has no reserved bytes to report.
    void prepare(std::vector<std::string> paths, std::function<Async<std::int64_t>()> reserved = {}) {
        loop.run(queue->prepare(std::move(paths), std::move(reserved)));
    }
    // The call to start returns before the uploads are done. Running until idle takes the queue as
    // far as the first transfer's wait, so uploads[0] exists afterwards.
    void start() {
        loop.run(queue->start());
        loop.runUntilIdle();
    }
    UploadQueueState state() { return loop.run(queue->state()); }
    std::vector<StoredVideoTask> tasks() { return loop.run(queue->tasks()); }
    // Returns the first task with this name in queue order, so tests that hold several clips of
    // one name go by index instead. A missing name fails the test but still returns an empty task,
    // so the remaining checks run.
    StoredVideoTask taskNamed(const std::string& name) {
        for (const StoredVideoTask& task : tasks()) {
            if (task.name == name) {
                return task;
            }
        }
        ADD_FAILURE() << "no task " << name;
        return {};
    }
    // Catches UploadFailure alone; another exception passes through and fails the test. The fixed
    // text for success makes a missing refusal easy to read in the failed comparison.
    std::string failureText(Async<void> work) {
        try {
            loop.run(std::move(work));
        } catch (const UploadFailure& failure) {
            return failure.message();
        }
        return "(no failure)";
    }
    // Ends the n-th transfer.
    void end(std::size_t n, std::function<Async<std::int64_t>()> how) {
        // A failed ASSERT returns from this helper and not from the test, so the caller's later
        // checks still run. It does keep the next line from reading past the end of the list.
        ASSERT_LT(n, uploads.size());
        uploads[n]->ending.send(std::move(how));
        // Gives the queue time to record the result and start the next transfer before the test
        // looks.
        loop.runUntilIdle();
    }
    void succeed(std::size_t n, std::int64_t videoId) {
        end(n, [videoId]() -> Async<std::int64_t> { co_return videoId; });
    }
    // Ends upload `n` with a failure of `cause`, as the uploader raises it.
    void fail(std::size_t n, std::string text, UploadFailureCause cause) {
        end(n, [text, cause]() -> Async<std::int64_t> {
            throw UploadFailure(text, cause);
            // Not reached, but it makes the lambda a coroutine. Without it the exception would be
            // thrown when the lambda is called and not when its result is awaited.
            co_return 0;
        });
    }
    // Picks lines by event name, so an empty result shows that an interruption or a cancel was not
    // logged as a failure.
    std::vector<std::string> failureLogLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : log->lines()) {
            if (line.find("upload.video.failed") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

// ---- adding ----

TEST_F(VideoQueueTest, SignedOutEveryCommandThatNeedsAnAccountIsRefused) {
    account.reset();
    // The file exists, so the refusal can come only from the missing account.
    const std::string path = file("a.mp4");
    EXPECT_EQ(failureText(queue->prepare({path}, {})), "Sign in to upload videos.");
    EXPECT_EQ(failureText(queue->start()), "Sign in to upload videos.");
    EXPECT_EQ(failureText(queue->resume()), "Sign in to upload videos.");
    EXPECT_TRUE(tasks().empty());
    const UploadQueueState signedOut = state();
    EXPECT_TRUE(signedOut.items.empty());
    EXPECT_EQ(signedOut.currentBatchId, std::nullopt);
    EXPECT_EQ(signedOut.phase, UploadPhase::idle);
}

TEST_F(VideoQueueTest, FilesTheQueueOrTheServiceAlreadyHoldsAreSkippedWithTheirReasons) {
    // Leaves one successful row at the head of the queue, which the second prepare meets as a
    // video already uploaded from here.
    const std::string uploaded = file("done.mp4");
    prepare({uploaded});
    start();
    succeed(0, 5);
    ASSERT_EQ(taskNamed("done.mp4").status, UploadItemStatus::success);

    const std::string a = file("a.mp4");
    std::filesystem::create_symlink(a, dir / "link.mp4");
    heldByService["held.mp4"] = 77;
    // The second a.mp4 repeats a path, and the link has another name but leads to the same file.
    // sub/a.mp4 is a separate file with the same name and the same 10 bytes, so it is skipped,
    // while other/a.mp4 has 11 bytes and stays ready. The folder is refused like the missing file.
    prepare({a, a, dir / "link.mp4", file("sub/a.mp4"), file("other/a.mp4", 11), dir / "gone.mp4", dir.path(),
             uploaded, file("held.mp4")});

    struct Row {
        UploadItemStatus status;
        std::optional<UploadSkipReason> reason;
        std::optional<std::string> error;
    };
    using enum UploadItemStatus;
    const std::string inQueue = "This video is already in the upload queue.";
    const std::vector<Row> expected{
        {ready, std::nullopt, std::nullopt},
        {skipped, UploadSkipReason::queued, inQueue},
        {skipped, UploadSkipReason::queued, inQueue},
        {skipped, UploadSkipReason::queued,
         "This video is already in the upload queue (same filename and size)."},
        {ready, std::nullopt, std::nullopt},
        {skipped, UploadSkipReason::unreadable, "The selected video no longer exists."},
        {skipped, UploadSkipReason::unreadable, "The selected video no longer exists."},
        {skipped, UploadSkipReason::duplicate, "This video was already uploaded from this computer."},
        {skipped, UploadSkipReason::duplicate,
         "This video already exists in Korvane (same filename and size)."},
    };
    const std::vector<StoredVideoTask> all = tasks();
    ASSERT_EQ(all.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Row 0 is the earlier upload, so the i-th path of the second call is found at i + 1.
        const StoredVideoTask& task = all[i + 1];
        SCOPED_TRACE(task.path);
        EXPECT_EQ(task.status, expected[i].status);
        EXPECT_EQ(task.skipReason, expected[i].reason);
        EXPECT_EQ(task.error, expected[i].error);
        // A skip is final at once and gets its finishing time, while a ready task still has its
        // upload ahead.
        EXPECT_EQ(task.finishedAt.has_value(), expected[i].status == skipped);
        EXPECT_EQ(task.batchId, all[1].batchId);
    }
    // The earlier batch had nothing left to do, so this call opened a new one.
    EXPECT_NE(all[1].batchId, all[0].batchId);
    // Compared with the canonical path because the temporary folder may itself lie behind a
    // symbolic link.
    EXPECT_EQ(all[1].realPath, std::filesystem::canonical(a).string());
    EXPECT_EQ(all[3].realPath, all[1].realPath);
    EXPECT_EQ(all[6].size, 0);
    EXPECT_EQ(all[9].videoId, 77);
    // Only the tasks still ready after the local checks were put to the service, in one request.
    ASSERT_EQ(duplicateChecks.size(), 2u);
    // Rows 1, 5 and 9 are a.mp4, other/a.mp4 and held.mp4. The first request belongs to the
    // earlier prepare of done.mp4, hence index 1.
    EXPECT_EQ(duplicateChecks[1],
              (std::vector<VideoUploadIdentity>{
                  {all[1].id, "a.mp4", 10}, {all[5].id, "a.mp4", 11}, {all[9].id, "held.mp4", 10}}));

    const UploadQueueState review = state();
    EXPECT_EQ(review.phase, UploadPhase::review);
    EXPECT_EQ(review.counts.count(skipped), 7);
    EXPECT_EQ(review.counts.count(ready), 2);
    // The two ready files make 10 + 11 = 21 bytes; skipped files and the upload of the earlier
    // batch add nothing.
    EXPECT_EQ(review.totalBytes, 21);
    EXPECT_EQ(review.video, (UploadKindSummary{2, 21}));

    // Once the earlier upload is cleared the file is simply added again.
    loop.run(queue->clearFinished());
    prepare({uploaded});
    EXPECT_EQ(taskNamed("done.mp4").status, UploadItemStatus::ready);
}

TEST_F(VideoQueueTest, AtMostFourProbesRunAtOnce) {
    int running = 0;
    int most = 0;
    // Counts itself in, notes the highest count so far, and stays counted until its second on the
    // manual clock has passed. Probes that overlap are therefore visible in the maximum.
    probe = [&](std::string) -> Async<VideoMetadata> {
        most = std::max(most, ++running);
        co_await clock.sleep(1s);
        --running;
        co_return probed(3, 640, 480, "avc1", std::nullopt, false);
    };
    std::vector<std::optional<UploadReviewProgress>> reports;
    loop.run(
        queue->onReviewProgress([&](const std::optional<UploadReviewProgress>& p) { reports.push_back(p); }));
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i) {
        // Names and sizes all differ, so none of the seven is skipped as a duplicate before it is
        // probed.
        paths.push_back(file("v" + std::to_string(i) + ".mp4", 10 + i));
    }
    // Spawned and not run to its end, because the probes wait for a clock that this same function
    // has to move.
    Task<void> adding = spawn(loop, [&]() -> Async<void> { co_await queue->prepare(paths, {}); });
    // The clock must not move before four probes are asleep, since a probe that falls asleep later
    // would miss that second.
    ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() >= 4; }));
    // Seven probes at four a time need two rounds: the first second releases four, the next one
    // the other three.
    clock.advance(1s);
    clock.advance(1s);
    loop.run(adding);
    // Equality checks both sides: the limit is not passed, and the probes do run side by side up
    // to it.
    EXPECT_EQ(most, 4);
    for (const StoredVideoTask& task : tasks()) {
        EXPECT_EQ(task.status, UploadItemStatus::ready);
        EXPECT_EQ(task.video, (VideoMetadata{.durationSeconds = 3,
                                             .width = 640,
                                             .height = 480,
                                             .videoCodec = "avc1",
                                             .hasAudio = false,
                                             .frameRate = std::nullopt}));
    }
    ASSERT_GE(reports.size(), 3u);
    // Scanning opens the review with no total, because the number of files is not known yet.
    EXPECT_EQ(reports.front(),
              (UploadReviewProgress{UploadReviewStage::scanning, 0, std::nullopt, UploadMediaKind::video}));
    // The empty report that closes the review is last, so the finished service check is the one
    // before it.
    EXPECT_EQ(reports[reports.size() - 2],
              (UploadReviewProgress{UploadReviewStage::preflight, 7, 7, UploadMediaKind::video}));
    EXPECT_EQ(reports.back(), std::nullopt);
    const auto metadataSeven =
        UploadReviewProgress{UploadReviewStage::metadata, 7, 7, UploadMediaKind::video};
    // Searched for instead of indexed, because the number of reports between the first and the
    // last ones is not fixed here.
    EXPECT_NE(std::find(reports.begin(), reports.end(), std::optional(metadataSeven)), reports.end());
}

TEST_F(VideoQueueTest, ProbeAnswersAndTheSizeLimitDecideWhichVideosStayReady) {
    const std::string details = "Korvane could not read this video's details. It may be truncated, still "
                                "being written, or not a video.";
    const VideoMetadata facts = probed(12.5, 1920, 1080, "avc1", 30, true);
    struct Case {
        std::string name;
        std::int64_t size;
        std::function<VideoMetadata()> answer;
        std::optional<UploadSkipReason> reason;
        std::optional<std::string> error;
        std::optional<VideoMetadata> video;
    };
    const auto good = [] { return probed(12.5, 1920, 1080, "avc1", 30, true); };
    // The limit is inclusive: 100 * 1,073,741,824 is 107,374,182,400 bytes, which stays ready, and
    // one byte more is skipped but keeps its probed facts. A VideoProbeError means unsupported,
    // while another exception, a zero duration or a zero width means unreadable. A frame rate of 0
    // is not an error; it is stored as no rate.
    const std::vector<Case> cases{
        {"limit.mp4", 107'374'182'400, good, std::nullopt, std::nullopt, facts},
        {"over.mp4", 107'374'182'401, good, UploadSkipReason::tooLarge,
         "This video is larger than the 100 GB upload limit.", facts},
        {"clip.mkv", 10, []() -> VideoMetadata { throw VideoProbeError(); }, UploadSkipReason::unsupported,
         "Unsupported file format", std::nullopt},
        {"broken.mp4", 11, []() -> VideoMetadata { throw std::runtime_error("moov atom not found"); },
         UploadSkipReason::unreadable, details, std::nullopt},
        {"still.mp4", 12, [] { return probed(0, 1920, 1080, "avc1", 30, true); },
         UploadSkipReason::unreadable, details, std::nullopt},
        {"thin.mp4", 13, [] { return probed(1, 0, 1080, "avc1", 30, true); }, UploadSkipReason::unreadable,
         details, std::nullopt},
        {"norate.mp4", 14, [] { return probed(1, 2, 3, "hvc1", 0, false); }, std::nullopt, std::nullopt,
         VideoMetadata{.durationSeconds = 1,
                       .width = 2,
                       .height = 3,
                       .videoCodec = "hvc1",
                       .hasAudio = false,
                       .frameRate = std::nullopt}},
    };
    std::map<std::string, std::function<VideoMetadata()>> answers;
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        paths.push_back(file(c.name, c.size));
        answers[paths.back()] = c.answer;
    }
    // The answer is called inside the coroutine, so a case that throws fails the probe itself.
    // Looking it up by path keeps each case with its own file, whatever order the probes run in.
    probe = [&](std::string path) -> Async<VideoMetadata> { co_return answers.at(path)(); };
    prepare(paths);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredVideoTask task = taskNamed(c.name);
        EXPECT_EQ(task.status, c.reason ? UploadItemStatus::skipped : UploadItemStatus::ready);
        EXPECT_EQ(task.skipReason, c.reason);
        EXPECT_EQ(task.error, c.error);
        EXPECT_EQ(task.video, c.video);
        EXPECT_EQ(task.size, c.size);
    }
}

TEST_F(VideoQueueTest, AStorageShortfallIsTheQueuesMessageOnlyWithoutAPreflightListener) {
    struct Case {
        bool listener;
        bool unavailable;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases{
        {false, false, "This batch needs 3.0 GB, but only 1.0 GB of storage remain."},
        {true, false, std::nullopt},
        {true, true, std::nullopt},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(n);
        const std::string folder = "case" + std::to_string(n) + "/";
        // A folder for each case gives the new queue an empty file to start from, so no task of
        // the case before it shows up.
        store = VideoQueueStore::make(dir / (folder + "queue.json"), 250ms, clock, loop);
        queue = make();
        storage = UploadStorage{9 * GiB, 10 * GiB};
        duplicateCheckUnavailable = c.unavailable;
        std::vector<VideoPreflightResult> preflights;
        if (c.listener) {
            loop.run(queue->onPreflight(
                [&](const VideoPreflightResult& result) { preflights.push_back(result); }));
        }
        // The need is 1 GiB + (2 GiB - 4096) + 4096 reserved bytes = 3 GiB, and with 9 of 10 GiB
        // used 1 GiB remains. Without the reserved bytes the need would fall just short of 3 GiB.
        prepare({file(folder + "a.mp4", GiB), file(folder + "b.mp4", 2 * GiB - 4096)},
                []() -> Async<std::int64_t> { co_return 4096; });
        EXPECT_EQ(state().message, c.message);
        if (c.listener) {
            // Exactly one report arrives, and it carries the storage together with whether the
            // duplicate check could be made.
            EXPECT_EQ(preflights, (std::vector<VideoPreflightResult>{{storage, c.unavailable}}));
        }
        for (const StoredVideoTask& task : tasks()) {
            // A shortfall is a message about the batch and skips no file.
            EXPECT_EQ(task.status, UploadItemStatus::ready);
        }
    }
}

TEST_F(VideoQueueTest, AReviewThatFailsPartWayEndsTheReviewAndPassesTheFailureOn) {
    std::vector<std::optional<UploadReviewProgress>> reports;
    loop.run(queue->onReviewProgress(
        [&](const std::optional<UploadReviewProgress>& progress) { reports.push_back(progress); }));
    // Ten bytes against 10 GiB free leaves no shortfall, so the failure can come only from the
    // callback.
    storage = UploadStorage{0, 10 * GiB};
    // Only the step without a preflight listener asks for the reserved bytes.
    const std::string text = failureText(queue->prepare({file("a.mp4")}, []() -> Async<std::int64_t> {
        throw UploadFailure("reserved bytes unavailable");
        co_return 0;
    }));
    EXPECT_EQ(text, "reserved bytes unavailable");
    EXPECT_FALSE(state().reviewing);
    ASSERT_FALSE(reports.empty());
    // The empty report has to come on the failing path too, or a listener would go on showing a
    // review that has ended.
    EXPECT_EQ(reports.back(), std::nullopt);
}

TEST_F(VideoQueueTest, AddingToABatchWithWorkLeftKeepsItAndAFinishedOneStartsAnother) {
    prepare({file("a.mp4")});
    const std::string first = *state().currentBatchId;
    prepare({file("b.mp4")});
    EXPECT_EQ(*state().currentBatchId, first);
    // Removing both tasks leaves the batch without work, and that is what makes the next prepare
    // open another.
    loop.run(queue->removeMany({taskNamed("a.mp4").id, taskNamed("b.mp4").id}));
    prepare({file("c.mp4")});
    EXPECT_NE(*state().currentBatchId, first);
    EXPECT_EQ(state().items.size(), 1u);
}

// ---- running ----

TEST_F(VideoQueueTest, PauseDuringAnUploadLetsItFinishAndKeepsTheNextQueued) {
    // Three bytes are few enough for the rounding of the transferred bytes to show.
    prepare({file("a.mp4", 3), file("b.mp4")});
    start();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(state().phase, UploadPhase::running);
    EXPECT_EQ(taskNamed("a.mp4").stage, UploadItemStage::probing);
    // Rounding halves away from zero, and never 100 before the end.
    uploads[0]->hooks.onProgress(0.5);
    loop.runUntilIdle();
    EXPECT_EQ(taskNamed("a.mp4").transferredBytes, 2);
    EXPECT_EQ(taskNamed("a.mp4").progress, 50);
    // 0.995 * 3 is 2.985, so the byte count already reaches 3. The percentage of 99.5 would round
    // to 100 and is held at 99.
    uploads[0]->hooks.onProgress(0.995);
    uploads[0]->hooks.onStage(UploadItemStage::uploading);
    loop.runUntilIdle();
    EXPECT_EQ(taskNamed("a.mp4").progress, 99);
    EXPECT_EQ(taskNamed("a.mp4").stage, UploadItemStage::uploading);
    EXPECT_EQ(state().transferredBytes, 3);

    loop.run(queue->pause());
    // The phase stays at pausing as long as the active upload runs and becomes paused when it
    // ends.
    EXPECT_EQ(state().phase, UploadPhase::pausing);
    succeed(0, 7);
    const UploadQueueState paused = state();
    EXPECT_EQ(paused.phase, UploadPhase::paused);
    EXPECT_TRUE(paused.paused);
    EXPECT_EQ(uploads.size(), 1u);
    const StoredVideoTask done = taskNamed("a.mp4");
    EXPECT_EQ(done.status, UploadItemStatus::success);
    EXPECT_EQ(done.videoId, 7);
    EXPECT_EQ(done.progress, 100);
    EXPECT_EQ(done.transferredBytes, 3);
    EXPECT_EQ(done.stage, std::nullopt);
    EXPECT_TRUE(done.finishedAt.has_value());
    EXPECT_EQ(taskNamed("b.mp4").status, UploadItemStatus::queued);

    loop.run(queue->resume());
    loop.runUntilIdle();
    ASSERT_EQ(uploads.size(), 2u);
    succeed(1, 8);
    EXPECT_EQ(state().phase, UploadPhase::completed);
}

TEST_F(VideoQueueTest, PauseNowInterruptsTheUploadUnlessItIsFinalizing) {
    for (bool finalizing : {false, true}) {
        SCOPED_TRACE(finalizing);
        // Makes index 0 mean this round's transfer.
        uploads.clear();
        const std::string name = finalizing ? "late.mp4" : "early.mp4";
        prepare({file(name)});
        start();
        ASSERT_EQ(uploads.size(), 1u);
        if (finalizing) {
            // From this stage on the queue refuses to interrupt, and abortActive answers false.
            uploads[0]->hooks.onStage(UploadItemStage::finalizing);
        }
        // Words the text rules read no cause in: the row's cause is the one handed in with them.
        EXPECT_EQ(loop.run(queue->abortActive(UploadNote{.kind = UploadNoteKind::uploadInterruptedVideo},
                                              UploadFailureCause::closed)),
                  !finalizing);
        loop.runUntilIdle();
        // The refusal still asks for a pause: the upload is allowed to end, and no other is
        // started after it.
        EXPECT_EQ(state().phase, finalizing ? UploadPhase::pausing : UploadPhase::paused);
        if (finalizing) {
            succeed(0, 9);
            EXPECT_EQ(taskNamed(name).status, UploadItemStatus::success);
            EXPECT_EQ(state().phase, UploadPhase::paused);
        } else {
            const StoredVideoTask task = taskNamed(name);
            EXPECT_EQ(task.status, UploadItemStatus::interrupted);
            EXPECT_EQ(task.error, "Upload interrupted.");
            EXPECT_EQ(task.progress, 0);
            const UploadQueueState rows = state();
            ASSERT_EQ(rows.items.size(), 1u);
            EXPECT_EQ(rows.items[0].cause, UploadFailureCause::closed);
            EXPECT_EQ(UploadFailureText::causeOf(task.error), UploadFailureCause::other);
            loop.run(queue->clearFailed());
        }
    }
    EXPECT_TRUE(failureLogLines().empty());
}

TEST_F(VideoQueueTest, CancelStopsTheActiveUploadAndTakesAWaitingOneOutOfTheRun) {
    prepare({file("a.mp4"), file("b.mp4")});
    start();
    // Gives the task some progress, so that the reset to zero after the cancel can be seen.
    uploads[0]->hooks.onProgress(0.5);
    loop.runUntilIdle();
    // The waiting task is cancelled while the first still uploads; otherwise the end of the first
    // would start it.
    loop.run(queue->cancel(taskNamed("b.mp4").id));
    EXPECT_EQ(taskNamed("b.mp4").status, UploadItemStatus::cancelled);
    EXPECT_TRUE(taskNamed("b.mp4").finishedAt.has_value());
    loop.run(queue->cancel(taskNamed("a.mp4").id));
    loop.runUntilIdle();
    const StoredVideoTask cancelled = taskNamed("a.mp4");
    EXPECT_EQ(cancelled.status, UploadItemStatus::cancelled);
    EXPECT_EQ(cancelled.progress, 0);
    EXPECT_EQ(cancelled.transferredBytes, 0);
    EXPECT_EQ(uploads.size(), 1u);
    // Cancelled tasks count as ended, so the run is complete although nothing was uploaded.
    EXPECT_EQ(state().phase, UploadPhase::completed);
    EXPECT_TRUE(failureLogLines().empty());
}

TEST_F(VideoQueueTest, TheUploadingTaskIsNeverRemoved) {
    prepare({file("a.mp4"), file("b.mp4")});
    start();
    const std::string active = taskNamed("a.mp4").id;
    // The counts are tasks removed, then tasks kept because they are uploading. An unknown id
    // enters neither, so the three ids below give 1 and 1.
    EXPECT_EQ(loop.run(queue->removeMany({active})), (UploadRemoveCounts{0, 1}));
    EXPECT_EQ(loop.run(queue->removeMany({active, taskNamed("b.mp4").id, "video-unknown"})),
              (UploadRemoveCounts{1, 1}));
    // Removing a single uploading task does nothing and raises no error. The transfer left running
    // is ended by TearDown.
    loop.run(queue->remove(active));
    EXPECT_EQ(tasks().size(), 1u);
    EXPECT_EQ(tasks()[0].status, UploadItemStatus::uploading);
}

TEST_F(VideoQueueTest, ASessionCheckAfterTheSignInChangedFailsTheUpload) {
    // The three changes are the same user with a new number, another user, and nobody signed in.
    for (const std::optional<VideoAccount>& changed :
         {std::optional<VideoAccount>(VideoAccount{"u1", 2}),
          std::optional<VideoAccount>(VideoAccount{"u2", 1}), std::optional<VideoAccount>()}) {
        account = VideoAccount{"u1", 1};
        uploads.clear();
        prepare({file("a.mp4")});
        start();
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(loop.run(uploads[0]->hooks.pinnedAccount()), (VideoAccount{"u1", 1}));
        loop.run(uploads[0]->hooks.assertSession()); // unchanged: passes
        account = changed;
        // The hooks are copied into the ending, which then checks the session from inside the
        // transfer, after the account has changed.
        end(0, [hooks = uploads[0]->hooks]() -> Async<std::int64_t> {
            co_await hooks.assertSession();
            co_return 1;
        });
        // Tasks are listed for the signed-in account, so the first one has to be back before its
        // failed task can be read.
        account = VideoAccount{"u1", 1};
        const StoredVideoTask task = taskNamed("a.mp4");
        EXPECT_EQ(task.status, UploadItemStatus::failed);
        EXPECT_EQ(task.error, sessionText);
        // A failed row left here would be the first a.mp4 that taskNamed finds in the next round.
        loop.run(queue->clearFailed());
    }
}

TEST_F(VideoQueueTest, AFailedUploadIsLoggedOnceAndTheRunGoesOn) {
    prepare({file("a.mp4"), file("b.mp4")});
    start();
    fail(0, "Part 2 failed with status 500", UploadFailureCause::network);
    const StoredVideoTask failed = taskNamed("a.mp4");
    EXPECT_EQ(failed.status, UploadItemStatus::failed);
    EXPECT_EQ(failed.error, "Part 2 failed with status 500");
    EXPECT_EQ(failed.progress, 0);
    // The row carries the failure's cause with its text: the connection watch reads nothing else.
    const UploadQueueState rows = state();
    const auto row = std::find_if(rows.items.begin(), rows.items.end(),
                                  [](const UploadItem& item) { return item.name == "a.mp4"; });
    ASSERT_NE(row, rows.items.end());
    EXPECT_EQ(row->cause, UploadFailureCause::network);
    const std::vector<std::string> lines = failureLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(R"("component":"upload")"), std::string::npos) << lines[0];
    // The match runs over neighbouring fields, so it also fixes their order in the line: event,
    // error text, then the upload's name.
    EXPECT_NE(
        lines[0].find(
            R"("event":"upload.video.failed","err":"Part 2 failed with status 500","upload":{"name":"a.mp4"})"),
        std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(R"("msg":"video upload failed")"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("level":"warn")"), std::string::npos) << lines[0];

    // The second upload began by itself: a failure ends its own task and not the run.
    ASSERT_EQ(uploads.size(), 2u);
    end(1, []() -> Async<std::int64_t> {
        throw 42; // not an error type at all: nothing to show but the fallback
        co_return 0;
    });
    EXPECT_EQ(taskNamed("b.mp4").error, "Upload failed");
    EXPECT_EQ(state().phase, UploadPhase::completed);

    loop.run(queue->retryFailed());
    loop.runUntilIdle();
    // Both tasks are queued again, but one transfer runs at a time, so a.mp4 starts as the third
    // entry and b.mp4 waits with its old error cleared.
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(taskNamed("a.mp4").status, UploadItemStatus::uploading);
    EXPECT_EQ(taskNamed("b.mp4").status, UploadItemStatus::queued);
    EXPECT_EQ(taskNamed("b.mp4").error, std::nullopt);
}

// A failure's cause is read off the error the transfer ended with, where its words tell nothing:
// a name the HTTP layer could not resolve is the network, a folder that became a file is a file
// that went away. Read back from the queue's file only the words are left, and they decide.
TEST_F(VideoQueueTest, AFailedRowCarriesItsErrorsCauseUntilOnlyItsTextIsLeft) {
    prepare({file("a.mp4"), file("b.mp4")});
    start();
    end(0, []() -> Async<std::int64_t> {
        throw URLError(URLError::Code::cannotFindHost, "Could not resolve host: api.korvane.test");
        co_return 0;
    });
    // b.mp4 is a plain file, so a path below it is what ENOTDIR describes. Nothing is opened; the
    // error is built by hand.
    const std::string notAFolder = dir / "b.mp4/part";
    end(1, [notAFolder]() -> Async<std::int64_t> {
        // The failure carries the system error inside it, and the cause is taken from there,
        // because the text alone reads as other.
        throw UploadFailure(posixErrorText(ENOTDIR, "open", notAFolder),
                            std::make_exception_ptr(POSIXFailure("open", notAFolder, ENOTDIR)));
        co_return 0;
    });
    auto causeOf = [](const UploadQueueState& rows, const std::string& name) {
        for (const UploadItem& item : rows.items) {
            if (item.name == name) {
                return item.cause;
            }
        }
        ADD_FAILURE() << "no row " << name;
        // Spelled as an optional because the returns of the lambda must agree on one type, that of
        // the item's cause.
        return std::optional<UploadFailureCause>();
    };
    const UploadQueueState rows = state();
    EXPECT_EQ(causeOf(rows, "a.mp4"), UploadFailureCause::network) << *taskNamed("a.mp4").error;
    EXPECT_EQ(causeOf(rows, "b.mp4"), UploadFailureCause::missing) << *taskNamed("b.mp4").error;
    EXPECT_EQ(UploadFailureText::causeOf(taskNamed("a.mp4").error), UploadFailureCause::other);
    EXPECT_EQ(UploadFailureText::causeOf(taskNamed("b.mp4").error), UploadFailureCause::other);

    // The old queue has to finish before the new store reads the file they share.
    loop.run(queue->shutdown());
    store = makeStore();
    queue = make();
    const UploadQueueState restored = loop.run(queue->restore());
    EXPECT_EQ(causeOf(restored, "a.mp4"), UploadFailureCause::other);
    EXPECT_EQ(causeOf(restored, "b.mp4"), UploadFailureCause::other);
}

TEST_F(VideoQueueTest, RetryHeldOnARunningQueuePausesItAndTheTaskWaits) {
    prepare({file("a.mp4"), file("b.mp4")});
    start();
    fail(0, "Network down", UploadFailureCause::other);
    // The second upload has to be running already, so that the retry meets an active queue.
    ASSERT_EQ(uploads.size(), 2u);
    // The second argument holds the task: it is queued again, but the queue pauses instead of
    // going on to it.
    loop.run(queue->retry(taskNamed("a.mp4").id, true));
    EXPECT_EQ(taskNamed("a.mp4").status, UploadItemStatus::queued);
    EXPECT_EQ(state().phase, UploadPhase::pausing);
    succeed(1, 4);
    EXPECT_EQ(state().phase, UploadPhase::paused);
    EXPECT_EQ(uploads.size(), 2u);
    EXPECT_EQ(taskNamed("a.mp4").status, UploadItemStatus::queued);

    // Without the hold a retry starts the run again.
    loop.run(queue->resume());
    loop.runUntilIdle();
    EXPECT_EQ(uploads.size(), 3u);
}

// ---- lifecycle ----

TEST_F(VideoQueueTest, ShutdownInterruptsTheUploadAndTheNextLaunchCountsIt) {
    prepare({file("a.mp4"), file("b.mp4")});
    start();
    loop.run(queue->shutdown());
    // The task still waiting is interrupted with the same text as the one that was uploading.
    for (const StoredVideoTask& task : tasks()) {
        EXPECT_EQ(task.status, UploadItemStatus::interrupted);
        EXPECT_EQ(task.error, closedText);
    }
    EXPECT_TRUE(failureLogLines().empty());
    // Read directly after the shutdown, so the save must be on disk by the time it returns.
    EXPECT_NE(readText(dir / "queue.json").find(R"("status":"interrupted")"), std::string::npos);

    store = makeStore();
    queue = make();
    const UploadQueueState restored = loop.run(queue->restore());
    EXPECT_EQ(loop.run(queue->restoredInterrupted()), 2);
    EXPECT_EQ(restored.phase, UploadPhase::paused);
    EXPECT_EQ(restored.counts.count(UploadItemStatus::interrupted), 2);
    // Nothing starts by itself.
    loop.runUntilIdle();
    // The list belongs to the fixture and outlives the first queue, so its one entry is the
    // transfer from before the relaunch.
    EXPECT_EQ(uploads.size(), 1u);
}

// A transfer past the point where cancelling stops it (its last request is out) still ends
// before the shutdown returns: what it answers is recorded and put on disk, and nothing is written
// or started after.
TEST_F(VideoQueueTest, ShutdownWaitsForATransferThatCannotStopAndWritesNothingAfter) {
    prepare({file("a.mp4"), file("b.mp4")});
    start();
    ASSERT_EQ(uploads.size(), 1u);
    // The wait is a task of its own, so cancelling the upload does not cut it short. This is what
    // stands in for a request that can no longer be stopped.
    Task<void> lastRequest = spawn(loop, [&]() -> Async<void> { co_await clock.sleep(1s); });
    uploads[0]->ending.send([lastRequest]() -> Async<std::int64_t> {
        co_await lastRequest;
        co_return 9;
    });
    // Running the shutdown to its end here would block, because it waits for a clock that is moved
    // further down.
    Task<void> shutdown = spawn(loop, [&]() -> Async<void> { co_await queue->shutdown(); });
    loop.runUntilIdle();
    EXPECT_FALSE(shutdown.isFinished());

    clock.advance(1s);
    loop.run(shutdown);
    const std::string written = readText(dir / "queue.json");
    EXPECT_NE(written.find(R"("status":"success","progress":100)"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("videoId":9)"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("status":"interrupted")"), std::string::npos) << written;

    // One second is longer than the 250ms the store was made with, so a late save would show up in
    // the comparison.
    clock.advance(1s);
    loop.runUntilIdle();
    EXPECT_EQ(readText(dir / "queue.json"), written);
    EXPECT_EQ(uploads.size(), 1u);
}

TEST_F(VideoQueueTest, SigningOutInterruptsTheRunAndShowsOnlyTheNewAccountsTasks) {
    prepare({file("a.mp4"), file("b.mp4")});
    start();
    account = VideoAccount{"u2", 1};
    // Assigning the field changes only what the callback answers; this call is what makes the
    // queue look at it again.
    loop.run(queue->handleAccountChange());
    loop.runUntilIdle();
    EXPECT_TRUE(state().items.empty());
    EXPECT_EQ(state().phase, UploadPhase::idle);
    // The number differs from the first sign-in and the tasks come back all the same, so they
    // belong to the user's id.
    account = VideoAccount{"u1", 3};
    loop.run(queue->handleAccountChange());
    for (const StoredVideoTask& task : tasks()) {
        EXPECT_EQ(task.status, UploadItemStatus::interrupted);
        EXPECT_EQ(task.error, "Paused because this account signed out.");
    }
    EXPECT_EQ(state().phase, UploadPhase::paused);
    // The run ended with the sign-out, so no account is held for it any more, even with the same
    // user back.
    EXPECT_EQ(loop.run(queue->pinnedAccount()), std::nullopt);

    // Interrupted by a sign-out, not by a quit: a relaunch does not count them.
    loop.run(queue->signOut());
    store = makeStore();
    queue = make();
    loop.run(queue->restore());
    EXPECT_EQ(loop.run(queue->restoredInterrupted()), 0);
}

TEST_F(VideoQueueTest, ListenersHearTheStateAtOnceAndAfterEveryChange) {
    std::vector<UploadQueueState> heard;
    const std::string id = loop.run(queue->subscribe([&](const UploadQueueState& s) { heard.push_back(s); }));
    // Subscribing calls the listener once with the current state, before anything changes.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].items.empty());
    EXPECT_EQ(heard[0].phase, UploadPhase::idle);
    prepare({file("a.mp4")});
    ASSERT_GE(heard.size(), 2u);
    EXPECT_TRUE(heard[1].reviewing);
    EXPECT_FALSE(heard.back().reviewing);
    EXPECT_EQ(heard.back().phase, UploadPhase::review);
    // The listener refers to a local list, which is gone by the time TearDown shuts the queue
    // down, so it has to be taken off here.
    loop.run(queue->unsubscribe(id));
    const std::size_t before = heard.size();
    start();
    EXPECT_EQ(heard.size(), before);
}

} // namespace

namespace {

// The queue as the application runs it: its strand, the transfer and the saves on the shared
// thread pool, the transfer reporting from there while the test thread only waits.
TEST(VideoQueueOnThreads, AnUploadReportsFromItsOwnThreadsAndEndsInSuccess) {
    TemporaryDirectory dir;
    TestLoop loop;
    ManualClock clock;
    const std::string path = dir / "a.mp4";
    writeText(path, "0123456789");
    auto store = VideoQueueStore::make(dir / "queue.json", 0ms, clock);
    VideoQueueDependencies dependencies(
        []() -> Async<std::optional<VideoAccount>> {
            co_return VideoAccount{"u1", 1};
        },
        [](std::string) -> Async<VideoMetadata> { co_return probed(1, 2, 2, "avc1", 30, false); },
        [](std::string, VideoTransferHooks hooks) -> Async<std::int64_t> {
            co_await hooks.assertSession();
            for (double fraction : {0.25, 0.5, 1.0}) {
                hooks.onProgress(fraction);
            }
            hooks.onStage(UploadItemStage::finalizing);
            const std::optional<VideoAccount> pinned = co_await hooks.pinnedAccount();
            // The id is 31 only if the pinned account was found, so the check of the id below
            // covers that hook as well.
            co_return pinned ? 31 : 0;
        },
        [](std::vector<VideoUploadIdentity>,
           VideoQueueDependencies::Progress) -> Async<std::map<std::string, std::int64_t>> {
            co_return std::map<std::string, std::int64_t>{};
        },
        []() -> Async<std::optional<std::int64_t>> { co_return std::nullopt; }, uploadWording());
    KorvaneLogger logger{LogLevel::trace, {}, {}, std::make_shared<MemoryLogDestination>()};
    // No options are given, so the queue does not run on the test's loop.
    auto queue = VideoQueue::make(store, std::move(dependencies), logger);
    // Atomic because the listener sets it from one of the queue's threads while the test thread
    // reads it.
    std::atomic<bool> done = false;
    loop.run(queue->subscribe([&](const UploadQueueState& state) {
        // The first call arrives on subscribing, when the list is still empty, so the size is
        // checked before the first item is read.
        if (!state.items.empty() && state.items[0].status == UploadItemStatus::success) {
            done = true;
        }
    }));
    loop.run(queue->prepare({path}, {}));
    loop.run(queue->start());
    // start returns long before the upload ends, so the test waits for the success itself before
    // it reads the tasks.
    ASSERT_TRUE(loop.runUntil([&] { return done.load(); }));
    const std::vector<StoredVideoTask> tasks = loop.run(queue->tasks());
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].videoId, 31);
    EXPECT_EQ(tasks[0].progress, 100);
    // Ends the queue while the flag its listener writes to still exists, and makes sure the save
    // has reached the file that is read next.
    loop.run(queue->shutdown());
    EXPECT_NE(readText(dir / "queue.json").find(R"("videoId":31)"), std::string::npos);
}

} // namespace
