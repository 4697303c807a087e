/*
 * Exercises the leases that keep two processes from uploading for the same account and endpoint at
 * once. The name test only computes paths; the others take real lock directories in a temporary
 * home, with a manual clock driving the heartbeat and a helper process or a hand-made directory
 * playing the other holder.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "FileAge.h"
#include "HelperProcess.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/upload/UploadStateError.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::age;
using korvane::testing::ageOf;
using korvane::testing::HelperProcess;
using korvane::testing::TemporaryDirectory;

namespace {

// Members are built in the order written, and each needs those before it: the path needs the
// directory, the clock the loop's settler, and the store the path and the addresses of the clock
// and the loop. The folder home/.korvane does not exist yet, so taking a lease has to create it.
class UploadLeaseTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    std::string statePath = dir / "home/.korvane/upload-state.json";
    TestLoop loop;
    ManualClock clock{loop.settler()};
    UploadStateStore store{statePath, ProperLockfile::Timing{&clock, &loop}};

    std::shared_ptr<ProperLockfile::Lock> acquire(const std::string& scope) {
        return loop.run([&] { return store.acquireLease(scope); });
    }
    std::string busyMessage(const std::string& scope) {
        try {
            acquire(scope);
        } catch (const UploadStateError& error) {
            EXPECT_EQ(error.path(), statePath);
            return error.message();
        }
        // Returned when nothing was thrown, so that a lease wrongly granted shows up as a readable
        // mismatch.
        return "acquired";
    }
    std::string lockOf(const std::string& scope) { return store.leasePath(scope) + ".lock"; }
};

TEST(UploadLeaseName, IsTheScopeInUnpaddedBase64URLBesideTheStateFile) {
    const UploadStateStore store("/home/ana/.korvane/upload-state.json");
    EXPECT_EQ(UploadStateStore::uploadScope("A", "sftp://h:22"), "upload:A:sftp://h:22");
    // The scope is 20 bytes long, which makes 27 base64 characters and one "=" of padding that is
    // left off.
    EXPECT_EQ(store.leasePath("upload:A:sftp://h:22"),
              "/home/ana/.korvane/upload-state.json.dXBsb2FkOkE6c2Z0cDovL2g6MjI.lease");
    // "~~~" and "???" are where standard base64 has "+" and "/".
    EXPECT_EQ(store.leasePath("upload:~~~:???"),
              "/home/ana/.korvane/upload-state.json.dXBsb2FkOn5-fjo_Pz8.lease");

    const std::string prefix = "/home/ana/.korvane/upload-state.json.";
    const auto name = [&](const std::string& scope) {
        const std::string lease = store.leasePath(scope);
        return lease.substr(prefix.size(), lease.size() - prefix.size() - std::string(".lease").size());
    };
    // 72 bytes are 24 groups of three, hence exactly 96 characters with no padding. Scopes that
    // differ only beyond that point share one lease.
    const std::string first72 = "upload:1234567890:sftp://upload.korvane.com:23168/aaaaaaaaaaaaaaaaaaaaaa";
    ASSERT_EQ(first72.size(), 72u);
    EXPECT_EQ(name(first72).size(), 96u) << "72 bytes are encoded whole";
    EXPECT_EQ(name(first72 + "x"), name(first72 + "yz")) << "only the first 72 bytes count";
    // Changes just the 72nd byte, the last one that counts.
    EXPECT_NE(name(first72.substr(0, 71) + "b"), name(first72));
    for (const std::string& scope :
         {std::string("upload:\u00e9\u00ff:>>>"), first72 + "?", std::string("u")}) {
        EXPECT_EQ(name(scope).find_first_of("+/="), std::string::npos) << name(scope);
    }
}

TEST_F(UploadLeaseTest, AFreshLeaseOfAnotherProcessRefusesAtOnceWhileOthersGetTheirOwn) {
    const std::string scope = UploadStateStore::uploadScope("A", "sftp://h:22");
    HelperProcess cli({"hold-lease", statePath, scope}, HelperProcess::Talk::pipes);
    // Waiting for this line makes sure the helper has the lease before the test asks for it.
    ASSERT_EQ(cli.readLine(), "held");
    EXPECT_EQ(busyMessage(scope), "Another upload process holds the upload:A:sftp://h:22 lease");
    EXPECT_EQ(clock.sleeperCount(), 0u) << "no waiting for a lease";

    auto otherAccount = acquire(UploadStateStore::uploadScope("B", "sftp://h:22"));
    auto otherEndpoint = acquire(UploadStateStore::uploadScope("A", "sftp://h:2222"));
    EXPECT_TRUE(otherAccount->isHeld());
    EXPECT_TRUE(otherEndpoint->isHeld());
    EXPECT_EQ(std::filesystem::path(otherAccount->lockPath()).parent_path(),
              std::filesystem::path(statePath).parent_path());

    // The end of its input is the helper's cue to finish; only after its exit is the lease asked
    // for again.
    cli.closeInput();
    ASSERT_EQ(cli.wait(), 0);
    auto ours = acquire(scope);
    EXPECT_TRUE(std::filesystem::is_directory(lockOf(scope)));
    ours->release();
    otherAccount->release();
    otherEndpoint->release();
}

TEST_F(UploadLeaseTest, ALeaseUntouchedForMoreThanThirtySecondsIsTakenOver) {
    const std::string scope = UploadStateStore::uploadScope("A", "sftp://h:22");
    // No process stands behind this directory, so its age alone decides whether the lease counts
    // as held.
    std::filesystem::create_directories(lockOf(scope));
    // 29 and 31 seconds lie on either side of the limit of thirty.
    age(lockOf(scope), 29s);
    EXPECT_EQ(busyMessage(scope), "Another upload process holds the " + scope + " lease");
    age(lockOf(scope), 31s);
    auto lease = acquire(scope);
    EXPECT_TRUE(lease->isHeld());
    EXPECT_LT(ageOf(lockOf(scope)), 5) << "taken over afresh";
    lease->release();
}

TEST_F(UploadLeaseTest, TheHolderTouchesItsLeaseEveryTenSeconds) {
    const std::string scope = UploadStateStore::uploadScope("A", "sftp://h:22");
    auto lease = acquire(scope);
    // Made to look old so that a touch is visible as a drop in age. 9.9 seconds on the manual
    // clock bring none, and the last 100 ms complete the ten.
    age(lockOf(scope), 25s);
    clock.advance(9900ms);
    EXPECT_GT(ageOf(lockOf(scope)), 20);
    clock.advance(100ms);
    EXPECT_LT(ageOf(lockOf(scope)), 5);
    lease->release();
    EXPECT_EQ(clock.sleeperCount(), 0u) << "the heartbeat ends with the lease";
}

TEST_F(UploadLeaseTest, ASecondReleaseDoesNothing) {
    const std::string scope = UploadStateStore::uploadScope("A", "sftp://h:22");
    auto lease = acquire(scope);
    lease->release();
    EXPECT_FALSE(std::filesystem::exists(lockOf(scope)));
    // Someone else holds it now; our second release must leave their lease alone.
    auto next = acquire(scope);
    // Both locks name the same directory, so a release that went by the path alone would delete
    // the one `next` holds.
    lease->release();
    EXPECT_TRUE(std::filesystem::is_directory(lockOf(scope)));
    EXPECT_TRUE(next->isHeld());
    next->release();
}

} // namespace
