/*
 * Drives the camera service through its session and catalog: connecting, saving, discovery, the
 * gate that lets one write reach the camera at a time, teardown, certificate pins and the fallback
 * to HTTP. Tests with the fake camera build a Session, whose make() gives the service scripted
 * parts, then run each call on the test loop and compare the returned state, the published states,
 * the log lines and cameras.json. Calls that are meant to stay pending are spawned, and the loop
 * has to run until idle before their effects are read. The pin test talks to a TLS emulator
 * instead, and the port 443 tests start this same program again inside a network namespace.
 */
#include "CameraTestSupport.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "FakeCameraClient.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/NetworkNamespace.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::FakeCameraClient;

// 08:00 UTC on 2 May 2024.
const auto secondOfMay = std::chrono::sys_days(std::chrono::year(2024) / 5 / 2) + 8h;

// A null error becomes "no error", so an unexpected success shows up as a plain text mismatch
// instead of a rethrow of nothing.
std::string messageOf(const std::exception_ptr& error) {
    return error ? cameraErrorMessage(error) : "no error";
}

// A discovery that reports what the test tells it to, through the callbacks it was started with.
class ScriptedDiscovery final : public CameraDiscovering {
public:
    // Keeps the callbacks for report() and end(). Calling either of those before a start would
    // invoke an empty function, which throws std::bad_function_call.
    Async<void> start(std::function<void(FoundCamera)> found, std::function<void()> finished) override {
        found_ = std::move(found);
        finished_ = std::move(finished);
        ++starts;
        co_return;
    }
    // Only counts. Both callbacks stay in place, so a test can still deliver a finding from a run
    // that has already been stopped.
    Async<void> stop() override {
        ++stops;
        co_return;
    }
    void report(FoundCamera camera) const { found_(std::move(camera)); }
    void end() const { finished_(); }

    int starts = 0;
    int stops = 0;

private:
    std::function<void(FoundCamera)> found_;
    std::function<void()> finished_;
};

// The pieces of one session under test: a loop, a clock, a home folder, a log and what the
// service published.
struct Session {
    // Comes first because the clock's initialiser needs the loop's settler. Members are destroyed
    // in reverse order, so the loop also outlives this struct's hold on the service that was given
    // it.
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    // Logs at debug level into the memory log that records() searches, so `log` has to be declared
    // before it.
    KorvaneLogger logger{LogLevel::debug, {}, {}, log};
    // The options of each client the service asked for, in order. Its size is the number of
    // connect attempts, which tells a single try from a fallback.
    std::vector<CameraClientOptions> opened;
    std::shared_ptr<testing::RecordingCameraOutput> output =
        std::make_shared<testing::RecordingCameraOutput>();
    // A reference into the output, not a copy, so it grows as the service publishes. The output
    // has to be declared before it.
    std::vector<CameraState>& published = output->states;
    std::vector<std::shared_ptr<ScriptedDiscovery>> discoveries;
    std::shared_ptr<CameraService> service;

    // Read once, when make() builds the store. A test that wants another place for the file must
    // set this before make(); a later change would only move where the test looks.
    std::string camerasPath = home / "cameras.json";
    std::string camerasFile() const { return camerasPath; }

    // Builds the service from the given client factory and the given probe for why a camera is
    // unreachable. The factories stored in the service capture this Session by address, so it must
    // stay where it is for as long as the service may call them.
    void make(std::function<std::shared_ptr<CameraClient>(const CameraClientOptions&)> makeClient,
              std::function<Async<std::optional<std::string>>(std::string, int)> cause) {
        CameraService::Dependencies dependencies;
        dependencies.makeClient = [this, makeClient](const CameraClientOptions& options) {
            // Recorded before the factory runs, so an attempt is counted even when making the
            // client throws.
            opened.push_back(options);
            return makeClient(options);
        };
        dependencies.makeDiscovery = [this] {
            // Each run gets a discovery of its own, so discoveries[0] and discoveries[1] can play
            // an ended run against the one that followed it.
            discoveries.push_back(std::make_shared<ScriptedDiscovery>());
            return discoveries.back();
        };
        dependencies.chooseDirectory = []() -> Async<std::optional<std::string>> { co_return std::nullopt; };
        dependencies.unreachableCause = std::move(cause);
        dependencies.clock = clock;
        // A fixed time makes lastUsedAt predictable: a camera saved here carries
        // 2024-05-02T08:00:00.000Z.
        dependencies.now = [] { return secondOfMay; };
        service = CameraService::make(CameraConnectionsStore(camerasFile()), logger, std::move(dependencies),
                                      output, loop);
    }

    // Searches the serialized lines for the whole quoted value. With the closing quote in the
    // pattern, a search for camera.connect does not also match camera.connect_failed.
    std::vector<std::string> records(std::string_view event) const {
        std::vector<std::string> found;
        for (const auto& line : log->lines()) {
            if (line.find("\"event\":\"" + std::string(event) + "\"") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
};

class CameraServiceTest : public ::testing::Test {
protected:
    Session s;
    std::shared_ptr<FakeCameraClient> camera = std::make_shared<FakeCameraClient>();

    void SetUp() override {
        // Every attempt gets the same fake, so its hooks and recorded calls carry over from one
        // connect to the next. The factory reads the member when it is called, and the probe
        // reports no cause.
        s.make([this](const CameraClientOptions&) { return camera; },
               [](std::string, int) -> Async<std::optional<std::string>> { co_return std::nullopt; });
    }

    // For connects that should succeed. Tests that expect an error pass the call to the loop's
    // failure() to get the exception back.
    CameraState connect(CameraConnectRequest request = {
                            .host = "camera.local", .port = 443, .useTLS = true}) {
        return s.loop.run(s.service->session().connect(std::move(request)));
    }

    // A write that holds the gate until `release` opens, noting when it starts and ends.
    Task<int> writer(bool queue, std::string name, std::shared_ptr<TurnSignal> release,
                     std::vector<std::string>& ran) {
        // With `queue` false the write is refused when the gate is taken; with true it waits its
        // turn. The task holds the service, the name and the signal by value but `ran` by
        // reference, so the vector must outlive the task. Its result is 1 once the body has
        // finished.
        auto service = s.service;
        return spawn(s.loop, [service, queue, name, release, &ran]() -> Async<int> {
            co_return co_await service->session().write<int>(
                queue, [name, release, &ran](std::shared_ptr<CameraClient>) -> Async<int> {
                    ran.push_back(name + " starts");
                    co_await release->wait();
                    ran.push_back(name + " ends");
                    co_return 1;
                });
        });
    }
};

TEST_F(CameraServiceTest, ConnectsAndReadsWhatTheCameraOffers) {
    // Chosen to catch loose matching. The first path must not also turn on the power zoom
    // settings, and af/extra must not count as autofocus just because it starts like an autofocus
    // path.
    camera->listed = {"shooting/control/powerzoom", "shooting/control/af/extra", "functions/cardformat"};
    camera->onConnect = []() -> Async<CCAPIConnectionSnapshot> {
        co_return CCAPIConnectionSnapshot{
            .apiVersion = "ver110",
            .device = {.productName = "", .serialNumber = "", .firmwareVersion = "1.2"},
            .lens = CCAPILens{.name = "RF 35mm"}};
    };
    const CameraState state = connect();
    EXPECT_EQ(state.phase, CameraPhase::connected);
    ASSERT_TRUE(state.camera && state.capabilities);
    // The snapshot's product name and serial number are empty strings, and neither may add
    // anything to the summary.
    EXPECT_EQ(*state.camera, (CameraDeviceSummary{.host = "camera.local",
                                                  .port = 443,
                                                  .useTLS = true,
                                                  .firmware = "1.2",
                                                  .lens = "RF 35mm",
                                                  .apiVersion = "ver110"}));
    // Only exact paths count, and no flag brings another.
    EXPECT_TRUE(state.capabilities->powerZoom);
    EXPECT_FALSE(state.capabilities->powerZoomSettings);
    EXPECT_FALSE(state.capabilities->autofocus);
    EXPECT_TRUE(state.capabilities->cardFormat);
    EXPECT_EQ(state.batteryLevel, "full");
    EXPECT_EQ(state.batteryKind, "battery");
    // Published: connecting, then connected.
    ASSERT_GE(s.published.size(), 2u);
    // Only the two ends are fixed, so the service may publish further states between them.
    EXPECT_EQ(s.published.front().phase, CameraPhase::connecting);
    EXPECT_EQ(s.published.back(), state);
}

TEST_F(CameraServiceTest, ARequestThatFailsItsChecksChangesNothing) {
    connect();
    const auto published = s.published.size();
    // Three spaces count as no address. The check has to come before the running session is
    // touched: nothing is published and the camera from the first connect is still connected.
    const auto error = s.loop.failure(s.service->session().connect({.host = "   ", .port = 443}));
    EXPECT_EQ(messageOf(error), "Enter the camera’s address.");
    EXPECT_EQ(s.published.size(), published);
    EXPECT_EQ(s.loop.run(s.service->session().state()).phase, CameraPhase::connected);
}

TEST_F(CameraServiceTest, AFailedConnectEndsFailedWithTheSentenceAndTheCamerasError) {
    camera->onConnect = []() -> Async<CCAPIConnectionSnapshot> { throw CCAPIError::unauthorized(); };
    const auto error =
        s.loop.failure(s.service->session().connect({.host = "camera.local", .port = 443, .useTLS = true}));
    ASSERT_TRUE(error);
    // The caller gets the client's own exception type back, while the state keeps only the
    // sentence made from it.
    EXPECT_THROW(std::rethrow_exception(error), CCAPIError);
    const CameraState state = s.loop.run(s.service->session().state());
    EXPECT_EQ(state.phase, CameraPhase::failed);
    EXPECT_EQ(state.message, cameraErrorMessage(error));
    EXPECT_FALSE(state.camera);
    EXPECT_EQ(s.records("camera.connect_failed").size(), 1u);
    // The battery is not read without a camera, and no port is tried again for a refused login.
    EXPECT_EQ(s.opened.size(), 1u);
}

TEST_F(CameraServiceTest, SavedCredentialsFillInWhatTheRequestLeavesOut) {
    // The record is found by host and port, here camera.local:443, so a request for the same
    // camera can borrow its user name and password.
    testing::writeText(s.camerasFile(),
                       R"({"version":1,"cameras":[{"id":"camera.local:443","host":"camera.local",)"
                       R"("port":443,"useTLS":true,"username":"ada","password":"saved"}]})");
    struct Case {
        std::optional<std::string> username, password;
        std::optional<std::string> usedName, usedPassword;
    };
    // Each row gives what the request brings and then what the client must be opened with. With
    // ada and saved in the file, an empty request uses both, and a typed password alone is joined
    // with the saved name.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "ada", "saved"},
        {std::nullopt, "typed", "ada", "typed"},
        {"bob", "typed", "bob", "typed"},
        // A user name without a password addresses the camera without authentication.
        {"bob", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The rows share one service and one Session, so the list is emptied to make the count
        // below cover this row's connect only.
        s.opened.clear();
        // The spaces around the host have to go before the saved record is looked up; otherwise
        // the first two rows would find no ada.
        connect({.host = " camera.local ",
                 .port = 443,
                 .useTLS = true,
                 .username = c.username,
                 .password = c.password});
        ASSERT_EQ(s.opened.size(), 1u);
        EXPECT_EQ(s.opened[0].host, "camera.local");
        EXPECT_EQ(s.opened[0].username, c.usedName);
        EXPECT_EQ(s.opened[0].password, c.usedPassword);
    }
}

TEST_F(CameraServiceTest, RememberingSavesTheCameraWithoutAnEmptyModel) {
    camera->onConnect = []() -> Async<CCAPIConnectionSnapshot> {
        co_return CCAPIConnectionSnapshot{.apiVersion = "ver100", .device = {.productName = ""}};
    };
    const CameraState state =
        connect({.host = "camera.local", .port = 443, .useTLS = true, .username = "bob", .remember = true});
    ASSERT_EQ(state.saved.size(), 1u);
    // The id is built from host and port, and the time is the fixed one from make().
    EXPECT_EQ(state.saved[0], (SavedCameraConnection{.id = "camera.local:443",
                                                     .host = "camera.local",
                                                     .port = 443,
                                                     .useTLS = true,
                                                     .username = "bob",
                                                     .lastUsedAt = "2024-05-02T08:00:00.000Z"}));
    // Read as raw text because the keys themselves must be missing, not present with an empty
    // value. The quotes in the pattern keep a match to a whole key.
    const std::string file = testing::readText(s.camerasFile());
    EXPECT_EQ(file.find("\"model\""), std::string::npos) << file;
    EXPECT_EQ(file.find("\"password\""), std::string::npos) << file;
}

TEST(CameraServiceSaving, ACameraThatCannotBeRememberedEndsTheSession) {
    // Written without the fixture, whose SetUp would already have called make() with the normal
    // path.
    Session s;
    // The folder of cameras.json is a file: the save cannot write.
    testing::writeText(s.home / "home", "");
    s.camerasPath = s.home / "home/cameras.json";
    auto camera = std::make_shared<FakeCameraClient>();
    s.make([camera](const CameraClientOptions&) { return camera; },
           [](std::string, int) -> Async<std::optional<std::string>> { co_return std::nullopt; });
    // The fake accepts the connect, so the error can only come from the save that follows. That
    // failure fails the whole connect and is what the state's message describes.
    const auto error = s.loop.failure(s.service->session().connect(
        {.host = "camera.local", .port = 443, .useTLS = true, .remember = true}));
    ASSERT_TRUE(error);
    const CameraState state = s.loop.run(s.service->session().state());
    EXPECT_EQ(state.phase, CameraPhase::failed);
    EXPECT_EQ(state.message, cameraErrorMessage(error));
    EXPECT_FALSE(state.camera);
    EXPECT_TRUE(state.saved.empty());
    // The client that did connect is given up too, so later commands find no camera.
    EXPECT_EQ(messageOf(s.loop.failure(s.service->session().requireClient())), "No camera is connected.");
}

TEST_F(CameraServiceTest, TheSavedListIsNewestFirstAndShowsWhatTheFileHolds) {
    // The file lists the oldest first. Record a has no lastUsedAt and must sort last, its empty
    // password must not count as one, and the port 8080.0 must be read as 8080.
    testing::writeText(s.camerasFile(),
                       R"({"version":1,"cameras":[)"
                       R"({"id":"a:1","host":"a","port":1,"useTLS":true,"password":""},)"
                       R"({"id":"b:8080","host":"b","port":8080.0,"useTLS":false,)"
                       R"("lastUsedAt":"2024-05-01T09:00:00.000Z","password":"x","username":"u"},)"
                       R"({"id":"c:443","host":"c","port":443,"useTLS":true,"model":"R5",)"
                       R"("lastUsedAt":"2024-05-02T08:00:00.000Z"}]})");
    const CameraState state = s.loop.run(s.service->catalog().loadSaved());
    ASSERT_EQ(state.saved.size(), 3u);
    EXPECT_EQ(state.saved[0].id, "c:443");
    EXPECT_EQ(state.saved[0].model, "R5");
    EXPECT_EQ(state.saved[1].id, "b:8080");
    EXPECT_EQ(state.saved[1].port, 8080);
    EXPECT_TRUE(state.saved[1].hasPassword);
    EXPECT_EQ(state.saved[1].username, "u");
    EXPECT_EQ(state.saved[2].id, "a:1");
    EXPECT_FALSE(state.saved[2].hasPassword);
    EXPECT_FALSE(state.saved[2].username);
    EXPECT_EQ(state.saved[2].lastUsedAt, "");
    EXPECT_EQ(s.published.back(), state);
}

TEST(CameraSavedList, ARecordShowsOnlyWhatItHoldsInTheRightKind) {
    const auto record = [](std::string json) {
        // Takes the text of one JSON object. Text that parses to another kind has no object to
        // dereference here.
        return StoredCameraConnection(*OrderedJSON::parse(json).objectValue());
    };
    // A value of the wrong kind falls back to its default: the id 7 becomes empty, the port "8080"
    // becomes 0 and "yes" is not true. A number keeps its whole part, so 65536.9 gives 65536, with
    // no limit applied to the port range. The record without a time goes last although it was
    // given first.
    const auto list = CameraCatalog::orderedSaved({
        record(R"({"id":7,"host":"h","port":"8080","useTLS":"yes","username":3,"password":"","model":null})"),
        record(
            R"({"id":"x:65536","host":"x","port":65536.9,"useTLS":true,"lastUsedAt":"2024-05-01T09:00:00.000Z"})"),
    });
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (SavedCameraConnection{.id = "x:65536",
                                              .host = "x",
                                              .port = 65536,
                                              .useTLS = true,
                                              .lastUsedAt = "2024-05-01T09:00:00.000Z"}));
    EXPECT_EQ(list[1], (SavedCameraConnection{.id = "", .host = "h", .port = 0}));
}

TEST_F(CameraServiceTest, ForgettingChecksTheIdentifierAndLeavesAnUnknownOneAlone) {
    connect({.host = "camera.local", .port = 443, .useTLS = true, .remember = true});
    const auto published = s.published.size();
    // An id of 301 characters and an empty one are both refused with the same sentence, and
    // neither publishes a state.
    EXPECT_EQ(messageOf(s.loop.failure(s.service->catalog().forgetSaved(std::string(301, 'a')))),
              "That camera is not saved.");
    EXPECT_EQ(messageOf(s.loop.failure(s.service->catalog().forgetSaved(""))), "That camera is not saved.");
    EXPECT_EQ(s.published.size(), published);
    // A well-formed id that matches no record is not an error: the call succeeds and the one saved
    // camera stays.
    EXPECT_EQ(s.loop.run(s.service->catalog().forgetSaved("other:443")).saved.size(), 1u);
    EXPECT_TRUE(s.loop.run(s.service->catalog().forgetSaved("camera.local:443")).saved.empty());
}

TEST_F(CameraServiceTest, FindingsOfAnEndedRunNeverReachTheList) {
    s.loop.run(s.service->catalog().startDiscovery());
    ASSERT_EQ(s.discoveries.size(), 1u);
    auto first = s.discoveries[0];
    first->report({.host = "10.0.0.2", .port = 443, .useTLS = true, .model = "R6"});
    // The same host and port as the finding before it. The first one wins, so the list keeps one
    // entry with the model R6.
    first->report({.host = "10.0.0.2", .port = 443, .useTLS = true, .model = "R7"});
    // Findings reach the state through the loop, so it has to run before the state is read.
    s.loop.runUntilIdle();
    CameraState state = s.loop.run(s.service->session().state());
    ASSERT_EQ(state.discovered.size(), 1u);
    EXPECT_EQ(state.discovered[0].model, "R6");
    EXPECT_TRUE(state.discovering);

    // Stopping alone publishes nothing; ending publishes discovering false.
    const auto published = s.published.size();
    s.loop.run(s.service->catalog().endDiscovery());
    EXPECT_EQ(s.published.size(), published + 1);
    EXPECT_FALSE(s.published.back().discovering);
    EXPECT_EQ(first->stops, 1);

    s.loop.run(s.service->catalog().startDiscovery());
    auto second = s.discoveries[1];
    // A late finding and a late end from the first run, after the second has started. The finding
    // must not enter the list that the new start emptied, and the end must not switch off
    // `discovering` for the second run.
    first->report({.host = "10.0.0.3", .port = 443, .useTLS = true});
    first->end();
    s.loop.runUntilIdle();
    state = s.loop.run(s.service->session().state());
    EXPECT_TRUE(state.discovered.empty());
    EXPECT_TRUE(state.discovering);

    second->report({.host = "10.0.0.4", .port = 8080});
    second->end();
    s.loop.runUntilIdle();
    state = s.loop.run(s.service->session().state());
    ASSERT_EQ(state.discovered.size(), 1u);
    EXPECT_EQ(state.discovered[0].host, "10.0.0.4");
    EXPECT_FALSE(state.discovering);
    // A run that ended by itself is not stopped again, and a connect keeps the findings listed.
    connect();
    EXPECT_EQ(second->stops, 0);
    EXPECT_EQ(s.loop.run(s.service->session().state()).discovered.size(), 1u);
}

TEST_F(CameraServiceTest, OneCommandChangesTheCameraAtATime) {
    connect();
    std::vector<std::string> ran;
    auto first = std::make_shared<TurnSignal>();
    // Takes the gate and keeps it until `first` opens; the writers below meet a busy camera.
    auto a = writer(false, "a", first, ran);
    s.loop.runUntilIdle();
    // A second refusing write fails at once and runs nothing.
    auto refused = writer(false, "b", std::make_shared<TurnSignal>(), ran);
    EXPECT_EQ(messageOf(s.loop.failure(refused)), "The camera is still handling the last command.");

    std::vector<std::shared_ptr<TurnSignal>> signals;
    std::vector<Task<int>> queued;
    for (int i = 1; i <= 3; ++i) {
        signals.push_back(std::make_shared<TurnSignal>());
        // These may wait, so they line up behind a. Each has its own signal, which lets the test
        // end them one by one.
        queued.push_back(writer(true, "q" + std::to_string(i), signals.back(), ran));
    }
    s.loop.runUntilIdle();
    // Neither the refused write nor the queued ones have run their bodies while a holds the gate.
    EXPECT_EQ(ran, (std::vector<std::string>{"a starts"}));
    first->open();
    s.loop.runUntilIdle();
    for (auto& signal : signals) {
        // By this point the matching writer has started and waits here for its signal. Its end
        // passes the gate to the next in line, which gives q1, q2, q3 in the order they were
        // spawned.
        signal->open();
        s.loop.runUntilIdle();
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"a starts", "a ends", "q1 starts", "q1 ends", "q2 starts",
                                             "q2 ends", "q3 starts", "q3 ends"}));
    EXPECT_EQ(s.loop.run(a), 1);
    for (auto& task : queued) {
        EXPECT_EQ(s.loop.run(task), 1);
    }
}

TEST_F(CameraServiceTest, ACommandEndingAfterAReconnectCannotFreeTheNewSessionsGate) {
    connect();
    std::vector<std::string> ran;
    auto old = std::make_shared<TurnSignal>();
    // Still suspended in its body when the session is disconnected below, so its release of the
    // gate comes after a new session has begun.
    auto stale = writer(false, "old", old, ran);
    s.loop.runUntilIdle();
    s.loop.run(s.service->session().disconnect());
    connect();
    auto current = std::make_shared<TurnSignal>();
    auto holding = writer(false, "new", current, ran);
    s.loop.runUntilIdle();
    old->open();
    // The old write still runs to its end and returns its value. Only its effect on the gate must
    // be lost.
    EXPECT_EQ(s.loop.run(stale), 1);
    // The new session's command still holds the gate.
    auto refused = writer(false, "refused", std::make_shared<TurnSignal>(), ran);
    EXPECT_EQ(messageOf(s.loop.failure(refused)), "The camera is still handling the last command.");
    current->open();
    EXPECT_EQ(s.loop.run(holding), 1);
    // Opened beforehand, so this writer does not pause. It gets in only if the current holder
    // freed the gate when it ended.
    auto open = std::make_shared<TurnSignal>();
    open->open();
    EXPECT_EQ(s.loop.run(writer(false, "after", open, ran)), 1);
}

TEST_F(CameraServiceTest, TeardownWaitsBoundedForASilentReleaseAndFailsTheWaitingWriters) {
    connect();
    // Leaves the shutter half pressed, which gives the disconnect below something to release.
    s.loop.run(s.service->session().pressShutter(CameraShutterAction::halfPress, true));
    EXPECT_EQ(s.loop.run(s.service->session().state()).shutterHeld, CameraShutterPhase::halfPress);
    auto silence = std::make_shared<TurnSignal>();
    // Set only after the press, so the press is answered and the release is the call that hangs.
    camera->onShutter = [silence](std::string) -> Async<void> { co_await silence->wait(); };

    std::vector<std::string> ran;
    auto holder = std::make_shared<TurnSignal>();
    auto holding = writer(false, "holder", holder, ran);
    // The signals of both waiting writers are never opened. They can end only by being failed at
    // teardown.
    auto waiting1 = writer(true, "w1", std::make_shared<TurnSignal>(), ran);
    auto waiting2 = writer(true, "w2", std::make_shared<TurnSignal>(), ran);
    s.loop.runUntilIdle();

    auto ending = spawn(s.loop, [service = s.service]() { return service->session().disconnect(); });
    s.loop.runUntilIdle();
    // The wait for the release lasts 1500 ms on the manual clock: after 1499 ms the disconnect is
    // still pending, and one more millisecond ends it. Without that limit a silent camera would
    // block the teardown for good.
    s.clock->advance(1499ms);
    EXPECT_FALSE(ending.isFinished());
    s.clock->advance(1ms);
    const CameraState state = s.loop.run(ending);
    EXPECT_EQ(state.phase, CameraPhase::idle);
    EXPECT_FALSE(state.shutterHeld);
    EXPECT_EQ(messageOf(s.loop.failure(waiting1)), "No camera is connected.");
    EXPECT_EQ(messageOf(s.loop.failure(waiting2)), "No camera is connected.");
    // The waiting writers failed without their bodies ever starting.
    EXPECT_EQ(ran, (std::vector<std::string>{"holder starts"}));
    const auto calls = camera->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "shutterButtonManual release"), 1);

    // What the camera still owes ends without touching the next session.
    silence->open();
    // The holder outlives its session and still returns 1, but its end must not bring a client
    // back.
    holder->open();
    EXPECT_EQ(s.loop.run(holding), 1);
    EXPECT_EQ(messageOf(s.loop.failure(s.service->session().requireClient())), "No camera is connected.");
}

TEST(CameraServicePins, AChangedCertificateFailsTheConnectUntilTheCameraIsForgotten) {
    testing::TemporaryDirectory data;
    testing::CameraEmulator emulator({.tls = true, .authentication = false});
    Session s;
    const CameraCertificatePins pins(data / "camera-certificates.json");
    // Takes the application's own dependencies, bound to the pins file in this test's folder. Only
    // discovery and the folder choice are replaced. The connects are real, hence the limits of 20
    // seconds.
    auto dependencies = CameraService::applicationDependencies(pins);
    dependencies.makeDiscovery = [] { return std::shared_ptr<CameraDiscovering>(); };
    dependencies.chooseDirectory = []() -> Async<std::optional<std::string>> { co_return std::nullopt; };
    // No output is given, so nothing is recorded as published and the state is asked for instead.
    s.service = CameraService::make(CameraConnectionsStore(s.camerasFile()), s.logger,
                                    std::move(dependencies), {}, s.loop);
    const CameraConnectRequest request{
        .host = emulator.address(), .port = emulator.port(), .useTLS = true, .remember = true};
    const std::string id = CameraCertificatePins::connectionID(request.host, request.port);

    EXPECT_EQ(s.loop.run(s.service->session().connect(request), 20s).phase, CameraPhase::connected);
    const auto first = pins.pin(id);
    ASSERT_TRUE(first);
    // The pin is the application's, never in the file the command-line tool owns.
    EXPECT_EQ(testing::readText(s.camerasFile()).find(*first), std::string::npos);
    // The session's event poll is counted before the certificate changes.
    ASSERT_TRUE(s.loop.runUntil(
        [&] {
            // The poll arrives at a time of its own. If it came after `before` was taken, the
            // count would change for a reason that has nothing to do with the refused connect.
            const auto requests = emulator.requests();
            return std::any_of(requests.begin(), requests.end(), [](const auto& request) {
                return request.target.find("/event/polling") != std::string::npos;
            });
        },
        20s));

    emulator.replaceCertificate();
    const auto before = emulator.requests().size();
    EXPECT_TRUE(s.loop.failure(s.service->session().connect(request), 20s));
    // An unchanged count shows that the connect stopped before any HTTP request reached the camera
    // with the new certificate.
    EXPECT_EQ(emulator.requests().size(), before);
    const CameraState failed = s.loop.run(s.service->session().state());
    EXPECT_EQ(failed.phase, CameraPhase::failed);
    ASSERT_TRUE(failed.message);
    EXPECT_NE(failed.message->find("certificate has changed"), std::string::npos) << *failed.message;
    // The failed attempt must leave the old pin. Were it replaced, a second try would accept the
    // changed certificate without a word.
    EXPECT_EQ(pins.pin(id), first);

    // Forgetting the camera removes its pin along with the saved record, so the next connect pins
    // whatever certificate it meets.
    s.loop.run(s.service->catalog().forgetSaved(id));
    EXPECT_FALSE(pins.pin(id));
    EXPECT_EQ(s.loop.run(s.service->session().connect(request), 20s).phase, CameraPhase::connected);
    EXPECT_TRUE(pins.pin(id));
    EXPECT_NE(pins.pin(id), first);
    s.loop.run(s.service->shutdown(), 20s);
}

// The camera of the emulator inside a network namespace of the test's own: nothing listens on 443
// there, so the connect meets a refusal and tries plain HTTP on 8080. The client's network threads
// are shared by the process and start on first use, so the session runs in a process of its own
// that starts inside the namespace: every socket it opens is there.
constexpr const char* insideVariable = "KORVANE_CAMERA_SESSION_IN_NAMESPACE";

// Runs the named test of CameraServiceInNamespace in a child process and fails with the child's
// output. A skip returns from this function only, so callers should do nothing after it.
void runInsideANamespace(const std::string& test) {
    if (auto reason = testing::NetworkNamespace::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    testing::NetworkNamespace space;
    // This very program, even when its file was replaced since it started.
    const std::string self = "/proc/" + std::to_string(::getpid()) + "/exe";
    const auto result =
        testing::runCommand({"ip", "netns", "exec", space.name(), "env", std::string(insideVariable) + "=1",
                             self, "--gtest_filter=CameraServiceInNamespace." + test},
                            {}, 60s);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The exit code is not enough: a filter that matches nothing, or a test that skips itself,
    // also exits with 0. The line with one passed test proves that the body ran.
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test."), std::string::npos) << result.output;
}

// What runs in the namespace: a camera on 127.0.0.1:8080 and a session with the real client and probe.
void withCameraOn8080(const std::function<void(Session&)>& body) {
    // Declared before the session, so the camera is still there while the session shuts down.
    testing::CameraEmulator emulator(
        {.address = "127.0.0.1", .port = 8080, .tls = false, .authentication = false});
    Session session;
    session.make([](const CameraClientOptions& options) { return makeClient(options); },
                 [](std::string host, int port) { return unreachableCause(std::move(host), port); });
    // An ASSERT that fails inside the body returns from the body only, so the shutdown below still
    // runs.
    body(session);
    session.loop.run(session.service->shutdown(), 20s);
}

class CameraServiceInNamespace : public ::testing::Test {
protected:
    void SetUp() override {
        // A normal run of the whole program also reaches these tests. Without the variable, which
        // the parent sets for its child, they skip before connecting to ports 443 and 8080 of the
        // real machine.
        if (std::getenv(insideVariable) == nullptr) {
            GTEST_SKIP() << "runs only inside the namespace its parent test makes";
        }
    }
};

TEST(CameraServiceNetworkTest, ARefusedHTTPSPortFallsBackToPlainHTTPOn8080) {
    // The text must equal the name of the fixture's test, because it becomes the child's filter.
    runInsideANamespace("ARefusedHTTPSPortFallsBackToPlainHTTPOn8080");
}

TEST_F(CameraServiceInNamespace, ARefusedHTTPSPortFallsBackToPlainHTTPOn8080) {
    withCameraOn8080([](Session& s) {
        const CameraState state =
            s.loop.run(s.service->session().connect(
                           {.host = "127.0.0.1", .port = 443, .useTLS = true, .remember = true}),
                       20s);
        EXPECT_EQ(state.phase, CameraPhase::connected);
        ASSERT_TRUE(state.camera);
        // The state describes the address that answered, not the one asked for.
        EXPECT_EQ(state.camera->port, 8080);
        EXPECT_FALSE(state.camera->useTLS);
        const auto failed = s.records("camera.connect_failed");
        // The refused first attempt is logged although the connect as a whole succeeds.
        ASSERT_EQ(failed.size(), 1u);
        // Matches the fields in their written order and stops at the opening quote of `err`, which
        // leaves the error's wording free.
        EXPECT_NE(failed[0].find(R"("event":"camera.connect_failed","host":"127.0.0.1","port":443,)"
                                 R"("useTLS":true,"authenticated":false,"err":")"),
                  std::string::npos)
            << failed[0];
        // The detail is the cause found by the probe for the port that was asked for first.
        EXPECT_NE(failed[0].find(R"("detail":"connect ECONNREFUSED 127.0.0.1:443")"), std::string::npos)
            << failed[0];
        // The camera is saved under the port that worked, so its id ends in 8080 and TLS is off.
        // The comparison covers the whole text, so key order, indentation and the last line break
        // count too, and no user name or password key may appear.
        EXPECT_EQ(testing::readText(s.camerasFile()), "{\n"
                                                      "  \"version\": 1,\n"
                                                      "  \"cameras\": [\n"
                                                      "    {\n"
                                                      "      \"id\": \"127.0.0.1:8080\",\n"
                                                      "      \"host\": \"127.0.0.1\",\n"
                                                      "      \"port\": 8080,\n"
                                                      "      \"useTLS\": false,\n"
                                                      "      \"model\": \"Loopback Camera\",\n"
                                                      "      \"lastUsedAt\": \"2024-05-02T08:00:00.000Z\"\n"
                                                      "    }\n"
                                                      "  ]\n"
                                                      "}\n");
    });
}

TEST(CameraServiceNetworkTest, WithAUserNameAndPasswordARefusalIsNotTriedAgain) {
    runInsideANamespace("WithAUserNameAndPasswordARefusalIsNotTriedAgain");
}

TEST_F(CameraServiceInNamespace, WithAUserNameAndPasswordARefusalIsNotTriedAgain) {
    withCameraOn8080([](Session& s) {
        const auto error = s.loop.failure(
            s.service->session().connect(
                {.host = "127.0.0.1", .port = 443, .useTLS = true, .username = "ada", .password = "secret"}),
            20s);
        ASSERT_TRUE(error);
        // One client only: with credentials in the request, the session does not go on to plain
        // HTTP on 8080, even though a camera is listening there.
        EXPECT_EQ(s.opened.size(), 1u);
        EXPECT_EQ(s.records("camera.connect_failed").size(), 1u);
        const CameraState state = s.loop.run(s.service->session().state());
        EXPECT_EQ(state.phase, CameraPhase::failed);
        // The sentence is built from the error together with the probe's cause, so it differs from
        // the one the error alone would give.
        EXPECT_EQ(state.message, cameraErrorMessage(error, "connect ECONNREFUSED 127.0.0.1:443"));
    });
}

} // namespace
} // namespace korvane
