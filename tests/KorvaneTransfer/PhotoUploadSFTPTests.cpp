#include "../KorvaneHome/HelperProcess.h"
#include "Concurrency/ContinuousClock.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneTransfer/connection/ConnectionWatch.h"
#include "KorvaneTransfer/connection/IntervalTimer.h"
#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "PhotoUploadFixture.h"
#include "testing/ChildProcess.h"
#include "testing/FaultProxy.h"
#include "testing/RcloneServer.h"
#include "testing/SSHServer.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::phototest;
using korvane::testing::FaultProxy;
using korvane::testing::HelperProcess;
using korvane::testing::ProxyFault;
using korvane::testing::RcloneServer;
using korvane::testing::readText;
using korvane::testing::SSHServer;
using korvane::testing::writeText;

namespace {

// rclone serves "/" from its folder, so "/" + name lands where the service's host would put it.
class PhotoUploadRcloneTest : public ::testing::Test, public PhotoUploadFixture {
protected:
    void TearDown() override { closeManager(); }
    void SetUp() override {
        if (auto reason = RcloneServer::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        server.emplace();
        credential = {"sftp://127.0.0.1:" + std::to_string(server->port()), server->username(),
                      server->password(), std::nullopt};
    }
    // rclone moves a file into place once it is closed.
    std::string landed(const std::string& name, std::size_t size) {
        const std::string path = server->directory() + "/" + name;
        korvane::testing::waitUntil([&] { return readText(path).size() == size; }, 10s);
        return readText(path);
    }
    std::vector<std::string> remoteFiles() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(server->directory())) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    bool sawError(const std::string& name, const std::string& text) const {
        for (const auto& state : published) {
            if (const auto* row = item(state, name); row && row->error == text) {
                return true;
            }
        }
        return false;
    }

    std::optional<RcloneServer> server;
};

TEST_F(PhotoUploadRcloneTest, TenPhotosGoThreeAtATimeAndLandWhole) {
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        paths.push_back(photo("p" + std::to_string(i) + ".jpg", 300'000 + 1000 * i, unsigned(i + 1)));
    }
    makeManager(3);
    run(manager->prepare({photos.path()}));
    run(manager->start());
    const auto state = waitForCompletion();
    EXPECT_EQ(state.counts.count(UploadItemStatus::success), 10);
    EXPECT_EQ(state.message, std::nullopt);
    EXPECT_EQ(transports->mostInFlight, 3);
    EXPECT_EQ(transports->made.size(), 1u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(landed("p" + std::to_string(i) + ".jpg", 300'000 + 1000 * i),
                  photoBytes(300'000 + 1000 * i, unsigned(i + 1)));
    }
    // Ten finishes within one second of the manager's clock: one write of the ledger with all ten.
    EXPECT_EQ(ledgerWrites->load(), 1);
    EXPECT_EQ(run(ledger->size()), 10u);
    for (const auto& item : state.items) {
        EXPECT_EQ(item.ack, UploadAcknowledgement::transfer) << item.name;
    }
    // The lease is given back when the batch completes.
    loop.runUntil(
        [&] {
            return !POSIX::fileStatusIfExists(
                store().leasePath(UploadStateStore::uploadScope("42", credential.endpoint)));
        },
        5s);
    EXPECT_FALSE(POSIX::fileStatusIfExists(
        store().leasePath(UploadStateStore::uploadScope("42", credential.endpoint))));
}

// Starts and landings reach the listeners as progress does, in one state per 100 ms of the
// manager's clock: a batch of thousands told of each one made, merged and drew states faster than
// the window could show them. The batch's end is told at once.
TEST_F(PhotoUploadRcloneTest, StartsAndLandingsAreToldInOneStatePerTenthOfASecond) {
    for (int i = 0; i < 12; ++i) {
        photo("p" + std::to_string(i) + ".jpg", 20'000, unsigned(i + 1));
    }
    auto gate = holdUploads();
    makeManager(3);
    run(manager->prepare({photos.path()}));
    run(manager->start());
    ASSERT_TRUE(loop.runUntil([&] { return gate->arrived == 3; }, 20s));
    const auto uploadingIn = [](const UploadQueueState& state) {
        return state.counts.count(UploadItemStatus::uploading);
    };
    clock.advance(100ms);
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(uploadingIn(published.back()), 3);
    const std::size_t before = published.size();

    // Twelve starts and twelve landings while the clock stands still: the batch's end, and
    // nothing for each of them.
    gate->open = true;
    const auto state = waitForCompletion();
    EXPECT_EQ(state.counts.count(UploadItemStatus::success), 12);
    EXPECT_LE(published.size(), before + 3);
    EXPECT_EQ(published.back().phase, UploadPhase::completed);
}

// Every state costs the hub and the window a look at each item: a queue of thousands is told less
// often, 50 µs of wait for every task, so 2,400 photos tell their starts after 120 ms.
TEST_F(PhotoUploadRcloneTest, ALongQueueIsToldLessOften) {
    for (int i = 0; i < 2400; ++i) {
        photo("p" + std::to_string(i) + ".jpg", 2'000, unsigned(i + 1));
    }
    auto gate = holdUploads();
    makeManager(3);
    run(manager->prepare({photos.path()}));
    run(manager->start());
    ASSERT_TRUE(loop.runUntil([&] { return gate->arrived == 3; }, 60s));
    const auto uploadingIn = [](const UploadQueueState& state) {
        return state.counts.count(UploadItemStatus::uploading);
    };
    const std::size_t before = published.size();
    clock.advance(100ms);
    loop.runUntil([] { return false; }, 100ms);
    EXPECT_EQ(published.size(), before) << "told within 100 ms";
    clock.advance(20ms);
    ASSERT_TRUE(loop.runUntil([&] { return published.size() > before; }, 5s));
    EXPECT_EQ(uploadingIn(published.back()), 3);
    gate->open = true;
    EXPECT_EQ(waitForCompletion().counts.count(UploadItemStatus::success), 2400);
}

// The application frees a manager as soon as its run is disposed (an environment switch, sign-out,
// quit), often within moments of its last change. A wake-up still asleep then must find the manager
// gone: its strand went with it.
TEST_F(PhotoUploadRcloneTest, AManagerFreedWhileItsWakeUpsSleepIsNeverResumedOn) {
    using Fixture = PhotoUploadRcloneTest;
    const struct {
        const char* left;
        std::function<void(Fixture&)> leaveWaiting;
    } cases[] = {
        {"the ledger's write and the progress tick after a batch",
         [](Fixture& t) {
             t.photo("ledger.jpg", 200'000, 7);
             t.run(t.manager->prepare({t.photos.path()}));
             t.run(t.manager->start());
             ASSERT_EQ(t.waitForCompletion().counts.count(UploadItemStatus::success), 1);
         }},
        {"the save after a change", [](Fixture& t) { t.run(t.manager->pause()); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.left);
        makeManager();
        each.leaveWaiting(*this);
        std::weak_ptr<PhotoUploadManager> weak = manager;
        manager.reset();
        loop.runUntil([&] { return weak.expired(); }, 5s);
        ASSERT_TRUE(weak.expired()) << "something still holds the manager";
        clock.advance(3s);
        loop.runUntil([] { return false; }, 20ms);
    }
}

// A batch that ends lets its connection go in the background. A close right after it (the program
// quitting) must not return before that connection is closed: the process may end as soon as it
// does, and the SSH client still shutting its channels down while the crypto library was torn down
// at exit killed the process.
TEST_F(PhotoUploadRcloneTest, AClosingManagerWaitsForTheConnectionItsBatchLetGo) {
    auto letClose = std::make_shared<std::atomic<bool>>(false);
    transports->beforeClose = [letClose]() -> Async<void> {
        while (!*letClose) {
            co_await ContinuousClock::shared().sleep(2ms);
        }
    };
    photo("last.jpg", 100'000, 3);
    makeManager();
    run(manager->prepare({photos.path()}));
    run(manager->start());
    ASSERT_EQ(waitForCompletion().counts.count(UploadItemStatus::success), 1);
    loop.runUntil([&] { return transports->closesBegun > 0; }, 5s);
    ASSERT_EQ(transports->closesBegun, 1) << "the batch's end began no close";

    auto closing = spawn(loop, [&]() -> Async<void> { co_await manager->close(""); });
    loop.runUntil([&] { return closing.isFinished(); }, 200ms);
    EXPECT_FALSE(closing.isFinished()) << "closed while the connection was still closing";
    *letClose = true;
    loop.run(closing, 10s);
    EXPECT_EQ(transports->closesEnded, 1);
    EXPECT_EQ(transports->closesBegun, 1);
}

// A quit saves the queue, then stops the transfers. A photo begun while that save waited went into
// the file as still waiting, yet could land before the stop reached it, and the next run took it
// for unsent: once the close has begun, a photo handed over lets no other begin.
TEST_F(PhotoUploadRcloneTest, NoPhotoBeginsOnceTheCloseHasBegun) {
    photo("first.jpg", 100'000, 1);
    photo("second.jpg", 100'000, 2);
    ProperLockfile::Timing timing;
    timing.clock = &clock; // the lock's retry waits run on the test's clock
    UploadStateStore lockedStore(statePath, timing);
    auto gate = holdUploads();
    makeManager(1, &lockedStore);
    run(manager->prepare({photos.path()}));
    run(manager->start());
    ASSERT_TRUE(loop.runUntil([&] { return gate->arrived == 1; }, 20s));
    ASSERT_TRUE(settleSaves());

    // The close's save waits for the command-line tool's lock while the first photo goes out.
    HelperProcess tool({"hold-lock", statePath}, HelperProcess::Talk::pipes);
    ASSERT_EQ(tool.readLine(), "held");
    auto closing = spawn(loop, [&]() -> Async<void> { co_await manager->close(""); });
    loop.runUntilIdle();
    gate->open = true;
    const std::string first = server->directory() + "/first.jpg";
    ASSERT_TRUE(loop.runUntil([&] { return readText(first).size() == 100'000; }, 20s));
    // Its hand-over and its answers reach the manager.
    loop.runUntil([] { return false; }, 100ms);
    EXPECT_EQ(gate->arrived, 1) << "a photo began after the close";

    tool.closeInput();
    ASSERT_EQ(tool.wait(), 0);
    ASSERT_TRUE(loop.runUntil(
        [&] {
            clock.advance(50ms);
            return closing.isFinished();
        },
        20s));
    loop.run(closing);
    EXPECT_EQ(remoteFiles(), std::vector<std::string>{"first.jpg"});
    const OrderedJSON saved = stateFile();
    std::map<std::string, std::string> stored;
    for (const OrderedJSON& task : *saved.objectValue()->value("tasks")->arrayValue()) {
        stored[task.objectValue()->stringOrEmpty("name")] = task.objectValue()->stringOrEmpty("status");
    }
    EXPECT_EQ(stored["second.jpg"], "queued");
}

// A manager closed while it connects to a host that never answers ends the attempt: close returns
// at once, with the connection it was opening closed, not when the connect would have given up.
TEST_F(PhotoUploadRcloneTest, AManagerClosedWhileItConnectsClosesThatConnectionFirst) {
    FaultProxy proxy("127.0.0.1", server->port(),
                     {ProxyFault::stall(), ProxyFault::stall(), ProxyFault::stall()});
    credential.endpoint = "sftp://127.0.0.1:" + std::to_string(proxy.port());
    photo("never.jpg", 10'000, 5);
    makeManager();
    run(manager->prepare({photos.path()}));
    // The start waits for the connection, which this host never gives.
    auto starting = spawn(loop, [&]() -> Async<void> { co_await manager->start(); });
    ASSERT_TRUE(loop.runUntil([&] { return proxy.connections() == 1; }, 10s));
    const auto began = std::chrono::steady_clock::now();
    loop.run(manager->close(""), 10s);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    EXPECT_EQ(transports->made.size(), 1u);
    EXPECT_EQ(transports->closesEnded, 1) << "close returned while its connection was still open";
    loop.failure(starting, 10s);
}

TEST_F(PhotoUploadRcloneTest, RaisingTheSlotsStartsMoreFilesOnTheSameConnection) {
    for (int i = 0; i < 6; ++i) {
        photo("p" + std::to_string(i) + ".jpg", 50'000, unsigned(i + 1));
    }
    auto gate = holdUploads();
    makeManager(2);
    run(manager->prepare({photos.path()}));
    run(manager->start());
    ASSERT_TRUE(loop.runUntil([&] { return gate->arrived == 2; }, 20s));
    loop.runUntil([] { return false; }, 30ms);
    EXPECT_EQ(gate->arrived, 2);
    EXPECT_EQ(run(manager->setConcurrency(4)), 4);
    EXPECT_TRUE(loop.runUntil([&] { return gate->arrived == 4; }, 20s));
    gate->open = true;
    const auto state = waitForCompletion();
    EXPECT_EQ(state.counts.count(UploadItemStatus::success), 6);
    EXPECT_EQ(transports->made.size(), 1u);
    EXPECT_TRUE(logRecords("upload.concurrency.channels_failed").empty());
}

// A transfer's task goes on with the next photo once its own has landed; cancelling a photo it
// carries that way stops that photo alone, and its slot is taken by the photos after it.
TEST_F(PhotoUploadRcloneTest, CancellingOnePhotoOfARunningBatchStopsItAlone) {
    for (int i = 0; i < 6; ++i) {
        photo("p" + std::to_string(i) + ".jpg", 20'000, unsigned(i + 1));
    }
    auto held = std::make_shared<std::atomic<bool>>(false);
    // The fourth photo waits until it is cancelled; the first two are started by tasks of their
    // own, so it is carried by a task that sent one before it. Every upload begins with a wait
    // a cancelled task would not get through.
    transports->beforeUpload = [held](const std::string& remote) -> Async<void> {
        co_await ContinuousClock::shared().sleep(1ms);
        if (remote != "/p3.jpg") {
            co_return;
        }
        *held = true;
        for (;;) {
            co_await ContinuousClock::shared().sleep(2ms);
        }
    };
    makeManager(2);
    run(manager->prepare({photos.path()}));
    run(manager->start());
    ASSERT_TRUE(loop.runUntil([&] { return held->load(); }, 20s));
    const auto* sending = item(run(manager->state()), "p3.jpg");
    ASSERT_NE(sending, nullptr);
    run(manager->cancel(sending->id));
    const auto state = waitForCompletion();
    EXPECT_EQ(item(state, "p3.jpg")->status, UploadItemStatus::cancelled);
    for (int i : {0, 1, 2, 4, 5}) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        EXPECT_EQ(item(state, name)->status, UploadItemStatus::success) << name;
        EXPECT_TRUE(landed(name, 20'000) == photoBytes(20'000, unsigned(i + 1))) << name;
    }
    EXPECT_LE(transports->mostInFlight, 2);
}

TEST_F(PhotoUploadRcloneTest, TwoFilesWithOneNameAreNeverWrittenAtOnce) {
    const std::string first = photo("DCIM/100CANON/IMG_0001.JPG", 2'000'000, 1);
    const std::string second = photo("DCIM/101CANON/IMG_0001.JPG", 2'100'000, 2);
    photo("DCIM/100CANON/IMG_0002.JPG", 100'000, 3);
    photo("DCIM/101CANON/IMG_0003.JPG", 100'000, 4);
    makeManager(4);
    run(manager->prepare({photos / "DCIM"}));
    run(manager->start());
    const auto state = waitForCompletion();
    EXPECT_EQ(state.counts.count(UploadItemStatus::success), 4);
    EXPECT_FALSE(transports->overlappingPath);
    korvane::testing::waitUntil(
        [&] { return std::filesystem::exists(server->directory() + "/IMG_0001.JPG"); }, 10s);
    const std::string landedBytes = readText(server->directory() + "/IMG_0001.JPG");
    EXPECT_TRUE(landedBytes == readText(first) || landedBytes == readText(second)) << landedBytes.size();
}

TEST_F(PhotoUploadRcloneTest, AFileDroppedTwiceReconnectsAndSucceeds) {
    constexpr std::uint64_t cut = 600'000;
    FaultProxy proxy("127.0.0.1", server->port(), {ProxyFault::dropAfter(cut), ProxyFault::dropAfter(cut)});
    credential.endpoint = "sftp://127.0.0.1:" + std::to_string(proxy.port());
    photo("big.jpg", 3'000'000, 9);
    makeManager(1);
    run(manager->prepare({photos.path()}));
    run(manager->start());
    const auto state = waitForCompletion();
    EXPECT_EQ(item(state, "big.jpg")->status, UploadItemStatus::success);
    EXPECT_TRUE(sawError("big.jpg", "Connection dropped; reconnecting\u2026"));
    EXPECT_EQ(sleeps, (std::vector<Clock::Duration>{250ms, 1s}));
    EXPECT_EQ(landed("big.jpg", 3'000'000), photoBytes(3'000'000, 9));
    EXPECT_EQ(proxy.connections(), 3);
}

TEST_F(PhotoUploadRcloneTest, AFileDroppedThreeTimesFailsAndTheNextStillGoes) {
    constexpr std::uint64_t cut = 600'000;
    FaultProxy proxy("127.0.0.1", server->port(),
                     {ProxyFault::dropAfter(cut), ProxyFault::dropAfter(cut), ProxyFault::dropAfter(cut)});
    credential.endpoint = "sftp://127.0.0.1:" + std::to_string(proxy.port());
    photo("a-big.jpg", 3'000'000, 9);
    photo("b-small.jpg", 1000, 10);
    makeManager(1);
    run(manager->prepare({photos.path()}));
    run(manager->start());
    const auto state = waitForCompletion();
    const auto* failedRow = item(state, "a-big.jpg");
    EXPECT_EQ(failedRow->status, UploadItemStatus::failed);
    EXPECT_NE(failedRow->error, std::nullopt);
    EXPECT_NE(failedRow->error, "Connection dropped; reconnecting\u2026");
    // The row carries the cause the lost connection's error told of, though the transport's words
    // for it match no text rule; that cause is all the connection watch reads.
    EXPECT_EQ(failedRow->cause, UploadFailureCause::network) << *failedRow->error;
    EXPECT_EQ(UploadFailureText::causeOf(failedRow->error), UploadFailureCause::other) << *failedRow->error;
    EXPECT_EQ(item(state, "b-small.jpg")->status, UploadItemStatus::success);
    EXPECT_EQ(state.message, "Upload finished with 1 file needing attention.");

    // So a watch that sees the queue on hold hands the file back to be sent again rather than
    // leaving it failed.
    std::vector<std::vector<std::string>> handedBack;
    auto watch = ConnectionWatch::make(
        {[] { return false; }, [](const std::string&, UploadFailureCause, bool) {},
         [&](const std::vector<std::string>& ids) { handedBack.push_back(ids); }, [] {}},
        defaultOnlinePollInterval, [this](Clock::Duration interval, std::function<void()> action) {
            return systemIntervalTimer(interval, std::move(action), clock, loop);
        });
    for (const auto& seen : published) {
        watch->observe(seen.items, true);
    }
    EXPECT_EQ(handedBack, (std::vector<std::vector<std::string>>{{failedRow->id}}));
}

// A photo deleted between adding and sending fails as a file that went away, not as an unknown
// failure, and the next photo still goes.
TEST_F(PhotoUploadRcloneTest, APhotoDeletedBeforeItsUploadFailsAsGone) {
    const std::string gone = photo("a-gone.jpg", 1000, 11);
    photo("b-kept.jpg", 1000, 12);
    makeManager(1);
    run(manager->prepare({photos.path()}));
    std::filesystem::remove(gone);
    run(manager->start());
    const auto state = waitForCompletion();
    const auto* failedRow = item(state, "a-gone.jpg");
    ASSERT_NE(failedRow, nullptr);
    EXPECT_EQ(failedRow->status, UploadItemStatus::failed);
    ASSERT_NE(failedRow->error, std::nullopt);
    EXPECT_EQ(failedRow->error->rfind("ENOENT: no such file or directory, stat '", 0), 0u)
        << *failedRow->error;
    EXPECT_EQ(UploadFailureText::causeOf(failedRow->error), UploadFailureCause::missing);
    EXPECT_EQ(item(state, "b-kept.jpg")->status, UploadItemStatus::success);
}

// Many small files keep every channel opening, writing and closing remote files at once, with
// the manager's strand, its saves, the connection's strand, the I/O thread and the workers all
// busy together on threads of their own, as in the application; the sanitized builds run it.
TEST_F(PhotoUploadRcloneTest, ThreeHundredSmallPhotosOnEightChannelsLandWhole) {
    asTheApplicationRuns = true;
    constexpr int count = 300;
    constexpr std::size_t size = 8 * 1024;
    for (int i = 0; i < count; ++i) {
        photo("s" + std::to_string(i) + ".jpg", size, unsigned(i + 1));
    }
    makeManager(8);
    run(manager->prepare({photos.path()}), 120s);
    run(manager->start());
    const auto state = waitForCompletionFromAnyThread(240s);
    ASSERT_EQ(state.counts.count(UploadItemStatus::success), count) << state.message.value_or("");
    EXPECT_EQ(transports->made.size(), 1u);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(landed("s" + std::to_string(i) + ".jpg", size), photoBytes(size, unsigned(i + 1))) << i;
    }
}

// The port cut at a random moment of each batch, refused or gone silent, for a random while: every
// transfer in flight ends, and each batch ends with every photo landed or failed, none left
// uploading.
TEST_F(PhotoUploadRcloneTest, BatchesCutAtRandomMomentsEndWithEveryPhotoLandedOrFailed) {
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    FaultProxy proxy("127.0.0.1", server->port(), {});
    credential.endpoint = "sftp://127.0.0.1:" + std::to_string(proxy.port());
    makeManager(4);
    for (int batch = 0; batch < 20; ++batch) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", batch " + std::to_string(batch));
        std::vector<std::string> names;
        std::vector<std::string> paths;
        for (int i = 0; i < 30; ++i) {
            names.push_back("b" + std::to_string(batch) + "-" + std::to_string(i) + ".jpg");
            paths.push_back(photo("b" + std::to_string(batch) + "/" + names.back(),
                                  std::size_t(between(20'000, 300'000)), unsigned(batch * 100 + i)));
        }
        run(manager->prepare(paths));
        run(manager->start());
        loop.runUntil([] { return false; }, std::chrono::milliseconds(between(0, 400)));
        const bool silently = between(0, 1) == 1;
        proxy.close(silently ? FaultProxy::Closing::silence : FaultProxy::Closing::refuse);
        loop.runUntil([] { return false; }, std::chrono::milliseconds(between(0, 400)));
        proxy.reopen();
        const bool ended = loop.runUntil(
            [&] { return !published.empty() && published.back().phase == UploadPhase::completed; }, 60s);
        const auto state = run(manager->state());
        std::string rows;
        for (const auto& name : names) {
            if (const auto* row = item(state, name)) {
                rows += "  " + name + " " + std::string(rawValue(row->status)) + " " +
                        row->error.value_or("") + "\n";
            }
        }
        ASSERT_TRUE(ended) << (silently ? "silent" : "refused") << " cut; the batch never ended:\n" << rows;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto* row = item(state, names[i]);
            ASSERT_NE(row, nullptr) << names[i];
            ASSERT_TRUE(row->status == UploadItemStatus::success || row->status == UploadItemStatus::failed)
                << rows;
            if (row->status == UploadItemStatus::success) {
                EXPECT_EQ(readText(server->directory() + "/" + names[i]), readText(paths[i])) << names[i];
            }
        }
    }
}

TEST_F(PhotoUploadRcloneTest, APhotoTheServiceDoesNotConfirmLosesItsAcknowledgement) {
    captureTimes->byName = {{"a.jpg", "2026-01-01T00:00:00Z"},
                            {"b.jpg", "2026-01-01T00:00:01Z"},
                            {"c.jpg", "2026-01-01T00:00:02Z"}};
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        photo(name, 20'000, unsigned(name[0]));
    }
    std::vector<std::string> asked;
    confirm =
        [&](UploadAccount,
            std::vector<UploadConfirmCandidate> candidates) -> Async<std::map<std::string, std::int64_t>> {
        std::map<std::string, std::int64_t> answer;
        for (const auto& candidate : candidates) {
            asked.push_back(candidate.name);
            if (candidate.name != "c.jpg") {
                answer[candidate.id] = candidate.name == "a.jpg" ? 101 : 102;
            }
        }
        co_return answer;
    };
    makeManager(3);
    run(manager->prepare({photos.path()}));
    run(manager->start());
    const auto state = waitForCompletion();
    EXPECT_EQ(asked.size(), 3u); // one confirmation for the whole batch
    EXPECT_EQ(item(state, "a.jpg")->ack, UploadAcknowledgement::server);
    EXPECT_EQ(item(state, "a.jpg")->imageId, 101);
    EXPECT_EQ(item(state, "b.jpg")->imageId, 102);
    EXPECT_EQ(item(state, "c.jpg")->ack, std::nullopt);
    EXPECT_TRUE(item(state, "c.jpg")->unconfirmed);
    EXPECT_EQ(state.message, "Korvane did not confirm 1 uploaded photo; it will be checked again next time.");
    // The ledger forgot c.jpg, so adding it again sends it again.
    const auto scope = UploadLedger::scope(apiHost, "42");
    auto entryOf = [&](const std::string& name) {
        const auto status = POSIX::fileStatus(photos / name, true);
        return run(ledger->findByFile(
            scope, {POSIX::realPath(photos / name), double(status.size), status.modifiedMilliseconds}));
    };
    run(ledger->load());
    EXPECT_EQ(entryOf("c.jpg"), std::nullopt);
    ASSERT_NE(entryOf("a.jpg"), std::nullopt);
    EXPECT_EQ(entryOf("a.jpg")->ack, UploadAcknowledgement::server);
}

// A ledger that cannot be written (a full disk, a file of another user) must not let a batch
// pass for recorded: its acknowledgements are kept and written once the file takes them, and
// until then the batch says so.
TEST_F(PhotoUploadRcloneTest, AcknowledgementsTheLedgerCannotTakeAreKeptAndWrittenOnceItCan) {
    captureTimes->byName = {{"a.jpg", "2026-01-01T00:00:00Z"}};
    for (const char* name : {"a.jpg", "b.png", "c.png"}) {
        photo(name, 20'000, unsigned(name[0]));
    }
    // A directory in the ledger's place: every write fails until it is gone.
    std::filesystem::create_directories(ledgerPath);
    makeManager(3);
    run(manager->prepare({photos.path()}));
    run(manager->start());
    auto state = waitForCompletion();
    ASSERT_EQ(state.counts.count(UploadItemStatus::success), 3);
    for (const auto& row : state.items) {
        EXPECT_TRUE(row.unrecorded) << row.name;
    }
    EXPECT_EQ(
        state.message,
        "Uploaded, but this computer could not record 3 of them yet \u2014 they will not be sent again.");
    EXPECT_GE(logRecords("upload.ledger.write_failed").size(), 1u);
    // Still failing: tried again, and kept again.
    const int writesBefore = ledgerWrites->load();
    clock.advance(2100ms);
    loop.runUntil([&] { return ledgerWrites->load() > writesBefore; }, 5s);
    loop.runUntil([] { return false; }, 50ms);
    EXPECT_TRUE(run(manager->state()).items.front().unrecorded);

    std::filesystem::remove(ledgerPath);
    clock.advance(2100ms);
    loop.runUntil([&] { return run(ledger->size()) == 3u; }, 5s);
    loop.runUntil([] { return false; }, 50ms);
    EXPECT_EQ(run(ledger->size()), 3u);
    state = run(manager->state());
    for (const auto& row : state.items) {
        EXPECT_FALSE(row.unrecorded) << row.name;
    }
    EXPECT_EQ(state.message, std::nullopt);

    // The same folder again, in a new manager: nothing is sent twice.
    closeManager();
    const auto sent = remoteFiles();
    published.clear();
    makeManager(3);
    const auto prepared = run(manager->prepare({photos.path()}));
    // The PNGs have no capture time for the service to know them by: the ledger alone keeps them
    // from going again. The JPEG's transfer is left for the service's name and capture time check.
    EXPECT_EQ(item(prepared, "b.png")->skipReason, UploadSkipReason::duplicate);
    EXPECT_EQ(item(prepared, "c.png")->skipReason, UploadSkipReason::duplicate);
    EXPECT_EQ(remoteFiles(), sent);
}

// Every transfer event finds its task by id through remembered positions; a removal ahead of the
// file being sent moves the files after it, and the end of that file must still land on its own task,
// not on the one that took its old place.
TEST_F(PhotoUploadRcloneTest, AFileRemovedAheadOfTheOneBeingSentLeavesTheRestOfTheBatchItsOwn) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        photo(name, 10'000, unsigned(name[0]));
    }
    auto open = std::make_shared<std::atomic<bool>>(false);
    auto holding = std::make_shared<std::atomic<bool>>(false);
    transports->beforeUpload = [open, holding](const std::string& remote) -> Async<void> {
        if (remote != "/c.jpg") {
            co_return;
        }
        *holding = true;
        while (!*open) {
            co_await ContinuousClock::shared().sleep(2ms);
        }
    };
    makeManager(1);
    const auto prepared = run(manager->prepare({photos.path()}));
    ASSERT_EQ(prepared.items.size(), 4u);
    ASSERT_EQ(prepared.items[0].name, "a.jpg");
    run(manager->start());
    // c.jpg may begin while b.jpg's close is still being answered.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            std::lock_guard lock(transports->mutex);
            return *holding && std::ranges::count(transports->uploaded, "/b.jpg") == 1;
        },
        20s));
    auto sending = run(manager->state());
    ASSERT_EQ(item(sending, "b.jpg")->status, UploadItemStatus::success);
    ASSERT_EQ(item(sending, "c.jpg")->status, UploadItemStatus::uploading);

    run(manager->remove(item(sending, "a.jpg")->id));
    run(manager->remove(item(sending, "b.jpg")->id));
    *open = true;
    const auto state = waitForCompletion();
    ASSERT_EQ(state.items.size(), 2u);
    EXPECT_EQ(item(state, "c.jpg")->status, UploadItemStatus::success);
    EXPECT_EQ(item(state, "c.jpg")->progress, 100);
    EXPECT_EQ(item(state, "d.jpg")->status, UploadItemStatus::success);
    EXPECT_EQ(item(state, "d.jpg")->progress, 100);
    EXPECT_EQ(std::multiset<std::string>(transports->uploaded.begin(), transports->uploaded.end()),
              (std::multiset<std::string>{"/a.jpg", "/b.jpg", "/c.jpg", "/d.jpg"}));
}

TEST_F(PhotoUploadRcloneTest, ALeaseTakenOverAfterAStallPausesBeforeTheNextFile) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        photo(name, 10'000, unsigned(name[0]));
    }
    auto gate = holdUploads();
    makeManager(1);
    run(manager->prepare({photos.path()}));
    run(manager->start());
    ASSERT_TRUE(loop.runUntil([&] { return gate->arrived == 1; }, 20s));

    // This process stalls past the stale limit; the command-line tool takes the lease over.
    const std::string scope = UploadStateStore::uploadScope("42", credential.endpoint);
    const std::string lease = ProperLockfile::lockDirectoryPath(store().leasePath(scope));
    timespec stale[2];
    ::clock_gettime(CLOCK_REALTIME, &stale[0]);
    stale[0].tv_sec -= 60;
    stale[1] = stale[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, lease.c_str(), stale, 0), 0);
    HelperProcess tool({"hold-lease", statePath, scope}, HelperProcess::Talk::pipes);
    ASSERT_EQ(tool.readLine(), "held");

    gate->open = true; // the file already being sent finishes; nothing further starts
    ASSERT_TRUE(loop.runUntil(
        [&] { return !published.empty() && published.back().phase == UploadPhase::paused; }, 20s));
    const auto state = run(manager->state());
    EXPECT_TRUE(state.paused);
    EXPECT_EQ(state.message, "Another upload process holds the " + scope + " lease");
    ASSERT_TRUE(state.messageCause);
    EXPECT_EQ(state.messageCause->stop, UploadStopReason::busy);
    EXPECT_EQ(item(state, "a.jpg")->status, UploadItemStatus::success);
    EXPECT_EQ(item(state, "b.jpg")->status, UploadItemStatus::queued);
    EXPECT_EQ(item(state, "c.jpg")->status, UploadItemStatus::queued);
    EXPECT_EQ(gate->arrived, 1);
    EXPECT_TRUE(POSIX::fileStatusIfExists(lease)) << "the other holder's lease was removed";
    tool.closeInput();
    EXPECT_EQ(tool.wait(), 0);
}

// A real OpenSSH server: host keys and refused passwords as a real server gives them.
class PhotoUploadSSHTest : public ::testing::Test, public PhotoUploadFixture {
protected:
    void TearDown() override { closeManager(); }
    void SetUp() override {
        if (auto reason = SSHServer::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        server.emplace();
        remotePrefix = server->uploadDirectory();
        credential = {"sftp://127.0.0.1:" + std::to_string(server->port()), std::string(SSHServer::username),
                      server->password(), std::nullopt};
    }
    std::string hostKey() const { return "127.0.0.1:" + std::to_string(server->port()); }
    // Holds the review's question to the service open until the test lets it go.
    struct HeldReview {
        std::atomic<bool> held{true};
        std::atomic<bool> asked{false};
        std::atomic<int> connected{0};
    };
    std::shared_ptr<HeldReview> holdReview() {
        auto review = std::make_shared<HeldReview>();
        transports->afterConnect = [review]() -> Async<void> {
            review->connected += 1;
            co_return;
        };
        preflight = [review](UploadAccount signedIn,
                             std::vector<UploadPreflightCandidate>) -> Async<UploadPreflightResult> {
            review->asked = true;
            while (review->held) {
                co_await ContinuousClock::shared().sleep(2ms);
            }
            UploadPreflightResult result;
            result.accountId = signedIn.id;
            result.storageQuotaBytes = 1'000'000'000;
            co_return result;
        };
        return review;
    }
    // An add reviewed as the hub has it when the batch's start will follow: the connection is
    // begun ahead, the review runs while the test holds it, and what no start took up is let go.
    Task<UploadQueueState> reviewAhead(std::vector<std::string> paths) {
        return spawn(loop, [this, paths]() -> Async<UploadQueueState> {
            co_await manager->connectAhead();
            co_return co_await manager->prepare(paths);
        });
    }
    std::string leasePath() const {
        return ProperLockfile::lockDirectoryPath(
            store().leasePath(UploadStateStore::uploadScope("42", credential.endpoint)));
    }

    std::optional<SSHServer> server;
};

TEST_F(PhotoUploadSSHTest, TheFirstKeyIsTrustedAndExpectedFromThenOn) {
    makeManager();
    run(manager->prepare({photo("a.jpg", 1000, 1)}));
    run(manager->start());
    ASSERT_EQ(waitForCompletion().counts.count(UploadItemStatus::success), 1);
    ASSERT_EQ(transports->made.size(), 1u);
    EXPECT_EQ(transports->made[0].hostKeyPolicy, HostKeyPolicy::verify(std::nullopt));
    const auto trusted = logRecords("sftp.hostkey.trusted");
    ASSERT_EQ(trusted.size(), 1u);
    const std::string fingerprint = trusted[0].value("sftp")->member("fingerprint")->stringValue()
                                        ? *trusted[0].value("sftp")->member("fingerprint")->stringValue()
                                        : "";
    EXPECT_TRUE(fingerprint.starts_with("SHA256:"));
    settleSaves();
    EXPECT_EQ(OrderedJSON::text(*stateFile().objectValue()->value("knownHosts"), 0),
              R"({")" + hostKey() + R"(":")" + fingerprint + R"("})");

    run(manager->prepare({photo("b.jpg", 1000, 2)}));
    run(manager->start());
    ASSERT_EQ(waitForCompletion().counts.count(UploadItemStatus::success), 1);
    ASSERT_EQ(transports->made.size(), 2u);
    EXPECT_EQ(transports->made[1].hostKeyPolicy, HostKeyPolicy::verify(fingerprint));
    EXPECT_EQ(logRecords("sftp.hostkey.trusted").size(), 1u);
    EXPECT_EQ(readText(server->uploadDirectory() + "/b.jpg"), photoBytes(1000, 2));
}

TEST_F(PhotoUploadSSHTest, AChangedKeyStopsTheStartBeforeAnyPasswordIsSent) {
    const std::string stale = "SHA256:" + std::string(43, 'A');
    writeText(statePath, R"({"version":1,"tasks":[],"paused":false,"knownHosts":{")" + hostKey() + R"(":")" +
                             stale + R"("}})");
    makeManager();
    run(manager->restore());
    run(manager->prepare({photo("a.jpg", 1000, 1)}));
    EXPECT_THROW(run(manager->start()), SFTPTransportError);
    const auto state = run(manager->state());
    EXPECT_TRUE(state.paused);
    EXPECT_EQ(state.phase, UploadPhase::paused);
    ASSERT_NE(state.message, std::nullopt);
    EXPECT_TRUE(state.message->starts_with("SFTP host key mismatch for " + hostKey() + ": expected " + stale))
        << *state.message;
    ASSERT_TRUE(state.messageCause);
    EXPECT_EQ(state.messageCause->stop, UploadStopReason::hostKey);
    EXPECT_EQ(item(state, "a.jpg")->status, UploadItemStatus::queued);
    EXPECT_EQ(transports->made.size(), 1u); // not retried
    EXPECT_TRUE(sleeps.empty());
    EXPECT_FALSE(POSIX::fileStatusIfExists(leasePath()));
    EXPECT_EQ(server->countInLog("password"), 0u) << server->log();
}

TEST_F(PhotoUploadSSHTest, ARefusedPasswordIsSentOncePerStart) {
    credential.password = "not-the-password";
    makeManager();
    run(manager->prepare({photo("a.jpg", 1000, 1)}));
    try {
        run(manager->start());
        FAIL() << "started with a wrong password";
    } catch (const std::exception& failure) {
        EXPECT_EQ(std::string(failure.what()), "Unable to connect to " + hostKey());
    }
    ASSERT_TRUE(server->waitForLog("Failed password"));
    korvane::testing::waitUntil([] { return false; }, 200ms); // let sshd write what it would
    EXPECT_EQ(server->countInLog("Failed password"), 1u) << server->log();
    EXPECT_EQ(transports->made.size(), 1u);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(run(manager->state()).message, "Unable to connect to " + hostKey());
    EXPECT_FALSE(POSIX::fileStatusIfExists(leasePath()));
}

// The folder handed over again in the same run, once the ledger was emptied under the program:
// the entries of the first batch, which the add replaces (as the hub names the photos sent earlier
// without the service's word), still tell that their files were sent.
TEST_F(PhotoUploadSSHTest, AnEmptiedLedgerSendsNothingTwiceAndTheEarlierEntriesStay) {
    for (int i = 0; i < 4; ++i) {
        photo("shot-" + std::to_string(i) + ".png", 2000 + i, unsigned(i + 1));
    }
    makeManager();
    run(manager->prepare({photos.path()}));
    run(manager->start());
    const auto first = waitForCompletion();
    ASSERT_EQ(first.counts.count(UploadItemStatus::success), 4);
    std::vector<std::string> earlier;
    for (const auto& item : first.items) {
        earlier.push_back(item.id);
    }
    ASSERT_EQ(run(ledger->size()), 4u);
    std::filesystem::resize_file(ledgerPath, 0);

    run(manager->prepare({photos.path()}, earlier));
    run(manager->start());
    const auto state = run(manager->state());
    std::size_t added = 0;
    for (const auto& item : state.items) {
        if (std::find(earlier.begin(), earlier.end(), item.id) != earlier.end()) {
            EXPECT_EQ(item.status, UploadItemStatus::success) << item.name;
            continue;
        }
        ++added;
        EXPECT_EQ(item.status, UploadItemStatus::skipped) << item.name;
        EXPECT_EQ(item.error, "This file is already in the upload queue.") << item.name;
    }
    EXPECT_EQ(added, 4u);
    EXPECT_EQ(transports->uploaded.size(), 4u) << "sent again";
    EXPECT_EQ(transports->made.size(), 1u);
    EXPECT_EQ(server->countInLog("Accepted password"), 1u) << server->log();

    ASSERT_TRUE(settleSaves());
    std::set<std::string> stored;
    for (const auto& task : run(store().read()).tasks) {
        stored.insert(task.id());
    }
    for (const auto& id : earlier) {
        EXPECT_TRUE(stored.contains(id)) << "the first batch's task " << id << " left the queue file";
    }
}

TEST_F(PhotoUploadSSHTest, APauseWhileConnectingSignsInNoFurther) {
    std::atomic<bool> open{false};
    std::atomic<int> connected{0};
    transports->afterConnect = [&]() -> Async<void> {
        connected += 1;
        while (!open) {
            co_await ContinuousClock::shared().sleep(2ms);
        }
    };
    makeManager();
    run(manager->prepare({photo("a.jpg", 1000, 1)}));
    auto starting = spawn(loop, [&]() -> Async<UploadQueueState> { co_return co_await manager->start(); });
    ASSERT_TRUE(loop.runUntil([&] { return connected == 1; }, 20s));
    run(manager->pause());
    open = true;
    try {
        loop.run(starting, 30s);
        FAIL() << "started although paused";
    } catch (const std::exception& failure) {
        EXPECT_EQ(std::string(failure.what()), "Upload connection was interrupted");
    }
    EXPECT_EQ(transports->made.size(), 1u);
    EXPECT_TRUE(sleeps.empty());
    korvane::testing::waitUntil([] { return false; }, 200ms); // let sshd write what it would
    EXPECT_EQ(server->countInLog("Accepted password"), 1u) << server->log();
    EXPECT_FALSE(POSIX::fileStatusIfExists(leasePath()));
}

// The connection the start needs is set up while the review asks the service about the files: the
// host has signed the account in before the review ends, and the start sends over that same
// connection, with no second sign-in.
TEST_F(PhotoUploadSSHTest, AConnectionBegunAheadOfTheStartIsTheOneItsBatchSendsOver) {
    auto review = holdReview();
    makeManager();
    auto reviewing = reviewAhead({photo("a.jpg", 5000, 1), photo("b.jpg", 6000, 2)});
    ASSERT_TRUE(loop.runUntil([&] { return review->asked.load(); }, 10s));
    ASSERT_TRUE(loop.runUntil([&] { return review->connected == 1; }, 20s))
        << "not connected while the review ran";
    EXPECT_TRUE(POSIX::fileStatusIfExists(leasePath()));
    EXPECT_FALSE(reviewing.isFinished());
    const auto meanwhile = run(manager->state());
    EXPECT_NE(meanwhile.phase, UploadPhase::connecting) << "the connect ahead shows nothing";
    EXPECT_EQ(meanwhile.message, std::nullopt);

    review->held = false;
    const auto reviewed = loop.run(reviewing, 30s);
    EXPECT_EQ(reviewed.counts.count(UploadItemStatus::ready), 2);
    run(manager->start());
    run(manager->releaseAhead()); // the hub's word once the add is in: the batch holds it now
    const auto state = waitForCompletion();
    EXPECT_EQ(state.counts.count(UploadItemStatus::success), 2);
    EXPECT_EQ(state.message, std::nullopt);
    EXPECT_EQ(readText(server->uploadDirectory() + "/a.jpg"), photoBytes(5000, 1));
    EXPECT_EQ(readText(server->uploadDirectory() + "/b.jpg"), photoBytes(6000, 2));
    EXPECT_EQ(transports->made.size(), 1u);
    korvane::testing::waitUntil([] { return false; }, 200ms); // let sshd write what it would
    EXPECT_EQ(server->countInLog("Accepted password"), 1u) << server->log();
    EXPECT_EQ(logRecords("upload.batch.start_failed").size(), 0u);
}

// A review that ends with nothing to send leaves no connection behind: none is begun for files
// this computer's ledger knows, and the one begun for files the service turns out to hold is closed,
// the lease given back, as after a finished batch.
TEST_F(PhotoUploadSSHTest, AReviewWithNothingToSendLeavesNoConnectionBehind) {
    const std::string known = photo("known.jpg", 3000, 4);
    const auto status = POSIX::fileStatus(known, true);
    run(ledger->record(
        {UploadLedgerEntry{UploadLedger::scope(apiHost, "42"), POSIX::realPath(known), double(status.size),
                           status.modifiedMilliseconds, "known.jpg", std::nullopt, 777,
                           UploadAcknowledgement::server, UploadLedgerSource::upload, ""}}));
    auto review = holdReview();
    review->held = false;
    makeManager();
    auto reviewing = reviewAhead({known});
    const auto fromTheLedger = loop.run(reviewing, 30s);
    ASSERT_EQ(fromTheLedger.counts.count(UploadItemStatus::skipped), 1);
    run(manager->releaseAhead());
    EXPECT_TRUE(transports->made.empty()) << "connected for a photo the ledger knows";

    // The service holds the other photo already.
    const std::string held = photo("held.jpg", 3000, 5);
    auto answer = preflight;
    preflight = [answer](UploadAccount signedIn,
                         std::vector<UploadPreflightCandidate> candidates) -> Async<UploadPreflightResult> {
        auto result = co_await answer(signedIn, candidates);
        for (const auto& candidate : candidates) {
            result.existingCandidateIds.push_back(candidate.id);
        }
        co_return result;
    };
    review->held = true;
    reviewing = reviewAhead({held});
    ASSERT_TRUE(loop.runUntil([&] { return review->connected == 1; }, 20s));
    loop.runUntilIdle();
    review->held = false;
    const auto fromTheService = loop.run(reviewing, 30s);
    ASSERT_EQ(fromTheService.counts.count(UploadItemStatus::skipped), 1);
    EXPECT_EQ(fromTheService.counts.count(UploadItemStatus::ready), 0);
    EXPECT_EQ(transports->made.size(), 1u);
    EXPECT_EQ(transports->closesBegun, 0);

    run(manager->releaseAhead());
    EXPECT_EQ(transports->closesBegun, 1);
    EXPECT_EQ(transports->closesEnded, 1);
    EXPECT_FALSE(POSIX::fileStatusIfExists(leasePath()));
    const auto state = run(manager->state());
    EXPECT_EQ(state.message, std::nullopt);
    EXPECT_FALSE(state.paused);
    run(manager->releaseAhead());
    EXPECT_EQ(transports->closesBegun, 1) << "let go twice";
    EXPECT_TRUE(transports->uploaded.empty());
}

// A connect begun ahead that the host refused (it was not there while the review ran) tells
// nothing by itself; the start then connects with its own attempts and sends the photos.
TEST_F(PhotoUploadSSHTest, AConnectBegunAheadThatTheHostRefusedIsTriedAgainByTheStart) {
    FaultProxy proxy(
        "127.0.0.1", server->port(),
        {ProxyFault::closeBeforeBanner(), ProxyFault::closeBeforeBanner(), ProxyFault::closeBeforeBanner()});
    credential.endpoint = "sftp://127.0.0.1:" + std::to_string(proxy.port());
    auto review = holdReview();
    makeManager();
    auto reviewing = reviewAhead({photo("a.jpg", 4000, 7)});
    ASSERT_TRUE(
        loop.runUntil([&] { return transports->made.size() == 3 && transports->closesEnded == 3; }, 20s))
        << "the connect ahead made " << transports->made.size() << " attempts";
    loop.runUntilIdle();
    auto waiting = run(manager->state());
    EXPECT_EQ(waiting.message, std::nullopt) << "the early failure was told";
    EXPECT_FALSE(waiting.paused);
    review->held = false;
    loop.run(reviewing, 30s);

    run(manager->start());
    const auto state = waitForCompletion();
    EXPECT_EQ(state.counts.count(UploadItemStatus::success), 1);
    EXPECT_EQ(state.message, std::nullopt);
    EXPECT_EQ(readText(server->uploadDirectory() + "/a.jpg"), photoBytes(4000, 7));
    EXPECT_EQ(transports->made.size(), 4u);
    EXPECT_EQ(proxy.connections(), 4);
    EXPECT_EQ(logRecords("upload.batch.start_failed").size(), 0u);
    korvane::testing::waitUntil([] { return false; }, 200ms); // let sshd write what it would
    EXPECT_EQ(server->countInLog("Accepted password"), 1u) << server->log();
}

} // namespace
