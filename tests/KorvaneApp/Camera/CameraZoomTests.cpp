/*
 * Tests the session's lens controls twice: against a scripted client on a manual clock, then
 * through the real client against the emulated camera. The first half checks input limits, the
 * order of overlapping writes, missing or failing reads and how answers are converted. The second
 * checks the HTTP requests that come out. Writes pass a gate that lets one through at a time,
 * while reads go past it and depend on what the camera lists. In both halves the session must be
 * connected before a request can reach the camera.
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
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::kindOf;
using testing::messageOf;
using testing::sessionDependencies;

// A camera that notes every zoom request as "<call> <arguments>" in `sent`. Writes are answered
// through `onCommand` (at once unless a test holds them); reads give the answers below, or fail
// while a test sets none.
class ZoomCamera final : public testing::FakeCameraClient {
public:
    std::vector<std::string> sent;
    // Replace these two only while no request is suspended in them: a coroutine lambda reads its
    // captures from the closure stored here, not from its own frame.
    std::function<Async<void>(std::string)> onCommand = [](std::string) -> Async<void> { co_return; };
    std::function<Async<void>(std::string)> onRead = [](std::string) -> Async<void> { co_return; };
    std::optional<CCAPIZoomControl> zoom;
    std::optional<CCAPIPowerZoomStatus> status;
    std::optional<CCAPIPowerZoomSettingValue> setting;

    Async<std::optional<std::int64_t>> setZoom(std::int64_t value) override {
        co_await command("setZoom " + std::to_string(value));
        co_return value;
    }
    Async<std::optional<std::string>> powerZoom(std::string value) override {
        co_await command("powerZoom " + value);
        co_return value;
    }
    // Not a coroutine itself: the text is built from the arguments before the call returns, so
    // nothing refers to them later.
    Async<void> setPowerZoomSetting(std::optional<std::string> speed, std::int64_t level) override {
        return command("setPowerZoomSetting " + speed.value_or("(none)") + " " + std::to_string(level));
    }
    Async<CCAPIZoomControl> zoomControl() override { return read("zoomControl", zoom); }
    Async<CCAPIPowerZoomStatus> powerZoomStatus() override { return read("powerZoomStatus", status); }
    Async<CCAPIPowerZoomSettingValue> powerZoomSetting() override {
        return read("powerZoomSetting", setting);
    }

private:
    // Notes the call before handing it to `onCommand`, so a request that is held or fails still
    // counts as sent.
    Async<void> command(std::string call) {
        sent.push_back(call);
        return onCommand(std::move(call));
    }
    // The answer is copied when the read is asked for, so changing `zoom`, `status` or `setting`
    // while a read is held does not alter what that read gives.
    template <class T> Async<T> read(std::string call, std::optional<T> answer) {
        sent.push_back(call);
        co_await onRead(call);
        // An unset answer stands for a camera that rejects the read. The throw comes after
        // `onRead`, so a held read can fail late as well.
        if (!answer) {
            throw CCAPIError::badRequest("Invalid parameter");
        }
        co_return *answer;
    }
};

class CameraZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory hands out the same `camera` on each call, so a test can script it before or
        // after connecting. The service starts without a connection; tests call `connect` when
        // they need one.
        service = CameraService::make(
            CameraConnectionsStore(home / "cameras.json"), logger,
            sessionDependencies([this](const CameraClientOptions&) { return camera; }, clock), {}, loop);
    }
    void TearDown() override {
        // Shutdown waits on the manual clock, so the order matters: start it, let it run up to its
        // wait, then move the clock past the release time and finish. Advancing first would leave
        // the wait still to come.
        auto ending = spawn(loop, [service = service]() { return service->shutdown(); });
        loop.runUntilIdle();
        clock->advance(2 * CameraService::Timing{}.teardownRelease);
        loop.run(ending);
    }

    void connect() {
        ASSERT_EQ(loop.run(service->session().connect({.host = "camera.local", .port = 443})).phase,
                  CameraPhase::connected);
    }
    // Keeps the requests whose call starts with `prefix` in flight until `answer` opens.
    void holdCommands(std::string prefix, std::shared_ptr<TurnSignal> answer) {
        // Requests with another beginning are answered at once, so a test can hold "powerZoom
        // wide" while "powerZoom stop" goes through.
        camera->onCommand = [prefix, answer](std::string call) -> Async<void> {
            if (call.starts_with(prefix)) {
                co_await answer->wait();
            }
        };
    }
    std::vector<std::string> readFailures() const { return testing::readFailures(*log); }

    // The order of these members counts: the clock is built from the loop's settler and the logger
    // from `log`, so `loop` and `log` must be declared before their users.
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::debug, {}, {}, log};
    std::shared_ptr<ZoomCamera> camera = std::make_shared<ZoomCamera>();
    std::shared_ptr<CameraService> service;
};

TEST_F(CameraZoomTest, InputIsCheckedFirstAndTheBoundsAreInclusive) {
    // Sixteen characters is the longest speed accepted. With it as the speed, the two refusals for
    // 101 and -1 can only come from the level.
    const std::string sixteen(16, 's');
    // Each call is kept as a function because it is made twice, once without a camera and once
    // with one.
    const struct {
        std::function<Async<void>()> run;
        std::string message;
    } refused[] = {
        {[&] { return service->session().setZoom(-1); }, "That zoom position is out of range."},
        {[&] { return service->session().setZoom(1001); }, "That zoom position is out of range."},
        {[&] { return service->session().setPowerZoom(sixteen + "s", 50); },
         "That zoom speed is not one the camera takes."},
        {[&] { return service->session().setPowerZoom("", 50); },
         "That zoom speed is not one the camera takes."},
        {[&] { return service->session().setPowerZoom(sixteen, 101); },
         "That zoom speed is not one the camera takes."},
        {[&] { return service->session().setPowerZoom(sixteen, -1); },
         "That zoom speed is not one the camera takes."},
        {[&] { return service->session().drivePowerZoom(""); }, "That value is not one the camera takes."},
        {[&] { return service->session().drivePowerZoom(std::string(65, 'w')); },
         "That value is not one the camera takes."},
    };
    // In the round without a camera the message must still be the one about the input, not "No
    // camera is connected.", which shows that the input is checked before the client is looked up.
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
    // Connected or not, none of the sixteen refused calls got as far as the camera.
    EXPECT_TRUE(camera->sent.empty());

    // Characters are counted as the user sees them: 16 accented letters of two scalars each.
    const std::string accented = testing::accented(16);
    // The outermost accepted values, one step inside the refusals above: positions 0 and 1000,
    // levels 0 and 100, a speed of 16 characters and a drive value of 64. The accented speed takes
    // 48 bytes, so a limit counted in bytes would refuse it.
    loop.run(service->session().setZoom(0));
    loop.run(service->session().setZoom(1000));
    loop.run(service->session().setPowerZoom(sixteen, 100));
    loop.run(service->session().setPowerZoom(accented, 0));
    loop.run(service->session().drivePowerZoom(std::string(64, 'w')));
    EXPECT_EQ(camera->sent, (std::vector<std::string>{"setZoom 0", "setZoom 1000",
                                                      "setPowerZoomSetting " + sixteen + " 100",
                                                      "setPowerZoomSetting " + accented + " 0",
                                                      "powerZoom " + std::string(64, 'w')}));
}

TEST_F(CameraZoomTest, WritesNeedACameraAndAreSentOnceWithTheCamerasErrorUnchanged) {
    // The three writes come first and the power zoom read last. The busy check further down uses
    // only indexes 0 to 2, so a new write belongs before the read and needs that bound raised.
    const std::function<Async<void>()> writes[] = {
        [&] { return service->session().setZoom(500); },
        [&] { return service->session().drivePowerZoom("wide"); },
        [&] { return service->session().setPowerZoom("fast", 3); },
        [&]() -> Async<void> { (void)co_await service->session().powerZoomData(); },
    };
    for (const auto& write : writes) {
        const auto error = loop.failure(write());
        EXPECT_EQ(messageOf(error), "No camera is connected.");
        EXPECT_EQ(kindOf(error), CameraServiceError::Kind::invalidRequest);
    }
    // Without a client the zoom reads as none rather than failing.
    EXPECT_EQ(loop.run(service->session().zoomSetting()), std::nullopt);
    EXPECT_TRUE(camera->sent.empty());

    connect();
    const auto busy = std::make_exception_ptr(CCAPIError::pairingRequired("Device busy"));
    // The `co_return` is never reached, but it makes the lambda a coroutine, so the error arrives
    // through the awaited work and not out of the call itself.
    camera->onCommand = [busy](std::string) -> Async<void> {
        std::rethrow_exception(busy);
        co_return;
    };
    for (std::size_t i = 0; i < 3; ++i) {
        // Cleared in each round so that the count below covers one write only.
        camera->sent.clear();
        const auto error = loop.failure(writes[i]());
        EXPECT_EQ(messageOf(error), messageOf(busy)) << i;
        // The camera's error must come through as it is; wrapped in the session's own error type
        // it would have a kind here.
        EXPECT_FALSE(kindOf(error));
        // No write is asked again after a busy answer.
        clock->advance(5s);
        // Moving the clock five seconds and draining the loop gives a delayed second attempt the
        // chance to show up in `sent`.
        loop.runUntilIdle();
        EXPECT_EQ(camera->sent.size(), 1u) << i;
    }
    // A failed write left the gate free.
    camera->onCommand = [](std::string) -> Async<void> { co_return; };
    // `run` throws if the work fails, so a gate still claimed by one of the failed writes would
    // end the test here.
    loop.run(service->session().setZoom(500));
}

TEST_F(CameraZoomTest, AStopRightAfterWideWaitsForItWhileOtherWritesAreRefused) {
    connect();
    auto wideAnswered = std::make_shared<TurnSignal>();
    holdCommands("powerZoom wide", wideAnswered);
    auto wide = spawn(loop, [service = service]() { return service->session().drivePowerZoom("wide"); });
    // Spawned second, so it comes to the gate after "wide" has claimed it. Only "wide" is held, so
    // nothing but the gate keeps this one back.
    auto stop = spawn(loop, [service = service]() { return service->session().drivePowerZoom("stop"); });
    loop.runUntilIdle();
    EXPECT_EQ(camera->sent, std::vector<std::string>{"powerZoom wide"});
    EXPECT_FALSE(stop.isFinished());

    // These two are refused where "stop" waits: a stop that was turned away would leave the lens
    // moving, whereas a position or a setting can be given again.
    for (const auto& run :
         {std::function<Async<void>()>([&] { return service->session().setZoom(10); }),
          std::function<Async<void>()>([&] { return service->session().setPowerZoom("slow", 1); })}) {
        const auto error = loop.failure(run());
        EXPECT_EQ(messageOf(error), "The camera is still handling the last command.");
        EXPECT_EQ(kindOf(error), CameraServiceError::Kind::conflict);
    }
    // Reads do not wait for the gate.
    camera->listed = {"shooting/control/zoom"};
    camera->zoom = CCAPIZoomControl{.value = 7};
    // Answered while "wide" is still held and "stop" still waits; a read that went through the
    // gate could not finish here.
    EXPECT_EQ(loop.run(service->session().zoomSetting()), (CameraRangeSetting{.value = 7}));

    wideAnswered->open();
    loop.run(wide);
    loop.run(stop);
    // The read stands between the two drives, which also shows that "stop" was not sent until
    // "wide" had been answered.
    EXPECT_EQ(camera->sent, (std::vector<std::string>{"powerZoom wide", "zoomControl", "powerZoom stop"}));
}

TEST_F(CameraZoomTest, TheZoomIsReadOnlyWhereTheCameraListsIt) {
    connect();
    // Nothing is listed yet, so the answer is none and no request goes out.
    EXPECT_EQ(loop.run(service->session().zoomSetting()), std::nullopt);
    EXPECT_TRUE(camera->sent.empty());

    camera->listed = {"shooting/control/zoom"};
    // Parts the camera leaves out stay empty and are not filled with zeros: an ability with only a
    // maximum gives only a maximum, and an empty answer gives an empty setting. That differs from
    // the last row, where the read fails and there is no setting at all.
    const struct {
        std::optional<CCAPIZoomControl> answer;
        std::optional<CameraRangeSetting> read;
    } cases[] = {
        {CCAPIZoomControl{.value = 120}, CameraRangeSetting{.value = 120}},
        {CCAPIZoomControl{.value = 0, .ability = CCAPIRangeAbility{.min = 0, .max = 1000, .step = 5}},
         CameraRangeSetting{.value = 0, .min = 0, .max = 1000, .step = 5}},
        {CCAPIZoomControl{.ability = CCAPIRangeAbility{.max = 1000}}, CameraRangeSetting{.max = 1000}},
        {CCAPIZoomControl{}, CameraRangeSetting{}},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        camera->zoom = c.answer;
        EXPECT_EQ(loop.run(service->session().zoomSetting()), c.read);
    }
    // Of the five reads only the last fails, so one record is expected. The unlisted read at the
    // start was never sent and leaves none.
    const auto failures = readFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(R"("endpoint":"shooting/control/zoom")"), std::string::npos) << failures[0];
}

TEST_F(CameraZoomTest, PowerZoomPartsAreReadSideBySideAndEachIsLeftOutAlone) {
    connect();
    // No adapter listed: both parts absent, nothing asked.
    EXPECT_EQ(loop.run(service->session().powerZoomData()), CameraPowerZoomData{});
    EXPECT_TRUE(camera->sent.empty());

    camera->listed = {"devicestatus/powerzoomstatus", "shooting/settings/powerzoom"};
    // The names change on the way to the session's type: `equip` becomes `attached`, `status`
    // `ready`, `sw` `switchPosition`, `lock` `locked`, `limit` `atLimit` and `battery`
    // `batteryOk`. `equip` and `limit` are both false here, so a mix-up of those two shows only in
    // the emulator test, where they differ.
    camera->status = CCAPIPowerZoomStatus{.status = true,
                                          .sw = "wide",
                                          .moving = true,
                                          .location = "middle",
                                          .equip = false,
                                          .battery = true,
                                          .lock = true,
                                          .limit = false,
                                          .temperature = "normal"};
    camera->setting = CCAPIPowerZoomSettingValue{
        .value = CCAPIPowerZoomSetting{.speed = "fast", .level = 4},
        .ability = CCAPIPowerZoomSettingAbility{.speed = std::vector<std::string>{"slow", "fast"},
                                                .level = CCAPIRangeAbility{.min = 1, .max = 16, .step = 1}}};
    // Both reads are out before either answers.
    auto answers = std::make_shared<TurnSignal>();
    // Holds both reads on one signal. Asked one after the other, only the first would be out when
    // the loop goes idle, and the count below would be 1.
    camera->onRead = [answers](std::string) -> Async<void> { co_await answers->wait(); };
    auto reading = spawn(loop, [service = service]() { return service->session().powerZoomData(); });
    loop.runUntilIdle();
    EXPECT_EQ(camera->sent.size(), 2u);
    answers->open();
    EXPECT_EQ(loop.run(reading),
              (CameraPowerZoomData{.status = CameraPowerZoomStatus{.attached = false,
                                                                   .ready = true,
                                                                   .switchPosition = "wide",
                                                                   .moving = true,
                                                                   .location = "middle",
                                                                   .temperature = "normal",
                                                                   .locked = true,
                                                                   .atLimit = false,
                                                                   .batteryOk = true},
                                   .settings = CameraPowerZoomSettings{
                                       .speed = "fast",
                                       .speeds = {"slow", "fast"},
                                       .level = {.value = 4, .min = 1, .max = 16, .step = 1}}}));

    // Answers with parts missing. An empty answer still counts as settings, only with nothing in
    // them, and an ability without speeds gives an empty list of speeds.
    const struct {
        CCAPIPowerZoomSettingValue answer;
        CameraPowerZoomSettings read;
    } partial[] = {
        {{}, {}},
        {{.value = CCAPIPowerZoomSetting{.level = 2}}, {.level = {.value = 2}}},
        {{.value = CCAPIPowerZoomSetting{.speed = "slow"}, .ability = CCAPIPowerZoomSettingAbility{}},
         {.speed = "slow"}},
        {{.ability = CCAPIPowerZoomSettingAbility{.level = CCAPIRangeAbility{.min = 0}}},
         {.level = {.min = 0}}},
    };
    // From here the status read fails in each round while the settings read succeeds, so a failure
    // in one part must not cost the other. Four rounds make four failure records.
    camera->status.reset();
    for (const auto& c : partial) {
        camera->setting = c.answer;
        const CameraPowerZoomData data = loop.run(service->session().powerZoomData());
        EXPECT_EQ(data.status, std::nullopt);
        EXPECT_EQ(data.settings, c.read);
    }
    // The failed status reads were each logged once.
    EXPECT_EQ(readFailures().size(), std::size(partial));
}

// The lens controls through the real client, against the emulated camera.
class CameraZoomEmulatorTest : public testing::CameraEmulatorSessionTest {
protected:
    void SetUp() override {
        std::vector<Emulator::Endpoint> endpoints;
        // The flags follow the requests used below: both control endpoints can be read and posted
        // to, the status can only be read, and the settings are read and changed with PUT.
        endpoints.push_back({"ver100", "shooting/control/zoom", true, true, false, false});
        endpoints.push_back({"ver100", "shooting/control/powerzoom", true, true, false, false});
        endpoints.push_back({"ver100", "devicestatus/powerzoomstatus", true, false, false, false});
        endpoints.push_back({"ver100", "shooting/settings/powerzoom", true, false, true, false});
        connect(endpoints);
    }

    // The zoom requests the camera received, as "<method> <suffix> <body>".
    std::vector<std::string> zoomRequests() const {
        // Keeps only paths containing "zoom", so the requests for connecting and other background
        // work do not disturb the exact lists compared below.
        std::vector<std::string> found;
        for (const auto& request : emulator.requests()) {
            const std::string path = request.path();
            if (path.find("zoom") == std::string::npos) {
                continue;
            }
            // "/ccapi/" is seven characters long, so the search from index 7 finds the slash after
            // the version. In "/ccapi/ver100/shooting/control/zoom" that is index 13, which leaves
            // "shooting/control/zoom".
            found.push_back(request.method + " " + path.substr(path.find("/", 7) + 1) +
                            (request.body.empty() ? "" : " " + request.body));
        }
        return found;
    }
};

TEST_F(CameraZoomEmulatorTest, TheLensControlsReachTheCameraAsItsRequests) {
    emulator.override(
        "/ccapi/ver100/shooting/control/zoom",
        {.body = std::string(R"({"value":250,"ability":{"min":0,"max":1000,"step":1}})"), .times = 1});
    emulator.override("/ccapi/ver100/devicestatus/powerzoomstatus",
                      {.body = std::string(R"({"status":true,"sw":"tele","moving":false,"location":"tele",)"
                                           R"("equip":false,"battery":true,"lock":false,"limit":true,)"
                                           R"("temperature":"normal"})")});
    emulator.override("/ccapi/ver100/shooting/settings/powerzoom",
                      {.body = std::string(R"({"value":{"speed":"slow","level":2}})")});
    EXPECT_EQ(loop.run(service->session().zoomSetting(), 20s),
              (CameraRangeSetting{.value = 250, .min = 0, .max = 1000, .step = 1}));
    const CameraPowerZoomData data = loop.run(service->session().powerZoomData(), 20s);
    // An assertion and not an expectation, because the lines after it dereference the status.
    ASSERT_TRUE(data.status);
    EXPECT_TRUE(data.status->ready);
    EXPECT_FALSE(data.status->attached);
    EXPECT_TRUE(data.status->atLimit);
    // The answer has no ability, so the speeds stay empty and the level has a value but no bounds.
    EXPECT_EQ(data.settings, (CameraPowerZoomSettings{.speed = "slow", .level = {.value = 2}}));

    loop.run(service->session().setZoom(0), 20s);
    loop.run(service->session().setZoom(1000), 20s);
    loop.run(service->session().setPowerZoom("0123456789abcdef", 100), 20s);

    // A stop given while the wide is still in flight at the camera goes out once it is answered;
    // a zoom position meanwhile is refused without a request.
    emulator.override("/ccapi/ver100/shooting/control/powerzoom",
                      {.body = std::string("{}"), .times = 1, .gate = "wide"});
    auto wide = spawn(loop, [service = service]() { return service->session().drivePowerZoom("wide"); });
    // The request needs time to get to the emulator. Waiting until it is the latest zoom request
    // makes sure that "wide" is in flight, and in the snapshot below, before the stop is given.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            const auto sent = zoomRequests();
            return !sent.empty() && sent.back().starts_with("POST shooting/control/powerzoom");
        },
        20s));
    // Taken with "wide" already in it, so a later difference can only come from the stop or the
    // refused position.
    const auto beforeStop = zoomRequests();
    auto stop = spawn(loop, [service = service]() { return service->session().drivePowerZoom("stop"); });
    loop.runUntilIdle();
    EXPECT_EQ(messageOf(loop.failure(service->session().setZoom(500), 20s)),
              "The camera is still handling the last command.");
    EXPECT_FALSE(stop.isFinished());
    // Neither the waiting stop nor the refused position has produced a request so far.
    EXPECT_EQ(zoomRequests(), beforeStop);
    // Lets the emulator answer "wide"; the stop is sent after that and both drives can finish.
    emulator.server().openGate("wide");
    loop.run(wide, 20s);
    loop.run(stop, 20s);

    // The exact list in order: one request for each read and each accepted write, and none for the
    // refused position 500.
    EXPECT_EQ(zoomRequests(),
              (std::vector<std::string>{
                  "GET shooting/control/zoom",
                  "GET devicestatus/powerzoomstatus",
                  "GET shooting/settings/powerzoom",
                  R"(POST shooting/control/zoom {"value":0})",
                  R"(POST shooting/control/zoom {"value":1000})",
                  R"(PUT shooting/settings/powerzoom {"value":{"speed":"0123456789abcdef","level":100}})",
                  R"(POST shooting/control/powerzoom {"value":"wide"})",
                  R"(POST shooting/control/powerzoom {"value":"stop"})",
              }));
}

TEST_F(CameraZoomEmulatorTest, ACameraWithoutTheZoomEndpointsIsNotAskedForThem) {
    emulator.setEndpoints(testing::CameraEmulator::defaultEndpoints());
    // `SetUp` connected while the zoom endpoints were listed, so the session is ended and opened
    // again to work from the changed list.
    loop.run(service->session().disconnect(), 20s);
    ASSERT_EQ(loop.run(service->session().connect(
                           {.host = emulator.address(), .port = emulator.port(), .useTLS = false}),
                       20s)
                  .phase,
              CameraPhase::connected);
    // Missing endpoints give empty results and not errors: no zoom setting, and power zoom data
    // with both parts absent.
    EXPECT_EQ(loop.run(service->session().zoomSetting(), 20s), std::nullopt);
    EXPECT_EQ(loop.run(service->session().powerZoomData(), 20s), CameraPowerZoomData{});
    EXPECT_TRUE(zoomRequests().empty());
}

} // namespace
} // namespace korvane
