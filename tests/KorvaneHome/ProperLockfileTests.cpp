#include "Concurrency/CancellationError.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "FileAge.h"
#include "HelperProcess.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/files/ProperLockfile.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::age;
using korvane::testing::ageOf;
using korvane::testing::HelperProcess;
using korvane::testing::TemporaryDirectory;

namespace {

std::vector<std::string> sortedEntries(const std::string& dir) {
    auto names = POSIX::listDirectory(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ProperLockfile, PresetsAndRetrySchedule) {
    const auto standard = ProperLockfile::Options::default_();
    EXPECT_EQ(standard.retries, 8);
    EXPECT_DOUBLE_EQ(standard.heartbeatInterval().count(), 15);
    EXPECT_DOUBLE_EQ(ProperLockfile::Options::lease().heartbeatInterval().count(), 10);
    EXPECT_EQ(ProperLockfile::Options::lease().retries, 0);

    const double expected[] = {0.02, 0.03, 0.045, 0.0675, 0.10125, 0.151875, 0.2278125, 0.25};
    double total = 0;
    for (int k = 1; k <= standard.retries; ++k) {
        EXPECT_NEAR(standard.retryDelay(k).count(), expected[k - 1], 1e-12) << k;
        total += standard.retryDelay(k).count();
    }
    EXPECT_NEAR(total, 0.8934375, 1e-12);

    // A short stale limit still gives a heartbeat of at least one second.
    ProperLockfile::Options brief = standard;
    brief.stale = 1s;
    EXPECT_DOUBLE_EQ(brief.heartbeatInterval().count(), 1);

    EXPECT_STREQ(ProperLockfile::LockedError("/h/credentials.json").what(),
                 "Lock file is already being held: /h/credentials.json");
    EXPECT_EQ(ProperLockfile::lockDirectoryPath("/h/credentials.json"), "/h/credentials.json.lock");
}

TEST(ProperLockfile, OneHolderAtATimeAndReleaseOnce) {
    TemporaryDirectory dir;
    const std::string lockPath = ProperLockfile::lockDirectoryPath(dir / "state.json");
    const auto options = ProperLockfile::Options::default_();

    auto identity = ProperLockfile::acquire(lockPath, options);
    ASSERT_TRUE(identity);
    EXPECT_TRUE(POSIX::fileStatus(lockPath, true).isDirectory);
    EXPECT_TRUE(POSIX::listDirectory(lockPath).empty());
    EXPECT_FALSE(ProperLockfile::tryAcquire(lockPath, options));

    auto lock = std::make_shared<ProperLockfile::Lock>(lockPath, *identity);
    EXPECT_TRUE(lock->isHeld());
    lock->release();
    EXPECT_FALSE(lock->isHeld());
    EXPECT_FALSE(POSIX::fileStatusIfExists(lockPath));

    // A second release must not remove the next holder's directory.
    ASSERT_TRUE(ProperLockfile::tryAcquire(lockPath, options));
    lock->release();
    EXPECT_TRUE(POSIX::fileStatusIfExists(lockPath));

    // Releasing a lock whose directory someone else removed is silent.
    auto other =
        std::make_shared<ProperLockfile::Lock>(lockPath, *ProperLockfile::acquire(lockPath + "2", options));
    POSIX::removeDirectory(lockPath);
    EXPECT_FALSE(other->isHeld());
    other->release();

    // A lock directory that cannot be created for another reason than existing is an error.
    try {
        ProperLockfile::tryAcquire(dir / "missing/state.json.lock", options);
        FAIL() << "no failure";
    } catch (const POSIXFailure& failure) {
        EXPECT_EQ(failure.operation(), "mkdir");
        EXPECT_EQ(failure.path(), dir / "missing/state.json.lock");
        EXPECT_TRUE(failure.isNotFound());
    }
}

TEST(ProperLockfile, StaleLockIsTakenOverOnlyPastTheLimit) {
    const struct {
        std::chrono::seconds age;
        bool taken;
    } cases[] = {{31s, true}, {29s, false}};
    for (const auto& c : cases) {
        TemporaryDirectory dir;
        const std::string lockPath = dir / "state.json.lock";
        POSIX::makeDirectory(lockPath, 0777);
        age(lockPath, c.age);
        EXPECT_EQ(ProperLockfile::tryAcquire(lockPath, ProperLockfile::Options::lease()), c.taken)
            << c.age.count();
        // Taken over: the directory is fresh again; not taken: untouched. Either way nothing
        // but the lock directory is left in the folder.
        EXPECT_NEAR(ageOf(lockPath), c.taken ? 0 : c.age.count(), 2);
        EXPECT_EQ(POSIX::listDirectory(dir.path()), std::vector<std::string>{"state.json.lock"});
    }
}

// A holder only ever makes a directory: what else is at the lock's path (a file, a link to a
// directory or to nothing) holds nothing, whatever its age, and is replaced at the first
// attempt, never followed, and leaves nothing behind.
TEST(ProperLockfile, WhatIsNotALockDirectoryIsTakenOverAtOnceAndLeavesNothing) {
    const struct {
        const char* what;
        std::function<void(const std::string& lockPath, const std::string& folder)> make;
    } cases[] = {
        {"a dangling link",
         [](const std::string& lockPath, const std::string& folder) {
             ASSERT_EQ(::symlink((folder + "/nowhere").c_str(), lockPath.c_str()), 0);
         }},
        {"a link to a directory",
         [](const std::string& lockPath, const std::string& folder) {
             POSIX::makeDirectory(folder + "/elsewhere", 0700);
             ASSERT_EQ(::symlink((folder + "/elsewhere").c_str(), lockPath.c_str()), 0);
         }},
        {"a fresh regular file",
         [](const std::string& lockPath, const std::string&) {
             POSIX::writeFile(lockPath, std::string_view("x"), 0600);
         }},
        {"an old regular file",
         [](const std::string& lockPath, const std::string&) {
             POSIX::writeFile(lockPath, std::string_view("x"), 0600);
             age(lockPath, 3600s);
         }},
    };
    for (const auto& c : cases) {
        TemporaryDirectory dir;
        const std::string lockPath = dir / "credentials.json.lock";
        c.make(lockPath, dir.path());
        std::vector<std::string> before = sortedEntries(dir.path());
        auto identity = ProperLockfile::acquire(lockPath, ProperLockfile::Options::lease());
        ASSERT_TRUE(identity) << c.what;
        const auto status = POSIX::fileStatus(lockPath, false);
        EXPECT_TRUE(status.isDirectory && !status.isSymbolicLink) << c.what;
        EXPECT_EQ(sortedEntries(dir.path()), before) << c.what;
        ProperLockfile::Lock(lockPath, *identity).release();
        before.erase(std::find(before.begin(), before.end(), "credentials.json.lock"));
        EXPECT_EQ(sortedEntries(dir.path()), before) << c.what;
        if (POSIX::fileStatusIfExists(dir / "elsewhere")) {
            EXPECT_TRUE(POSIX::listDirectory(dir / "elsewhere").empty()) << c.what;
        }
    }
}

TEST(ProperLockfile, FormerHolderNeverRemovesTheNewHoldersDirectory) {
    TemporaryDirectory dir;
    const std::string lockPath = dir / "state.json.lock";
    const auto options = ProperLockfile::Options::default_();

    // Taken over as stale while the first holder was not refreshing it.
    ProperLockfile::Lock first(lockPath, *ProperLockfile::acquire(lockPath, options));
    age(lockPath, 31s);
    auto secondIdentity = ProperLockfile::acquire(lockPath, options);
    ASSERT_TRUE(secondIdentity);
    ProperLockfile::Lock second(lockPath, *secondIdentity);
    EXPECT_FALSE(first.isHeld());
    EXPECT_TRUE(second.isHeld());
    first.release();
    EXPECT_TRUE(second.isHeld());

    // Removed and made again by another program: the path and often the inode number are
    // the same, the directory is not.
    POSIX::removeDirectory(lockPath);
    POSIX::makeDirectory(lockPath, 0777);
    EXPECT_FALSE(second.isHeld());
    second.release();
    EXPECT_TRUE(POSIX::fileStatusIfExists(lockPath));
}

TEST(ProperLockfile, TakeoverInProgressIsRespectedUntilItsContenderIsGone) {
    TemporaryDirectory dir;
    const std::string lockPath = dir / "state.json.lock";
    const auto options = ProperLockfile::Options::lease();
    POSIX::makeDirectory(lockPath, 0777);
    age(lockPath, 40s);

    // Another contender is in the middle of taking the stale lock over: it holds the guard.
    const int guard = ::open((lockPath + ".takeover").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(guard, 0);
    ASSERT_EQ(::flock(guard, LOCK_EX), 0);
    EXPECT_FALSE(ProperLockfile::tryAcquire(lockPath, options));
    EXPECT_NEAR(ageOf(lockPath), 40, 2);

    // That contender died in the middle: its hold went with it, and the guard it left behind
    // does not delay the very next attempt.
    ::close(guard);
    EXPECT_TRUE(ProperLockfile::tryAcquire(lockPath, options));
    EXPECT_NEAR(ageOf(lockPath), 0, 2);
    EXPECT_EQ(sortedEntries(dir.path()), std::vector<std::string>{"state.json.lock"});
}

namespace {

// What may be found at the guard's path besides a guard of ours: an earlier build's guard
// directory left by a crash, and things nobody here made. None of it holds any takeover.
struct GuardLeftover {
    const char* name;
    void (*make)(const std::string& guardPath, const std::string& elsewhere);
};

const GuardLeftover guardLeftovers[] = {
    {"directory left by a crash",
     [](const std::string& guard, const std::string&) { POSIX::makeDirectory(guard, 0700); }},
    {"directory with contents",
     [](const std::string& guard, const std::string&) {
         POSIX::makeDirectory(guard, 0700);
         POSIX::writeFile(guard + "/note", "kept", 0600);
     }},
    {"dangling symbolic link",
     [](const std::string& guard, const std::string&) { ASSERT_EQ(::symlink("nowhere", guard.c_str()), 0); }},
    {"symbolic link to a directory elsewhere",
     [](const std::string& guard, const std::string& elsewhere) {
         POSIX::makeDirectory(elsewhere, 0700);
         ASSERT_EQ(::symlink(elsewhere.c_str(), guard.c_str()), 0);
     }},
    {"FIFO",
     [](const std::string& guard, const std::string&) { ASSERT_EQ(::mkfifo(guard.c_str(), 0600), 0); }},
};

} // namespace

TEST(ProperLockfile, LeftoverAtTheGuardPathDoesNotStopATakeover) {
    for (const auto& leftover : guardLeftovers) {
        TemporaryDirectory dir;
        const std::string lockPath = dir / "home/state.json.lock";
        const std::string guardPath = lockPath + ".takeover";
        const std::string elsewhere = dir / "elsewhere";
        POSIX::createDirectories(dir / "home", 0700);
        POSIX::makeDirectory(lockPath, 0777);
        age(lockPath, 40s);
        leftover.make(guardPath, elsewhere);

        // Taken over at the first attempt, and nothing is left at the guard's path. What the
        // leftover held or pointed to is not ours to remove.
        EXPECT_TRUE(ProperLockfile::tryAcquire(lockPath, ProperLockfile::Options::lease())) << leftover.name;
        EXPECT_NEAR(ageOf(lockPath), 0, 2) << leftover.name;
        auto entries = sortedEntries(dir / "home");
        EXPECT_EQ(entries.front(), "state.json.lock") << leftover.name;
        EXPECT_FALSE(std::count(entries.begin(), entries.end(), "state.json.lock.takeover")) << leftover.name;
        if (std::string(leftover.name) == "directory with contents") {
            ASSERT_EQ(entries.size(), 2u);
            EXPECT_EQ(POSIX::listDirectory(dir / "home" + "/" + entries[1]),
                      std::vector<std::string>{"note"});
        } else {
            EXPECT_EQ(entries.size(), 1u) << leftover.name;
        }
        if (std::string(leftover.name) == "symbolic link to a directory elsewhere") {
            EXPECT_TRUE(POSIX::fileStatus(elsewhere, false).isDirectory);
        }
    }
}

TEST(ProperLockfile, ContendersForOneStaleLockGetItOnce) {
    TemporaryDirectory dir;
    const std::string lockPath = dir / "state.json.lock";
    // Also when they all meet a leftover at the guard's path and clear it at the same time.
    const GuardLeftover* leftovers[] = {nullptr, &guardLeftovers[0], &guardLeftovers[2]};
    for (const GuardLeftover* leftover : leftovers) {
        for (int round = 0; round < 20; ++round) {
            POSIX::makeDirectory(lockPath, 0777);
            age(lockPath, 60s);
            if (leftover) {
                leftover->make(lockPath + ".takeover", dir / "elsewhere");
            }

            // Every contender blocks on the pipe until all are forked, then tries at once.
            int gate[2];
            ASSERT_EQ(::pipe(gate), 0);
            std::vector<pid_t> children;
            for (int i = 0; i < 6; ++i) {
                pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    ::close(gate[1]);
                    char byte;
                    (void)!::read(gate[0], &byte, 1);
                    bool taken = false;
                    try {
                        taken = ProperLockfile::tryAcquire(lockPath, ProperLockfile::Options::lease());
                    } catch (...) {
                        ::_exit(2);
                    }
                    ::_exit(taken ? 1 : 0);
                }
                children.push_back(pid);
            }
            ::close(gate[0]);
            ::close(gate[1]);
            int holders = 0;
            for (pid_t pid : children) {
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                ASSERT_TRUE(WIFEXITED(status));
                ASSERT_NE(WEXITSTATUS(status), 2);
                holders += WEXITSTATUS(status);
            }
            const char* name = leftover ? leftover->name : "no leftover";
            EXPECT_EQ(holders, 1) << name << ", round " << round;
            EXPECT_EQ(POSIX::listDirectory(dir.path()), std::vector<std::string>{"state.json.lock"}) << name;
            POSIX::removeDirectory(lockPath);
        }
    }
}

namespace {

// A test loop with a manual clock; lock waits and heartbeats run on the loop.
class LockTiming : public ::testing::Test {
protected:
    TestLoop loop;
    ManualClock clock{loop.settler()};
    ProperLockfile::Timing timing{&clock, &loop};
    TemporaryDirectory dir;
    std::string path = dir / "state.json";
    std::string lockPath = path + ".lock";

    std::shared_ptr<ProperLockfile::Lock> take(const ProperLockfile::Options& options) {
        return loop.run([&]() { return ProperLockfile::lock(path, options, timing); });
    }

    double elapsed() const { return std::chrono::duration<double>(clock.now().time_since_epoch()).count(); }

    // The last of the 8 retries of the default options comes 0.8934375 s after the first attempt.
    void advanceToJustBeforeLastRetry() {
        clock.advanceTo(Clock::Instant(std::chrono::nanoseconds(893437499)));
    }
    void advanceToLastRetry() { clock.advanceTo(Clock::Instant(std::chrono::nanoseconds(893437500))); }
};

} // namespace

TEST_F(LockTiming, ContendedLeaseFailsAtOnceNamingThePath) {
    auto held = take(ProperLockfile::Options::lease());
    try {
        take(ProperLockfile::Options::lease());
        FAIL() << "taken twice";
    } catch (const ProperLockfile::LockedError& error) {
        EXPECT_EQ(error.path(), path);
    }
    EXPECT_EQ(elapsed(), 0);
    EXPECT_TRUE(held->isHeld());
}

// The clock set back after a lock was refreshed leaves its time in the future, where its age
// says nothing: it is taken over once it has stayed unchanged for the stale limit, as a live
// holder's refreshes would have changed it by then.
TEST_F(LockTiming, LockDatedInTheFutureIsTakenOverOnceSeenUnchangedForTheStaleLimit) {
    POSIX::makeDirectory(lockPath, 0777);
    POSIX::setModificationTime(lockPath, std::chrono::system_clock::now() + 3600s);
    EXPECT_THROW(take(ProperLockfile::Options::lease()), ProperLockfile::LockedError);
    clock.advance(29s);
    EXPECT_THROW(take(ProperLockfile::Options::lease()), ProperLockfile::LockedError);

    // A holder whose clock runs ahead still refreshes it: each refresh starts the watch anew.
    POSIX::setModificationTime(lockPath, std::chrono::system_clock::now() + 3000s);
    clock.advance(2s);
    EXPECT_THROW(take(ProperLockfile::Options::lease()), ProperLockfile::LockedError);
    clock.advance(29s);
    EXPECT_THROW(take(ProperLockfile::Options::lease()), ProperLockfile::LockedError);

    clock.advance(2s);
    auto held = take(ProperLockfile::Options::lease());
    EXPECT_TRUE(held->isHeld());
    EXPECT_NEAR(ageOf(lockPath), 0, 2);
    EXPECT_EQ(POSIX::listDirectory(dir.path()), std::vector<std::string>{"state.json.lock"});
    held->release();
    EXPECT_TRUE(POSIX::listDirectory(dir.path()).empty());
}

TEST_F(LockTiming, WaiterTakesALockReleasedWithinTheRetries) {
    auto held = take(ProperLockfile::Options::default_());
    auto waiter = spawn(
        loop, [&]() { return ProperLockfile::lock(path, ProperLockfile::Options::default_(), timing); });
    loop.runUntilIdle();
    clock.advance(std::chrono::milliseconds(800));
    EXPECT_FALSE(waiter.isFinished());
    held->release();
    advanceToJustBeforeLastRetry();
    EXPECT_FALSE(waiter.isFinished());
    advanceToLastRetry();
    ASSERT_TRUE(waiter.isFinished());
    EXPECT_TRUE(loop.run(waiter)->isHeld());
}

TEST_F(LockTiming, WaiterGivesUpAfterTheLastRetry) {
    auto held = take(ProperLockfile::Options::default_());
    auto waiter = spawn(
        loop, [&]() { return ProperLockfile::lock(path, ProperLockfile::Options::default_(), timing); });
    loop.runUntilIdle();
    advanceToJustBeforeLastRetry();
    EXPECT_FALSE(waiter.isFinished());
    advanceToLastRetry();
    ASSERT_TRUE(waiter.isFinished());
    EXPECT_THROW(loop.run(waiter), ProperLockfile::LockedError);
    EXPECT_TRUE(held->isHeld());
}

TEST_F(LockTiming, CancelledWaitLeavesTheHoldersLockAlone) {
    auto held = take(ProperLockfile::Options::default_());
    auto waiter = spawn(
        loop, [&]() { return ProperLockfile::lock(path, ProperLockfile::Options::default_(), timing); });
    loop.runUntilIdle();
    clock.advance(std::chrono::milliseconds(100));
    waiter.cancel();
    EXPECT_THROW(loop.run(waiter), CancellationError);
    EXPECT_TRUE(held->isHeld());
    // The holder's heartbeat is the only sleeper left.
    EXPECT_EQ(clock.sleeperCount(), 1u);
}

TEST_F(LockTiming, HeartbeatRefreshesEachIntervalUntilReleased) {
    const std::pair<ProperLockfile::Options, int> presets[] = {
        {ProperLockfile::Options::default_(), 15},
        {ProperLockfile::Options::lease(), 10},
    };
    for (const auto& [options, interval] : presets) {
        auto held = take(options);
        const auto start = clock.now();
        for (int beat = 1; beat <= 3; ++beat) {
            age(lockPath, 100s);
            clock.advanceTo(start + std::chrono::seconds(interval * beat) - std::chrono::milliseconds(1));
            EXPECT_NEAR(ageOf(lockPath), 100, 2) << interval << " before beat " << beat;
            clock.advance(std::chrono::milliseconds(1));
            EXPECT_NEAR(ageOf(lockPath), 0, 2) << interval << " at beat " << beat;
        }
        held->release();
        EXPECT_EQ(clock.sleeperCount(), 0u);
        EXPECT_FALSE(POSIX::fileStatusIfExists(lockPath));
        clock.advance(60s);
        EXPECT_FALSE(POSIX::fileStatusIfExists(lockPath));
    }
}

TEST_F(LockTiming, HeartbeatNeverRefreshesADirectoryThatIsNoLongerOurs) {
    auto held = take(ProperLockfile::Options::lease());
    POSIX::removeDirectory(lockPath);
    POSIX::makeDirectory(lockPath, 0777);
    age(lockPath, 100s);
    clock.advance(10s);
    EXPECT_NEAR(ageOf(lockPath), 100, 2);
    EXPECT_FALSE(held->isHeld());
}

TEST_F(LockTiming, LastReferenceReleases) {
    take(ProperLockfile::Options::default_());
    EXPECT_FALSE(POSIX::fileStatusIfExists(lockPath));
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(LockTiming, WithLockReleasesAfterTheBodyWhateverItsOutcome) {
    const std::string nested = dir / "a/b/state.json";
    const int value = loop.run([&]() {
        return ProperLockfile::withLock(
            nested, ProperLockfile::Options::lease(),
            [&]() -> Async<int> {
                EXPECT_TRUE(POSIX::fileStatus(nested + ".lock", true).isDirectory);
                co_return 7;
            },
            timing);
    });
    EXPECT_EQ(value, 7);
    EXPECT_EQ(POSIX::fileStatus(dir / "a/b", true).mode, 0700);
    EXPECT_FALSE(POSIX::fileStatusIfExists(nested + ".lock"));

    auto failing = [&]() {
        return ProperLockfile::withLock(
            nested, ProperLockfile::Options::lease(),
            []() -> Async<void> {
                throw Error("body failed");
                co_return;
            },
            timing);
    };
    EXPECT_THROW(loop.run(failing), Error);
    EXPECT_FALSE(POSIX::fileStatusIfExists(nested + ".lock"));

    // The parent cannot be made: the failure comes before any attempt.
    POSIX::writeFile(dir / "file", "", 0600);
    auto blocked = [&]() {
        return ProperLockfile::withLock(
            dir / "file/sub/state.json", ProperLockfile::Options::lease(), []() -> Async<void> { co_return; },
            timing);
    };
    EXPECT_THROW(loop.run(blocked), POSIXFailure);
}

TEST(ProperLockfile, ProcessesIncrementingUnderTheLockLoseNothing) {
    TemporaryDirectory dir;
    const std::string counter = dir / "counter";
    std::vector<std::unique_ptr<HelperProcess>> helpers;
    for (int i = 0; i < 4; ++i) {
        helpers.push_back(std::make_unique<HelperProcess>(std::vector<std::string>{"count", counter, "50"}));
    }
    for (auto& helper : helpers) {
        EXPECT_EQ(helper->wait(), 0);
    }
    const auto bytes = POSIX::readFile(counter);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "200");
    EXPECT_EQ(POSIX::listDirectory(dir.path()), std::vector<std::string>{"counter"});
}
