/*
 * Asks the duplicate check and the storage question through VideoServiceAnswers::ask and checks
 * how the two replies are combined. Both fake questions sleep on the manual clock, and the shared
 * helper moves time only once two sleepers exist, so questions asked one after the other would
 * fail the test. The two tests cover two shapes of dependencies: full storage figures with an
 * unavailable callback, and a bare number of bytes left without one.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/video/VideoServiceAnswers.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

class VideoServiceAnswersTest : public ::testing::Test {
protected:
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::vector<VideoUploadIdentity> identities{{"video-1", "a.mp4", 10}, {"video-2", "b.mp4", 20}};
    std::vector<std::pair<std::size_t, std::size_t>> progress;

    // This and the next two only fill the dependencies' constructor; no expectation looks at what
    // they return.
    VideoQueueDependencies::Account account = []() -> Async<std::optional<VideoAccount>> {
        co_return VideoAccount{"u1", 1};
    };
    VideoQueueDependencies::Probe probe = [](std::string) -> Async<VideoMetadata> {
        co_return VideoMetadata{};
    };
    VideoQueueDependencies::Transfer transfer = [](std::string, VideoTransferHooks) -> Async<std::int64_t> {
        co_return 0;
    };

    // The coroutine holds dependencies by reference, which works because loop.run finishes it
    // before this method returns.
    VideoServiceAnswers ask(const VideoQueueDependencies& dependencies) {
        Task<VideoServiceAnswers> asking = spawn(loop, [&]() -> Async<VideoServiceAnswers> {
            co_return co_await VideoServiceAnswers::ask(
                dependencies, identities,
                [this](std::size_t done, std::size_t total) { progress.emplace_back(done, total); });
        });
        // Each question takes a second: answered together, one second answers both.
        EXPECT_TRUE(loop.runUntil([&] { return clock.sleeperCount() == 2; }));
        clock.advance(1s);
        return loop.run(asking);
    }
};

TEST_F(VideoServiceAnswersTest, BothQuestionsAreAskedAtOnceAndAnUnavailableCheckIsReportedFromAnyThread) {
    const VideoQueueDependencies dependencies(
        account, probe, transfer,
        [this](std::vector<VideoUploadIdentity> asked, VideoQueueDependencies::Progress report,
               std::function<void()> unavailable) -> Async<std::map<std::string, std::int64_t>> {
            co_await clock.sleep(1s);
            // Joined at once, so the references into this coroutine's frame stay valid and both
            // calls are over before the matches are returned. The join blocks the loop's thread,
            // so neither callback may wait for the loop to run.
            std::thread([&] {
                report(1, asked.size());
                unavailable();
            }).join();
            co_return std::map<std::string, std::int64_t>{{asked[1].clientKey, 77}};
        },
        [this]() -> Async<std::optional<UploadStorage>> {
            co_await clock.sleep(1s);
            UploadStorage storage;
            storage.quotaBytes = 100;
            storage.usedBytes = 130; // over quota: no room, not less than none
            co_return storage;
        },
        uploadWording());
    const VideoServiceAnswers answers = ask(dependencies);
    EXPECT_EQ(answers.matches, (std::map<std::string, std::int64_t>{{"video-2", 77}}));
    EXPECT_TRUE(answers.duplicateCheckUnavailable);
    ASSERT_TRUE(answers.storage);
    EXPECT_EQ(answers.storage->usedBytes, 130);
    // 100 - 130 would be -30; the room left stops at 0 while storage keeps the reported 130.
    EXPECT_EQ(answers.remainingBytes, 0);
    EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}}));
}

TEST_F(VideoServiceAnswersTest, WithoutStorageFiguresTheRoomLeftIsAnsweredAloneAndUnknownStaysUnknown) {
    // Captured by reference and read when the sleep ends, so changing it between two asks changes
    // the answer with the same dependencies.
    std::optional<std::int64_t> room = 500;
    const VideoQueueDependencies dependencies(
        account, probe, transfer,
        [this](std::vector<VideoUploadIdentity>,
               VideoQueueDependencies::Progress) -> Async<std::map<std::string, std::int64_t>> {
            co_await clock.sleep(1s);
            co_return std::map<std::string, std::int64_t>{};
        },
        [&]() -> Async<std::optional<std::int64_t>> {
            co_await clock.sleep(1s);
            co_return room;
        },
        uploadWording());
    VideoServiceAnswers answers = ask(dependencies);
    EXPECT_TRUE(answers.matches.empty());
    // This check has no unavailable callback to call, so the flag keeps its false.
    EXPECT_FALSE(answers.duplicateCheckUnavailable);
    EXPECT_EQ(answers.storage, std::nullopt);
    EXPECT_EQ(answers.remainingBytes, 500);

    room.reset();
    answers = ask(dependencies);
    // No figure must stay nullopt and not turn into 0, which would mean a full account.
    EXPECT_EQ(answers.remainingBytes, std::nullopt);
}

} // namespace
