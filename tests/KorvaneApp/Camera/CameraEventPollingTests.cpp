/*
 * Tests how a session polls its camera for events: when it polls again, when it gives up and what
 * it passes on. A fake camera takes the place of the network and a manual clock the place of time,
 * so waits of seconds pass at once and poll times can be compared exactly. A test fills `steps`
 * before it connects, since the first poll is sent as part of connecting, and then advances the
 * clock. Each poll notes its time in `polledAt` and takes one step; the results are read from the
 * recorded states and notices, the camera's call list and the log.
 */
#include "CameraTestSupport.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "FakeCameraClient.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::FakeCameraClient;
using Step = std::function<Async<CCAPIEvent>()>;

CCAPIEvent event(std::string_view json) {
    return CCAPICoding::decodeBytes<CCAPIEvent>(json);
}

// A connected session whose camera answers each event poll with the next scripted step, and
// holds every poll after the last one until the session ends. Time is the test's.
class CameraEventPollingTest : public ::testing::Test {
protected:
    // Declared first because the clock is built from it; members are destroyed in reverse order,
    // so the loop also outlives the service that runs on it.
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::debug, {}, {}, log};
    std::shared_ptr<FakeCameraClient> camera = std::make_shared<FakeCameraClient>();
    std::shared_ptr<CameraService> service;
    std::shared_ptr<testing::RecordingCameraOutput> output =
        std::make_shared<testing::RecordingCameraOutput>();
    // Refers into `output`, as `notices` does, so `output` has to be declared before both and must
    // not be replaced during a test.
    std::vector<CameraState>& states = output->states;
    std::vector<CameraEventNotice>& notices = output->notices;
    // Read when the session asks for a cause, not when it is set up, so a test may set it after
    // SetUp().
    std::optional<std::string> unreachableCause;

    // Records before this index belong to an earlier session of the test.
    std::size_t logFrom = 0;
    std::deque<Step> steps;
    // When each poll was sent, in milliseconds after the connect.
    std::vector<long long> polledAt;
    Clock::Instant origin = clock->now();

    void SetUp() override {
        // The endpoints the camera claims to have. Without "event/polling" the session does not
        // poll at all.
        camera->listed = {"event/polling"};
        // A plain function that returns a coroutine, not a coroutine itself: the time is noted and
        // the step taken at the moment of the call.
        camera->onPollEvent = [this]() -> Async<CCAPIEvent> {
            polledAt.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - origin).count());
            if (steps.empty()) {
                // This poll is already counted in `polledAt`, so the expected times end with one
                // more entry than there were steps when the session is still polling.
                return hold();
            }
            Step step = std::move(steps.front());
            steps.pop_front();
            return step();
        };
        CameraService::Dependencies dependencies;
        // Hands out whatever `camera` points to at that moment.
        dependencies.makeClient = [this](const CameraClientOptions&) { return camera; };
        dependencies.unreachableCause = [this](std::string, int) -> Async<std::optional<std::string>> {
            co_return unreachableCause;
        };
        dependencies.clock = clock;
        service = CameraService::make(CameraConnectionsStore(home / "cameras.json"), logger,
                                      std::move(dependencies), output, loop);
    }

    // Also called by hand in the test that runs several sessions, where it ends one before the
    // next is made.
    void TearDown() override { loop.run(service->shutdown()); }

    void connect() {
        loop.run(service->session().connect({.host = "camera.local", .port = 443, .useTLS = true}));
        // Lets everything that is ready run before the clock moves, so that the first poll is sent
        // at time 0.
        loop.runUntilIdle();
    }

    Async<CCAPIEvent> hold() {
        // Far longer than the tests advance the clock, so this poll gets no answer while they
        // check.
        co_await clock->sleep(24h);
        co_return CCAPIEvent{};
    }
    // The steps run after the callable that made them is gone: what they use is copied in.
    static Async<CCAPIEvent> failing(std::shared_ptr<ManualClock> clock, CCAPIError error,
                                     Clock::Duration after) {
        // Without a delay the failure comes at the very time of the poll; with one it stands for a
        // long poll that the camera held open first.
        if (after > Clock::Duration{}) {
            co_await clock->sleep(after);
        }
        throw error;
    }
    static Async<CCAPIEvent> answering(std::string json) { co_return event(json); }
    static Async<CCAPIEvent> answeringOnceOpen(std::shared_ptr<TurnSignal> open, std::string json) {
        co_await open->wait();
        co_return event(json);
    }
    Step fail(CCAPIError error, Clock::Duration after = {}) {
        // Copies the clock pointer into the step instead of capturing `this`.
        return [clock = clock, error, after] { return failing(clock, error, after); };
    }
    static Step answer(std::string json) {
        return [json] { return answering(json); };
    }

    // Finds log lines by the literal text "event":"name" in their JSON, starting at `logFrom`.
    std::vector<std::string> records(std::string_view name) const {
        std::vector<std::string> found;
        const auto lines = log->lines();
        for (std::size_t i = logFrom; i < lines.size(); ++i) {
            if (const std::string& line = lines[i];
                line.find("\"event\":\"" + std::string(name) + "\"") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
    // The failure count of each "camera.event_poll_failed" record, in order.
    std::vector<int> loggedFailures() const {
        std::vector<int> counts;
        for (const auto& line : records("camera.event_poll_failed")) {
            const auto at = line.find("\"failures\":");
            // 11 is the length of "failures": with its quotes and colon, so stoi starts at the
            // number and stops at the first character after it. A record without a count gives -1,
            // which matches no expected list.
            counts.push_back(at == std::string::npos ? -1 : std::stoi(line.substr(at + 11)));
        }
        return counts;
    }
    // Compares the whole entry, and entries include the argument: "shootingSetting av" counts only
    // the reads of that one setting.
    int callsNamed(std::string_view name) const {
        int count = 0;
        for (const auto& call : camera->calls()) {
            count += call == name;
        }
        return count;
    }
    CameraState state() { return loop.run(service->session().state()); }
};

// The count sets the wait and grows over different kinds of error: polls at 0, 1 and 3 s fail and
// are followed by waits of 1, 2 and 5 s. The answer at 8 s clears it, so the failure at 9 s is
// logged as 1 and waits 1 s again.
TEST_F(CameraEventPollingTest, FailuresBackOffAndASuccessStartsTheCountAgain) {
    steps = {fail(CCAPIError::notReachable()), fail(CCAPIError::unauthorized()),
             fail(CCAPIError::notReachable()), answer("{}"), fail(CCAPIError::notReachable())};
    connect();
    clock->advance(60s);

    // 1, 2 and 5 s after the failures, 1 s from the successful poll's start, 1 s after the next.
    EXPECT_EQ(polledAt, (std::vector<long long>{0, 1000, 3000, 8000, 9000, 10000}));
    EXPECT_EQ(loggedFailures(), (std::vector<int>{1, 2, 3, 1}));
    // Only the unauthorized failure resets the authentication; the unreachable ones do not.
    EXPECT_EQ(callsNamed("resetAuthentication"), 1);
    EXPECT_EQ(callsNamed("pollEvent continue"), 6);
    // Even an empty event is passed on as a notice.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(state().phase, CameraPhase::connected);
}

// The waits are 1, 2, 5 and 10 s, so the fifth failure falls at 18 s. The session then asks for
// the device information; as that is answered, it stays connected, clears the count and waits 10
// s. The sixth failure, at 28 s, is therefore logged as 1 and followed by a poll at 29 s.
TEST_F(CameraEventPollingTest, ACameraStillAnsweringAfterFiveFailuresIsPolledAgainAfterTenSeconds) {
    for (int i = 0; i < 6; ++i) {
        steps.push_back(fail(CCAPIError::notReachable()));
    }
    // Stays -1 if the check is never made, which cannot be mistaken for a time.
    long long checkedAt = -1;
    camera->onDeviceInformation = [this, &checkedAt]() -> Async<CCAPIDeviceInformation> {
        checkedAt = std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - origin).count();
        co_return CCAPIDeviceInformation{.manufacturer = "Memory", .productName = "Memory Camera"};
    };
    connect();
    clock->advance(60s);

    EXPECT_EQ(polledAt, (std::vector<long long>{0, 1000, 3000, 8000, 18000, 28000, 29000}));
    EXPECT_EQ(checkedAt, 18000);
    EXPECT_EQ(callsNamed("deviceInformation"), 1);
    EXPECT_EQ(loggedFailures(), (std::vector<int>{1, 2, 3, 4, 5, 1}));
    EXPECT_TRUE(records("camera.connection_lost").empty());
    EXPECT_EQ(state().phase, CameraPhase::connected);
}

// How long a poll was open decides what its failure means. After 45 s it counts as a long poll
// that ran out, so the next goes out at 45 s with nothing logged. That one fails at 48 s after
// only 3 s, is logged as failure 1 and is repeated at 49 s.
TEST_F(CameraEventPollingTest, AnExpiredLongPollIsSentAgainAtOnceWithoutCounting) {
    steps = {fail(CCAPIError::notReachable(), 45s), fail(CCAPIError::notReachable(), 3s)};
    connect();
    clock->advance(60s);

    // The poll held for 45 s is re-issued at once; the one failing after 3 s counts and waits.
    EXPECT_EQ(polledAt, (std::vector<long long>{0, 45000, 49000}));
    EXPECT_EQ(loggedFailures(), (std::vector<int>{1}));
}

// Being refused ends the session on the first poll, while being unreachable ends it only on the
// fifth failure in a row, when the check fails too. The final state and the log both carry the
// reason.
TEST_F(CameraEventPollingTest, ACameraThatIsGoneEndsTheSessionWithTheReason) {
    struct Case {
        const char* name;
        CCAPIError pollError;
        int polls;
        CCAPIError checkError;
        std::optional<std::string> cause;
    };
    const Case cases[] = {
        {"forbidden at once", CCAPIError::forbidden(), 1, CCAPIError::forbidden(), std::nullopt},
        {"unreachable five times", CCAPIError::notReachable(), 5, CCAPIError::notReachable(),
         "connect ECONNREFUSED 192.0.2.7:443"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp() has already made a session, so each case ends the earlier one first. The lists
        // are cleared after that, which also removes anything the shutdown published, and the new
        // camera is made before SetUp(), which installs the poll handler on it.
        TearDown();
        logFrom = log->lines().size();
        camera = std::make_shared<FakeCameraClient>();
        states.clear();
        notices.clear();
        polledAt.clear();
        origin = clock->now();
        SetUp();
        for (int i = 0; i < c.polls; ++i) {
            steps.push_back(fail(c.pollError));
        }
        // Without a co_ keyword this is no coroutine: the error is thrown by the call itself,
        // before there is an Async to await.
        camera->onDeviceInformation = [error = c.checkError]() -> Async<CCAPIDeviceInformation> {
            throw error;
        };
        unreachableCause = c.cause;
        connect();
        clock->advance(60s);

        // Built with the same function the session's message is expected to follow, so that a
        // change of wording does not break this test.
        const std::string reason = cameraErrorMessage(std::make_exception_ptr(c.checkError), c.cause);
        // A session that went on polling would reach the held poll and make the count one too
        // high.
        EXPECT_EQ(polledAt.size(), static_cast<std::size_t>(c.polls));
        EXPECT_EQ(loggedFailures().size(), static_cast<std::size_t>(c.polls));
        const auto lost = records("camera.connection_lost");
        ASSERT_EQ(lost.size(), 1u);
        // Looks for the sentence unchanged inside JSON, which works as long as it holds no
        // character the log escapes, such as a quote.
        EXPECT_NE(lost[0].find("\"reason\":\"" + reason + "\""), std::string::npos) << lost[0];
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back().phase, CameraPhase::failed);
        EXPECT_EQ(states.back().message, reason);
        EXPECT_FALSE(states.back().camera.has_value());
        EXPECT_EQ(state().phase, CameraPhase::failed);
    }
}

// Every answer gives a notice, but only one that changes something gives a state: five events,
// four states.
TEST_F(CameraEventPollingTest, NoticesReachTheOutputInOrderAndUpdateTheSession) {
    steps = {answer(R"({"battery":{"name":"LP-E6NH","kind":"battery","level":"half","quality":"good"}})"),
             answer(R"({"recbutton":{"status":"on"}})"), answer(R"({"recbutton":{"status":"on"}})"),
             answer(R"({"moviemode":{"status":"on"}})"), answer(R"({"moviemode":{"status":"off"}})")};
    connect();
    clock->advance(10s);
    // The first poll may answer before the connect returns: count from the connected state.
    std::size_t connected = 0;
    while (connected < states.size() && states[connected].phase != CameraPhase::connected) {
        ++connected;
    }
    // Now the index of the first state after the connected one.
    ++connected;

    ASSERT_EQ(notices.size(), 5u);
    const std::vector<std::vector<std::string>> keys{
        {"battery"}, {"recbutton"}, {"recbutton"}, {"moviemode"}, {"moviemode"}};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(notices[i].changedKeys, keys[i]) << i;
    }
    // The repeated recording status changes nothing and publishes no state.
    ASSERT_EQ(states.size(), connected + 4);
    EXPECT_EQ(states[connected].batteryLevel, "half");
    EXPECT_TRUE(states[connected + 1].recording);
    // Each state builds on the one before: recording is still on here although the event named
    // only the movie mode.
    EXPECT_TRUE(states[connected + 2].movieMode);
    EXPECT_TRUE(states[connected + 2].recording);
    EXPECT_FALSE(states[connected + 3].movieMode);
    EXPECT_EQ(polledAt, (std::vector<long long>{0, 1000, 2000, 3000, 4000, 5000}));
}

// A null in an event says that a setting changed without giving its value. The session then reads
// the value from the camera and puts it into the same notice, provided the camera lists that
// endpoint.
TEST_F(CameraEventPollingTest, ChangedSettingsTheEventDoesNotCarryAreReadWhereTheCameraListsThem) {
    camera->listed = {"event/polling", "shooting/settings/hdr", "shooting/settings/moviequality",
                      "shooting/settings/av", "shooting/settings/colorspace"};
    camera->onShootingSetting = [this](std::string key) -> Async<CCAPISettingValue<std::string>> {
        if (key == "colorspace") {
            // A read that fails this way costs only its own key: the notice still goes out with
            // the others, and one log record names the endpoint.
            throw CCAPIError::notActivated("no colour space now");
        }
        // The first read of "moviequality" finds the camera busy and is asked again.
        if (key == "moviequality" && callsNamed("shootingSetting moviequality") == 1) {
            // The call in progress is already in the list, so a count of 1 means the first read.
            // The second one is answered, which makes two in all.
            throw CCAPIError::pairingRequired();
        }
        if (key == "hdr") {
            co_return CCAPISettingValue<std::string>{.value = "off",
                                                     .ability = std::vector<std::string>{"off", "auto"}};
        }
        co_return CCAPISettingValue<std::string>{.value = key + " value", .ability = std::nullopt};
    };
    // Covers each way: "av" brings its value, "hdr" and "moviequality" have to be read,
    // "colorspace" fails to be read, and "wbbracket" is missing from the list above.
    steps = {answer(R"({"av":{"value":"f4.0","ability":["f4.0","f5.6"]},"colorspace":null,"hdr":null,)"
                    R"("moviequality":null,"wbbracket":null})")};
    connect();
    clock->advance(10s);

    ASSERT_EQ(notices.size(), 1u);
    const auto& settings = notices[0].settings;
    EXPECT_EQ(settings.at("hdr"),
              CameraSettingSnapshot::stringSetting("off", std::vector<std::string>{"off", "auto"}));
    EXPECT_EQ(settings.at("moviequality"),
              CameraSettingSnapshot::stringSetting("moviequality value", std::nullopt));
    EXPECT_EQ(settings.at("av").value, CameraValue::string("f4.0"));
    EXPECT_FALSE(settings.contains("colorspace"));
    EXPECT_FALSE(settings.contains("wbbracket"));
    // "av" came with the event; "wbbracket" is not listed by the camera.
    EXPECT_EQ(callsNamed("shootingSetting av"), 0);
    EXPECT_EQ(callsNamed("shootingSetting wbbracket"), 0);
    EXPECT_EQ(callsNamed("shootingSetting moviequality"), 2);
    const auto failed = records("camera.read_failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("\"endpoint\":\"shooting/settings/colorspace\""), std::string::npos)
        << failed[0];
}

// A poll can still be open when the session ends. Its late answer must not produce a notice, a
// state or another poll.
TEST_F(CameraEventPollingTest, AnAnswerArrivingAfterTheSessionEndedIsDropped) {
    auto release = std::make_shared<TurnSignal>();
    steps = {[release] {
        return answeringOnceOpen(
            release, R"({"battery":{"name":"LP-E6NH","kind":"battery","level":"low","quality":"good"}})");
    }};
    connect();
    // Makes sure the poll is really waiting for the signal before the disconnect.
    ASSERT_EQ(polledAt.size(), 1u);
    loop.run(service->session().disconnect());
    // Taken after the disconnect, so the states that it published itself are not counted as late
    // ones.
    const std::size_t ended = states.size();
    release->open();
    loop.runUntilIdle();
    // Gives a poll loop that had survived the disconnect time to show itself with a second poll.
    clock->advance(10s);

    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(states.size(), ended);
    EXPECT_EQ(polledAt.size(), 1u);
    EXPECT_EQ(state().phase, CameraPhase::idle);
}

TEST_F(CameraEventPollingTest, ACameraWithoutEventPollingIsNeverPolled) {
    // Has to come after SetUp(), which lists the polling endpoint, and before the connect.
    camera->listed.clear();
    connect();
    clock->advance(10s);

    EXPECT_TRUE(polledAt.empty());
    int said = 0;
    for (const auto& line : log->lines()) {
        said += line.find("Camera does not serve event polling") != std::string::npos;
    }
    // Said once and not repeated as time passes; the session stays connected without events.
    EXPECT_EQ(said, 1);
    EXPECT_EQ(state().phase, CameraPhase::connected);
}

} // namespace
} // namespace korvane
