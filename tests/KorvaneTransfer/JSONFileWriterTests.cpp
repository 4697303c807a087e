#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/files/POSIXFailure.h"
#include "KorvaneTransfer/persistence/JSONFileWriter.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::permissions;
using korvane::testing::readText;
using korvane::testing::TemporaryDirectory;

namespace {

// Keeps every thread of the shared worker pool busy until released, so that work handed to the
// pool meanwhile starts only then, and its resumption reaches the loop only after the test is
// done running it.
class WorkersHeld {
public:
    WorkersHeld() {
        const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < threads; ++i) {
            WorkerPool::shared().executor().post([this, released = released_] {
                started_.fetch_add(1);
                released.wait();
            });
        }
        while (started_.load() < threads) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~WorkersHeld() { release_.set_value(); }

private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::atomic<unsigned> started_{0};
};

OrderedJSON document(int n) {
    return OrderedJSON(OrderedJSON::Object{{"n", n}, {"labels", OrderedJSON::Array{"a b", 1.5}}});
}

std::string text(int n) {
    return "{\"n\":" + std::to_string(n) + ",\"labels\":[\"a b\",1.5]}";
}

class JSONFileWriterTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    std::string path = dir / "data/Korvane/upload-labels.production.json";
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::vector<std::string> errors;
    std::mutex errorsLock;
    std::shared_ptr<JSONFileWriter> writer = JSONFileWriter::make(
        path, 250ms,
        [this](std::exception_ptr error) {
            std::lock_guard guard(errorsLock);
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                errors.push_back(e.what());
            }
        },
        clock, loop);

    std::uint64_t inode() { return POSIX::fileStatus(path, true).inode; }
    void flush() {
        loop.run([&] { return writer->flush(); });
    }
    // Waits, without running the loop, until the write that has begun has its temporary file: its
    // rename cannot start before the loop runs again. The write must have reached the pool while
    // its workers were held, or the loop may already have run its rename.
    void letTheWriteReachItsRename() {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!std::filesystem::exists(temporary(".tmp")) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(std::filesystem::exists(temporary(".tmp")));
    }
    std::string temporary(const std::string& suffix) {
        return path + "." + std::to_string(POSIX::processID()) + suffix;
    }
    std::vector<std::string> folderEntries() {
        return POSIX::listDirectory(POSIX::deletingLastPathComponent(path));
    }
};

TEST_F(JSONFileWriterTest, ABurstBecomesOneWriteOfTheNewestValueOneDebounceAfterItsStart) {
    for (int n = 1; n <= 10; ++n) {
        writer->schedule(document(n));
        clock.advance(24ms);
    }
    ASSERT_EQ(clock.now().time_since_epoch(), 240ms);
    clock.advance(9ms);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing starts before 0.25 s";
    clock.advance(1ms);
    flush();
    EXPECT_EQ(readText(path), text(10));
    EXPECT_EQ(permissions(path), 0600u);
    const auto written = inode();

    clock.advance(10s);
    flush();
    EXPECT_EQ(inode(), written) << "a second write";
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"upload-labels.production.json"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(JSONFileWriterTest, FlushWritesAtOnceAndWaitsOnlyForWhatIsThere) {
    flush();
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing to write";
    writer->schedule(document(1));
    flush();
    EXPECT_EQ(readText(path), text(1));
    EXPECT_EQ(clock.sleeperCount(), 0u) << "the debounce was cancelled";
}

TEST_F(JSONFileWriterTest, CloseWritesTheNewestSnapshotAtOnceAndTheLateWriteLeavesTheFileAlone) {
    writer->schedule(document(1));
    {
        WorkersHeld workers;
        clock.advance(250ms);
    }
    letTheWriteReachItsRename();
    writer->schedule(document(2));
    writer->close();
    EXPECT_EQ(readText(path), text(2)) << "written on the calling thread";
    const auto closedWith = inode();

    // The write of snapshot 1 finishes now, and must not undo the shutdown write.
    flush();
    loop.runUntilIdle();
    EXPECT_EQ(readText(path), text(2));
    EXPECT_EQ(inode(), closedWith);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"upload-labels.production.json"})
        << "no temporary left";

    writer->schedule(document(3));
    writer->close();
    clock.advance(10s);
    flush();
    EXPECT_EQ(readText(path), text(2)) << "closed for good";
    EXPECT_EQ(clock.sleeperCount(), 0u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JSONFileWriterTest, CloseWritesNothingTheFileAlreadyHas) {
    writer->schedule(document(1));
    flush();
    const auto written = inode();
    writer->close();
    EXPECT_EQ(inode(), written);
}

TEST_F(JSONFileWriterTest, FailuresGoToTheHandlerOnceAndTheNextSnapshotIsWrittenNormally) {
    // Where the temporary files go, a folder stands: neither write can put its file down.
    POSIX::createDirectories(temporary(".tmp"), 0700);
    writer->schedule(document(1));
    flush();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("open " + temporary(".tmp")), std::string::npos) << errors[0];
    EXPECT_FALSE(std::filesystem::exists(path));

    POSIX::removeDirectory(temporary(".tmp"));
    writer->schedule(document(2));
    flush();
    EXPECT_EQ(readText(path), text(2));

    POSIX::createDirectories(temporary(".sync.tmp"), 0700);
    writer->schedule(document(3));
    writer->close();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("open " + temporary(".sync.tmp")), std::string::npos) << errors[1];
    EXPECT_EQ(readText(path), text(2));
    writer->schedule(document(4));
    flush();
    EXPECT_EQ(readText(path), text(2)) << "closed all the same";
}

TEST_F(JSONFileWriterTest, AWriterLetGoOfWritesNothingMore) {
    writer->schedule(document(1));
    writer.reset();
    clock.advance(1s);
    loop.runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

// Runs the jobs posted to it only when the test says so, and can leave the oldest one waiting:
// that is how a write is held between putting its temporary file down and its rename.
class HeldExecutor final : public Executor {
public:
    void post(Job job) override {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    bool isCurrent() const override { return running_ == std::this_thread::get_id(); }

    std::size_t size() {
        std::lock_guard guard(lock_);
        return jobs_.size();
    }
    // Runs every job but the oldest, including those they post, until none but the oldest is left.
    void runAllButTheOldest() {
        for (;;) {
            Job job;
            {
                std::lock_guard guard(lock_);
                if (jobs_.size() < 2) {
                    return;
                }
                job = std::move(jobs_[1]);
                jobs_.erase(jobs_.begin() + 1);
            }
            run(job);
        }
    }
    void runOldest() {
        Job job;
        {
            std::lock_guard guard(lock_);
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        run(job);
    }
    void runAll() {
        while (size() > 0) {
            runOldest();
        }
    }
    // Waits for work other threads post, a few milliseconds at a time.
    bool waitForSize(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return size() >= count;
    }

private:
    void run(Job& job) {
        running_ = std::this_thread::get_id();
        job();
        running_ = {};
    }

    std::mutex lock_;
    std::deque<Job> jobs_;
    std::thread::id running_;
};

TEST(JSONFileWriterOrder, AWriteScheduledDuringAnotherStartsOnlyAfterItHasFinished) {
    TemporaryDirectory dir;
    const std::string path = dir / "upload-unconfirmed.production.json";
    HeldExecutor executor;
    ManualClock clock;
    int failures = 0;
    auto writer = JSONFileWriter::make(
        path, 250ms, [&](std::exception_ptr) { ++failures; }, clock, executor);

    writer->schedule(document(1));
    executor.runOldest(); // the debounce starts its sleep
    clock.advance(250ms);
    executor.runOldest(); // the debounce ends and starts the write
    executor.runOldest(); // the write hands its file work to a worker
    // The first write has put its temporary file down; going on to its rename waits here.
    ASSERT_TRUE(executor.waitForSize(1));

    writer->schedule(document(2));
    executor.runAllButTheOldest();
    clock.advance(250ms);
    executor.runAllButTheOldest();
    // Were the second write under way now, its file work would post back within moments.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(2ms);
        executor.runAllButTheOldest();
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "the second write went ahead of the first";

    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline &&
           (executor.size() > 0 || readText(path) != text(2))) {
        executor.runAll();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(readText(path), text(2));
    EXPECT_EQ(failures, 0);
    // The file is in place before its write's end is told back on the executor: the test lets
    // that end run too, or the write's frame would be left behind with the executor's jobs.
    auto flushed = spawn(executor, [&]() -> Async<void> { co_await writer->flush(); });
    while (std::chrono::steady_clock::now() < deadline && !flushed.isFinished()) {
        executor.runAll();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(flushed.isFinished());
}

} // namespace
