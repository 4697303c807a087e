/*
 * Checks how a session reads one environment's credential pair from a shared file, and how its
 * watcher polls that file for changes. The watching tests start the watcher, wait for it to sleep,
 * change the file as the command-line tool or the session's own store would, and then advance the
 * manual clock by one period. What the session holds is compared with what its listener heard. A
 * poll first compares the file's signature and tells the listener only when the pair itself
 * differs, so many tests count reports as well as reading the last one.
 */
#include "KorvaneApp/SignIn/SharedCredentialsSession.h"
#include "KorvaneApp/SignIn/SignInTesting.h"
#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/files/POSIX.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>

using namespace korvane;
using namespace korvane::signintest;
using namespace std::chrono_literals;

namespace {

using Pair = std::optional<StoredCredentials>;

// A session over the temporary home, its watcher on a manual clock of its own. The watcher runs
// on the worker pool, so every step waits for it to have gone back to sleep.
struct SessionTest : ::testing::Test, SharedHome, MainLoop {
    ManualClock watcherClock;
    // Guards heardPairs: the listener fills it from the watcher's side while the test body reads
    // it.
    std::mutex heardLock;
    std::vector<Pair> heardPairs;

    // The clock is set after the caller's options arrive, so a test can pass just the option it
    // cares about and still get manual time.
    std::shared_ptr<SharedCredentialsSession> makeSession(SharedCredentialsSession::Options options) {
        options.clock = &watcherClock;
        return SharedCredentialsSession::make(store(), std::move(options));
    }
    std::shared_ptr<SharedCredentialsSession> makeSession() { return makeSession({}); }
    void watch(SharedCredentialsSession& session) {
        session.startWatching([this](const Pair& pair) {
            std::lock_guard lock(heardLock);
            heardPairs.push_back(pair);
        });
        // Returning only once the watcher sleeps means that the next advance of the clock has a
        // sleeper to wake.
        waitUntilAsleep();
    }
    void waitUntilAsleep(std::size_t sleepers = 1) {
        // A failed ASSERT leaves this helper alone; the test that called it goes on.
        ASSERT_TRUE(loop.runUntil([&] { return watcherClock.sleeperCount() == sleepers; }));
    }
    // One watcher period, and the round it starts run to its end.
    void nextPoll() {
        watcherClock.advance(250ms);
        waitUntilAsleep();
    }
    // Hands out a copy, so that comparisons in the tests run without the lock.
    std::vector<Pair> heard() {
        std::lock_guard lock(heardLock);
        return heardPairs;
    }
};

// The two pairs have fields of equal length, 7 and 9 characters. The inode test swaps one for the
// other and needs the file size to stay the same.
const StoredCredentials pairA{"token-a", "refresh-a"};
const StoredCredentials pairB{"token-b", "refresh-b"};

} // namespace

TEST_F(SessionTest, ReadsThePairOfItsEnvironmentAndCountsEveryFailureAsNone) {
    struct Case {
        const char* name;
        const char* file; // none: no file at all
        Pair pair;
    } cases[] = {
        {"no file", nullptr, std::nullopt},
        {"the environment's pair",
         R"({"version":2,"environments":{"production":{"token":"p","refreshToken":"q"},"staging":{"token":"t","refreshToken":"r"}}})",
         StoredCredentials{"t", "r"}},
        {"another environment only",
         R"({"version":2,"environments":{"production":{"token":"p","refreshToken":"q"}}})", std::nullopt},
        {"invalid JSON", "{\"version\":2,", std::nullopt},
        {"an empty refresh token",
         R"({"version":2,"environments":{"staging":{"token":"t","refreshToken":""}}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts without the previous row's file; removing a file that is not there is no
        // error.
        std::filesystem::remove(credentialsPath);
        if (c.file) {
            AtomicFile::write(c.file, credentialsPath);
        }
        // No reload follows: making the session already reads the file, so current() is filled
        // here.
        auto session = makeSession();
        EXPECT_EQ(session->current(), c.pair);
        EXPECT_EQ(session->accessToken(), c.pair ? std::optional(c.pair->token) : std::nullopt);
        EXPECT_EQ(session->refreshToken(), c.pair ? std::optional(c.pair->refreshToken) : std::nullopt);
        // The signature describes the file and not the pair. Invalid JSON yields no pair but still
        // a signature, against which a later, mended file shows up as a change.
        EXPECT_EQ(session->signature().has_value(), c.file != nullptr);
    }
}

TEST_F(SessionTest, ReloadSaysWhetherThePairChanged) {
    auto session = makeSession();
    EXPECT_FALSE(session->current());
    EXPECT_FALSE(run(session->reload()));
    toolSignsIn(pairA.token, pairA.refreshToken);
    EXPECT_TRUE(run(session->reload()));
    EXPECT_EQ(session->current(), pairA);
    toolSignsIn(pairA.token, pairA.refreshToken); // rewritten, the same pair
    EXPECT_FALSE(run(session->reload()));
    // A reload that returns false must still take the rewritten file's signature, or the next poll
    // would take the rewrite for something new.
    EXPECT_EQ(session->signature(), SharedCredentialsSession::takeSignature(credentialsPath));
    toolSignsOut();
    EXPECT_TRUE(run(session->reload()));
    EXPECT_FALSE(session->current());

    // The user ID is kept apart from the pair: it can be set here although the session holds no
    // credentials.
    session->setUserId("42");
    EXPECT_EQ(session->userId(), "42");
    session->setUserId(std::nullopt);
    EXPECT_FALSE(session->userId());
}

TEST_F(SessionTest, TheToolsSignInAndSignOutReachTheListenerOnceEach) {
    auto session = makeSession();
    watch(*session);

    toolSignsIn(pairA.token, pairA.refreshToken);
    nextPoll();
    EXPECT_EQ(heard(), std::vector<Pair>{pairA});
    EXPECT_EQ(session->accessToken(), "token-a");

    // The same pair written again, and another environment's entry: the file changes, the pair
    // does not, and the new signature is kept so that later polls see nothing new.
    toolSignsIn(pairA.token, pairA.refreshToken);
    nextPoll();
    // With three arguments the first names the environment; the shorter form writes to the one
    // this session reads.
    toolSignsIn("production", "other", "other-refresh");
    nextPoll();
    nextPoll();
    EXPECT_EQ(heard().size(), 1u);
    EXPECT_EQ(session->signature(), SharedCredentialsSession::takeSignature(credentialsPath));

    toolSignsOut();
    nextPoll();
    nextPoll();
    EXPECT_EQ(heard(), (std::vector<Pair>{pairA, std::nullopt}));

    // The whole file removed while nobody is signed in: no pair before, none after.
    std::filesystem::remove(credentialsPath);
    nextPoll();
    EXPECT_EQ(heard().size(), 2u);
    toolSignsIn(pairB.token, pairB.refreshToken);
    nextPoll();
    EXPECT_EQ(heard().back(), pairB);
    std::filesystem::remove(credentialsPath);
    nextPoll();
    EXPECT_EQ(heard().back(), std::nullopt);
    // Four reports in all: pair A, none, pair B, none. Removing the file while signed out added
    // nothing.
    EXPECT_EQ(heard().size(), 4u);
}

TEST_F(SessionTest, AReplacementWithTheSameTimeAndSizeButAnotherInodeIsReadAgain) {
    toolSignsIn(pairA.token, pairA.refreshToken);
    auto session = makeSession();
    watch(*session);
    const auto before = POSIX::fileStatus(credentialsPath, true);

    // Another file of the same length put in place by rename, then given the old time.
    const std::string replacement = credentialsPath + ".new";
    std::string text = korvane::testing::readText(credentialsPath);
    // Turns pair A's text into pair B's in place. Both old strings must be in the file: a failed
    // find would make replace throw.
    for (auto [from, to] : {std::pair{"token-a", "token-b"}, std::pair{"refresh-a", "refresh-b"}}) {
        text.replace(text.find(from), std::string(from).size(), to);
    }
    korvane::testing::writeText(replacement, text);
    // The replacement was written while the old file still existed, so the two cannot share an
    // inode number. Writing over the old file would have kept its inode.
    POSIX::rename(replacement, credentialsPath);
    POSIX::setModificationTime(credentialsPath, std::chrono::system_clock::time_point(
                                                    std::chrono::nanoseconds(before.modifiedNanoseconds)));
    const auto after = POSIX::fileStatus(credentialsPath, true);
    // Without these three conditions a report from the poll would prove nothing about the inode,
    // so the test stops here if one fails.
    ASSERT_EQ(after.modifiedNanoseconds, before.modifiedNanoseconds);
    ASSERT_EQ(after.size, before.size);
    ASSERT_NE(after.inode, before.inode);

    nextPoll();
    EXPECT_EQ(heard(), std::vector<Pair>{pairB});
}

TEST_F(SessionTest, ItsOwnSaveFollowedByAReloadIsNotReported) {
    auto session = makeSession();
    watch(*session);
    run(session->store().save(pairA));
    // The reload takes up both the new pair and the new signature, so the poll that follows finds
    // the file unchanged and stays silent. The same goes for the removal below.
    EXPECT_TRUE(run(session->reload()));
    nextPoll();
    run(session->store().remove());
    EXPECT_TRUE(run(session->reload()));
    nextPoll();
    EXPECT_TRUE(heard().empty());
}

TEST_F(SessionTest, WatchingAgainReplacesTheListenerAndTheWatcher) {
    auto session = makeSession();
    std::atomic<int> first{0};
    session->startWatching([&](const Pair&) { ++first; });
    waitUntilAsleep();
    watch(*session);
    waitUntilAsleep(); // the first watcher has ended: one sleeper only
    toolSignsIn(pairA.token, pairA.refreshToken);
    nextPoll();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(heard(), std::vector<Pair>{pairA});
}

TEST_F(SessionTest, AStoppedWatcherNeverReportsAgainAndLetsGoOfItsListener) {
    auto session = makeSession();
    auto token = std::make_shared<int>(0);
    // After the move below, the listener's closure is the sole owner of the token, so this weak
    // pointer expires exactly when the listener is destroyed.
    std::weak_ptr<int> held = token;
    std::atomic<int> calls{0};
    session->startWatching([&calls, token = std::move(token)](const Pair&) { ++calls; });
    waitUntilAsleep();

    toolSignsIn(pairA.token, pairA.refreshToken);
    session->stopWatching();
    // Checked with no wait in between: stopWatching itself drops the listener, whether or not the
    // watcher has ended yet.
    EXPECT_TRUE(held.expired());
    watcherClock.advance(250ms);
    watcherClock.advance(250ms);
    ASSERT_TRUE(loop.runUntil([&] { return watcherClock.sleeperCount() == 0; }));
    // A watcher that went on after its cut-short sleep would report within a few milliseconds.
    EXPECT_FALSE(loop.runUntil([&] { return calls > 0; }, 20ms));
    EXPECT_FALSE(session->current()); // nobody reloaded
}

TEST_F(SessionTest, AReleasedSessionEndsItsWatcher) {
    auto session = makeSession();
    watch(*session);
    std::weak_ptr<SharedCredentialsSession> weak = session;
    session.reset();
    // The sleeping watcher must not own the session, or the reset would leave it alive and
    // polling.
    EXPECT_TRUE(weak.expired());
    ASSERT_TRUE(loop.runUntil([&] { return watcherClock.sleeperCount() == 0; }));
}

TEST_F(SessionTest, ASignOutBetweenTheSignatureAndTheReadIsStillSeen) {
    toolSignsIn(pairA.token, pairA.refreshToken);
    std::atomic<bool> armed{false};
    // Runs after the signature is taken and before the file is read. A sign-out here leaves the
    // session with an older signature than the content it read, so the next poll reads again. With
    // the steps reversed, pair B would be kept under the signed-out file's signature and later
    // polls would see no change.
    auto session = makeSession({.betweenSignatureAndRead = [&] {
        // The exchange disarms the hook, so it signs out once and not on every later read; reads
        // made before the test arms it pass untouched.
        if (armed.exchange(false)) {
            toolSignsOut();
        }
    }});
    watch(*session);

    // The tool renews; while the watcher reloads for that, it signs out as well.
    toolSignsIn(pairB.token, pairB.refreshToken);
    armed = true;
    nextPoll();
    nextPoll();
    nextPoll();
    EXPECT_EQ(session->current(), std::nullopt);
    ASSERT_FALSE(heard().empty());
    // Only the last report is fixed. The list is not compared whole, so the test does not depend
    // on which rounds reported.
    EXPECT_EQ(heard().back(), std::nullopt);
}
