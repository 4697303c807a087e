/*
 * Checks how one PhotoUploadLease takes, keeps, swaps, loses and gives up the lock directory of an
 * upload scope. Each test drives the lease through the fixture's loop, then compares what the
 * lease reports with what is on disk. No test advances the manual clock, so the outcomes come from
 * the calls alone.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/upload/UploadStateError.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "KorvaneTransfer/photos/PhotoUploadLease.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace korvane {
namespace {

class PhotoUploadLeaseTest : public ::testing::Test {
protected:
    korvane::testing::TemporaryDirectory dir;
    std::string statePath = dir / "home/.korvane/upload-state.json";
    // Members initialise in declaration order, so the directory exists before the store and lease
    // below are built; the store is also given pointers to the loop and clock above it.
    bool made = std::filesystem::create_directories(dir / "home/.korvane");
    TestLoop loop;
    ManualClock clock{loop.settler()};
    UploadStateStore store{statePath, ProperLockfile::Timing{&clock, &loop}};
    PhotoUploadLease lease{store};

    std::string lockOf(const std::string& scope) const { return store.leasePath(scope) + ".lock"; }
    bool locked(const std::string& scope) const { return std::filesystem::exists(lockOf(scope)); }
};

TEST_F(PhotoUploadLeaseTest, TheSameScopeKeepsItsLeaseAndAnotherScopeLetsTheFirstGo) {
    loop.run(lease.hold("upload:42:sftp://a:22"));
    ASSERT_TRUE(locked("upload:42:sftp://a:22"));
    // The directory's modification time stands in for its identity: existence alone would not show
    // a lock removed and made again.
    const auto identity = std::filesystem::last_write_time(lockOf("upload:42:sftp://a:22"));
    // Taken again, our own lease reads as another process's and the second batch cannot start.
    loop.run(lease.hold("upload:42:sftp://a:22"));
    EXPECT_EQ(std::filesystem::last_write_time(lockOf("upload:42:sftp://a:22")), identity);
    // Kept, the old scope's lease would keep the command-line tool from sending for it.
    loop.run(lease.hold("upload:42:sftp://b:22"));
    EXPECT_FALSE(locked("upload:42:sftp://a:22"));
    EXPECT_TRUE(locked("upload:42:sftp://b:22"));
    EXPECT_EQ(lease.leaseScope(), "upload:42:sftp://b:22");
    lease.release();
    EXPECT_FALSE(locked("upload:42:sftp://b:22"));
    EXPECT_FALSE(lease.isHeld());
}

TEST_F(PhotoUploadLeaseTest, ALeaseTakenOverIsForgottenWithoutTouchingTheNewHoldersDirectory) {
    const std::string scope = "upload:42:sftp://a:22";
    loop.run(lease.hold(scope));
    EXPECT_FALSE(lease.isLost());
    // Another process takes the lease over after a stall: its own directory in place of ours.
    std::filesystem::remove_all(lockOf(scope));
    // The path exists again, so isLost() cannot go by a missing directory alone.
    std::filesystem::create_directory(lockOf(scope));
    EXPECT_TRUE(lease.isLost()) << "a lease taken over went on sending";
    // Unlike release(), which removed the directory in the test above, forget() must leave it,
    // since it now belongs to another holder.
    lease.forget();
    EXPECT_TRUE(locked(scope));
    EXPECT_FALSE(lease.isHeld());
    EXPECT_EQ(lease.leaseScope(), std::nullopt);
}

TEST_F(PhotoUploadLeaseTest, ALeaseAnotherProcessHoldsIsRefused) {
    const std::string scope = "upload:42:sftp://a:22";
    // A second store on the same state file plays the other process.
    UploadStateStore other{statePath, ProperLockfile::Timing{&clock, &loop}};
    auto theirs = loop.run([&] { return other.acquireLease(scope); });
    EXPECT_THROW(loop.run(lease.hold(scope)), UploadStateError);
    EXPECT_FALSE(lease.isHeld());
    theirs->release();
}

} // namespace
} // namespace korvane
