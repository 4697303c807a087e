/*
 * Runs the viewfinder autofocus calls against an emulated camera and checks both what is sent and
 * what comes back. The fixture makes the camera offer the endpoints, listed() supplies the client,
 * and runTable or outcome drives the calls. Small formatting helpers turn each typed answer into
 * one line of text, so a single expected string covers many optional members at once. The camera
 * keeps its settings between calls within a test, so a read placed after a write shows the effect
 * of that write.
 */
#include "CCAPIEndpointTesting.h"
#include "KorvaneCCAPI/endpoints/CCAPIOpticalFinderEndpoints.h"

#include <gtest/gtest.h>
#include <variant>

namespace korvane {
namespace {

using namespace testing_ccapi;

// The camera's own answers for the viewfinder's autofocus (the emulator's), read and changed.
class CCAPIOpticalFinderEndpointTest : public CCAPIEndpointTest {
protected:
    // GoogleTest builds a new fixture object for each test, so the endpoints are on offer before
    // the test body calls listed(), and a change made in one test does not reach the next through
    // this object.
    CCAPIOpticalFinderEndpointTest() { camera.offerOpticalFinder(); }
};

// Gives the value, then the choices in brackets if the camera sent them: value 5 with choices 1, 2
// and 3 becomes "5 [1 2 3]". Without an ability only "5" is left, while an empty ability would
// still show " []".
std::string settingText(const CCAPISettingValue<std::string>& setting) {
    std::string text = setting.value;
    if (setting.ability) {
        text += " [";
        for (std::size_t i = 0; i < setting.ability->size(); ++i) {
            text += (i ? " " : "") + (*setting.ability)[i];
        }
        text += "]";
    }
    return text;
}

std::string regionText(const std::optional<CCAPIVisibleRegion>& region) {
    if (!region) {
        return "none";
    }
    // Each number may be missing on its own, so orNone is applied to each one and a partial region
    // still gives text of the same shape, such as "0,0 6000x4000".
    return orNone(region->x) + "," + orNone(region->y) + " " + orNone(region->width) + "x" +
           orNone(region->height);
}

// The frames or areas that are selected, with where the first of them lies.
std::string selectedText(const std::optional<std::map<std::string, CCAPIOpticalAFFrame>>& frames) {
    // No map at all gives "none", which differs from an empty map, whose text is "0 ()".
    if (!frames) {
        return "none";
    }
    std::string names;
    std::string first;
    for (const auto& [name, frame] : *frames) {
        if (frame.select == 1) {
            names += (names.empty() ? "" : " ") + name;
            // The position is taken once, from the first selected frame in the map's order. That
            // order is by name as text, so "10" would come before "2".
            if (first.empty()) {
                first = " at " + orNone(frame.x) + "," + orNone(frame.y) + " " + orNone(frame.width) + "x" +
                        orNone(frame.height);
            }
        }
    }
    // The count covers all frames while the brackets hold only the selected names: nine frames
    // with "5" selected give "9 (5) at 2850,1850 300x300", and one frame with none selected gives
    // "1 ()".
    return std::to_string(frames->size()) + " (" + names + ")" + first;
}

std::string groupText(const std::optional<CCAPIAFAreaGroup>& group) {
    if (!group) {
        return "none";
    }
    return orNone(group->afareanum) + " " + selectedText(group->afarea);
}

Async<std::string> frames(Client c) {
    const CCAPIAFFrameInformation info = co_await afFrameInformation(c);
    co_return orNone(info.afframenum) + ": " + selectedText(info.afframe) + "; visible " +
        regionText(info.visible);
}

Async<std::string> areas(Client c) {
    const CCAPIAFAreaInformation info = co_await afAreaInformation(c);
    co_return "auto " + groupText(info.auto_) + "; large zone " + groupText(info.largeZone) + "; zone " +
        groupText(info.zone) + "; visible " + regionText(info.visible);
}

// Each read and write goes to its own path under the listed version, the writes with the value as
// the body's one member; the layout follows what was chosen.
TEST_F(CCAPIOpticalFinderEndpointTest, ModeAndAreaAreChangedAndTheLayoutFollows) {
    const std::string prefix = "/ccapi/ver100/shooting/opticalfinder/";
    const auto mode = [](Client c) -> Async<std::string> {
        co_return settingText(co_await afAreaSelectionMode(c));
    };
    const auto area = [](Client c) -> Async<std::string> {
        co_return settingText(co_await afAreaSelection(c));
    };
    // The order of the rows matters. The frame row after the PUT of "1" expects frame 1 instead of
    // 5, and the last area row expects the three zones as selected only because the mode was set
    // to "zone" two rows earlier.
    const std::vector<SuffixRow> rows = {
        {"afAreaSelectionMode", mode, "GET", "afareaselectionmode", "", "",
         "1point [spot 1point zone large_zone auto]"},
        {"afAreaSelection", area, "GET", "afareaselection", "", "", "5 [1 2 3 4 5 6 7 8 9]"},
        {"afFrameInformation", frames, "GET", "afframeinformation", "", "",
         "9: 9 (5) at 2850,1850 300x300; visible 0,0 6000x4000"},
        {"setAFAreaSelection", [](Client c) { return done(setAFAreaSelection(c, "1")); }, "PUT",
         "afareaselection", R"({"value":"1"})", "", "done"},
        {"afFrameInformation", frames, "GET", "afframeinformation", "", "",
         "9: 9 (1) at 1350,850 300x300; visible 0,0 6000x4000"},
        {"afAreaInformation", areas, "GET", "afareainformation", "", "",
         "auto 1 1 ()"
         "; large zone 2 2 (); zone 3 3 (); visible 0,0 6000x4000"},
        {"setAFAreaSelectionMode", [](Client c) { return done(setAFAreaSelectionMode(c, "zone")); }, "PUT",
         "afareaselectionmode", R"({"value":"zone"})", "", "done"},
        {"afAreaSelectionMode", mode, "GET", "afareaselectionmode", "", "",
         "zone [spot 1point zone large_zone auto]"},
        {"afAreaInformation", areas, "GET", "afareainformation", "", "",
         "auto 1 1 (); large zone 2 2 (); zone 3 3 (zone1 zone2 zone3) at 1200,800 1200x2400; "
         "visible 0,0 6000x4000"},
    };
    // Every answer is the camera's own.
    std::vector<EndpointRow> table;
    for (const SuffixRow& row : rows) {
        table.push_back(sentTo(prefix, row));
        // Clears the answer on the row just added, so that it does not stand in for the emulator's
        // reply.
        table.back().answer.reset();
    }
    runTable(listed(), table, {.contentType = true});
    const auto writes = camera.writes();
    // Seven of the nine rows are reads, so just the two PUTs may appear here. The size is asserted
    // first because the lines below index into the list.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].target, prefix + "afareaselection");
    EXPECT_EQ(writes[1].target, prefix + "afareaselectionmode");
}

TEST_F(CCAPIOpticalFinderEndpointTest, AnAreaAnswerOfOnlyZonesLeavesTheRestAbsent) {
    // The body holds one zone with a select and an x and nothing else, which exercises absence
    // both of whole groups and of single numbers inside a frame.
    camera.override("/ccapi/ver100/shooting/opticalfinder/afareainformation",
                    {.body = R"({"zone":{"afareanum":1,"afarea":{"z":{"select":1,"x":5}}}})"});
    const auto result = outcome(listed(), areas);
    // The streamed part is evaluated only when the assertion fails, which is when the result holds
    // the error that std::get asks for.
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << std::get<CCAPIError>(result).description();
    EXPECT_EQ(std::get<std::string>(result),
              "auto none; large zone none; zone 1 1 (z) at 5,none nonexnone; visible none");
}

TEST_F(CCAPIOpticalFinderEndpointTest, AValueTheCameraDoesNotOfferIsRefusedAndKeepsTheChoice) {
    auto cam = listed();
    // "10" lies outside the choices 1 to 9 that the camera lists for this setting.
    const auto refused = outcome(cam, [](Client c) { return done(setAFAreaSelection(c, "10")); });
    ASSERT_TRUE(std::holds_alternative<CCAPIError>(refused));
    EXPECT_EQ(std::get<CCAPIError>(refused).kind(), CCAPIError::Kind::badRequest);
    EXPECT_TRUE(camera.writes().empty());
    EXPECT_EQ(
        std::get<std::string>(outcome(
            cam, [](Client c) -> Async<std::string> { co_return (co_await afAreaSelection(c)).value; })),
        "5");
}

// On a camera without a viewfinder's autofocus every member fails before sending.
TEST_F(CCAPIOpticalFinderEndpointTest, ACameraThatDoesNotListThemIsNotAsked) {
    // Replaces what the fixture's constructor offered. It has to come before listed(), so that the
    // client learns the list without these endpoints.
    camera.setEndpoints(testing::CameraEmulator::defaultEndpoints());
    auto cam = listed();
    // Counted after listed(), so requests made while the client is set up do not enter the
    // comparison at the end.
    const std::size_t before = camera.requests().size();
    const std::vector<std::pair<std::string, Call>> members = {
        {"afareaselectionmode",
         [](Client c) -> Async<std::string> { co_return (co_await afAreaSelectionMode(c)).value; }},
        {"afareaselectionmode", [](Client c) { return done(setAFAreaSelectionMode(c, "zone")); }},
        {"afareaselection",
         [](Client c) -> Async<std::string> { co_return (co_await afAreaSelection(c)).value; }},
        {"afareaselection", [](Client c) { return done(setAFAreaSelection(c, "1")); }},
        {"afframeinformation", frames},
        {"afareainformation", areas},
    };
    for (const auto& [name, call] : members) {
        SCOPED_TRACE(name);
        const auto result = outcome(cam, call);
        ASSERT_TRUE(std::holds_alternative<CCAPIError>(result));
        // The whole error is compared, wording included, and the name from the table completes the
        // path in it. A read and a write of the same setting therefore expect the same error.
        EXPECT_EQ(std::get<CCAPIError>(result),
                  CCAPIError::notActivated("This camera does not advertise the \"shooting/opticalfinder/" +
                                           name + "\" endpoint."));
    }
    EXPECT_EQ(camera.requests().size(), before);
}

} // namespace
} // namespace korvane
