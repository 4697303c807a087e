#include "CameraEmulatorSession.h"
#include "CameraTestSupport.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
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
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Emulator = testing::CameraEmulator;

using testing::clientErrorOf;
using testing::messageOf;
using testing::sessionDependencies;

std::vector<std::string> strings(const std::vector<CameraValue>& values) {
    return cameraValueTexts(values);
}

// A session connected to the emulator, which lists the settings endpoints below under ver100 and
// answers them as the test sets.
class CameraSettingsEmulatorTest : public testing::CameraEmulatorSessionTest {
protected:
    // Endpoints have to be handed over before connecting, as connect takes the list. The first
    // group spells out its flags and holds every endpoint these tests write to; the second keeps
    // the defaults and is only read.
    void SetUp() override {
        std::vector<Emulator::Endpoint> endpoints;
        for (const char* suffix :
             {"functions/beep", "functions/filename/movies/reelnum", "functions/filename/movies/clipnum",
              "shooting/settings/av", "shooting/settings/shootingmodedial/movie",
              "shooting/settings/stillimagequality", "shooting/settings/wbshift",
              "shooting/settings/colortemperature"}) {
            endpoints.push_back({"ver100", suffix, true, false, true, false});
        }
        for (const char* suffix :
             {"shooting/settings", "shooting/information/recordable",
              "shooting/settings/soundrecording/mode/intmic", "shooting/settings/soundrecording/level/intmic",
              "shooting/control/ignoreshootingmodedialmode"}) {
            endpoints.push_back({"ver100", suffix});
        }
        connect(endpoints);
    }

    static std::string path(const std::string& suffix) { return "/ccapi/ver100/" + suffix; }
    // The requests sent to the settings endpoints (the session's event polls aside).
    std::vector<std::string> settingRequests() const {
        std::vector<std::string> found;
        for (const auto& request : emulator.requests()) {
            const std::string target = request.path();
            // The slashes on both sides match a whole path segment, so
            // "/ccapi/ver100/shooting/settings/av" is kept while an event polling path is dropped.
            if (target.find("/functions/") != std::string::npos ||
                target.find("/shooting/") != std::string::npos) {
                // Searching from index 1 skips the leading slash and finds the one after "ccapi",
                // so "/ccapi/ver100/shooting/settings/av" sent by PUT becomes "PUT
                // ver100/shooting/settings/av".
                found.push_back(request.method + " " + target.substr(target.find("/", 1) + 1));
            }
        }
        return found;
    }
};

// Each case holds its call as a function, so nothing is sent until the loop below reaches it and
// the write count can be taken just before.
TEST_F(CameraSettingsEmulatorTest, EachWriteGoesToItsEndpointInItsShape) {
    // 128 characters is the longest text a setting accepts; the refusal test sends 129.
    const std::string longest(128, 'a');
    const struct {
        std::function<Async<void>()> write;
        std::string target;
        std::string body;
    } cases[] = {
        // A body function takes text, even when given a number.
        {[&] { return service->session().setSetting("beep", CameraSettingWrite::number(1)); },
         "functions/beep", R"({"value":"1"})"},
        {[&] { return service->session().setSetting("av", CameraSettingWrite::number(1)); },
         "shooting/settings/av", R"({"value":1})"},
        {[&] { return service->session().setSetting("av", CameraSettingWrite::string(longest)); },
         "shooting/settings/av", R"({"value":")" + longest + R"("})"},
        // The movie numbers take whole numbers, read from text when given text.
        {[&] {
             // Blanks and the line break around the text are dropped before it is read, so " 12
             // \n" is sent as the number 12.
             return service->session().setSetting("filename/movies/reelnum",
                                                  CameraSettingWrite::string(" 12 \n"));
         },
         "functions/filename/movies/reelnum", R"({"value":12})"},
        {[&] {
             // Text with nothing but blanks counts as 0 and is not refused.
             return service->session().setSetting("filename/movies/reelnum",
                                                  CameraSettingWrite::string("  "));
         },
         "functions/filename/movies/reelnum", R"({"value":0})"},
        {[&] {
             // A sign and an exponent are accepted as long as the result is whole: 1.5 times 10 is
             // 15, and it is sent without a fraction.
             return service->session().setSetting("filename/movies/clipnum",
                                                  CameraSettingWrite::string("+1.5e1"));
         },
         "functions/filename/movies/clipnum", R"({"value":15})"},
        {[&] {
             // The session does not refuse a negative number; it sends -3 as given.
             return service->session().setSetting("filename/movies/clipnum", CameraSettingWrite::number(-3));
         },
         "functions/filename/movies/clipnum", R"({"value":-3})"},
        {[&] {
             return service->session().setSetting("shootingmodedial/movie",
                                                  CameraSettingWrite::string("manual"));
         },
         "shooting/settings/shootingmodedial/movie", R"({"value":"manual"})"},
        {[&] {
             return service->session().setStillImageQuality({{CameraQualityFormat::raw, "raw"}});
         },
         "shooting/settings/stillimagequality", R"({"value":{"raw":"raw"}})"},
        {[&] { return service->session().setWhiteBalanceShift(-20, 20); }, "shooting/settings/wbshift",
         R"({"value":{"ba":-20,"mg":20}})"},
    };
    for (const auto& c : cases) {
        // Comparing with the count before the call shows that each case sent exactly one write;
        // checking just the last entry would miss a duplicate.
        const auto before = emulator.writes().size();
        run(c.write());
        const auto writes = emulator.writes();
        ASSERT_EQ(writes.size(), before + 1) << c.target;
        EXPECT_EQ(writes.back().method, "PUT");
        EXPECT_EQ(writes.back().target, path(c.target));
        EXPECT_EQ(writes.back().body, c.body) << c.target;
    }
}

// Input is judged before the connection is looked at, so the same bad call must give the same
// message on a connected session and on one without a camera.
TEST_F(CameraSettingsEmulatorTest, RefusedInputsSendNothingEvenWithoutACamera) {
    const std::string notASetting = "That is not a camera setting.";
    const std::string reelNotWhole = "filename/movies/reelnum takes a whole number.";
    // The keys fail by length (81 characters), by a capital letter, by an empty segment and by a
    // trailing slash. Among the values, 1e16 is whole yet refused, so size is limited as well as
    // form; "12a" shows that the entire text must be a number, and "0x10" that hexadecimal is not
    // read.
    const struct {
        std::string key;
        CameraSettingWrite value;
        std::string message;
    } settings[] = {
        {std::string(81, 'a'), CameraSettingWrite::number(1), notASetting},
        {"Av", CameraSettingWrite::number(1), notASetting},
        {"a//b", CameraSettingWrite::number(1), notASetting},
        {"av/", CameraSettingWrite::number(1), notASetting},
        {"av", CameraSettingWrite::string(std::string(129, 'a')), "That value is too long."},
        {"filename/movies/reelnum", CameraSettingWrite::string("12.5"), reelNotWhole},
        {"filename/movies/reelnum", CameraSettingWrite::string("12a"), reelNotWhole},
        {"filename/movies/reelnum", CameraSettingWrite::string("1e16"), reelNotWhole},
        {"filename/movies/reelnum", CameraSettingWrite::string("inf"), reelNotWhole},
        {"filename/movies/clipnum", CameraSettingWrite::string("0x10"),
         "filename/movies/clipnum takes a whole number."},
    };
    // The same refusals come first on a session that never connected.
    const std::shared_ptr<CameraService> connected = service;
    // This service is never connected. It has its own connections file, so it shares no stored
    // state with the fixture's service, but runs on the same loop and clock.
    const std::shared_ptr<CameraService> idle = CameraService::make(
        CameraConnectionsStore(home / "idle.json"), logger,
        sessionDependencies([](const CameraClientOptions& options) { return makeClient(options); }, clock),
        {}, loop);
    for (const auto& session : {connected, idle}) {
        for (const auto& c : settings) {
            EXPECT_EQ(messageOf(failure(session->session().setSetting(c.key, c.value))), c.message) << c.key;
        }
        EXPECT_EQ(messageOf(failure(session->session().setStillImageQuality({}))),
                  "Choose at least one format.");
        EXPECT_EQ(messageOf(failure(
                      session->session().setStillImageQuality({{CameraQualityFormat::jpeg, "Large"}}))),
                  "That image quality is not one the camera takes.");
        // The accepted range is -20 to 20 on both axes, ends included, as the write test sends
        // exactly those ends. One step beyond is tried here, above on the first axis and below on
        // the second.
        EXPECT_EQ(messageOf(failure(session->session().setWhiteBalanceShift(21, 0))),
                  "That WB shift is out of range.");
        EXPECT_EQ(messageOf(failure(session->session().setWhiteBalanceShift(0, -21))),
                  "That WB shift is out of range.");
        // The key rule also guards reads: one capital letter is enough to refuse a key that is
        // valid in lower case.
        EXPECT_EQ(messageOf(failure(session->session().rangeSetting("Colortemperature"))), notASetting);
    }
    EXPECT_TRUE(settingRequests().empty());
    // With valid input the same unconnected session gets past the input checks and fails for want
    // of a camera, which shows that the refusals above came from the input.
    EXPECT_EQ(messageOf(failure(idle->session().setSetting("av", CameraSettingWrite::number(1)))),
              cameraMessages::noCamera);
    EXPECT_EQ(messageOf(failure(idle->session().rangeSetting("colortemperature"))), cameraMessages::noCamera);
    EXPECT_EQ(messageOf(failure(idle->session().shootingSettings())), cameraMessages::noCamera);
    EXPECT_EQ(messageOf(failure(idle->session().shootingExtras())), cameraMessages::noCamera);
    // The test made this service itself, so it also shuts it down, while the loop and the clock it
    // uses still exist.
    run(idle->shutdown());
}

// One write at a time is allowed per session, whatever the setting. The emulator never answers the
// first write, so it stays in flight for as long as the test needs.
TEST_F(CameraSettingsEmulatorTest, AWriteWhileAnotherIsInFlightIsRefusedAndSendsNothing) {
    emulator.override(path("shooting/settings/av"), {.kind = Emulator::Override::Kind::silence});
    auto first = spawn(loop, [&]() -> Async<void> {
        co_await service->session().setSetting("av", CameraSettingWrite::string("f4.0"));
    });
    // Spawning does not mean the write has begun. Waiting until the PUT shows up at the emulator
    // makes sure the first write holds the gate before the others are tried; otherwise one of them
    // could take it.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            const auto sent = settingRequests();
            return std::find(sent.begin(), sent.end(), "PUT ver100/shooting/settings/av") != sent.end();
        },
        20s));
    // Taken while the first write hangs, this list must be unchanged after the four refusals,
    // which proves that none of them reached the camera.
    const auto sent = settingRequests();
    // One entry for each write method, plus a second setting that goes through the number
    // conversion, so that each path is shown to pass the same gate.
    const std::function<Async<void>()> writes[] = {
        [&] { return service->session().setSetting("beep", CameraSettingWrite::string("on")); },
        [&] {
            return service->session().setSetting("filename/movies/reelnum", CameraSettingWrite::number(3));
        },
        [&] {
            return service->session().setStillImageQuality({{CameraQualityFormat::jpeg, "large_fine"}});
        },
        [&] { return service->session().setWhiteBalanceShift(1, 1); },
    };
    for (const auto& write : writes) {
        const auto error = failure(write());
        EXPECT_EQ(messageOf(error), "The camera is still handling the last command.");
        // The message alone does not tell the type, so the error is thrown again to check that it
        // is the service's own conflict and not an error from the client.
        try {
            std::rethrow_exception(error);
        } catch (const CameraServiceError& e) {
            EXPECT_EQ(e.kind(), CameraServiceError::Kind::conflict);
        } catch (...) {
            ADD_FAILURE() << messageOf(error);
        }
    }
    EXPECT_EQ(settingRequests(), sent);

    // The gate is free again once the first write ends, however it ends.
    first.cancel();
    // Cancelling only asks the write to stop. Waiting for its failure makes sure it has ended and
    // released the gate, or the next write could still be refused.
    EXPECT_TRUE(loop.failure(first, 20s));
    run(service->session().setSetting("beep", CameraSettingWrite::string("on")));
    EXPECT_EQ(emulator.writes().back().target, path("functions/beep"));
}

TEST_F(CameraSettingsEmulatorTest, AWriteThatMeetsABusyCameraIsSentOnceAndFails) {
    // A 503 with this body is what the client reports as pairingRequired, the same error the
    // optional reads retry. A write must not be repeated, so it has to surface after one request.
    emulator.override(path("shooting/settings/av"), {.status = 503, .body = R"({"message":"Device busy"})"});
    EXPECT_EQ(clientErrorOf(failure(service->session().setSetting("av", CameraSettingWrite::string("f4.0")))),
              CCAPIError::Kind::pairingRequired);
    EXPECT_EQ(settingRequests(), (std::vector<std::string>{"PUT ver100/shooting/settings/av"}));
    // The all-settings read fails with the busy answer at once, too.
    emulator.override(path("shooting/settings"), {.status = 503, .body = R"({"message":"Device busy"})"});
    EXPECT_EQ(clientErrorOf(failure(service->session().shootingSettings())),
              CCAPIError::Kind::pairingRequired);
    // One PUT and one GET. The failed main read also ends the call before the white balance, image
    // quality and recordable reads are sent.
    EXPECT_EQ(settingRequests().size(), 2u);
}

// The main settings answer is required, while the reads beside it are optional: one that fails
// leaves its own field empty and does not disturb the rest.
TEST_F(CameraSettingsEmulatorTest, ReadsWhatTheCameraGivesAndLeavesOutWhatFails) {
    emulator.override(
        path("shooting/settings"),
        {.body = R"({"av":{"value":"f4.0","ability":["f4.0","f5.6"]},)"
                 R"("colortemperature":{"value":5200,"ability":{"min":2500,"max":10000,"step":100}}})"});
    // The ability describes "ba" but not "mg", so "ba" gets its limits from -9 to 9 in steps of 1,
    // and "mg" keeps the value -1 with no limits at all.
    emulator.override(path("shooting/settings/wbshift"),
                      {.body = R"({"value":{"ba":2,"mg":-1},"ability":{"ba":{"min":-9,"max":9,"step":1}}})"});
    // The empty "raw" text is a value the camera gave and must be kept; dropping it would hide
    // that the format was reported. The ability has no "raw" entry, so none may be made up.
    emulator.override(
        path("shooting/settings/stillimagequality"),
        {.body = R"({"value":{"raw":"","jpeg":"large_fine"},"ability":{"jpeg":["large_fine","small"]}})"});
    // The recordable read is the one that fails here, with a server error.
    emulator.override(path("shooting/information/recordable"),
                      {.status = 500, .body = R"({"message":"Internal error"})"});
    const CameraShootingSettingsData data = run(service->session().shootingSettings());
    ASSERT_TRUE(data.settings.contains("av"));
    EXPECT_EQ(data.settings.at("av"),
              CameraSettingSnapshot::stringSetting("f4.0", std::vector<std::string>{"f4.0", "f5.6"}));
    ASSERT_TRUE(data.settings.contains("colortemperature"));
    EXPECT_EQ(data.settings.at("colortemperature").value, CameraValue::number(5200));
    EXPECT_FALSE(data.recordable);
    ASSERT_TRUE(data.whiteBalanceShift);
    EXPECT_EQ(data.whiteBalanceShift->ba, (CameraRangeSetting{2, -9, 9, 1}));
    EXPECT_EQ(data.whiteBalanceShift->mg, (CameraRangeSetting{-1, std::nullopt, std::nullopt, std::nullopt}));
    ASSERT_TRUE(data.stillImageQuality);
    EXPECT_EQ(data.stillImageQuality->value,
              (std::map<CameraQualityFormat, std::string>{{CameraQualityFormat::raw, ""},
                                                          {CameraQualityFormat::jpeg, "large_fine"}}));
    EXPECT_EQ(data.stillImageQuality->ability, (std::map<CameraQualityFormat, std::vector<std::string>>{
                                                   {CameraQualityFormat::jpeg, {"large_fine", "small"}}}));

    emulator.override(path("shooting/settings/colortemperature"),
                      {.body = R"({"value":5200,"ability":{"min":2500,"max":10000}})"});
    // The answer has no step, so that field stays empty instead of getting a default.
    EXPECT_EQ(run(service->session().rangeSetting("colortemperature")),
              (CameraRangeSetting{5200, 2500, 10000, std::nullopt}));
    // Without the busy message a 503 still counts as a failed read, and the caller gets no value
    // instead of an exception.
    emulator.override(path("shooting/settings/colortemperature"), {.status = 503, .body = "{}"});
    const auto before = settingRequests().size();
    EXPECT_EQ(run(service->session().rangeSetting("colortemperature")), std::nullopt);
    EXPECT_EQ(settingRequests().size(), before + 1) << "a range read is not retried";

    // The extras: only what is listed is read.
    emulator.override(path("shooting/settings/soundrecording/mode/intmic"),
                      {.body = R"({"value":"auto","ability":["auto","manual"]})"});
    emulator.override(path("shooting/settings/soundrecording/level/intmic"),
                      {.body = R"({"value":30,"ability":{"min":0,"max":63,"step":1}})"});
    emulator.override(path("shooting/control/ignoreshootingmodedialmode"), {.body = R"({"status":"off"})"});
    // Requests pile up over the whole test, so this position marks where those of the extras
    // begin.
    const auto mark = settingRequests().size();
    const CameraShootingExtrasData extras = run(service->session().shootingExtras());
    EXPECT_EQ(extras.settings,
              (std::map<std::string, CameraSettingSnapshot>{
                  {"soundrecording/mode/intmic", CameraSettingSnapshot::stringSetting(
                                                     "auto", std::vector<std::string>{"auto", "manual"})}}));
    EXPECT_EQ(extras.ranges, (std::map<std::string, CameraRangeSetting>{
                                 {"soundrecording/level/intmic", CameraRangeSetting{30, 0, 63, 1}}}));
    EXPECT_TRUE(extras.increments.empty());
    // False means the camera answered "off"; an endpoint that is not listed or gives no status
    // leaves the field empty instead.
    EXPECT_EQ(extras.modeDialOverride, false);
    const auto extrasRequests = settingRequests();
    // The movie dial's endpoint answers "{}", which is no setting: it is read and left out. The
    // reads run side by side, so they reach the camera in any order.
    std::vector<std::string> asked(extrasRequests.begin() + mark, extrasRequests.end());
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"GET ver100/shooting/control/ignoreshootingmodedialmode",
                                               "GET ver100/shooting/settings/shootingmodedial/movie",
                                               "GET ver100/shooting/settings/soundrecording/level/intmic",
                                               "GET ver100/shooting/settings/soundrecording/mode/intmic"}));
}

// What the in-memory camera answers to the reads of the extras; every read is recorded.
class ExtrasCamera final : public testing::FakeCameraClient {
public:
    // The maps are the script: a key with an entry is answered with it, and a key without one
    // fails as not activated, even when its endpoint is listed.
    std::map<std::string, CCAPISettingValue<std::string>> settings;
    std::map<std::string, CCAPIRangeSetting> ranges;
    std::map<CameraIncrementKind, CCAPISettingValue<std::string>> increments;
    std::optional<CCAPIControlStatus> modeDial;
    // Settings answered busy at every attempt.
    std::vector<std::string> busy;

    // Text settings are answered through the base class's hook, while the other reads are
    // overridden below. The hook keeps a pointer to this object, so the camera must stay where it
    // was built; the fixture holds it by shared pointer.
    ExtrasCamera() {
        onShootingSetting = [this](std::string key) -> Async<CCAPISettingValue<std::string>> {
            // Checked before the map, so a busy key fails at each attempt even if a value is set
            // for it.
            if (std::find(busy.begin(), busy.end(), key) != busy.end()) {
                throw CCAPIError::pairingRequired();
            }
            const auto found = settings.find(key);
            if (found == settings.end()) {
                // This error is not retried, unlike the busy one, so such a read fails and is
                // recorded without the clock moving.
                throw CCAPIError::notActivated();
            }
            co_return found->second;
        };
    }

    Async<CCAPIRangeSetting> shootingSettingRange(std::string key) override {
        // Noted before the lookup, so reads that fail are counted too. The text must keep the
        // prefix that the fixture's reads() looks for.
        note("shootingSettingRange " + key);
        const auto found = ranges.find(key);
        if (found == ranges.end()) {
            throw CCAPIError::notActivated();
        }
        co_return found->second;
    }
    Async<CCAPISettingValue<std::string>> exposureIncrement(CameraIncrementKind kind) override {
        note("exposureIncrement " + std::string(rawValue(kind)));
        const auto found = increments.find(kind);
        if (found == increments.end()) {
            throw CCAPIError::notActivated();
        }
        co_return found->second;
    }
    Async<CCAPIControlStatus> ignoreShootingModeDialModeStatus() override {
        // Recorded under the exact name that reads() filters on; a different spelling would drop
        // it from the counts unnoticed.
        note("ignoreShootingModeDialModeStatus");
        if (!modeDial) {
            throw CCAPIError::notActivated();
        }
        co_return *modeDial;
    }
};

// A connected session over ExtrasCamera, with retries timed by the manual clock. Tests fill in the
// camera after SetUp has connected, and the session follows the list as it stands when the extras
// are read.
class CameraShootingExtrasTest : public ::testing::Test {
protected:
    void SetUp() override {
        service = CameraService::make(
            CameraConnectionsStore(home / "cameras.json"), logger,
            sessionDependencies([this](const CameraClientOptions&) { return camera; }, clock), {}, loop);
        // The phase is asserted because without a connection the extras fail outright, and each
        // test after it would report a misleading error.
        ASSERT_EQ(loop.run(service->session().connect({.host = "camera.local"})).phase,
                  CameraPhase::connected);
    }
    void TearDown() override { loop.run(service->shutdown()); }

    // The reads sent, in order, without the session's own.
    std::vector<std::string> reads() const {
        std::vector<std::string> found;
        for (const auto& call : camera->calls()) {
            // This prefix also covers the range reads, which are noted as "shootingSettingRange",
            // so they need no test of their own.
            if (call.starts_with("shootingSetting") || call.starts_with("exposureIncrement") ||
                call.starts_with("ignoreShootingModeDialModeStatus")) {
                found.push_back(call);
            }
        }
        return found;
    }
    std::size_t readFailures() const {
        std::size_t count = 0;
        for (const auto& line : log->lines()) {
            // The comparison gives true or false and adds 1 or 0, so a line counts once at most.
            count += line.find("\"event\":\"camera.read_failed\"") != std::string::npos;
        }
        return count;
    }

    // The order of these members matters: the clock takes the loop's settler and the logger takes
    // the log. Destruction runs backwards, so the service goes first, before the camera, log,
    // clock and loop.
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::debug, {}, {}, log};
    std::shared_ptr<ExtrasCamera> camera = std::make_shared<ExtrasCamera>();
    std::shared_ptr<CameraService> service;
};

// The built-in positions are used when the override is on and the camera's own list is empty. With
// "on" and "manual" from the camera, the answer is just "manual".
TEST_F(CameraShootingExtrasTest, TheMovieDialFallsBackOnlyWhileTheOverrideIsOnAndTheCameraNamesNone) {
    const std::vector<std::string> fallback{"auto", "video_blog", "manual", "hdr"};
    // The match is exact: "On" counts as off, giving false. A status without text gives no
    // override value, just like an endpoint that is not listed, and neither brings in the
    // fallback.
    const struct {
        std::optional<CCAPIControlStatus> status; // none: the override endpoint is not listed
        std::vector<std::string> cameraPositions;
        std::optional<bool> modeDialOverride;
        std::vector<std::string> positions;
    } cases[] = {
        {CCAPIControlStatus{"on"}, {}, true, fallback},
        {CCAPIControlStatus{"on"}, {"manual"}, true, {"manual"}},
        {CCAPIControlStatus{"off"}, {}, false, {}},
        {CCAPIControlStatus{"On"}, {}, false, {}},
        {CCAPIControlStatus{std::nullopt}, {}, std::nullopt, {}},
        {std::nullopt, {}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // The cases share one camera, so the list is replaced each time; appending alone would
        // leave the override endpoint listed for the last case.
        camera->listed = {"shooting/settings/shootingmodedial/movie"};
        if (c.status) {
            camera->listed.push_back("shooting/control/ignoreshootingmodedialmode");
        }
        camera->modeDial = c.status;
        // The setting's value is "auto" in each case and its list is present even when empty, so
        // the outcome depends on the override and the positions alone.
        camera->settings["shootingmodedial/movie"] = {"auto", c.cameraPositions};
        const CameraShootingExtrasData extras = loop.run(service->session().shootingExtras());
        const std::string label = c.status ? c.status->status.value_or("(no status)") : "(not listed)";
        EXPECT_EQ(extras.modeDialOverride, c.modeDialOverride) << label;
        ASSERT_TRUE(extras.settings.contains("shootingmodedial/movie")) << label;
        EXPECT_EQ(strings(extras.settings.at("shootingmodedial/movie").ability), c.positions) << label;
    }
}

TEST_F(CameraShootingExtrasTest, FailedAndEmptyReadsAreLeftOutAndTheRestIsReturned) {
    // Seven endpoints are listed and they end differently: movieformat, colortemperature2 and av
    // give values, tv answers with empty text, colortemperature3 and iso have no entry and fail,
    // and focusbracketing stays busy.
    camera->listed = {"shooting/settings/focusbracketing",    "shooting/settings/movieformat",
                      "shooting/settings/colortemperature2",  "shooting/settings/colortemperature3",
                      "customfunction/exposureincrements/av", "customfunction/exposureincrements/tv",
                      "customfunction/isoincrements"};
    camera->settings["movieformat"] = {"mp4", std::nullopt};
    camera->busy = {"focusbracketing"};
    // The missing maximum must come through as missing, next to the minimum of 2500 and the step
    // of 100.
    camera->ranges["colortemperature2"] = {5000,
                                           CCAPIRangeAbility{.min = 2500, .max = std::nullopt, .step = 100}};
    camera->increments[CameraIncrementKind::av] = {"1/3", std::vector<std::string>{"1/3", "1/2"}};
    // Empty text is a successful read without content: it is left out of the result, but adds no
    // failure record.
    camera->increments[CameraIncrementKind::tv] = {"", std::nullopt};

    // Spawned and not run to its end, since the busy setting waits on the manual clock and would
    // never finish unless the test moves it.
    auto extras = spawn(loop, [&]() -> Async<CameraShootingExtrasData> {
        co_return co_await service->session().shootingExtras();
    });
    loop.runUntilIdle();
    clock->advance(1799ms);
    EXPECT_FALSE(extras.isFinished()) << "the busy setting is asked again after each pause";
    EXPECT_EQ(readFailures(), 2u) << "colortemperature3 and iso, at once";
    // The last millisecond completes the 1800 ms of pauses and lets the fourth and final attempt
    // run.
    clock->advance(1ms);
    const CameraShootingExtrasData data = loop.run(extras);

    EXPECT_EQ(data.settings,
              (std::map<std::string, CameraSettingSnapshot>{
                  {"movieformat", CameraSettingSnapshot::stringSetting("mp4", std::nullopt)}}));
    EXPECT_EQ(data.ranges, (std::map<std::string, CameraRangeSetting>{
                               {"colortemperature2", CameraRangeSetting{5000, 2500, std::nullopt, 100}}}));
    EXPECT_EQ(data.increments,
              (std::map<CameraIncrementKind, std::string>{{CameraIncrementKind::av, "1/3"}}));
    EXPECT_EQ(data.modeDialOverride, std::nullopt);
    // The third record is focusbracketing, written once after its last attempt and not once for
    // each try.
    EXPECT_EQ(readFailures(), 3u);
    const auto sent = reads();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "shootingSetting focusbracketing"), 4);
    // Four attempts at focusbracketing, one read of movieformat, two colour temperature ranges and
    // three increments make ten.
    EXPECT_EQ(sent.size(), 4u + 1 + 2 + 3) << "nothing unlisted is asked";

    // A camera that lists none of the extras is asked nothing.
    camera->listed.clear();
    // An empty list is a normal answer, not an error: the result equals a default one and the
    // request count does not move.
    EXPECT_EQ(loop.run(service->session().shootingExtras()), CameraShootingExtrasData{});
    EXPECT_EQ(reads().size(), sent.size());
}

} // namespace
} // namespace korvane

namespace korvane {
namespace {

// A disconnect cancels the event poll the camera holds; the shutdown after it waits until that
// poll has let go of its request, so nothing of the session resumes once the test's executor and
// camera are gone (it once did: a crash or a leaked poll after the test).
TEST_F(CameraSettingsEmulatorTest, NothingOfADisconnectedSessionOutlivesTheShutdown) {
    // The poll must have reached the emulator before the disconnect, or there would be no held
    // request to cancel and the test would pass without trying anything.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            for (const auto& request : emulator.requests()) {
                if (request.path().find("event/polling") != std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        5s));
    // The test ends right after the disconnect, with no wait for the cancelled poll, so that the
    // shutdown is what has to deal with it.
    EXPECT_EQ(run(service->session().disconnect()).phase, CameraPhase::idle);
}

} // namespace
} // namespace korvane
