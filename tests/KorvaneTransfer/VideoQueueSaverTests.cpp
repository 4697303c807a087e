/*
 * Checks that VideoQueueSaver passes queue states to the store in order, so the file ends up with
 * the newest one. A save returns at once and only takes effect as the loop runs; the store then
 * waits 250 ms on the manual clock before writing. A flush skips that wait, and a shutdown writes
 * what is pending and refuses later saves.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/video/VideoQueueSaver.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::readText;
using korvane::testing::TemporaryDirectory;

namespace {

StoredVideoTask task(std::string id, UploadItemStatus status) {
    StoredVideoTask task;
    task.id = std::move(id);
    task.status = status;
    task.accountId = "u1";
    task.path = "/videos/" + task.id + ".mp4";
    return task;
}

class VideoQueueSaverTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::string path = dir / "queue.json";
    // Declaration order matters: the store uses the clock and the loop, and the saver uses the
    // store, so members are destroyed in the reverse of that order.
    std::shared_ptr<VideoQueueStore> store = VideoQueueStore::make(path, 250ms, clock, loop);
    VideoQueueSaver saver{store, loop};

    // Shutdown needs the loop to run it, so it happens here while the members still exist. After
    // the shutdown test it runs a second time and must still complete.
    void TearDown() override { loop.run(saver.shutdown()); }

    std::string written() { return std::filesystem::exists(path) ? readText(path) : "(no file)"; }
    bool holds(const std::string& text) { return written().find(text) != std::string::npos; }
};

TEST_F(VideoQueueSaverTest, ABurstOfChangesIsOneDebouncedWriteOfTheNewest) {
    saver.save(false, {task("video-a", UploadItemStatus::queued)});
    saver.save(false, {task("video-a", UploadItemStatus::uploading)});
    saver.save(true,
               {task("video-a", UploadItemStatus::interrupted), task("video-b", UploadItemStatus::ready)});
    // The loop hands the saves to the store but does not move the manual clock, so the 250 ms
    // delay is still pending and no file exists.
    loop.runUntilIdle();
    EXPECT_EQ(written(), "(no file)");

    clock.advance(250ms);
    loop.run(store->flush()); // waits for the write the debounce started
    EXPECT_TRUE(holds(R"("paused":true)")) << written();
    EXPECT_TRUE(holds(R"("status":"interrupted")")) << written();
    EXPECT_TRUE(holds(R"("id":"video-b")")) << written();
}

// The flush of a sign-out or a quit comes straight after the change it must put on disk.
TEST_F(VideoQueueSaverTest, AFlushWaitsForTheSavesAskedForAndWritesAtOnce) {
    saver.save(false, {task("video-a", UploadItemStatus::queued)});
    saver.save(false, {task("video-a", UploadItemStatus::success)});
    // The clock is never advanced here, so the success status can reach the disk only through the
    // flush, and only if the flush first waits for both saves.
    loop.run(saver.flush());
    EXPECT_TRUE(holds(R"("status":"success")")) << written();
}

TEST_F(VideoQueueSaverTest, NothingIsWrittenAfterShutdown) {
    saver.save(false, {task("video-a", UploadItemStatus::interrupted)});
    loop.run(saver.shutdown());
    const std::string last = written();
    EXPECT_NE(last.find(R"("status":"interrupted")"), std::string::npos) << last;

    // The late save is given each way of reaching the disk: a turn of the loop, a second that
    // covers the 250 ms delay four times, and a flush.
    saver.save(false, {task("video-a", UploadItemStatus::success)});
    loop.runUntilIdle();
    clock.advance(1s);
    loop.runUntilIdle();
    loop.run(saver.flush());
    EXPECT_EQ(written(), last);
}

} // namespace
