/*
 * Checks how the camera session turns shooting commands into camera requests and into the states
 * it publishes. Most tests run a CameraService on a test loop with a manual clock and a scripted
 * camera, which logs each command and answers it at once, late or with an error. They compare
 * three things: the error the caller gets, the commands the camera received, and the sequence of
 * published states. The last fixture sends some of the same calls through the real client to an
 * emulated camera and compares the HTTP requests. A session has to be connected before commands
 * get through, and connecting empties the recorded states.
 */
#include "CameraEmulatorSession.h"
#include "CameraTestSupport.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "FakeCameraClient.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::kindOf;
using testing::sessionDependencies;

// A command that unexpectedly succeeds has no exception, so it reads as "no error" and fails the
// message comparison with a clear text instead of passing a null pointer on.
std::string messageOf(const std::exception_ptr& error) {
    return error ? cameraErrorMessage(error) : "no error";
}

// A camera that notes every shooting command as "<call> <arguments>" in `sent` and answers it
// through `onCommand` (at once and successfully unless a test says otherwise).
class ShootingCamera final : public testing::FakeCameraClient {
public:
    // Grows across reconnects, because the fixture hands out this same camera for every
    // connection. Tests clear it when they want to look at the commands of one step alone.
    std::vector<std::string> sent;
    std::function<Async<void>(std::string)> onCommand = [](std::string) -> Async<void> { co_return; };
    // The two readings below are what the detection calls return, whatever action was asked. Tests
    // set them before the scan.
    CCAPIFlickerDetectionResult flicker;
    CCAPIHFFlickerDetectionResult hfFlicker;

    Async<void> setAFFramePosition(std::int64_t x, std::int64_t y) override {
        return command("afPoint " + std::to_string(x) + " " + std::to_string(y));
    }
    Async<void> clickWhiteBalance(std::int64_t x, std::int64_t y) override {
        return command("clickWB " + std::to_string(x) + " " + std::to_string(y));
    }
    Async<void> autoFocus(std::string action) override { return command("af " + action); }
    Async<void> driveFocus(std::string value) override { return command("driveFocus " + value); }
    // The autofocus flag shows up only as a trailing "af", so "shutter" and "shutter af" are the
    // two forms a test can tell apart.
    Async<void> shutterButton(bool af) override { return command(af ? "shutter af" : "shutter"); }
    Async<void> shutterButtonManual(std::string action, bool af) override {
        return command("manual " + action + (af ? " af" : ""));
    }
    Async<void> recButton(std::string action) override { return command("rec " + action); }
    Async<void> setMovieMode(std::string action) override { return command("movieMode " + action); }
    Async<void> setIgnoreShootingModeDialMode(std::string action) override {
        return command("dialOverride " + action);
    }
    Async<CCAPIFlickerDetectionResult> flickerDetection(std::string action) override {
        // The reading is copied out after the command has been answered. A scan held by onCommand
        // therefore returns the value set at the time of the answer, and an error from onCommand
        // leaves before any reading is returned.
        co_await command("flicker " + action);
        co_return flicker;
    }
    Async<CCAPIHFFlickerDetectionResult> hfFlickerDetection(std::string action,
                                                            std::optional<bool> applyResult) override {
        // An absent applyResult and an explicit false are logged alike, without " apply". The log
        // therefore proves that a result was asked to be applied, but not which of the other two
        // forms was used.
        co_await command("hfFlicker " + action + (applyResult.value_or(false) ? " apply" : ""));
        co_return hfFlicker;
    }
    Async<void> controlHFFlickerTv(std::string value) override { return command("hfTv " + value); }

private:
    // A plain function, not a coroutine: the command is logged as soon as it is called, before
    // onCommand decides about the answer. That is why commands that are held back or fail still
    // appear in sent.
    Async<void> command(std::string call) {
        sent.push_back(call);
        return onCommand(std::move(call));
    }
};

// The commands that take the gate in its refusing form, with what each sends.
struct ShootingCommand {
    // The exact log entry expected from ShootingCamera when run gets through, for example
    // "driveFocus near1".
    std::string sends;
    std::function<Async<void>(CameraService&)> run;
};

// Shutter presses through pressShutter and the cancel of an HF scan are left out, since they do
// not fail while another command is in flight. A new command that is refused in that situation
// belongs here, and is then covered by the tests without a camera, with one, and during a scan.
// Point 0 0 is also the lowest one accepted, as -1 is refused.
std::vector<ShootingCommand> refusingCommands() {
    return {
        {"afPoint 0 0", [](CameraService& s) { return s.session().setAFPoint(0, 0); }},
        {"clickWB 12 7", [](CameraService& s) { return s.session().clickWhiteBalance(12, 7); }},
        {"af start", [](CameraService& s) { return s.session().setAutofocus(true); }},
        {"af stop", [](CameraService& s) { return s.session().setAutofocus(false); }},
        {"driveFocus near1", [](CameraService& s) { return s.session().driveFocus("near1"); }},
        {"shutter af", [](CameraService& s) { return s.session().takePicture(true); }},
        {"shutter", [](CameraService& s) { return s.session().takePicture(false); }},
        {"rec start", [](CameraService& s) { return s.session().setRecording(true); }},
        {"rec stop", [](CameraService& s) { return s.session().setRecording(false); }},
        {"movieMode on", [](CameraService& s) { return s.session().setMovieMode(true); }},
        {"movieMode off", [](CameraService& s) { return s.session().setMovieMode(false); }},
        {"dialOverride on", [](CameraService& s) { return s.session().setModeDialOverride(true); }},
        {"flicker start",
         [](CameraService& s) -> Async<void> { (void)co_await s.session().detectFlicker(); }},
        {"hfFlicker start apply",
         [](CameraService& s) -> Async<void> { (void)co_await s.session().detectHFFlicker(false, true); }},
        {"hfFlicker start",
         [](CameraService& s) -> Async<void> { (void)co_await s.session().detectHFFlicker(false, false); }},
        {"hfTv decrement_large",
         [](CameraService& s) { return s.session().nudgeHFFlickerTv(CameraHfFlickerNudge::decrementLarge); }},
        {"hfTv decrement_small",
         [](CameraService& s) { return s.session().nudgeHFFlickerTv(CameraHfFlickerNudge::decrementSmall); }},
        {"hfTv increment_small",
         [](CameraService& s) { return s.session().nudgeHFFlickerTv(CameraHfFlickerNudge::incrementSmall); }},
        {"hfTv increment_large",
         [](CameraService& s) { return s.session().nudgeHFFlickerTv(CameraHfFlickerNudge::incrementLarge); }},
    };
}

class CameraShootingTest : public ::testing::Test {
protected:
    // The client factory ignores its options and returns the one scripted camera each time, so a
    // script or log set up before a reconnect still applies after it.
    void SetUp() override {
        service = CameraService::make(
            CameraConnectionsStore(home / "cameras.json"), logger,
            sessionDependencies([this](const CameraClientOptions&) { return camera; }, clock), output, loop);
    }
    // Shutdown may wait one bound for a held shutter and another for an overridden mode dial. Time
    // here moves only by hand, so without the advance a test that leaves its camera silent would
    // never finish ending.
    void TearDown() override {
        auto ending = spawn(loop, [service = service]() { return service->shutdown(); });
        loop.runUntilIdle();
        clock->advance(2 * CameraService::Timing{}.teardownRelease);
        loop.run(ending);
    }

    // Clearing the states at the end lets tests count publications from zero. A failed ASSERT
    // leaves this helper before that and does not stop the test that called it.
    void connect() {
        const CameraState state = loop.run(service->session().connect({.host = "camera.local", .port = 443}));
        ASSERT_EQ(state.phase, CameraPhase::connected);
        states.clear();
    }
    CameraState current() { return loop.run(service->session().state()); }
    // Runs the loop after moving the time, so that work woken by a timer has been done before the
    // next expectation looks at it.
    void advance(Clock::Duration by) {
        clock->advance(by);
        loop.runUntilIdle();
    }
    // `onCommand` for a camera that keeps commands starting with `prefix` until `answer` opens.
    void hold(std::string prefix, std::shared_ptr<TurnSignal> answer) {
        // Matching by prefix can separate related commands: "hfFlicker start" holds "hfFlicker
        // start apply" but lets "hfFlicker cancel" through. The lambda shares ownership of the
        // signal, so it stays usable for as long as the script is installed.
        camera->onCommand = [prefix, answer](std::string call) -> Async<void> {
            if (call.starts_with(prefix)) {
                co_await answer->wait();
            }
        };
    }

    // The order of the members matters, because they are built from top to bottom: the clock needs
    // the loop's settler, and states refers into output. The service comes last and is therefore
    // destroyed before the things it was made with.
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    KorvaneLogger logger{LogLevel::debug, {}, {}, std::make_shared<MemoryLogDestination>()};
    std::shared_ptr<ShootingCamera> camera = std::make_shared<ShootingCamera>();
    std::shared_ptr<testing::RecordingCameraOutput> output =
        std::make_shared<testing::RecordingCameraOutput>();
    // Refers to the output's own list, not to a copy, so clearing it erases what was recorded so
    // far.
    std::vector<CameraState>& states = output->states;
    std::shared_ptr<CameraService> service;
};

// The refusals are the same with and without a connection. If the session were looked at first,
// the unconnected round would report the missing camera instead.
TEST_F(CameraShootingTest, InputIsCheckedBeforeTheSessionAndRefusedWithoutSending) {
    const struct {
        std::function<Async<void>()> run;
        std::string message;
    } refused[] = {
        {[&] { return service->session().setAFPoint(-1, 10); }, "That point is outside the picture."},
        {[&] { return service->session().setAFPoint(10, -1); }, "That point is outside the picture."},
        {[&] { return service->session().clickWhiteBalance(-1, 0); }, "That point is outside the picture."},
        {[&] { return service->session().driveFocus(""); }, "That value is not one the camera takes."},
        {[&] { return service->session().driveFocus(std::string(65, 'f')); },
         "That value is not one the camera takes."},
    };
    for (const bool connected : {false, true}) {
        if (connected) {
            connect();
        }
        for (const auto& c : refused) {
            const auto error = loop.failure(c.run());
            EXPECT_EQ(messageOf(error), c.message) << connected;
            EXPECT_EQ(kindOf(error), CameraServiceError::Kind::invalidRequest);
        }
    }
    EXPECT_TRUE(camera->sent.empty());

    // Characters are counted as the user sees them: 64 accented letters of two scalars each.
    const std::string accented = testing::accented(64);
    // The limit is 64 characters, and 65 were refused above. This text has 128 scalars, so
    // counting scalars or bytes would wrongly turn it away.
    loop.run(service->session().driveFocus(accented));
    loop.run(service->session().driveFocus(std::string(64, 'f')));
    EXPECT_EQ(camera->sent,
              (std::vector<std::string>{"driveFocus " + accented, "driveFocus " + std::string(64, 'f')}));
}

TEST_F(CameraShootingTest, EachCommandNeedsACameraAndSendsItsOneRequest) {
    for (const auto& c : refusingCommands()) {
        const auto error = loop.failure(c.run(*service));
        EXPECT_EQ(messageOf(error), "No camera is connected.") << c.sends;
        EXPECT_EQ(kindOf(error), CameraServiceError::Kind::invalidRequest);
    }
    // A cancel does not get past the connection check, although it does get past a busy gate.
    EXPECT_EQ(messageOf(loop.failure(service->session().detectHFFlicker(true, true))),
              "No camera is connected.");
    EXPECT_TRUE(camera->sent.empty());

    connect();
    for (const auto& c : refusingCommands()) {
        // Cleared for each command, so the comparison also catches a second request sent by the
        // same call.
        camera->sent.clear();
        loop.run(c.run(*service));
        EXPECT_EQ(camera->sent, std::vector<std::string>{c.sends});
    }
    // A cancel never applies what the scan found.
    camera->sent.clear();
    // The second argument asks for the result to be applied, yet the logged command has no "
    // apply".
    loop.run(service->session().detectHFFlicker(true, true));
    EXPECT_EQ(camera->sent, std::vector<std::string>{"hfFlicker cancel"});
}

TEST_F(CameraShootingTest, AScanInFlightRefusesOtherCommandsButLetsItsCancelAndTheShutterWait) {
    connect();
    auto scanDone = std::make_shared<TurnSignal>();
    // Keeps the gate taken: the scan has been sent but not answered. The cancel has a different
    // prefix and is answered at once.
    hold("hfFlicker start", scanDone);
    camera->hfFlicker = {.result = "ok", .frequency = "100", .tv = "1/100"};
    auto scan =
        spawn(loop, [service = service]() { return service->session().detectHFFlicker(false, true); });
    loop.runUntilIdle();

    // The whole list is tried, including a second scan. The log afterwards still holds just the
    // first one, so refusal happens before anything reaches the camera.
    for (const auto& c : refusingCommands()) {
        const auto error = loop.failure(c.run(*service));
        EXPECT_EQ(messageOf(error), "The camera is still handling the last command.") << c.sends;
        EXPECT_EQ(kindOf(error), CameraServiceError::Kind::conflict);
    }
    EXPECT_EQ(camera->sent, std::vector<std::string>{"hfFlicker start apply"});

    // Finishes while the scan is still unanswered, which shows that the cancel does not wait for
    // the gate. Its reading has the same values as the scan would give because the scripted camera
    // returns one reading for both.
    const CameraHFFlickerReading cancelled = loop.run(service->session().detectHFFlicker(true, false));
    EXPECT_EQ(cancelled, (CameraHFFlickerReading{.result = true, .frequency = "100", .tv = "1/100"}));

    // The held shutter queues behind the scan instead of failing, and shows at once.
    auto press = spawn(loop, [service = service]() {
        return service->session().pressShutter(CameraShutterAction::halfPress, true);
    });
    loop.runUntilIdle();
    // The press is published before it is sent: the state already says half pressed while the log
    // has no "manual" entry yet.
    EXPECT_FALSE(press.isFinished());
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back().shutterHeld, CameraShutterPhase::halfPress);
    EXPECT_EQ(camera->sent, (std::vector<std::string>{"hfFlicker start apply", "hfFlicker cancel"}));

    // Answering the scan frees the gate, and only then does the waiting press go out, as the third
    // entry of the log.
    scanDone->open();
    loop.run(scan);
    loop.run(press);
    EXPECT_EQ(camera->sent, (std::vector<std::string>{"hfFlicker start apply", "hfFlicker cancel",
                                                      "manual half_press af"}));
    // A refused command left the gate as it was: the next one is taken.
    loop.run(service->session().takePicture(true));
}

TEST_F(CameraShootingTest, RecordingAndMovieModeArePublishedOnlyOnceTheCameraTookThem) {
    connect();
    loop.run(service->session().setRecording(true));
    ASSERT_EQ(states.size(), 1u);
    EXPECT_TRUE(states.back().recording);
    loop.run(service->session().setMovieMode(true));
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(states.back().movieMode);
    EXPECT_TRUE(states.back().recording);
    // The override is not part of what the screens are shown.
    loop.run(service->session().setModeDialOverride(true));
    EXPECT_EQ(states.size(), 2u);

    // Without a co_return this is an ordinary function, so the error leaves the call itself before
    // there is an Async to await. It still has to arrive as the failure of the command.
    camera->onCommand = [](std::string) -> Async<void> { throw CCAPIError::badRequest("Invalid parameter"); };
    const auto refusedStop = loop.failure(service->session().setRecording(false));
    EXPECT_EQ(messageOf(refusedStop), "Invalid parameter");
    // No service kind means the camera's own error was passed on and not wrapped in a
    // CameraServiceError.
    EXPECT_FALSE(kindOf(refusedStop));
    EXPECT_TRUE(loop.failure(service->session().setMovieMode(false)));
    // Still the two states from before: a refused stop publishes nothing, and recording and movie
    // mode keep their last confirmed values.
    EXPECT_EQ(states.size(), 2u);
    EXPECT_TRUE(current().recording);
    EXPECT_TRUE(current().movieMode);

    // A start the camera answers only after the session ended changes nothing of what follows.
    auto answer = std::make_shared<TurnSignal>();
    hold("rec", answer);
    loop.run(service->session().disconnect());
    connect();
    auto late = spawn(loop, [service = service]() { return service->session().setRecording(true); });
    loop.runUntilIdle();
    // Must complete although the start is still unanswered. The reconnect then clears the states,
    // so whatever is checked below was published in the new session.
    loop.run(service->session().disconnect());
    connect();
    answer->open();
    // The late start ends without an error for its caller, but its success belongs to a session
    // that is gone and must not mark the current one as recording.
    loop.run(late);
    EXPECT_FALSE(current().recording);
    for (const auto& state : states) {
        EXPECT_FALSE(state.recording);
    }
}

TEST_F(CameraShootingTest, FlickerVerdictsAreReadExactlyAsTheCameraWritesThem) {
    connect();
    // Only the lower-case words count. "OK" and "NG" give no verdict, the same as a missing word,
    // so an unfamiliar answer is never taken for a bad or a good one.
    const struct {
        std::optional<std::string> word;
        std::optional<bool> verdict;
    } cases[] = {
        {"ok", true},         {"ng", false},      {"OK", std::nullopt},
        {"NG", std::nullopt}, {"", std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        camera->flicker.result = c.word;
        // Assigning the whole struct resets frequency and tv as well, so nothing is carried over
        // from the previous case.
        camera->hfFlicker = {.result = c.word};
        EXPECT_EQ(loop.run(service->session().detectFlicker()), c.verdict) << c.word.value_or("(none)");
        EXPECT_EQ(loop.run(service->session().detectHFFlicker(false, false)),
                  (CameraHFFlickerReading{.result = c.verdict}));
    }
    camera->hfFlicker = {.result = "ng", .frequency = "120", .tv = "1/120.5"};
    // Frequency and tv are passed on as the camera wrote them, even with a negative verdict;
    // "1/120.5" is neither rounded nor parsed.
    EXPECT_EQ(loop.run(service->session().detectHFFlicker(false, true)),
              (CameraHFFlickerReading{.result = false, .frequency = "120", .tv = "1/120.5"}));
}

TEST_F(CameraShootingTest, AReleaseRightAfterAHalfPressIsSentOnceThePressIsAnswered) {
    connect();
    auto pressAnswered = std::make_shared<TurnSignal>();
    hold("manual half_press", pressAnswered);
    auto press = spawn(loop, [service = service]() {
        return service->session().pressShutter(CameraShutterAction::halfPress, true);
    });
    // Started before the loop has run the press, so both calls are pending together and the
    // release has to keep its place behind the press.
    auto release = spawn(loop, [service = service]() {
        return service->session().pressShutter(CameraShutterAction::release, true);
    });
    loop.runUntilIdle();
    EXPECT_EQ(camera->sent, std::vector<std::string>{"manual half_press af"});
    EXPECT_FALSE(release.isFinished());
    EXPECT_EQ(current().shutterHeld, CameraShutterPhase::halfPress);

    pressAnswered->open();
    loop.run(press);
    loop.run(release);
    EXPECT_EQ(camera->sent, (std::vector<std::string>{"manual half_press af", "manual release af"}));
    // Held from the first call until the release went through.
    ASSERT_GE(states.size(), 2u);
    // Checks every state but the last. A release that cleared the shutter while still waiting in
    // the queue would show up here as an early empty value.
    for (std::size_t i = 0; i + 1 < states.size(); ++i) {
        EXPECT_EQ(states[i].shutterHeld, CameraShutterPhase::halfPress) << i;
    }
    EXPECT_FALSE(states.back().shutterHeld);
}

TEST_F(CameraShootingTest, ABusyReleaseIsAskedAgainWithTheGateFreeDuringThePauses) {
    connect();
    loop.run(service->session().pressShutter(CameraShutterAction::fullPress, true));
    // More than the four attempts one release makes, so the first release cannot succeed. The
    // counter goes down only for releases, because the prefix is tested first.
    int busyAnswers = 10;
    camera->onCommand = [&busyAnswers](std::string call) -> Async<void> {
        if (call.starts_with("manual release") && busyAnswers-- > 0) {
            throw CCAPIError::pairingRequired("Device busy");
        }
        co_return;
    };
    const auto releases = [&] {
        return std::count(camera->sent.begin(), camera->sent.end(), "manual release");
    };

    const auto published = states.size();
    auto release = spawn(loop, [service = service]() {
        return service->session().pressShutter(CameraShutterAction::release, false);
    });
    loop.runUntilIdle();
    // The first attempt goes out at once, without any pause.
    EXPECT_EQ(releases(), 1);
    // Between the attempts other commands get their turn.
    loop.run(service->session().takePicture(false));
    // Each pause counts from the attempt before it, so the attempts fall at 0, 300, 900 and 1800
    // ms. Stopping 1 ms short proves that none comes early.
    for (const auto pause : {300ms, 600ms, 900ms}) {
        const auto before = releases();
        advance(pause - 1ms);
        EXPECT_EQ(releases(), before);
        advance(1ms);
        EXPECT_EQ(releases(), before + 1);
    }
    EXPECT_EQ(messageOf(loop.failure(release)), "Device busy");
    // Once the attempts are used up the shutter is still shown as held, since the camera never let
    // go, and no state is published. That leaves the caller free to try the release again.
    EXPECT_EQ(current().shutterHeld, CameraShutterPhase::fullPress);
    EXPECT_EQ(states.size(), published);

    // One busy answer, then success after the first pause: four attempts before plus two now make
    // the six counted below.
    busyAnswers = 1;
    release = spawn(loop, [service = service]() {
        return service->session().pressShutter(CameraShutterAction::release, false);
    });
    loop.runUntilIdle();
    advance(300ms);
    loop.run(release);
    EXPECT_EQ(releases(), 6);
    EXPECT_FALSE(current().shutterHeld);
    EXPECT_FALSE(states.back().shutterHeld);
}

TEST_F(CameraShootingTest, AFailedPressLetsGoOfTheShutterUnlessTheCameraIsOutOfReach) {
    const auto press = [&] {
        return loop.failure(service->session().pressShutter(CameraShutterAction::halfPress, true));
    };
    // Without a camera the press is shown, then taken back.
    EXPECT_EQ(messageOf(press()), "No camera is connected.");
    // Exactly two states: the press is published before the connection is checked, and the failure
    // then withdraws it.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].shutterHeld, CameraShutterPhase::halfPress);
    EXPECT_FALSE(states[1].shutterHeld);

    connect();
    // An answer that refuses the press means the camera did not take it, so the shutter is let go.
    // With no answer, or an error of an unknown sort, the press may have reached the camera, so it
    // stays held and can still be released.
    const struct {
        std::exception_ptr error;
        bool stillHeld;
    } cases[] = {
        {std::make_exception_ptr(CCAPIError::badRequest("Invalid parameter")), false},
        {std::make_exception_ptr(CCAPIError::pairingRequired("Device busy")), false},
        {std::make_exception_ptr(CCAPIError::notReachable()), true},
        {std::make_exception_ptr(CameraServiceError::notReachable("The camera stopped answering.")), true},
        {std::make_exception_ptr(std::runtime_error("something else")), true},
    };
    for (const auto& c : cases) {
        // The co_return is never reached but makes this a coroutine, so the error is kept in the
        // Async and does not leave the call directly. The error is captured by value because the
        // last case leaves the shutter held, and the script can still be called in TearDown, after
        // the table is gone.
        camera->onCommand = [error = c.error](std::string) -> Async<void> {
            std::rethrow_exception(error);
            co_return;
        };
        states.clear();
        const auto error = press();
        EXPECT_EQ(messageOf(error), messageOf(c.error));
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back().shutterHeld.has_value(), c.stillHeld) << messageOf(c.error);
        EXPECT_EQ(current().shutterHeld.has_value(), c.stillHeld);
    }
}

TEST_F(CameraShootingTest, TeardownReleasesWhatIsHeldWithinItsBoundsWhenTheCameraIsSilent) {
    auto silence = std::make_shared<TurnSignal>();
    const auto limit = CameraService::Timing{}.teardownRelease;

    // A held shutter alone: one release, without autofocus, waited for at most the bound.
    connect();
    loop.run(service->session().pressShutter(CameraShutterAction::halfPress, true));
    hold("", silence);
    camera->sent.clear();
    auto ending = spawn(loop, [service = service]() { return service->session().disconnect(); });
    loop.runUntilIdle();
    // One millisecond before the bound the disconnect is still waiting, and at the bound it gives
    // up and reports idle.
    advance(limit - 1ms);
    EXPECT_FALSE(ending.isFinished());
    advance(1ms);
    EXPECT_EQ(loop.run(ending).phase, CameraPhase::idle);
    EXPECT_EQ(camera->sent, std::vector<std::string>{"manual release"});

    // With the mode dial overridden as well, its end follows the release, within a bound of its own.
    camera->onCommand = [](std::string) -> Async<void> { co_return; };
    connect();
    loop.run(service->session().setModeDialOverride(true));
    loop.run(service->session().pressShutter(CameraShutterAction::fullPress, true));
    hold("", silence);
    camera->sent.clear();
    ending = spawn(loop, [service = service]() { return service->session().disconnect(); });
    loop.runUntilIdle();
    // The two steps run one after the other: the release goes out at 0, the end of the override
    // after one limit, and the disconnect finishes after two. A shared bound would leave no time
    // for the second step.
    EXPECT_EQ(camera->sent, std::vector<std::string>{"manual release"});
    advance(limit);
    EXPECT_EQ(camera->sent, (std::vector<std::string>{"manual release", "dialOverride off"}));
    EXPECT_FALSE(ending.isFinished());
    advance(limit);
    const CameraState state = loop.run(ending);
    EXPECT_EQ(state.phase, CameraPhase::idle);
    EXPECT_FALSE(state.shutterHeld);

    // Nothing is held any more: the next end sends nothing.
    silence->open();
    // Neither the release nor the end of the override was confirmed last time, yet the new session
    // does not inherit them.
    connect();
    camera->sent.clear();
    loop.run(service->session().disconnect());
    EXPECT_TRUE(camera->sent.empty());
}

// The same commands through the real client, against the emulated camera.
class CameraShootingEmulatorTest : public testing::CameraEmulatorSessionTest {
protected:
    // Lists only the endpoints these tests use. The second flag is set for those reached by POST
    // and the third for the one reached by PUT. Movie mode is left out on purpose, as the test
    // relies on the client refusing it.
    void SetUp() override {
        std::vector<Emulator::Endpoint> endpoints;
        for (const char* suffix : {"shooting/control/shutterbutton", "shooting/control/shutterbutton/manual",
                                   "shooting/control/recbutton", "shooting/control/flickerdetection"}) {
            endpoints.push_back({"ver100", suffix, false, true, false, false});
        }
        endpoints.push_back({"ver100", "shooting/liveview/afframeposition", false, false, true, false});
        connect(endpoints);
    }

    // The control requests the camera received, as "<method> <suffix> <body>".
    std::vector<std::string> controls() const {
        std::vector<std::string> found;
        for (const auto& request : emulator.requests()) {
            const std::string path = request.path();
            const auto at = path.find("/shooting/");
            // Reads are skipped so that only commands are compared. In
            // "/ccapi/ver100/shooting/control/recbutton" the match is at 13, and starting one
            // further drops the slash, which leaves "shooting/control/recbutton".
            if (at != std::string::npos && request.method != "GET") {
                found.push_back(request.method + " " + path.substr(at + 1) + " " + request.body);
            }
        }
        return found;
    }
};

TEST_F(CameraShootingEmulatorTest, CommandsReachTheCameraAsItsRequests) {
    emulator.override("/ccapi/ver100/shooting/control/flickerdetection",
                      {.body = std::string(R"({"result":"ok"})"), .times = 1});
    // The manual form carries the action and the autofocus flag of each call: the press sends af
    // true and the release af false, as both were asked for.
    loop.run(service->session().pressShutter(CameraShutterAction::halfPress, true), 20s);
    loop.run(service->session().pressShutter(CameraShutterAction::release, false), 20s);
    loop.run(service->session().takePicture(true), 20s);
    loop.run(service->session().setAFPoint(320, 240), 20s);
    loop.run(service->session().setRecording(true), 20s);
    EXPECT_EQ(loop.run(service->session().detectFlicker(), 20s), true);
    EXPECT_TRUE(states.back().recording);
    EXPECT_FALSE(states.back().shutterHeld);

    EXPECT_EQ(controls(),
              (std::vector<std::string>{
                  R"(POST shooting/control/shutterbutton/manual {"action":"half_press","af":true})",
                  R"(POST shooting/control/shutterbutton/manual {"action":"release","af":false})",
                  R"(POST shooting/control/shutterbutton {"af":true})",
                  R"(PUT shooting/liveview/afframeposition {"positionx":320,"positiony":240})",
                  R"(POST shooting/control/recbutton {"action":"start"})",
                  R"(POST shooting/control/flickerdetection {"action":"start"})",
              }));
    // What the camera does not list fails in the client, and nothing goes out.
    const auto sent = controls();
    // Caught by type because the kind and the full text are checked. ADD_FAILURE does not throw,
    // so a command that succeeds is reported without entering the handler.
    try {
        loop.run(service->session().setMovieMode(true), 20s);
        ADD_FAILURE() << "movie mode was taken";
    } catch (const CCAPIError& error) {
        EXPECT_EQ(error.kind(), CCAPIError::Kind::notActivated);
        EXPECT_NE(std::string(error.what()).find("does not advertise the \"shooting/control/moviemode\""),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(controls(), sent);
    // The failed call must not leave a trace in the state, just as with the scripted camera.
    EXPECT_FALSE(loop.run(service->session().state(), 20s).movieMode);
}

} // namespace
} // namespace korvane
