/*
 * Drives picture-style reads, writes and resets through a session connected to an emulated camera,
 * and checks both the caller's result and the HTTP requests that went out. A case scripts the
 * emulator's answer for a style's path, runs the operation and compares its outcome. The tests in
 * one fixture share nothing with each other, but the cases of a table share one session, its
 * growing request log and its write gate. A case that checks requests therefore notes the log's
 * length before it runs and compares only what was added after that.
 */
#include "CameraEmulatorSession.h"
#include "CameraTestSupport.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Emulator = testing::CameraEmulator;
using Values = std::map<std::string, CameraStyleValue>;

using testing::accented;
using testing::clientErrorOf;
using testing::kindOf;
using testing::messageOf;
using testing::sessionDependencies;

// Has no leading slash and no version, because the endpoint list takes it in this form; path()
// adds the rest for overrides and for reading the log.
const std::string stylePath = "shooting/settings/picturestyle/";
// The tests compare whole messages, so a change to the service's wording has to be made here as
// well.
const std::string notAStyle = "That is not a picture style.";
const std::string notAParameter = "That is not a picture-style parameter.";

// A bound left out stays nullopt, which stands for a parameter reported without an ability:
// range(2) is a bare value, range(4, 0, 7, 1) a value with its limits and step.
CameraRangeSetting range(std::int64_t value, std::optional<std::int64_t> min = std::nullopt,
                         std::optional<std::int64_t> max = std::nullopt,
                         std::optional<std::int64_t> step = std::nullopt) {
    return {value, min, max, step};
}

// An empty ability stands for a value that came without a list of choices.
CameraSettingSnapshot choice(std::string value, std::vector<std::string> ability = {}) {
    return CameraSettingSnapshot::stringSetting(std::move(value), ability);
}

// A session connected to the emulator, which lists the styles below (and the base style of
// "userdef1", "userdef3" and "standard", not of "userdef2") under ver100 and answers them as each
// test sets; "landscape" is listed for reading only.
class CameraPictureStyleTest : public testing::CameraEmulatorSessionTest {
protected:
    // Forty characters is the longest name the checks let through. It is listed as a real style so
    // that writes under a name of that length reach the emulator.
    static inline const std::string longestName = std::string(40, 'l');

    void SetUp() override {
        std::vector<Emulator::Endpoint> endpoints;
        for (const std::string& style : {std::string("standard"), std::string("userdef1"),
                                         std::string("userdef2"), std::string("userdef3"), longestName}) {
            // The flags open these styles to more than reading, which the PUT and DELETE tests
            // need. An entry that leaves them at their defaults has its PUT refused.
            endpoints.push_back({"ver100", stylePath + style, true, false, true, true});
        }
        // "standard" is not user defined but has a base listed, so a read that fetched any listed
        // base would show as an extra request. "userdef2" has none, so a read that did not look at
        // the listing first would show as well.
        for (const char* style : {"standard", "userdef1", "userdef3"}) {
            endpoints.push_back({"ver100", stylePath + style + "/basepicturestyle"});
        }
        endpoints.push_back({"ver100", stylePath + "landscape"});
        connect(endpoints);
    }

    static std::string path(const std::string& suffix) { return "/ccapi/ver100/" + stylePath + suffix; }
    // The style's next GET is answered with `json`; what follows is the emulator's own answer.
    void answerOnce(const std::string& style, std::string json) {
        // One use is enough and more would be wrong: a write sends a GET and then a PUT to the
        // same path, and the PUT must not be answered with this JSON.
        emulator.override(path(style), {.body = std::move(json), .times = 1});
    }
    // The requests sent to the picture-style endpoints, as "METHOD <style path>".
    std::vector<std::string> styleRequests() const {
        // Works on the emulator's whole log, so the result only grows during a test. Requests to
        // other endpoints, such as those made while connecting, are left out.
        std::vector<std::string> found;
        const std::string prefix = path("");
        for (const auto& request : emulator.requests()) {
            const std::string target = request.path();
            if (target.starts_with(prefix)) {
                // Cuts the fixed part of the path: a GET of path("userdef1/basepicturestyle") is
                // listed as "GET userdef1/basepicturestyle".
                found.push_back(request.method + " " + target.substr(prefix.size()));
            }
        }
        return found;
    }
};

// Runs invalid input on a session without a camera and again on the connected one. On the first,
// the missing-camera error doubles as the sign that a name or key passed its check, since nothing
// else would stop the call.
TEST_F(CameraPictureStyleTest, NamesAndKeysAreCheckedFirstEvenWithoutACamera) {
    const std::shared_ptr<CameraService> idle = makeSession("idle.json");
    // Names and keys share the limit of 40: accented(40) gets as far as the missing-camera error,
    // accented(41) is refused.
    const std::string name = accented(40);
    const Values longestKey{{accented(40), 1}};
    // Also passed along with an empty name. That row expects the complaint about the style, which
    // fixes that the name is checked before the keys.
    const Values tooLongKey{{accented(41), 1}};
    const struct {
        std::string label;
        // A lambda that is itself a coroutine reads its captures from the closure, so the closure
        // must outlive the coroutine. The table keeps it alive until the run has ended.
        std::function<Async<void>(CameraService&)> operation;
        std::string message; // on the session without a camera
    } cases[] = {
        {"read, empty name", [](CameraService& s) -> Async<void> { co_await s.session().pictureStyle(""); },
         notAStyle},
        {"read, 41", [](CameraService& s) -> Async<void> { co_await s.session().pictureStyle(accented(41)); },
         notAStyle},
        {"read, 40", [&](CameraService& s) -> Async<void> { co_await s.session().pictureStyle(name); },
         cameraMessages::noCamera},
        {"write, empty name", [&](CameraService& s) { return s.session().setPictureStyle("", tooLongKey); },
         notAStyle},
        {"write, 41", [](CameraService& s) { return s.session().setPictureStyle(accented(41), {}); },
         notAStyle},
        {"write, 41-character key",
         [&](CameraService& s) { return s.session().setPictureStyle(name, tooLongKey); }, notAParameter},
        {"write, 40-character key",
         [&](CameraService& s) { return s.session().setPictureStyle(name, longestKey); },
         cameraMessages::noCamera},
        {"reset, empty name", [](CameraService& s) { return s.session().resetPictureStyle(""); }, notAStyle},
        {"reset, 41", [](CameraService& s) { return s.session().resetPictureStyle(accented(41)); },
         notAStyle},
        {"reset, 40", [&](CameraService& s) { return s.session().resetPictureStyle(name); },
         cameraMessages::noCamera},
    };
    for (const auto& c : cases) {
        const auto error = failure(c.operation(*idle));
        EXPECT_EQ(messageOf(error), c.message) << c.label;
        EXPECT_EQ(kindOf(error), CameraServiceError::Kind::invalidRequest) << c.label;
        // Rows with valid input are not repeated on the connected session, where they would go on
        // to the camera and break the check below that nothing was sent.
        if (c.message != cameraMessages::noCamera) {
            EXPECT_EQ(messageOf(failure(c.operation(*service))), c.message) << c.label << ", connected";
        }
    }
    // The connected session refused its share of the rows too, so an empty log shows that the
    // checks come before the first request.
    EXPECT_TRUE(styleRequests().empty());
    // This session was made by the test and not by the fixture's connect(), so it is shut down
    // here while the test still holds it.
    run(idle->shutdown());
}

// The order of the result does not depend on the JSON: the first answer opens with toningeffect
// and colortone, yet the detail runs from sharpnessStrength to colorTone. A parameter is listed
// only if it has a value; an ability alone adds nothing. An effect given as a number, such as
// "filtereffect":2, is left out even when a range comes with it.
TEST_F(CameraPictureStyleTest, AReadShowsEachReportedParameterInOrderWithWhatTheCameraGivesOfIt) {
    const struct {
        std::string label;
        std::string answer;
        // Holds the numeric parameters, the effects and the base, in that order. The base is
        // nullopt in every row, even in the first, whose value contains
        // "basepicturestyle":"portrait".
        CameraPictureStyleDetail detail;
    } cases[] = {
        {"everything, in the camera's order",
         R"({"value":{"toningeffect":"sepia","colortone":1,"filtereffect":"none","saturation":-1,)"
         R"("contrast":0,"sharpness_threshold":3,"sharpness_fineness":2,"sharpness_strength":4,)"
         R"("basepicturestyle":"portrait"},)"
         R"("ability":{"colortone":{"min":-4,"max":4,"step":1},"contrast":{"min":-4,"max":4,"step":1},)"
         R"("sharpness_strength":{"min":0,"max":7,"step":1},"saturation":{"min":-4,"max":4,"step":2},)"
         R"("filtereffect":["none","yellow"],"toningeffect":["none","sepia","blue"]}})",
         {{{"sharpnessStrength", range(4, 0, 7, 1)},
           {"sharpnessFineness", range(2)},
           {"sharpnessThreshold", range(3)},
           {"contrast", range(0, -4, 4, 1)},
           {"saturation", range(-1, -4, 4, 2)},
           {"colorTone", range(1, -4, 4, 1)}},
          {{"filter", choice("none", {"none", "yellow"})},
           {"toning", choice("sepia", {"none", "sepia", "blue"})}},
          std::nullopt}},
        {"no ability",
         R"({"value":{"contrast":2,"filtereffect":"none","toningeffect":"sepia"}})",
         {{{"contrast", range(2)}}, {{"filter", choice("none")}, {"toning", choice("sepia")}}, std::nullopt}},
        {"ranges and choices of parameters without a value",
         R"({"value":{"contrast":2,"filtereffect":"none"},)"
         R"("ability":{"saturation":{"min":-4,"max":4,"step":1},"toningeffect":["none","sepia"]}})",
         {{{"contrast", range(2)}}, {{"filter", choice("none")}}, std::nullopt}},
        {"an older camera's effect numbers",
         R"({"value":{"colortone":0,"filtereffect":2,"toningeffect":1},)"
         R"("ability":{"filtereffect":{"min":0,"max":4,"step":1}}})",
         {{{"colorTone", range(0)}}, {}, std::nullopt}},
    };
    for (const auto& c : cases) {
        // A style that is not user defined reads no base, even where the camera lists one.
        answerOnce("standard", c.answer);
        EXPECT_EQ(run(service->session().pictureStyle("standard")), c.detail) << c.label;
    }
    // One GET for each of the four cases. A base read would add "GET standard/basepicturestyle"
    // and break the match.
    EXPECT_EQ(styleRequests(), std::vector<std::string>(std::size(cases), "GET standard"));
}

TEST_F(CameraPictureStyleTest, AUserDefinedStyleReadsTheBaseTheCameraLists) {
    // The three styles give the same answer, so any difference between the cases comes from the
    // base alone.
    const std::string answer = R"({"value":{"contrast":1}})";
    emulator.override(path("userdef1/basepicturestyle"),
                      {.body = R"({"value":"portrait","ability":["standard","portrait"]})"});
    emulator.override(path("userdef3/basepicturestyle"), {.status = 500, .body = R"({"message":"No"})"});
    const struct {
        std::string style;
        std::optional<CameraSettingSnapshot> base;
        // The base is asked for after the style itself and only if it is listed, which is why
        // "userdef2" ends after one request.
        std::vector<std::string> requests;
    } cases[] = {
        {"userdef1",
         choice("portrait", {"standard", "portrait"}),
         {"GET userdef1", "GET userdef1/basepicturestyle"}},
        {"userdef2", std::nullopt, {"GET userdef2"}},
        // A base that cannot be read is left out; the style still reads.
        {"userdef3", std::nullopt, {"GET userdef3", "GET userdef3/basepicturestyle"}},
    };
    for (const auto& c : cases) {
        // The log still holds the earlier cases' requests, so this count marks where the present
        // case begins.
        const auto before = styleRequests().size();
        answerOnce(c.style, answer);
        const CameraPictureStyleDetail detail = run(service->session().pictureStyle(c.style));
        EXPECT_EQ(detail.params, (std::vector<CameraPictureStyleDetail::Param>{{"contrast", range(1)}}))
            << c.style;
        EXPECT_EQ(detail.base, c.base) << c.style;
        // styleRequests() builds a new vector on each call. Both iterators below must come from
        // the same one, hence the local copy.
        const auto sent = styleRequests();
        EXPECT_EQ(std::vector<std::string>(sent.begin() + before, sent.end()), c.requests) << c.style;
    }
}

// A write first reads the style and then sends a PUT to the same path. The body is the value just
// read with the accepted changes laid over it. Bodies are compared as text, so the order of the
// keys counts as well as their content.
TEST_F(CameraPictureStyleTest, AWriteSendsTheStyleAsReadWithOnlyTheChangedParametersOverIt) {
    // Every field, in the order the client writes them, with an older camera's effect numbers.
    const std::string legacy = R"({"sharpness_strength":4,"sharpness_fineness":2,"sharpness_threshold":3,)"
                               R"("contrast":0,"saturation":-1,"colortone":1,"basepicturestyle":"portrait",)"
                               R"("filtereffect":2,"toningeffect":3})";
    // Lacks the sharpness and colour tone fields and has its effects as words. Changes to
    // parameters missing here show that a write can add a field the camera did not report.
    const std::string words =
        R"({"contrast":0,"saturation":-1,"filtereffect":"none","toningeffect":"sepia"})";
    const struct {
        std::string label;
        std::string style;
        std::string value;
        // Keys are the names used by the session, not those in the JSON: "filter" is accepted,
        // while "filtereffect" and "Contrast" are ignored. A value of the wrong kind is ignored
        // too, so contrast stays 0 when given the text "3" and filtereffect stays 2 when given the
        // number 4. Neither raises an error.
        Values changes;
        std::string body; // the parameters sent, as the "value" of the PUT
    } cases[] = {
        {"no changes", "userdef2", legacy, {}, legacy},
        {"contrast and filter",
         "userdef2",
         legacy,
         {{"contrast", 3}, {"filter", std::string("yellow")}},
         R"({"sharpness_strength":4,"sharpness_fineness":2,"sharpness_threshold":3,)"
         R"("contrast":3,"saturation":-1,"colortone":1,"basepicturestyle":"portrait",)"
         R"("filtereffect":"yellow","toningeffect":3})"},
        {"values of the other kind",
         "userdef2",
         legacy,
         {{"contrast", std::string("3")}, {"toning", 1}, {"filter", 4}, {"saturation", std::string("")}},
         legacy},
        {"keys that name no parameter",
         longestName,
         words,
         {{std::string(40, 'k'), 5},
          {"", std::string("x")},
          {"Contrast", 2},
          {"filtereffect", std::string("x")}},
         words},
        {"parameters the camera did not report",
         longestName,
         words,
         {{"colorTone", -2}, {"toning", std::string("blue")}, {"sharpnessStrength", 1}},
         R"({"sharpness_strength":1,"contrast":0,"saturation":-1,"colortone":-2,)"
         R"("filtereffect":"none","toningeffect":"blue"})"},
    };
    // In the second row contrast goes from 0 to 3 and filtereffect from 2 to "yellow", while
    // toningeffect keeps its number 3. In the last row the added fields take their usual places:
    // sharpness_strength before contrast, colortone after saturation.
    for (const auto& c : cases) {
        const auto before = styleRequests().size();
        // The ability is part of the answer but of no expected body, so sending it back to the
        // camera would fail the comparison.
        answerOnce(c.style,
                   R"({"value":)" + c.value + R"(,"ability":{"contrast":{"min":-4,"max":4,"step":1}}})");
        run(service->session().setPictureStyle(c.style, c.changes));
        const auto sent = styleRequests();
        EXPECT_EQ(std::vector<std::string>(sent.begin() + before, sent.end()),
                  (std::vector<std::string>{"GET " + c.style, "PUT " + c.style}))
            << c.label;
        const auto writes = emulator.writes();
        // Has to stop the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(writes.empty()) << c.label;
        EXPECT_EQ(writes.back().target, path(c.style)) << c.label;
        EXPECT_EQ(writes.back().body, R"({"value":)" + c.body + "}") << c.label;
    }
}

// Holds one command open, tries others beside it, then ends it by cancelling. Writes and resets
// share one gate that refuses instead of queueing; reads do not pass through it.
TEST_F(CameraPictureStyleTest, WhileAWriteOrResetIsInFlightTheNextIsRefusedAndAReadStillRuns) {
    const struct {
        std::string label;
        std::function<Async<void>()> operation;
    } first[] = {
        {"write",
         [&] {
             return service->session().setPictureStyle("userdef2", {{"contrast", 1}});
         }},
        {"reset", [&] { return service->session().resetPictureStyle("userdef2"); }},
    };
    // These go to a different style from the one held. They are refused all the same, so the gate
    // covers the session and not a single style.
    const std::function<Async<void>()> next[] = {
        [&] { return service->session().setPictureStyle("userdef1", {}); },
        [&] { return service->session().resetPictureStyle("userdef1"); },
    };
    for (const auto& c : first) {
        // The emulator takes the request and never answers, which keeps the command in flight for
        // as long as the test needs.
        emulator.override(path("userdef2"), {.kind = Emulator::Override::Kind::silence});
        const auto before = styleRequests().size();
        auto held = spawn(loop, c.operation);
        // Waits until the held command has sent its first request. For a write that is the GET, so
        // a refusal after this point shows that the gate is taken before the style is read and not
        // just for the PUT.
        ASSERT_TRUE(loop.runUntil([&] { return styleRequests().size() == before + 1; }, 20s)) << c.label;
        const auto sent = styleRequests();
        for (const auto& operation : next) {
            const auto error = failure(operation());
            EXPECT_EQ(messageOf(error), cameraMessages::writeBusy) << c.label;
            EXPECT_EQ(kindOf(error), CameraServiceError::Kind::conflict) << c.label;
        }
        EXPECT_EQ(styleRequests(), sent) << c.label << ": a refused command sends nothing";

        // The read uses a style that is not silenced, otherwise it would hang on the override and
        // not on the gate.
        answerOnce("standard", R"({"value":{"contrast":1}})");
        EXPECT_EQ(run(service->session().pictureStyle("standard")).params.size(), 1u) << c.label;

        held.cancel();
        // Waits for the cancelled command to end in failure. The gate must be free by then, since
        // the second round starts its own command and expects its request to go out.
        EXPECT_TRUE(loop.failure(held, 20s)) << c.label;
        emulator.clearOverride(path("userdef2"));
    }
    // The gate is free again.
    run(service->session().resetPictureStyle("userdef1"));
    EXPECT_EQ(styleRequests().back(), "DELETE userdef1");
}

// Each case checks three things: the error reaches the caller with its kind, the requests stop at
// the one that failed, and a later write is not refused as busy.
TEST_F(CameraPictureStyleTest, TheCamerasFailuresArePassedOnAfterOneRequestAndFreeTheGate) {
    // Has no limit on its uses, so a repeated request would get the same answer and appear in the
    // log.
    const Emulator::Override busy{.status = 503, .body = R"({"message":"Device busy"})"};
    const struct {
        std::string label;
        std::string style;
        // The answer for "landscape" serves one request only. It lets the GET succeed, and the PUT
        // then meets the emulator's own refusal, since that style is listed for reading.
        Emulator::Override answer;
        std::function<Async<void>(std::string)> operation;
        std::vector<std::string> requests;
        // The 503 gives the same kind whether it meets a read, the read inside a write or a reset.
        // A number where the style's object is due gives the decoding kind.
        CCAPIError::Kind kind;
    } cases[] = {
        {"busy read",
         "userdef2",
         busy,
         [&](std::string style) -> Async<void> { co_await service->session().pictureStyle(style); },
         {"GET userdef2"},
         CCAPIError::Kind::pairingRequired},
        {"answer that does not decode",
         "userdef2",
         {.body = R"({"value":7})"},
         [&](std::string style) -> Async<void> { co_await service->session().pictureStyle(style); },
         {"GET userdef2"},
         CCAPIError::Kind::decoding},
        {"busy read of a write",
         "userdef2",
         busy,
         [&](std::string style) {
             return service->session().setPictureStyle(style, {{"contrast", 1}});
         },
         {"GET userdef2"},
         CCAPIError::Kind::pairingRequired},
        {"refused write",
         "landscape",
         {.body = R"({"value":{"contrast":1}})", .times = 1},
         [&](std::string style) {
             return service->session().setPictureStyle(style, {{"contrast", 2}});
         },
         {"GET landscape", "PUT landscape"},
         CCAPIError::Kind::methodNotAllowed},
        {"busy reset",
         "userdef2",
         busy,
         [&](std::string style) { return service->session().resetPictureStyle(style); },
         {"DELETE userdef2"},
         CCAPIError::Kind::pairingRequired},
    };
    for (const auto& c : cases) {
        emulator.override(path(c.style), c.answer);
        const auto before = styleRequests().size();
        // A busy answer is not asked again: the clock never moves, so a retry would never end.
        EXPECT_EQ(clientErrorOf(failure(c.operation(c.style))), c.kind) << c.label;
        const auto sent = styleRequests();
        EXPECT_EQ(std::vector<std::string>(sent.begin() + before, sent.end()), c.requests) << c.label;
        emulator.clearOverride(path(c.style));

        // The next write goes ahead.
        answerOnce("userdef1", R"({"value":{"contrast":1}})");
        // Would throw the busy message if the failed command had kept the gate. It goes to another
        // style, so the override of the failed one plays no part.
        run(service->session().setPictureStyle("userdef1", {{"contrast", 2}}));
        EXPECT_EQ(emulator.writes().back().body, R"({"value":{"contrast":2}})") << c.label;
    }
    // A style the camera does not list is refused without a request.
    const auto before = styleRequests().size();
    EXPECT_EQ(clientErrorOf(failure(service->session().pictureStyle("monochrome"))),
              CCAPIError::Kind::notActivated);
    EXPECT_EQ(styleRequests().size(), before);
}

} // namespace
} // namespace korvane
