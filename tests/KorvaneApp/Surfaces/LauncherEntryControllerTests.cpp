/*
 * Checks what the launcher entry controller sends over the session bus, as heard from outside: a
 * dbus-monitor child writes the signals to a log, and the tests parse that log back into updates.
 * Upload states go in through an observable, and progress and a count of failed files come out.
 * The test moves the clock and the event loop by hand, while the bus and the monitor run in real
 * time. A test therefore changes a state, runs the loop or advances the clock, and only then waits
 * for the log.
 */
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Surfaces/LauncherEntryController.h"
#include "KorvaneApp/Surfaces/ObservedUploadsSource.h"
#include "Observation/Observable.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/SessionBus.h"
#include "testing/TemporaryDirectory.h"
#include "testing/transfer/TransferStates.h"

#include <QDBusConnection>
#include <regex>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::halfState;
using korvane::testing::hubItem;

namespace {

// A batch at `percent` with `failed` files needing attention.
UploadQueueState uploading(int percent, int failed) {
    auto item = hubItem("a", "b1", UploadItemStatus::uploading, 100);
    // The item is 100 bytes long, so the same number serves as percent and as bytes.
    item.progress = percent;
    item.transferredBytes = percent;
    std::vector<UploadItem> items{item};
    for (int n = 0; n < failed; ++n) {
        items.push_back(hubItem("f" + std::to_string(n), "b1", UploadItemStatus::failed, 100));
    }
    auto state = halfState("b1", items, UploadPhase::running, true);
    // The totals are set to those of the uploading item alone, so 42 gives 42 of 100 bytes, or
    // 0.42, however many failed files of 100 bytes stand beside it.
    state.totalBytes = 100;
    state.transferredBytes = percent;
    state.completedBytes = 0;
    return state;
}

// One Update signal as dbus-monitor printed it.
struct Update {
    std::string uri;
    // -1 marks a value the signal did not carry, as neither a progress nor a count is below zero.
    // A missing visibility flag, however, reads the same as false.
    double progress = -1;
    bool progressVisible = false;
    long long count = -1;
    bool countVisible = false;
};

// Takes the whole log each time and keeps nothing between calls, so it can be called again while
// the log grows. Each block runs from one Update to the next signal of whatever name, which keeps
// the fields of a later signal out of this one.
std::vector<Update> parse(const std::string& text) {
    std::vector<Update> updates;
    std::size_t at = 0;
    while ((at = text.find("member=Update", at)) != std::string::npos) {
        std::size_t end = text.find("member=", at + 1);
        std::string block = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // A signal is complete once the closing bracket of its dictionary has been printed.
        if (block.find("\n   ]") == std::string::npos) {
            // The rest of this signal is still to be written; the next call starts again from the
            // top of the log and picks it up then.
            break;
        }
        Update u;
        std::smatch m;
        if (std::regex_search(block, m, std::regex("string \"(application://[^\"]*)\""))) {
            u.uri = m[1];
        }
        // The closing quote belongs to the pattern: without it, "progress" could also match the
        // start of "progress-visible". The same holds for "count" further down.
        if (std::regex_search(block, m, std::regex("\"progress\"\\s+variant\\s+double ([0-9.e-]+)"))) {
            u.progress = std::stod(m[1]);
        }
        if (std::regex_search(block, m, std::regex("\"progress-visible\"\\s+variant\\s+boolean (\\w+)"))) {
            u.progressVisible = m[1] == "true";
        }
        if (std::regex_search(block, m, std::regex("\"count\"\\s+variant\\s+int64 (-?[0-9]+)"))) {
            u.count = std::stoll(m[1]);
        }
        if (std::regex_search(block, m, std::regex("\"count-visible\"\\s+variant\\s+boolean (\\w+)"))) {
            u.countVisible = m[1] == "true";
        }
        updates.push_back(u);
        // Steps past the start of this match, or the next search would find the same signal for
        // ever.
        at += 1;
    }
    return updates;
}

struct LauncherEntryControllerTest : GuiThreadFixture {
    // The process's bus: Qt's session connection is made once, on first use.
    static inline korvane::testing::SessionBus* bus = nullptr;
    static inline std::string busFailure;
    static void SetUpTestSuite() { bus = korvane::testing::SessionBus::forProcess(busFailure); }
    korvane::testing::TemporaryDirectory logs;
    std::unique_ptr<korvane::testing::ChildProcess> monitor;
    std::string monitorLog;
    ObservedUploadsSource source;
    Observable<bool> ready{true};
    Observable<bool> shows{true};
    // Declared after `source`, `ready` and `shows`, so it is destroyed before them; its closures
    // reach all three through `this`.
    std::shared_ptr<LauncherEntryController> controller;

    void SetUp() override {
        if (!bus) {
            GTEST_SKIP() << "no session bus for the test: " << busFailure;
        }
        monitorLog = logs / "monitor.log";
        monitor = std::make_unique<korvane::testing::ChildProcess>(
            std::vector<std::string>{"dbus-monitor", "--address", bus->address(),
                                     "type='signal',interface='com.canonical.Unity.LauncherEntry'"},
            monitorLog);
        // The monitor is listening once the bus has taken its name back (it turned monitor).
        ASSERT_TRUE(korvane::testing::waitUntil(
            [&] { return korvane::testing::readText(monitorLog).find("NameLost") != std::string::npos; },
            20s));
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        // The first closure gives null while `ready` is false, which stands for a program still
        // starting up. Later tests expect a `set()` on `ready` or `shows` to be enough to bring a
        // new update.
        controller = LauncherEntryController::make(
            {[this]() -> UploadsSource* { return ready.get() ? &source : nullptr; },
             [this] { return shows.get(); }},
            clock);
    }
    void TearDown() override {
        // Null when `SetUp` skipped for want of a bus, since `TearDown` runs even then, and also
        // after the test that drops the controller itself.
        if (controller) {
            controller->stop();
        }
    }

    // Every update heard so far, after giving the bus a moment for `expected` of them.
    std::vector<Update> heard(std::size_t expected) {
        // Returns as soon as enough updates are there, otherwise after 3 s with what has come.
        // Asking for one more than expected, as in `heard(2)` with a size of 1, uses the full wait
        // to show that no further update arrives.
        korvane::testing::waitUntil(
            [&] { return parse(korvane::testing::readText(monitorLog)).size() >= expected; }, 3s);
        return parse(korvane::testing::readText(monitorLog));
    }
    // Lets the bus deliver anything still on its way.
    void pause() {
        // The condition is never true, so this waits the full 50 ms of real time, which advancing
        // the test clock would not do.
        korvane::testing::waitUntil([] { return false; }, 50ms);
    }
};

TEST_F(LauncherEntryControllerTest, AStateSendsOneUpdateTheSameStateNoneAndTheSwitchOffClearsBoth) {
    source.observed.set(uploading(42, 3));
    controller->start();
    auto updates = heard(1);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].uri, "application://korvane.desktop");
    EXPECT_TRUE(updates[0].progressVisible);
    EXPECT_NEAR(updates[0].progress, 0.42, 1e-9);
    EXPECT_TRUE(updates[0].countVisible);
    EXPECT_EQ(updates[0].count, 3);

    // An equal state (a new value, the same entry) sends nothing.
    clock.advance(1s);
    auto again = uploading(42, 3);
    // Only the speed differs, so the observable holds a different state while progress and count
    // stay at 0.42 and 3.
    again.bytesPerSecond = 10;
    source.observed.set(again);
    loop.runUntilIdle();
    // Lets time pass, so that a repeat merely held back would be sent now and be noticed.
    clock.advance(1s);
    pause();
    EXPECT_EQ(heard(2).size(), 1u);

    shows.set(false);
    loop.runUntilIdle();
    updates = heard(2);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_FALSE(updates[1].progressVisible);
    EXPECT_FALSE(updates[1].countVisible);
}

TEST_F(LauncherEntryControllerTest, AtMostOneUpdatePerWindowAndStopClearsTheEntry) {
    source.observed.set(uploading(10, 0));
    controller->start();
    // These changes come 50, 100 and 150 ms after the first update, all inside the window it
    // opened.
    for (int percent : {20, 30, 40}) {
        clock.advance(50ms);
        source.observed.set(uploading(percent, 0));
        loop.runUntilIdle();
    }
    pause();
    EXPECT_EQ(heard(2).size(), 1u) << "the first at once, the rest wait for the window's end";
    clock.advance(250ms); // 400 ms since the first
    auto updates = heard(2);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_NEAR(updates[1].progress, 0.40, 1e-9) << "only the last of the window";

    // The clock stands still between this change and `stop()`, so the 50 % is still held back when
    // the controller stops. The third update is the clearing one.
    source.observed.set(uploading(50, 0));
    loop.runUntilIdle();
    controller->stop();
    clock.advance(1s);
    updates = heard(3);
    ASSERT_EQ(updates.size(), 3u) << "the pending 50 % was dropped";
    EXPECT_FALSE(updates[2].progressVisible);
    EXPECT_FALSE(updates[2].countVisible);
    // A default `State` is the clear entry, so what the controller remembers agrees with what it
    // last sent.
    EXPECT_EQ(controller->shown(), LauncherProgress::State{});

    source.observed.set(uploading(60, 0));
    loop.runUntilIdle();
    clock.advance(1s);
    pause();
    EXPECT_EQ(heard(4).size(), 3u) << "nothing follows the uploads after stop";
}

// Dropped with an update held back for its window: neither the held update nor a later change
// of the uploads reaches the bus, and the clock keeps no sleep of it.
TEST_F(LauncherEntryControllerTest, DroppedWithAnUpdateHeldBackSendsNothingMore) {
    source.observed.set(uploading(10, 0));
    controller->start();
    clock.advance(50ms);
    source.observed.set(uploading(20, 0));
    loop.runUntilIdle();
    ASSERT_GT(clock.sleeperCount(), 0u) << "the 20 % waits for the window's end";
    // Dropped without `stop()`, so not even a clearing update is expected: the log stays at the
    // first one.
    controller.reset();
    source.observed.set(uploading(30, 0));
    loop.runUntilIdle();
    clock.advance(1s);
    loop.runUntilIdle();
    pause();
    EXPECT_EQ(heard(2).size(), 1u) << "only the first, sent before the drop";
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(LauncherEntryControllerTest, BeforeStartUpIsReadyTheEntryStaysClear) {
    ready.set(false);
    source.observed.set(uploading(42, 3));
    controller->start();
    clock.advance(1s);
    pause();
    EXPECT_TRUE(heard(1).empty());
    // The uploads do not change here; becoming ready has to send the state that was set before the
    // start.
    ready.set(true);
    loop.runUntilIdle();
    auto updates = heard(1);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_NEAR(updates[0].progress, 0.42, 1e-9);
}

// The separator in "1,234" is skipped, giving 1234. A badge without a number, such as "!", gives
// no count, just like no badge at all.
TEST(LauncherBadge, BadgeTextsReadAsCounts) {
    EXPECT_EQ(LauncherEntryController::badgeCount(std::nullopt), std::nullopt);
    EXPECT_EQ(LauncherEntryController::badgeCount("3"), 3);
    EXPECT_EQ(LauncherEntryController::badgeCount("1,234"), 1234);
    EXPECT_EQ(LauncherEntryController::badgeCount("!"), std::nullopt);
}

} // namespace
