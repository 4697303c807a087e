/*
 * Runs a camera service session against scripted cameras and checks what its info, controls and
 * endpoint-diagnostics calls request and return. Most tests use an in-memory client that records
 * each status or function request, can hold it at a gate named after its endpoint, and then
 * answers or refuses it; the last two go through the real client to an emulator. A test first
 * scripts the answers and the listed endpoints, connects, runs one operation on the test loop, and
 * then compares the recorded requests, the returned data and often the logged read failures.
 * Requests made while connecting are cleared or skipped by an offset, so the assertions see those
 * of the operation alone.
 */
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

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;

// What the memory camera answers; a key or field missing from a map is refused like an endpoint
// the camera does not have.
struct Answers {
    // The grip comes first and the body second, so a level of "80" proves the entry was picked by
    // its position and not by its place in the list. The info cases alter index 1, the body's
    // entry.
    CCAPIBatteryList batteries{{
        {.position = "grip", .name = "Grip cell", .kind = "battery", .level = "20", .quality = "bad"},
        {.position = "camera", .name = "Body cell", .kind = "battery", .level = "80", .quality = "good"},
    }};
    // Shares no value with the two list entries: a level of "full" can only have come from the
    // single-battery endpoint.
    CCAPIBattery battery{.name = "Single cell", .kind = "ac_adapter", .level = "full", .quality = "normal"};
    CCAPITemperature temperature{.status = "warning"};
    CCAPIStorageList storage{{
        {.name = "card1",
         .path = "/ccapi/ver100/contents/card1",
         .accessCapability = "readwrite",
         .maxSize = 64'000'000'000,
         .spaceSize = 12'000'000'000,
         .contentsNumber = 321},
        {.name = "card2"},
    }};
    CCAPIRecordable recordable{.stillImage = 999, .movieDuration = 5400};
    CCAPIDateTime dateTime{.datetime = "Tue, 29 Dec 2026 18:50:00 +0100", .dst = false};
    // The name differs from the "Session Lens" handed over on connecting, which lets a test tell a
    // fresh lens read from the name the session already had.
    CCAPILens lens{.name = "Zoom 24-70mm", .mount = true};
    CCAPICurrentStorage currentStorage{.name = "card1", .path = "/ccapi/ver100/contents/card1"};
    CCAPICurrentDirectory currentDirectory{.name = "101EMU", .path = "/ccapi/ver100/contents/card1/101EMU"};
    CCAPIPowerZoomStatus powerZoom{.status = true,
                                   .sw = "pz",
                                   .moving = false,
                                   .location = "wide",
                                   .equip = true,
                                   .battery = true,
                                   .lock = false,
                                   .limit = true,
                                   .temperature = "normal"};
    // These four maps start empty, so each identity, function, number or file-name part is refused
    // until a test adds its key.
    std::map<CameraIdentityField, std::string> identities;
    std::map<std::string, CCAPISettingValue<std::string>> functions;
    std::map<std::string, CCAPIMovieNumber> numbers;
    std::map<CameraFileNamePart, std::string> fileNames;
};

// A camera in memory whose status and function requests are recorded by endpoint in the order
// they start; while `holding`, each waits until the test opens its endpoint.
class StatusCamera final : public testing::FakeCameraClient {
public:
    Answers answers;
    // Endpoints to refuse. answerFrom() adds to this set as well, and nothing in the class takes
    // an entry out again; a test that reuses the camera has to clear it. Being a set, it iterates
    // in sorted order, which the info cases rely on when they compare it with the sorted log.
    std::set<std::string> failing;
    bool holding = false;
    std::vector<std::string> requests;
    // Requests started but not yet answered or refused; `peak` is the highest value this has
    // reached. Neither is reset by connect(), so a test interested in one phase has to set `peak`
    // itself.
    int inFlight = 0;
    int peak = 0;
    // Listing requests are counted here and do not appear in `requests`, so a test that wants to
    // prove no request was made has to check both.
    int listings = 0;
    // Replaceable by a test, for example to hold the listing at a gate or to make it throw. The
    // count in `listings` goes up before this runs, so failed listings count too.
    std::function<Async<CCAPIEndpointListing>()> onListEndpoints = []() -> Async<CCAPIEndpointListing> {
        co_return CCAPIEndpointListing{
            {"ver100", {{.path = "/ccapi/ver100/devicestatus/battery", .get = true}}}};
    };

    void open(const std::string& endpoint) { gate(endpoint)->open(); }
    // Clears `holding` before opening the gates: a request that starts because a released one has
    // finished then passes straight through and does not wait at a new gate nobody would open.
    void openAll() {
        holding = false;
        for (auto& [endpoint, signal] : gates_) {
            signal->open();
        }
    }

    Async<CCAPIBatteryList> batteryList() override {
        return answer("devicestatus/batterylist", answers.batteries);
    }
    Async<CCAPIBattery> battery() override { return answer("devicestatus/battery", answers.battery); }
    Async<CCAPITemperature> temperature() override {
        return answer("devicestatus/temperature", answers.temperature);
    }
    Async<CCAPIStorageList> storage() override { return answer("devicestatus/storage", answers.storage); }
    Async<CCAPIRecordable> recordable() override {
        return answer("shooting/information/recordable", answers.recordable);
    }
    Async<CCAPIDateTime> dateTime() override { return answer("functions/datetime", answers.dateTime); }
    Async<CCAPILens> lens() override { return answer("devicestatus/lens", answers.lens); }
    Async<CCAPICurrentStorage> currentStorage() override {
        return answer("devicestatus/currentstorage", answers.currentStorage);
    }
    Async<CCAPICurrentDirectory> currentDirectory() override {
        return answer("devicestatus/currentdirectory", answers.currentDirectory);
    }
    Async<CCAPIPowerZoomStatus> powerZoomStatus() override {
        return answer("devicestatus/powerzoomstatus", answers.powerZoom);
    }
    Async<std::string> identity(CameraIdentityField field) override {
        return answerFrom("functions/registeredname/" + std::string(rawValue(field)), answers.identities,
                          field);
    }
    Async<CCAPISettingValue<std::string>> functionValue(std::string key) override {
        return answerFrom("functions/" + key, answers.functions, key);
    }
    Async<CCAPIMovieNumber> movieFileNumber(std::string key) override {
        return answerFrom("functions/" + key, answers.numbers, key);
    }
    // Recorded under the path that endpointPath() gives for the part, such as
    // "functions/filename/stills/usersetting2", so a part is gated and refused by the same kind of
    // name as any other endpoint.
    Async<std::string> fileNamePart(CameraFileNamePart part) override {
        return answerFrom(std::string(endpointPath(part)), answers.fileNames, part);
    }
    Async<CCAPIEndpointListing> listEndpoints() override {
        ++listings;
        return onListEndpoints();
    }

private:
    // Returns the one signal shared by the request and the test, whichever asks first. Indexing
    // the map inserts a null pointer for a new endpoint, which is filled in through the reference.
    std::shared_ptr<TurnSignal> gate(const std::string& endpoint) {
        auto& signal = gates_[endpoint];
        if (!signal) {
            signal = std::make_shared<TurnSignal>();
        }
        return signal;
    }
    // Every status and function read ends up here. Endpoint and value are taken by value so that
    // they live in the coroutine's own frame while it waits; a later change to `answers` does not
    // alter a read that is already held.
    template <class T> Async<T> answer(std::string endpoint, T value) {
        requests.push_back(endpoint);
        // Counts this request before it can wait, so `peak` includes requests that are held. With
        // three others in flight, the fourth raises it to 4.
        peak = std::max(peak, ++inFlight);
        if (holding) {
            const auto signal = gate(endpoint);
            co_await signal->wait();
        }
        // Lowered before the refusal is thrown, so a refused request leaves the count just as an
        // answered one does. The refusal is decided after the gate, which means a refused read is
        // recorded and held like the rest.
        --inFlight;
        if (failing.contains(endpoint)) {
            throw CCAPIError::notActivated("refused: " + endpoint);
        }
        co_return value;
    }
    // Looks the key up and refuses its endpoint if the map has none. This is a plain function, not
    // a coroutine, so the references are used up before it returns and only copies reach answer().
    // The T{} passed for a missing key is never seen, since answer() throws first.
    template <class T, class Key>
    Async<T> answerFrom(std::string endpoint, const std::map<Key, T>& values, const Key& key) {
        const auto found = values.find(key);
        if (found == values.end()) {
            failing.insert(endpoint);
        }
        return answer(std::move(endpoint), found == values.end() ? T{} : found->second);
    }

    std::map<std::string, std::shared_ptr<TurnSignal>> gates_;
};

// The order matters: info() is expected to start these reads exactly so, and the wave test holds
// back the last one to show that nothing of the second wave starts early.
const std::vector<std::string> firstWave{"devicestatus/batterylist",        "devicestatus/battery",
                                         "devicestatus/temperature",        "devicestatus/storage",
                                         "shooting/information/recordable", "functions/datetime"};
const std::vector<std::string> secondWave{"devicestatus/lens", "devicestatus/currentstorage",
                                          "devicestatus/currentdirectory", "devicestatus/powerzoomstatus"};

// A session over the memory camera, on the test's loop.
class CameraStatusTest : public ::testing::Test {
protected:
    // Declared first because the clock is built from it. Members are destroyed in reverse order,
    // so the service goes before the camera, the log, the clock and the loop.
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::debug, {}, {}, log};
    std::shared_ptr<StatusCamera> camera = std::make_shared<StatusCamera>();
    std::shared_ptr<CameraService> service;

    void SetUp() override {
        // The five reads of info() that depend on the listing. The others, such as
        // "devicestatus/battery" and "functions/datetime", are requested even though they are not
        // named here.
        camera->listed = {"devicestatus/batterylist", "devicestatus/lens", "devicestatus/currentstorage",
                          "devicestatus/currentdirectory", "devicestatus/powerzoomstatus"};
        // Supplies the model, the API version and the fallback lens name that later show up in the
        // device summary.
        camera->onConnect = []() -> Async<CCAPIConnectionSnapshot> {
            co_return CCAPIConnectionSnapshot{.apiVersion = "ver100",
                                              .device = {.productName = "Memory Camera"},
                                              .lens = CCAPILens{.name = "Session Lens", .mount = true}};
        };
        // The factory hands out the same camera for every connection. A test can therefore keep
        // using `camera` after a second connect(), and its counters run on across sessions.
        service = CameraService::make(
            CameraConnectionsStore(home / "cameras.json"), logger,
            testing::sessionDependencies([this](const CameraClientOptions&) { return camera; }, clock), {},
            loop);
    }
    // Shutting down is itself asynchronous, so it is run to its end on the loop while the loop and
    // the camera still exist.
    void TearDown() override { loop.run(service->shutdown()); }

    void connect() {
        const CameraState state =
            loop.run(service->session().connect({.host = "camera.local", .port = 8080, .useTLS = false}));
        ASSERT_EQ(state.phase, CameraPhase::connected);
        // Drops whatever was requested while connecting. Only this list is emptied; `listings`,
        // `peak` and `failing` keep their values.
        camera->requests.clear();
    }
    // Collects the endpoint of every read-failure record, in log order and since the start of the
    // test. It searches the text of each line, so it depends on the event and endpoint fields
    // being written exactly as spelled here, without a space after the colon.
    std::vector<std::string> failedEndpoints() const {
        std::vector<std::string> found;
        for (const auto& line : log->lines()) {
            const auto at = line.find("\"endpoint\":\"");
            if (line.find("\"event\":\"camera.read_failed\"") != std::string::npos &&
                at != std::string::npos) {
                // 12 is the length of the text searched for, quotes and colon included. From
                // "endpoint":"devicestatus/lens" the part up to the next quote is kept:
                // devicestatus/lens.
                const auto start = at + 12;
                found.push_back(line.substr(start, line.find('"', start) - start));
            }
        }
        return found;
    }
};

// Leaves out connect() on purpose of the case: all three operations must fail with the same
// service error, and neither a read nor a listing may reach the camera.
TEST_F(CameraStatusTest, WithoutACameraEveryOperationFailsBeforeAnyRequest) {
    for (const auto& failure :
         {loop.failure(service->session().info()), loop.failure(service->session().controls()),
          loop.failure(service->session().endpointDiagnostics())}) {
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const CameraServiceError& error) {
            EXPECT_EQ(error.kind(), CameraServiceError::Kind::invalidRequest);
            // One side is made a std::string so that the texts are compared and not two pointers.
            EXPECT_EQ(std::string(error.what()), cameraMessages::noCamera);
        } catch (...) {
            ADD_FAILURE() << "not the service's own error";
        }
    }
    EXPECT_TRUE(camera->requests.empty());
    EXPECT_EQ(camera->listings, 0);
}

// Steps through info() with every request held at its gate, so the moment at which each wave
// starts can be seen. The second wave must not begin until the last read of the first has ended.
TEST_F(CameraStatusTest, InfoReadsSixThenFourInTheirOrderAndFillsEveryField) {
    connect();
    // Set after connecting, so the requests of the connection itself are not held.
    camera->holding = true;
    auto info = spawn(loop, [&]() -> Async<CameraInfoData> { co_return co_await service->session().info(); });
    loop.runUntilIdle();
    EXPECT_EQ(camera->requests, firstWave);
    // Opens five of the six gates and leaves "functions/datetime" waiting.
    for (std::size_t i = 0; i + 1 < firstWave.size(); ++i) {
        camera->open(firstWave[i]);
    }
    loop.runUntilIdle();
    // This count is what proves the wait. With one read still held, four early ones would bring
    // the number in flight to only 5, and the peak of 6 checked below would not reveal them.
    EXPECT_EQ(camera->requests.size(), firstWave.size()) << "the second wave waits for the whole first";
    camera->open(firstWave.back());
    loop.runUntilIdle();
    std::vector<std::string> both = firstWave;
    both.insert(both.end(), secondWave.begin(), secondWave.end());
    EXPECT_EQ(camera->requests, both);
    EXPECT_EQ(camera->peak, 6);
    camera->openAll();
    const CameraInfoData data = loop.run(info);

    // The lens is the name just read from the camera, not the session's. Model and API version
    // come from the connection snapshot, host and port from the connect call.
    CameraDeviceSummary device{.host = "camera.local",
                               .port = 8080,
                               .model = "Memory Camera",
                               .lens = "Zoom 24-70mm",
                               .apiVersion = "ver100"};
    // Compared as a whole, so a field filled wrongly or filled without being expected fails the
    // test. The second card has only a name, and its remaining fields must stay at their defaults.
    const CameraInfoData expected{
        .device = device,
        // The camera's own battery, not the grip's first entry.
        .batteryLevel = "80",
        .batteryKind = "battery",
        .batteryQuality = "good",
        .temperatureStatus = "warning",
        .storages = {{.name = "card1",
                      .maxSizeBytes = 64'000'000'000,
                      .freeSizeBytes = 12'000'000'000,
                      .contentsCount = 321,
                      .accessCapability = "readwrite"},
                     {.name = "card2"}},
        .recordable = CameraRecordable{.stillImage = 999, .movieDuration = 5400},
        .dateTime = "Tue, 29 Dec 2026 18:50:00 +0100",
        .lensMounted = true,
        .recordingStorage = "card1",
        .recordingDirectory = "101EMU",
        .powerZoom = CameraPowerZoomStatus{.attached = true,
                                           .ready = true,
                                           .switchPosition = "pz",
                                           .moving = false,
                                           .location = "wide",
                                           .temperature = "normal",
                                           .locked = false,
                                           .atLimit = true,
                                           .batteryOk = true},
    };
    EXPECT_EQ(data, expected);
    EXPECT_TRUE(failedEndpoints().empty());
}

TEST_F(CameraStatusTest, InfoLeavesOutWhatTheCameraLacksOrRefuses) {
    connect();
    // Each case changes the fresh answers or the set of refused endpoints, then checks the info
    // that results. A refused read is never an error of the whole call: its fields are left out
    // and the others stand.
    const struct {
        const char* name;
        std::function<void(StatusCamera&)> change;
        std::function<void(const CameraInfoData&)> check;
    } cases[] = {
        {"an empty battery list gives the single battery",
         [](StatusCamera& c) { c.answers.batteries.batteryList.clear(); },
         [](const CameraInfoData& d) {
             // All three fields move to the single battery together; none is left over from the
             // list.
             EXPECT_EQ(d.batteryLevel, "full");
             EXPECT_EQ(d.batteryKind, "ac_adapter");
             EXPECT_EQ(d.batteryQuality, "normal");
         }},
        {"no entry of the camera's own gives the first",
         [](StatusCamera& c) { c.answers.batteries.batteryList[1].position = "grip2"; },
         [](const CameraInfoData& d) { EXPECT_EQ(d.batteryLevel, "20"); }},
        {"an empty quality is absent",
         [](StatusCamera& c) { c.answers.batteries.batteryList[1].quality = ""; },
         [](const CameraInfoData& d) {
             // Only the quality goes missing. It is not filled in from the grip's "bad" or the
             // single battery's "normal", so values of different batteries are not mixed.
             EXPECT_EQ(d.batteryLevel, "80");
             EXPECT_EQ(d.batteryKind, "battery");
             EXPECT_EQ(d.batteryQuality, std::nullopt);
         }},
        {"no battery answer at all",
         [](StatusCamera& c) {
             // Both battery reads belong to the first wave and are made whether or not the other
             // succeeds, so this case expects two failure records.
             c.failing = {"devicestatus/batterylist", "devicestatus/battery"};
         },
         [](const CameraInfoData& d) {
             EXPECT_EQ(d.batteryLevel, std::nullopt);
             EXPECT_EQ(d.batteryKind, std::nullopt);
         }},
        {"an adapter that is not attached", [](StatusCamera& c) { c.answers.powerZoom.equip = false; },
         [](const CameraInfoData& d) { EXPECT_EQ(d.powerZoom, std::nullopt); }},
        {"a lens without a name keeps the session's and one without mount state",
         [](StatusCamera& c) { c.answers.lens = {.name = "", .mount = std::nullopt}; },
         [](const CameraInfoData& d) {
             // An empty name counts as no answer, and the name from the connection stays. The
             // mount state has no such fallback, although the session's lens says it is mounted.
             EXPECT_EQ(d.device.lens, "Session Lens");
             EXPECT_EQ(d.lensMounted, std::nullopt);
         }},
        {"a failed storage read gives no cards and an empty clock none",
         [](StatusCamera& c) {
             c.failing = {"devicestatus/storage"};
             c.answers.dateTime.datetime = "";
             c.answers.temperature.status = "";
         },
         [](const CameraInfoData& d) {
             // A refused storage read gives an empty list, not a missing value. Empty texts are
             // treated by field: the clock's becomes absent, while the temperature's is kept as it
             // is.
             EXPECT_TRUE(d.storages.empty());
             EXPECT_EQ(d.dateTime, std::nullopt);
             EXPECT_EQ(d.temperatureStatus, "") << "the temperature is passed on as read";
             EXPECT_EQ(d.recordable, (CameraRecordable{.stillImage = 999, .movieDuration = 5400}));
         }},
        {"every read refused",
         [](StatusCamera& c) {
             // Refuses all ten reads of both waves, so this case alone expects ten failure
             // records.
             c.failing.insert(firstWave.begin(), firstWave.end());
             c.failing.insert(secondWave.begin(), secondWave.end());
         },
         [](const CameraInfoData& d) {
             // Takes the device from the result and leaves everything else at its default, so the
             // comparison shows that nothing but the device was filled. The host is checked
             // separately because the device was copied from the data under test.
             CameraInfoData onlyDevice;
             onlyDevice.device = d.device;
             EXPECT_EQ(d, onlyDevice);
             EXPECT_EQ(d.device.host, "camera.local");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one session and one camera, so answers and refusals are put back before
        // each change; otherwise one case would leak into the next.
        camera->answers = Answers{};
        camera->failing.clear();
        c.change(*camera);
        const auto failing = camera->failing;
        // The log keeps growing over the cases, so only records after this point belong to the
        // current one. The case without any battery answer leaves 2, the storage case adds 1, and
        // the last case therefore starts at 3.
        const std::size_t before = failedEndpoints().size();
        c.check(loop.run(service->session().info()));
        // One record for each refused read, naming its endpoint.
        const auto all = failedEndpoints();
        std::vector<std::string> failed(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // Records arrive in the order the reads failed. Sorting brings them into the order of the
        // set, and comparing whole lists also catches an endpoint logged twice.
        std::sort(failed.begin(), failed.end());
        EXPECT_EQ(failed, std::vector<std::string>(failing.begin(), failing.end()));
    }
}

TEST_F(CameraStatusTest, InfoAsksOnlyForListedOptionalEndpoints) {
    // Nothing optional listed: the five listing-bound reads cost no request.
    camera->listed = {};
    connect();
    const CameraInfoData data = loop.run(service->session().info());
    // The first wave without "devicestatus/batterylist", and nothing of the second. Skipped reads
    // leave no failure record either, unlike refused ones.
    EXPECT_EQ(
        camera->requests,
        (std::vector<std::string>{"devicestatus/battery", "devicestatus/temperature", "devicestatus/storage",
                                  "shooting/information/recordable", "functions/datetime"}));
    EXPECT_EQ(data.batteryLevel, "full");
    EXPECT_EQ(data.powerZoom, std::nullopt);
    // Absent even though the lens handed over on connecting is mounted: the mount state is taken
    // from the lens read alone.
    EXPECT_EQ(data.lensMounted, std::nullopt);
    EXPECT_EQ(data.recordingStorage, std::nullopt);
    EXPECT_TRUE(failedEndpoints().empty());
}

// Calls made during a listing must share it, and later calls must reuse its result, until a new
// session begins.
TEST_F(CameraStatusTest, TheEndpointListIsAskedOncePerSessionWhileItSucceeds) {
    connect();
    // Holds the listing open so that the second call arrives while the first is still waiting for
    // it. Without the gate the first could finish early, and the test would show only the reuse of
    // a finished list.
    auto gate = std::make_shared<TurnSignal>();
    camera->onListEndpoints = [gate]() -> Async<CCAPIEndpointListing> {
        co_await gate->wait();
        co_return CCAPIEndpointListing{
            {"ver100",
             {{.path = "/ccapi/ver100/devicestatus/lens/", .get = true},
              {.path = "/ccapi/ver100/functions/beep", .get = true, .put = true}}}};
    };
    auto first = spawn(loop, [&]() -> Async<CameraDiagnosticsData> {
        co_return co_await service->session().endpointDiagnostics();
    });
    auto second = spawn(loop, [&]() -> Async<CameraDiagnosticsData> {
        co_return co_await service->session().endpointDiagnostics();
    });
    loop.runUntilIdle();
    gate->open();
    // Paths lose their "/ccapi/ver100/" prefix and a trailing slash:
    // "/ccapi/ver100/devicestatus/lens/" becomes "devicestatus/lens". The flags set on an endpoint
    // become its method names.
    const CameraDiagnosticsData expected{
        .apiVersion = "ver100",
        .endpoints = {{.path = "devicestatus/lens", .methods = {"GET"}, .versions = {"ver100"}},
                      {.path = "functions/beep", .methods = {"GET", "PUT"}, .versions = {"ver100"}}}};
    EXPECT_EQ(loop.run(first), expected);
    EXPECT_EQ(loop.run(second), expected);
    EXPECT_EQ(loop.run(service->session().endpointDiagnostics()), expected);
    // Three calls, one listing: two shared it while it ran, and the third used the kept result.
    EXPECT_EQ(camera->listings, 1);

    // A new session starts without the list.
    connect();
    // The gate was opened above and stays open, so this second listing is not held up.
    EXPECT_EQ(loop.run(service->session().endpointDiagnostics()), expected);
    EXPECT_EQ(camera->listings, 2);
}

// A failure must not be kept in place of the list. The first call passes the camera's own error
// on, and the next call asks again.
TEST_F(CameraStatusTest, AFailedEndpointListIsThrownAndAskedForAgain) {
    connect();
    bool refuse = true;
    // Captures the flag by reference, so clearing it below changes the answer without replacing
    // the handler.
    camera->onListEndpoints = [&refuse]() -> Async<CCAPIEndpointListing> {
        if (refuse) {
            throw CCAPIError::serverError("listing unavailable");
        }
        co_return CCAPIEndpointListing{};
    };
    const auto failure = loop.failure(service->session().endpointDiagnostics());
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), CCAPIError);
    refuse = false;
    // An empty listing is a success: no endpoints, but still the API version, which here can only
    // come from the session.
    EXPECT_EQ(loop.run(service->session().endpointDiagnostics()),
              (CameraDiagnosticsData{.apiVersion = "ver100"}));
    EXPECT_EQ(camera->listings, 2);
}

// Keys without the "functions/" prefix, in the order in which controls() is expected to start
// them. The concurrency test relies on the first five. The last two are answered as numbers with a
// range, the others as texts.
const std::vector<std::string> allFunctionKeys{"beep",
                                               "autopoweroff",
                                               "displayoff",
                                               "screendimmer",
                                               "viewfinderoff",
                                               "fanmode",
                                               "fanspeed",
                                               "recordfunctions/separate",
                                               "recordfunctions/stillimage",
                                               "recordfunctions/movie",
                                               "cardselection/stillimage",
                                               "cardselection/movie",
                                               "directory/directoryselection",
                                               "filename/stills/filename",
                                               "filename/movies/reelnum",
                                               "filename/movies/clipnum"};

// Requested first and in this order by controls(), whether or not the camera lists them; the
// function reads follow.
const std::vector<std::string> controlReads{"functions/registeredname/ownername",
                                            "functions/registeredname/author",
                                            "functions/registeredname/copyright",
                                            "functions/registeredname/nickname",
                                            "functions/datetime",
                                            "devicestatus/storage"};

TEST_F(CameraStatusTest, ControlsReadOnlyTheFunctionsTheCameraLists) {
    camera->listed = {"functions/beep", "functions/filename/movies/reelnum"};
    connect();
    camera->answers.functions["beep"] = {.value = "on", .ability = std::nullopt};
    // Has an answer but is not listed, so it must be neither requested nor returned. The same goes
    // for the file-name part set below.
    camera->answers.functions["fanmode"] = {.value = "auto", .ability = std::vector<std::string>{"auto"}};
    camera->answers.numbers["filename/movies/reelnum"] = {.value = 12, .ability = std::nullopt};
    // An empty owner name is a value in its own right and comes back as an empty string, whereas a
    // refused one is absent.
    camera->answers.identities[CameraIdentityField::ownername] = "";
    camera->answers.identities[CameraIdentityField::author] = "A. Author";
    camera->answers.fileNames[CameraFileNamePart::usersetting1] = "ABCD";

    const CameraControlsData data = loop.run(service->session().controls());
    std::vector<std::string> expectedRequests = controlReads;
    // Listed functions are appended after the fixed reads, in the order of the full key list.
    expectedRequests.insert(expectedRequests.end(), {"functions/beep", "functions/filename/movies/reelnum"});
    EXPECT_EQ(camera->requests, expectedRequests);
    const CameraControlsData expected{
        .ownerName = CameraSettingSnapshot{.value = CameraValue::string("")},
        .author = CameraSettingSnapshot{.value = CameraValue::string("A. Author")},
        .dateTime = "Tue, 29 Dec 2026 18:50:00 +0100",
        // Without an ability: no allowed values, and a range with its value alone.
        .functions = {{"beep", {.value = CameraValue::string("on")}}},
        .functionRanges = {{"filename/movies/reelnum", {.value = 12}}},
        .canCreateDirectory = false,
        .storages = {{.name = "card1",
                      .maxSizeBytes = 64'000'000'000,
                      .freeSizeBytes = 12'000'000'000,
                      .contentsCount = 321,
                      .accessCapability = "readwrite"},
                     {.name = "card2"}},
    };
    EXPECT_EQ(data, expected);
    // The copyright and nickname were refused: one record each.
    EXPECT_EQ(failedEndpoints(), (std::vector<std::string>{"functions/registeredname/copyright",
                                                           "functions/registeredname/nickname"}));
}

// Holds all reads to show that at most four function reads run at once, that a free slot is
// refilled at once, and that each answer lands under its own key even if the reads finish in
// nearly reverse order.
TEST_F(CameraStatusTest, ControlsKeepFourFunctionReadsInFlightAndTheAnswersOrderDoesNotMatter) {
    camera->listed = {"functions/directory/createdirectory", "functions/filename/stills/usersetting2",
                      "functions/filename/movies/userdefined"};
    for (const auto& key : allFunctionKeys) {
        camera->listed.push_back("functions/" + key);
    }
    connect();
    std::map<std::string, CameraSettingSnapshot> expectedFunctions;
    std::map<std::string, CameraRangeSetting> expectedRanges;
    for (const auto& key : allFunctionKeys) {
        // Numbers are read through a different client call and returned as ranges, so their
        // answers and expectations go into separate maps.
        if (key.starts_with("filename/movies/")) {
            camera->answers.numbers[key] = {.value = 3,
                                            .ability = CCAPIIntRange{.min = 1, .max = 999, .step = 1}};
            expectedRanges[key] = {.value = 3, .min = 1, .max = 999, .step = 1};
        } else if (key != "fanspeed") {
            // Value and ability contain the key, so an answer stored under the wrong key would
            // show: "beep" gives "beep on" with "off" and "beep" allowed. "fanspeed" gets no
            // answer at all; it is listed and requested, but refused and missing from the result.
            camera->answers.functions[key] = {.value = key + " on",
                                              .ability = std::vector<std::string>{"off", key}};
            expectedFunctions[key] = {.value = CameraValue::string(key + " on"),
                                      .ability = {CameraValue::string("off"), CameraValue::string(key)}};
        }
    }
    // An empty file-name part is kept as an empty string, while the empty clock text set below
    // becomes an absent value.
    camera->answers.fileNames[CameraFileNamePart::usersetting2] = "";
    camera->answers.fileNames[CameraFileNamePart::movieuserdefined] = "AB123";
    camera->answers.dateTime.datetime = "";
    camera->holding = true;

    auto controls =
        spawn(loop, [&]() -> Async<CameraControlsData> { co_return co_await service->session().controls(); });
    loop.runUntilIdle();
    EXPECT_EQ(camera->requests, controlReads);
    for (const auto& endpoint : controlReads) {
        camera->open(endpoint);
    }
    loop.runUntilIdle();
    // From here on only the function reads and then the file-name parts are in flight.
    camera->peak = camera->inFlight;
    // Drops the six fixed reads from the front of the list. It is evaluated anew on each call, so
    // it follows requests as they are added.
    const auto started = [&] {
        return std::vector<std::string>(camera->requests.begin() + controlReads.size(),
                                        camera->requests.end());
    };
    EXPECT_EQ(started(), (std::vector<std::string>{"functions/beep", "functions/autopoweroff",
                                                   "functions/displayoff", "functions/screendimmer"}));
    // Ends the second of the four, not the first. Three stay held and one more starts, which makes
    // five started in all: a slot is refilled without waiting for the whole group.
    camera->open("functions/autopoweroff");
    loop.runUntilIdle();
    ASSERT_EQ(started().size(), 5u) << "the next starts as soon as one ends";
    EXPECT_EQ(started().back(), "functions/viewfinderoff");
    // The rest answer last first.
    for (auto key = allFunctionKeys.rbegin(); key != allFunctionKeys.rend(); ++key) {
        camera->open("functions/" + *key);
        loop.runUntilIdle();
    }
    loop.runUntilIdle();
    // Releases the file-name parts too, whose gates the loop above does not open.
    camera->openAll();
    const CameraControlsData data = loop.run(controls);
    EXPECT_EQ(camera->peak, 4);
    std::vector<std::string> functionRequests;
    // Leaves out the file-name parts and cuts the 10 characters of "functions/", so the rest can
    // be compared with the keys. "filename/stills/filename" stays in, because it is read as a
    // function.
    for (const auto& endpoint : started()) {
        if (!endpoint.starts_with("functions/filename/stills/usersetting") &&
            endpoint != "functions/filename/movies/userdefined") {
            functionRequests.push_back(endpoint.substr(10));
        }
    }
    std::sort(functionRequests.begin(), functionRequests.end());
    auto sortedKeys = allFunctionKeys;
    std::sort(sortedKeys.begin(), sortedKeys.end());
    // Each key exactly once, "fanspeed" included. "directory/createdirectory" is not among them:
    // that the camera lists it is enough to set the flag checked below, without a request.
    EXPECT_EQ(functionRequests, sortedKeys);
    EXPECT_EQ(data.functions, expectedFunctions);
    EXPECT_EQ(data.functionRanges, expectedRanges);
    EXPECT_EQ(data.fileNameParts,
              (std::map<CameraFileNamePart, std::string>{{CameraFileNamePart::usersetting2, ""},
                                                         {CameraFileNamePart::movieuserdefined, "AB123"}}));
    EXPECT_TRUE(data.canCreateDirectory);
    EXPECT_EQ(data.dateTime, std::nullopt);
}

// A session over the camera emulator with the real client: the camera lists two body functions,
// its clock, its cards and its lens, and nothing else of what the pages read.
class CameraStatusEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The battery, temperature, current storage and power-zoom endpoints are left out, as are
        // the registered names; the tests below expect their fields to stay empty.
        emulator.setEndpoints({
            {"ver100", "deviceinformation"},
            {"ver100", "devicestatus/storage"},
            {"ver100", "devicestatus/lens"},
            {"ver100", "functions/datetime", true, false, true, false},
            {"ver100", "functions/beep", true, false, true, false},
            {"ver100", "functions/filename/movies/reelnum", true, false, true, false},
        });
        emulator.override("/ccapi/ver100/functions/beep",
                          {.body = R"({"value":"on","ability":["off","on"]})"});
        emulator.override("/ccapi/ver100/functions/filename/movies/reelnum",
                          {.body = R"({"value":7,"ability":{"min":1,"max":999,"step":1}})"});
        emulator.override("/ccapi/ver100/functions/datetime",
                          {.body = R"({"datetime":"Tue, 29 Dec 2026 18:50:00 +0000","dst":false})"});
        CameraService::Dependencies dependencies;
        dependencies.makeClient = [](const CameraClientOptions& options) { return makeClient(options); };
        // Answers at once that no cause is known, so a failed connection brings in no further
        // lookup.
        dependencies.unreachableCause = [](std::string, int) -> Async<std::optional<std::string>> {
            co_return std::nullopt;
        };
        dependencies.clock = clock;
        service = CameraService::make(CameraConnectionsStore(home / "cameras.json"), logger,
                                      std::move(dependencies), {}, loop);
        const CameraState state =
            loop.run(service->session().connect(
                         {.host = emulator.address(), .port = emulator.port(), .useTLS = false}),
                     20s);
        // Prints the state's message if connecting failed. A fatal failure in SetUp keeps the test
        // body from running against a session that does not exist.
        ASSERT_EQ(state.phase, CameraPhase::connected) << state.message.value_or("");
        // Marks where the requests of the connection end; askedSinceConnect() starts reading from
        // here.
        connected = emulator.requests().size();
    }
    void TearDown() override { loop.run(service->shutdown(), 20s); }

    // The paths asked for since the session was made, after "/ccapi/ver100/".
    std::vector<std::string> askedSinceConnect() const {
        std::vector<std::string> paths;
        const auto requests = emulator.requests();
        for (std::size_t i = connected; i < requests.size(); ++i) {
            if (requests[i].method == "GET" && requests[i].path().starts_with("/ccapi/ver100/")) {
                // 14 is the length of "/ccapi/ver100/", so "/ccapi/ver100/functions/beep" becomes
                // "functions/beep".
                paths.push_back(requests[i].path().substr(14));
            }
        }
        // Sorted so that the result does not depend on the order in which concurrent requests
        // arrived. Repeats are kept, which lets a test check that a path was asked for exactly
        // once.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Declared first and so destroyed last, after the service and its client, which talk to it.
    testing::CameraEmulator emulator{{.authentication = false}};
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    KorvaneLogger logger{LogLevel::debug, {}, {}, std::make_shared<MemoryLogDestination>()};
    std::shared_ptr<CameraService> service;
    std::size_t connected = 0;
};

TEST_F(CameraStatusEmulatorTest, ControlsAskForExactlyTheTwoListedFunctions) {
    const CameraControlsData data = loop.run(service->session().controls(), 20s);
    std::vector<std::string> functions;
    // Filters out the registered names and the clock, which controls() asks for regardless of the
    // listing. What remains are the reads that the listing decides.
    for (const auto& path : askedSinceConnect()) {
        if (path.starts_with("functions/") && !path.starts_with("functions/registeredname/") &&
            path != "functions/datetime") {
            functions.push_back(path);
        }
    }
    EXPECT_EQ(functions, (std::vector<std::string>{"functions/beep", "functions/filename/movies/reelnum"}));
    EXPECT_EQ(data.functions, (std::map<std::string, CameraSettingSnapshot>{
                                  {"beep", CameraSettingSnapshot::stringSetting("on", {{"off", "on"}})}}));
    EXPECT_EQ(data.functionRanges,
              (std::map<std::string, CameraRangeSetting>{
                  {"filename/movies/reelnum", {.value = 7, .min = 1, .max = 999, .step = 1}}}));
    EXPECT_EQ(data.dateTime, "Tue, 29 Dec 2026 18:50:00 +0000");
    // The registered names are not on this camera: their fields stay empty, the call succeeds.
    EXPECT_EQ(data.ownerName, std::nullopt);
    EXPECT_TRUE(data.fileNameParts.empty());
    EXPECT_FALSE(data.canCreateDirectory);
}

TEST_F(CameraStatusEmulatorTest, InfoReadsTheCameraAndSkipsWhatItDoesNotList) {
    const CameraInfoData data = loop.run(service->session().info(), 20s);
    const auto asked = askedSinceConnect();
    for (const char* unlisted : {"devicestatus/batterylist", "devicestatus/currentstorage",
                                 "devicestatus/currentdirectory", "devicestatus/powerzoomstatus"}) {
        EXPECT_EQ(std::count(asked.begin(), asked.end(), unlisted), 0) << unlisted;
    }
    // Exactly one request each: a listed endpoint is neither skipped nor read twice within one
    // call.
    for (const char* listed : {"devicestatus/storage", "devicestatus/lens", "functions/datetime"}) {
        EXPECT_EQ(std::count(asked.begin(), asked.end(), listed), 1) << listed;
    }
    EXPECT_EQ(data.device.host, emulator.address());
    // No answer was set for the lens in SetUp, so this name is the emulator's own.
    EXPECT_EQ(data.device.lens, "Test Zoom 24-70mm");
    EXPECT_EQ(data.lensMounted, true);
    EXPECT_EQ(data.dateTime, "Tue, 29 Dec 2026 18:50:00 +0000");
    // The single battery is not listed either, so neither battery source can supply a level, and
    // the call still succeeds.
    EXPECT_EQ(data.batteryLevel, std::nullopt);
    EXPECT_EQ(data.powerZoom, std::nullopt);
}

} // namespace
} // namespace korvane
