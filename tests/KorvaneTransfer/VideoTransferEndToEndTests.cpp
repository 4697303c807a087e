/*
 * Runs real clips through the desktop video transfer against a loopback service, first directly
 * and then behind the queue that the application uses. The fixture supplies the media tools, the
 * hooks that record stages and progress, and a queue whose transfer callback calls the same run.
 * The tests then compare what the service received with the file on disk, and what the queue
 * stored with how the upload ended. The direct tests wait for the run itself, while the queue
 * tests start the queue, poll until a condition holds and shut it down before they return.
 */
#include "Concurrency/ManualClock.h"
#include "KorvaneClients/media/BlurHashEncoder.h"
#include "KorvaneClients/video/VideoAPIService.h"
#include "KorvaneClients/video/VideoAudioExtractor.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneTransfer/video/DesktopVideoTransfer.h"
#include "KorvaneTransfer/video/VideoQueue.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "VideoServiceFake.h"
#include "VideoUploadTestSupport.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>

using namespace korvane;
namespace fixtures = korvane::testing;
using Stage = UploadItemStage;

namespace {

// The application's video tools over the video upload service, as the transfer adapter makes them.
DesktopVideoTools serviceTools() {
    DesktopVideoTools tools;
    tools.probe = [](std::string path) { return VideoAPIService::probeVideoFile(std::move(path)); };
    tools.posterFrame = [](std::string path) {
        return VideoAPIService::makePosterFrame(std::move(path), 1.0);
    };
    // The blurhash is optional: a poster frame that throws and one that comes back empty both give
    // no value, so neither fails the upload. The frame is taken at 1.0, as in posterFrame, so the
    // hash belongs to the picture that is sent.
    tools.posterBlurhash = [](std::string path) -> Async<std::optional<std::string>> {
        std::optional<std::string> jpeg;
        try {
            jpeg = co_await VideoAPIService::makePosterFrame(path, 1.0);
        } catch (...) {
        }
        if (!jpeg) {
            co_return std::nullopt;
        }
        co_return BlurHashEncoder::encodeData(*jpeg, 64);
    };
    tools.extractAudio = [](std::string video,
                            std::string folder) -> Async<std::vector<DesktopVideoAudioFile>> {
        std::vector<DesktopVideoAudioFile> files;
        for (const VideoAudioSegment& s : co_await VideoAudioExtractor::extract(video, folder)) {
            files.push_back({s.index, s.path, s.startSeconds, s.endSeconds});
        }
        co_return files;
    };
    tools.audioMimeType = std::string(VideoAudioExtractor::mimeType);
    return tools;
}

// TMPDIR points at a folder of the test's own, so a test can check that nothing temporary is left
// behind. The temporary folder has to be declared before the environment, whose initializer reads
// its path. The mutex guards the stages and fractions that the hooks write.
struct VideoTransferEndToEndTest : fixtures::SignedInServiceTest {
    fixtures::TemporaryDirectory folder;
    fixtures::TemporaryDirectory temporary;
    fixtures::EnvironmentVariables environment{{"TMPDIR", temporary.path()}};
    std::mutex mutex;
    std::vector<Stage> stages;
    std::vector<double> fractions;

    // The hooks hold a pointer to the fixture, so a transfer given them must end before the
    // fixture does. The session check passes at once and the pinned account is a fixed one, which
    // keeps sign-in out of these tests.
    VideoTransferHooks hooks() {
        VideoTransferHooks h;
        h.onStage = [this](Stage stage) {
            std::lock_guard lock(mutex);
            // Repeats of the current stage are folded into one entry, so the tests compare the
            // order of stages and not how often each was reported. A stage that came back after
            // another would still show as a new entry.
            if (stages.empty() || stages.back() != stage) {
                stages.push_back(stage);
            }
        };
        h.onProgress = [this](double fraction) {
            std::lock_guard lock(mutex);
            fractions.push_back(fraction);
        };
        h.assertSession = []() -> Async<void> { co_return; };
        h.pinnedAccount = []() -> Async<std::optional<VideoAccount>> { co_return VideoAccount{"7", 1}; };
        return h;
    }

    // The queue over the real transfer run to the loopback service, its file in `folder`.
    std::shared_ptr<VideoQueue> realQueue(Clock& clock, const KorvaneLogger& logger) {
        // Shared with the transfer callback below, which runs long after this function has
        // returned and needs the object alive for as long as the queue may call it.
        auto transfer = std::make_shared<DesktopVideoTransfer>(
            DesktopVideoTransfer::make(serviceTools(), fixtures::rawVideoAPI(), uploadWording()));
        VideoQueueDependencies dependencies(
            []() -> Async<std::optional<VideoAccount>> {
                co_return VideoAccount{"7", 1};
            },
            [](std::string path) { return VideoAPIService::probeVideoFile(std::move(path)); },
            [transfer](std::string path, VideoTransferHooks hooks) -> Async<std::int64_t> {
                co_return co_await runDesktopVideoTransfer(*transfer, path, std::move(hooks));
            },
            [](std::vector<VideoUploadIdentity>, VideoQueueDependencies::Progress,
               std::function<void()>) -> Async<std::map<std::string, std::int64_t>> {
                co_return std::map<std::string, std::int64_t>{};
            },
            []() -> Async<std::optional<UploadStorage>> { co_return std::nullopt; }, uploadWording());
        // The store works on the clock the test passes in, and the tests never advance that clock.
        // What is on disk is therefore read only after shutdown has returned.
        auto store =
            VideoQueueStore::make(folder / "queue.json", std::chrono::milliseconds(250), clock, loop);
        return VideoQueue::make(store, std::move(dependencies), logger, {.base = &loop});
    }
};

TEST_F(VideoTransferEndToEndTest, ALargeClipWithSoundArrivesWholeWithItsPosterAndSound) {
    // Eight seconds at about 25 megabits per second come to roughly 25 MB. The check below asks
    // for more than 20,000,000 bytes, which at 4 MiB a part means at least five parts.
    const std::string clip =
        fixtures::makeClip(folder.path(), "holiday.mp4",
                           {.seconds = 8, .width = 640, .height = 360, .noisyMegabitsPerSecond = 25});
    const std::string bytes = fixtures::readText(clip);
    ASSERT_GT(bytes.size(), 20'000'000u);
    const std::int64_t partSize = 4 * 1024 * 1024;
    fixtures::VideoServiceFake service(server, {.partSizeBytes = partSize});

    DesktopVideoTransfer transfer =
        DesktopVideoTransfer::make(serviceTools(), fixtures::rawVideoAPI(), uploadWording());
    const std::int64_t id =
        loop.run(runDesktopVideoTransfer(transfer, clip, hooks()), std::chrono::seconds(120));

    EXPECT_EQ(id, 7);
    EXPECT_EQ(stages, (std::vector<Stage>{Stage::probing, Stage::extractingAudio, Stage::uploading,
                                          Stage::finalizing}));
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0);
    // Equal neighbours pass this check, so a fraction may be reported twice, but it may never go
    // back.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_TRUE(service.reassembled() == bytes) << "the stored parts differ from the file";

    // Rounds up so that a short last part is counted: 25,000,000 bytes over 4,194,304 give 5.96,
    // and the sum yields 6.
    const auto partCount = static_cast<std::int64_t>((bytes.size() + partSize - 1) / partSize);
    OrderedJSON::Array expected;
    // Part numbers start at 1 and the list must be in ascending order, because the body is
    // compared as text below. The quotation marks belong to the etag and have to come back to the
    // service unchanged.
    for (std::int64_t n = 1; n <= partCount; ++n) {
        expected.push_back(
            OrderedJSON::Object{{"etag", "\"etag-" + std::to_string(n) + "\""}, {"partNumber", n}});
    }
    EXPECT_EQ(service.completionBody(), OrderedJSON::text(OrderedJSON::Object{{"parts", expected}}, 0));

    OrderedJSON init = OrderedJSON::parse(service.initBody());
    EXPECT_EQ(*init.member("filename")->stringValue(), "holiday.mp4");
    EXPECT_EQ(*init.member("sizeBytes")->numberValue(), static_cast<double>(bytes.size()));
    EXPECT_EQ(*init.member("videoCodec")->stringValue(), "avc1");
    EXPECT_EQ(*init.member("audioCodec")->stringValue(), "mp4a");
    EXPECT_EQ(*init.member("hasAudio")->boolValue(), true);

    ASSERT_TRUE(service.thumbnail());
    EXPECT_EQ(service.thumbnail()->contentType, "image/jpeg");
    // FF D8 is the marker that opens every JPEG, so this looks at the bytes themselves and not
    // just at the declared type.
    EXPECT_TRUE(service.thumbnail()->body.starts_with("\xFF\xD8"));
    OrderedJSON confirm =
        OrderedJSON::parse(server.requests("/api/v1/upload/videos/7/thumbnail/confirm").at(0).body);
    EXPECT_TRUE(confirm.member("blurhash") && confirm.member("blurhash")->stringValue());
    std::map<int, fixtures::VideoServiceFake::Stored> sound = service.audioChunks();
    ASSERT_EQ(sound.size(), 1u);
    // Indexing a map adds an empty entry for a missing key, so a chunk stored under a number other
    // than 0 fails here on its content type.
    EXPECT_EQ(sound[0].contentType, "audio/mp4");
    EXPECT_FALSE(sound[0].body.empty());
    EXPECT_EQ(server.requests("/api/v1/upload/videos/7/audio/confirm").size(), 1u);

    fixtures::expectNothingOfTheUserReachedStorage(server);
    // The sound's temporary folder went with the upload.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

TEST_F(VideoTransferEndToEndTest, ASparseFileOfOneHundredGibibytesIsAnnouncedAndOneByteMoreIsNot) {
    // 100 × 1024 × 1024 × 1024 bytes. With a part size equal to this limit, a file of exactly that
    // size needs one part, so the announced plan of two is refused and no part has to be sent.
    const std::int64_t limit = 107374182400;
    // A plan that cannot fit stops the upload right after the announcement.
    fixtures::VideoServiceFake service(server, {.partSizeBytes = limit, .partCount = 2});
    DesktopVideoTransfer transfer =
        DesktopVideoTransfer::make(serviceTools(), fixtures::rawVideoAPI(), uploadWording());
    // Replaces the real preparation, since a file made only of a hole has no video to probe. The
    // size still comes from the disk, so the limit is tested against a real file length.
    transfer.prepare = [](std::string path,
                          std::function<void(DesktopVideoPreparationPhase)>) -> Async<DesktopPreparedVideo> {
        DesktopPreparedVideo prepared;
        prepared.initInput =
            fixtures::measuredInit(static_cast<std::int64_t>(std::filesystem::file_size(path)));
        prepared.cleanup = []() -> Async<void> { co_return; };
        co_return prepared;
    };
    const std::string sparse = folder / "sparse.mp4";
    // The oversized file goes first because its check expects no request at all; after the
    // accepted size the announcement would already have been counted.
    for (std::int64_t size : {limit + 1, limit}) {
        {
            // The temporary stream creates or empties the file and closes it at the end of the
            // statement, before the resize. Extending the file writes no data, so it takes almost
            // no room where the file system supports holes.
            std::ofstream(sparse, std::ios::binary | std::ios::trunc);
        }
        std::filesystem::resize_file(sparse, static_cast<std::uintmax_t>(size));
        std::exception_ptr failed = loop.failure(runDesktopVideoTransfer(transfer, sparse, hooks()));
        if (size > limit) {
            EXPECT_EQ(fixtures::messageOf(failed), "Video exceeds the 107374182400 byte limit");
            EXPECT_EQ(server.requestCount(), 0u);
        } else {
            EXPECT_EQ(fixtures::messageOf(failed), "Server planned 2 parts but the file needs 1");
            // Searches the raw text, so the size must be written as a whole number; a form with an
            // exponent would not match.
            EXPECT_NE(service.initBody().find(R"("sizeBytes":107374182400)"), std::string::npos);
        }
    }
}

// The queue as the application runs it: the clip is checked, queued and sent through the real
// transfer run to the loopback service, and its task ends in success with the service's id.
TEST_F(VideoTransferEndToEndTest, TheQueueSendsAClipThroughTheRealRunAndRecordsTheServicesId) {
    const std::string clip = fixtures::makeClip(folder.path(), "walk.mp4", {.seconds = 2});
    const std::string bytes = fixtures::readText(clip);
    fixtures::VideoServiceFake service(server, {.partSizeBytes = 64 * 1024});
    ManualClock clock{loop.settler()};
    auto log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::trace, {}, {}, log};
    auto queue = realQueue(clock, logger);
    std::vector<UploadItemStage> seen;
    // Subscribed before the clip is prepared, so that no stage can pass unseen. Items without a
    // stage are skipped and repeats are folded, as in the fixture's own hook.
    loop.run(queue->subscribe([&](const UploadQueueState& state) {
        for (const UploadItem& item : state.items) {
            if (item.stage && (seen.empty() || seen.back() != *item.stage)) {
                seen.push_back(*item.stage);
            }
        }
    }));

    loop.run(queue->prepare({clip}, {}));
    loop.run(queue->start());
    // The queue goes on working after start has returned, so the test polls the task. Any final
    // status ends the wait, which lets a failed upload show its error in the status check below
    // instead of running out the 60 seconds.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            const std::vector<StoredVideoTask> tasks = loop.run(queue->tasks());
            return tasks.size() == 1 && tasks[0].status != UploadItemStatus::queued &&
                   tasks[0].status != UploadItemStatus::uploading;
        },
        std::chrono::seconds(60)));

    const StoredVideoTask task = loop.run(queue->tasks()).at(0);
    EXPECT_EQ(task.status, UploadItemStatus::success) << task.error.value_or("");
    EXPECT_EQ(task.videoId, 7);
    EXPECT_EQ(task.progress, 100);
    EXPECT_EQ(seen, (std::vector<UploadItemStage>{UploadItemStage::probing, UploadItemStage::extractingAudio,
                                                  UploadItemStage::uploading, UploadItemStage::finalizing}));
    EXPECT_TRUE(service.reassembled() == bytes) << "the stored parts differ from the file";
    fixtures::expectNothingOfTheUserReachedStorage(server);
    // The subscription refers to the local list of stages, which is destroyed before the queue, so
    // the queue is shut down while both still exist.
    loop.run(queue->shutdown());
}

// A quit while a part is on its way: the shutdown stops the real transfer and waits for it, the
// task comes back interrupted on disk, and nothing more reaches the service once it has returned;
// the fixture then takes the loop and the server down with nothing of the upload left running.
TEST_F(VideoTransferEndToEndTest, AQuitWhileAPartIsOnItsWayEndsTheTransferBeforeTheShutdownReturns) {
    const std::string clip = fixtures::makeClip(folder.path(), "walk.mp4", {.seconds = 2});
    fixtures::VideoServiceFake service(server, {.partSizeBytes = 64 * 1024});
    // Holding the first part keeps the upload from finishing before the shutdown, however fast the
    // loopback is.
    service.holdPart(1);
    ManualClock clock{loop.settler()};
    auto log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::trace, {}, {}, log};
    auto queue = realQueue(clock, logger);

    loop.run(queue->prepare({clip}, {}));
    loop.run(queue->start());
    // Waits until the service has seen a part; a shutdown before that could catch the transfer
    // while it is still probing.
    ASSERT_TRUE(loop.runUntil([&] { return !service.partsPut().empty(); }, std::chrono::seconds(60)));
    loop.run(queue->shutdown(), std::chrono::seconds(30));

    const StoredVideoTask task = loop.run(queue->tasks()).at(0);
    EXPECT_EQ(task.status, UploadItemStatus::interrupted);
    EXPECT_EQ(task.error, "Interrupted when Korvane closed. Retry to upload it again.");
    EXPECT_EQ(task.stage, std::nullopt);
    EXPECT_NE(fixtures::readText(folder / "queue.json").find(R"("status":"interrupted")"), std::string::npos);
    const std::vector<std::int64_t> parts = service.partsPut();
    // The condition is never true, so the loop runs for the full 20 ms and a request still under
    // way would have time to reach the service and change the list.
    loop.runUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(service.partsPut(), parts);
    // Still empty, so the upload was never completed on the service.
    EXPECT_EQ(service.completionBody(), "");
}

} // namespace
