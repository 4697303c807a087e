/*
 * Drives the write gate with a fake camera whose commands can be held in flight or made to fail,
 * so that overlapping writes happen in a fixed order on one loop. A refusing write fails while
 * another holds the gate; a queued one waits its turn. The tests read both the gate's own state
 * and the list of commands that reached the camera. A hold must be set up before its command is
 * issued, because the camera looks for it when the command arrives.
 */
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraWriteGate.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

// What the gate's commands reach: a camera noting each command it is sent. A command named in
// `holds` stays in flight until its signal opens; one named in `failing` fails.
struct FakeCamera {
    // Filled on arrival, before any hold or failure, so it includes commands still in flight and
    // those that go on to fail.
    std::vector<std::string> sent;
    std::map<std::string, std::shared_ptr<TurnSignal>> holds;
    std::vector<std::string> failing;

    // Takes the name by value because the coroutine still uses it after the wait, when a caller's
    // string may be gone.
    Async<void> send(std::string name) {
        sent.push_back(name);
        if (auto hold = holds.find(name); hold != holds.end()) {
            co_await hold->second->wait();
        }
        // Looked up after the hold, so a command listed in both is first in flight and then fails
        // once released.
        if (std::find(failing.begin(), failing.end(), name) != failing.end()) {
            throw std::runtime_error(name + " failed");
        }
    }
};

// The session side the gate lives in: its client (none while disconnected) and the gate, all on
// the test's loop.
struct GateFixture {
    TestLoop loop;
    std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>();
    CameraWriteGate gate;

    // The gate calls this to get the client for a command. Setting `camera` to null is how a test
    // disconnects.
    std::shared_ptr<FakeCamera> requireClient() const {
        if (!camera) {
            throw CameraServiceError(CameraServiceError::Kind::invalidRequest, cameraMessages::noCamera);
        }
        return camera;
    }
    std::shared_ptr<TurnSignal> hold(const std::string& name) const {
        auto signal = std::make_shared<TurnSignal>();
        camera->holds[name] = signal;
        return signal;
    }
    // Returns once the loop is idle, so by then the command is in flight, waiting in the queue,
    // refused or finished. Calling this several times in a row therefore fixes the order in which
    // the writers come. `queue` chooses between waiting and being refused.
    Task<void> command(bool queue, std::string name) {
        auto task = spawn(loop, [this, queue, name]() {
            return gate.write(
                queue, [this] { return requireClient(); },
                [name](const std::shared_ptr<FakeCamera>& client) { return client->send(name); });
        });
        loop.runUntilIdle();
        return task;
    }
    // The gate's error a command ended with; fails the test for any other outcome.
    std::optional<CameraServiceError> gateError(const Task<void>& task) {
        try {
            loop.run(task);
        } catch (const CameraServiceError& error) {
            return error;
        }
        // Reached when the command succeeded; the empty value then fails the comparison with
        // `busy` or `noCamera`. An exception of another type passes through to the test.
        return std::nullopt;
    }
};

const CameraServiceError busy(CameraServiceError::Kind::conflict, cameraMessages::writeBusy);
const CameraServiceError noCamera(CameraServiceError::Kind::invalidRequest, cameraMessages::noCamera);

TEST(CameraWriteGate, ASecondRefusingWriteFailsAtOnceAndSendsNothing) {
    GateFixture f;
    auto release = f.hold("first");
    auto first = f.command(false, "first");
    auto second = f.command(false, "second");
    EXPECT_EQ(f.gateError(second), busy);
    EXPECT_EQ(busy.message(), "The camera is still handling the last command.");
    EXPECT_EQ(f.camera->sent, std::vector<std::string>{"first"});
    EXPECT_TRUE(f.gate.writeBusy()) << "the refusal leaves the claim alone";

    // Only the end of the first command gives the gate back, and the third write shows that it can
    // be claimed again.
    release->open();
    f.loop.run(first);
    EXPECT_FALSE(f.gate.writeBusy());
    f.loop.run(f.command(false, "third"));
    EXPECT_EQ(f.camera->sent, (std::vector<std::string>{"first", "third"}));
}

TEST(CameraWriteGate, QueuedWritersRunOneAtATimeInTheOrderTheyCame) {
    GateFixture f;
    std::map<std::string, std::shared_ptr<TurnSignal>> releases;
    // All four are held from the start, so each stays in flight until the loop below releases it
    // by name.
    for (const char* name : {"claim", "a", "b", "c"}) {
        releases[name] = f.hold(name);
    }
    auto claim = f.command(false, "claim");
    std::vector<Task<void>> queued;
    for (const char* name : {"a", "b", "c"}) {
        queued.push_back(f.command(true, name));
    }
    EXPECT_EQ(f.gate.waiterCount(), 3u);
    // A refusing write does not join the line behind the three waiters; it fails while they keep
    // their places.
    EXPECT_EQ(f.gateError(f.command(false, "refused")), busy);

    const std::vector<std::string> order = {"claim", "a", "b", "c"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        // After i releases exactly i + 1 commands have been sent: only "claim" at i = 0, then
        // "claim" and "a" at i = 1.
        EXPECT_EQ(f.camera->sent, std::vector<std::string>(order.begin(), order.begin() + i + 1))
            << "only one command in flight";
        releases[order[i]]->open();
        f.loop.runUntilIdle();
    }
    EXPECT_EQ(f.camera->sent, (std::vector<std::string>{"claim", "a", "b", "c"}));
    // Running each finished task brings out an error it may have ended with, which the list of
    // sent commands would not show.
    for (auto& task : queued) {
        f.loop.run(task);
    }
    f.loop.run(claim);
    EXPECT_FALSE(f.gate.writeBusy());
    EXPECT_EQ(f.gate.waiterCount(), 0u);
}

TEST(CameraWriteGate, AFailedCommandFreesTheGateAndWakesTheQueue) {
    GateFixture f;
    auto release = f.hold("failing");
    // Held as well as failing, so that "queued" is already waiting when the failure comes.
    f.camera->failing = {"failing"};
    auto failing = f.command(false, "failing");
    auto queued = f.command(true, "queued");
    release->open();
    EXPECT_THROW(f.loop.run(failing), std::runtime_error) << "the command's own error comes back unchanged";
    f.loop.run(queued);
    EXPECT_EQ(f.camera->sent, (std::vector<std::string>{"failing", "queued"}));
    EXPECT_FALSE(f.gate.writeBusy());
}

TEST(CameraWriteGate, WithoutACameraBothFormsFailAndTheGateStaysIdle) {
    GateFixture f;
    f.camera = nullptr;
    EXPECT_EQ(f.gateError(f.command(false, "refusing")), noCamera);
    EXPECT_EQ(f.gateError(f.command(true, "queued")), noCamera);
    // A write that finds no client must not leave its claim behind, or the next session would
    // start out busy.
    EXPECT_FALSE(f.gate.writeBusy());
}

TEST(CameraWriteGate, ACommandEndingAfterTheSessionChangedCannotFreeTheNextSessionsGate) {
    GateFixture f;
    // Keeps the first camera within reach after the fixture lets go of it, for the check at the
    // end of what it was sent.
    auto oldCamera = f.camera;
    auto releaseOld = f.hold("old");
    auto old = f.command(false, "old");
    auto waiting = f.command(true, "waiting");

    // Teardown, then a new session whose first command is in flight.
    f.camera = nullptr;
    // Ends the wait of "waiting" and drops the claim, although "old" is still in flight at the
    // first camera.
    f.gate.endSession();
    EXPECT_EQ(f.gateError(waiting), noCamera) << "a waiting writer fails with the session";
    EXPECT_EQ(f.gate.waiterCount(), 0u);
    EXPECT_FALSE(f.gate.writeBusy());
    f.camera = std::make_shared<FakeCamera>();
    auto releaseNew = f.hold("new");
    auto fresh = f.command(false, "new");
    ASSERT_TRUE(f.gate.writeBusy());

    releaseOld->open();
    // The old command still finishes without an error; the end of its session does not turn it
    // into a failure.
    f.loop.run(old);
    EXPECT_TRUE(f.gate.writeBusy()) << "the old command's end leaves the new claim";
    // Shows that the claim still works and not merely that the flag reads true: a further write is
    // refused while "new" is in flight.
    EXPECT_EQ(f.gateError(f.command(false, "refused")), busy);

    releaseNew->open();
    f.loop.run(fresh);
    EXPECT_FALSE(f.gate.writeBusy());
    // "waiting" appears in neither list, so a writer from the ended session is not carried over to
    // the new camera.
    EXPECT_EQ(oldCamera->sent, (std::vector<std::string>{"old"}));
    EXPECT_EQ(f.camera->sent, (std::vector<std::string>{"new"}));
}

} // namespace
} // namespace korvane
