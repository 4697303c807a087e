/*
 * Runs the camera's function operations against an emulated camera and checks both directions: the
 * request that goes out and the value that comes back. The fixture decides which endpoints the
 * camera lists, listed() then gives a test something to call, and the first test turns its rows
 * into full paths and runs them as one table. The second test replaces single answers, and later
 * the whole list, to reach a decoding error, a refusal, an unlisted function and the choice
 * between versions. The list has to be set before listed() is called, because the expected paths
 * depend on it.
 */
#include "CCAPIEndpointTesting.h"
#include "KorvaneCCAPI/endpoints/CCAPIFunctionEndpoints.h"

#include <functional>
#include <gtest/gtest.h>
#include <variant>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CameraEmulator;

using namespace testing_ccapi;

// The fixture lists each of these 28 suffixes under ver100. A new operation on a new path needs
// its suffix here, its rows in the table below and a higher functionOperations; with the suffix
// left out, the emulated camera would not list the path that the row expects.
const std::vector<std::string> functionSuffixes = {"functions/registeredname/copyright",
                                                   "functions/registeredname/author",
                                                   "functions/registeredname/ownername",
                                                   "functions/registeredname/nickname",
                                                   "functions/datetime",
                                                   "functions/cardformat",
                                                   "functions/beep",
                                                   "functions/displayoff",
                                                   "functions/autopoweroff",
                                                   "functions/sensorcleaning",
                                                   "functions/recordfunctions/separate",
                                                   "functions/recordfunctions/stillimage",
                                                   "functions/recordfunctions/movie",
                                                   "functions/cardselection/stillimage",
                                                   "functions/cardselection/movie",
                                                   "functions/fanmode",
                                                   "functions/fanspeed",
                                                   "functions/screendimmer",
                                                   "functions/viewfinderoff",
                                                   "functions/directory/createdirectory",
                                                   "functions/directory/directoryselection",
                                                   "functions/filename/stills/filename",
                                                   "functions/filename/stills/usersetting1",
                                                   "functions/filename/stills/usersetting2",
                                                   "functions/filename/movies/index",
                                                   "functions/filename/movies/reelnum",
                                                   "functions/filename/movies/clipnum",
                                                   "functions/filename/movies/userdefined"};

// A camera listing every function under ver100, and the beep under ver110 as well.
class CCAPIFunctionEndpointTest : public CCAPIEndpointTest {
protected:
    // GoogleTest builds a new fixture object for each TEST_F, so this list is set again for every
    // test, even though the second test replaces it halfway through.
    CCAPIFunctionEndpointTest() {
        // The beep starts out here under ver110, and the loop below adds it once more under
        // ver100, since its suffix is in functionSuffixes too. The result is 2 + 28 = 30 entries,
        // with the beep as the one function listed twice.
        std::vector<CameraEmulator::Endpoint> endpoints = {
            {"ver100", "deviceinformation"}, {"ver110", "functions/beep", true, false, true, false}};
        for (const auto& suffix : functionSuffixes) {
            endpoints.push_back({"ver100", suffix, true, true, true, true});
        }
        camera.setEndpoints(endpoints);
    }
};

using Row = SuffixRow;

// The four registered names have a read, a write and a delete each, which makes 12. The date and
// time has 2 operations, while card formatting, sensor cleaning and directory creation have 1
// each. The other 20 suffixes have a read and a write: 12 + 2 + 3 + 40 = 57.
constexpr std::size_t functionOperations = 57;

// A row passes only if both halves fit: the method, path and body of the request, and the text
// made from the camera's answer. The written text "Harbour \"A\"" holds quotation marks on
// purpose, because a body built by plain joining would not be valid JSON; the expected bodies show
// the marks escaped with backslashes.
TEST_F(CCAPIFunctionEndpointTest, EveryOperationSendsItsRequestUnderTheListedVersion) {
    // The fields of a row are its name, the call, the method, the suffix, the body expected in the
    // request, the answer the camera gives, and the text expected from the call. Reads return one
    // or two decoded fields as text. Operations without a value of their own go through done and
    // expect the text "done".
    const std::vector<Row> rows = {
        {"registeredCopyright",
         [](Client c) -> Async<std::string> {
             auto v = co_await registeredCopyright(c);
             co_return v.copyright;
         },
         "GET", "functions/registeredname/copyright", "", R"({"copyright": "Ada"})", "Ada"},
        {"setRegisteredCopyright", [](Client c) { return done(setRegisteredCopyright(c, "Harbour \"A\"")); },
         "PUT", "functions/registeredname/copyright", R"({"copyright":"Harbour \"A\""})", "{}", "done"},
        {"deleteRegisteredCopyright", [](Client c) { return done(deleteRegisteredCopyright(c)); }, "DELETE",
         "functions/registeredname/copyright", "", "{}", "done"},
        {"registeredAuthor",
         [](Client c) -> Async<std::string> {
             auto v = co_await registeredAuthor(c);
             // All four names answer "Ada", so the returned text cannot tell them apart. A mix-up
             // between two of them shows in the path, or in the member name that the decoder looks
             // for.
             co_return v.author;
         },
         "GET", "functions/registeredname/author", "", R"({"author": "Ada"})", "Ada"},
        {"setRegisteredAuthor", [](Client c) { return done(setRegisteredAuthor(c, "Harbour \"A\"")); }, "PUT",
         "functions/registeredname/author", R"({"author":"Harbour \"A\""})", "{}", "done"},
        {"deleteRegisteredAuthor", [](Client c) { return done(deleteRegisteredAuthor(c)); }, "DELETE",
         "functions/registeredname/author", "", "{}", "done"},
        {"registeredOwnerName",
         [](Client c) -> Async<std::string> {
             auto v = co_await registeredOwnerName(c);
             co_return v.ownername;
         },
         "GET", "functions/registeredname/ownername", "", R"({"ownername": "Ada"})", "Ada"},
        {"setRegisteredOwnerName", [](Client c) { return done(setRegisteredOwnerName(c, "Harbour \"A\"")); },
         "PUT", "functions/registeredname/ownername", R"({"ownername":"Harbour \"A\""})", "{}", "done"},
        {"deleteRegisteredOwnerName", [](Client c) { return done(deleteRegisteredOwnerName(c)); }, "DELETE",
         "functions/registeredname/ownername", "", "{}", "done"},
        {"registeredNickname",
         [](Client c) -> Async<std::string> {
             auto v = co_await registeredNickname(c);
             // The read, write and delete of a name share one path and differ in method and body:
             // the PUT carries a JSON object, while the GET and DELETE rows expect an empty body.
             co_return v.nickname;
         },
         "GET", "functions/registeredname/nickname", "", R"({"nickname": "Ada"})", "Ada"},
        {"setRegisteredNickname", [](Client c) { return done(setRegisteredNickname(c, "Harbour \"A\"")); },
         "PUT", "functions/registeredname/nickname", R"({"nickname":"Harbour \"A\""})", "{}", "done"},
        {"deleteRegisteredNickname", [](Client c) { return done(deleteRegisteredNickname(c)); }, "DELETE",
         "functions/registeredname/nickname", "", "{}", "done"},
        {"dateTime",
         [](Client c) -> Async<std::string> {
             // The date stays text in both directions. The write row passes a time with the offset
             // +0100 and expects the very same characters in the body, so no conversion to another
             // zone may take place.
             auto v = co_await dateTime(c);
             // The flag is folded into the text so that one comparison covers both fields: a true
             // dst gives "... +0000 dst", and a lost or false one would leave the ending off.
             co_return v.datetime + (v.dst ? " dst" : "");
         },
         "GET", "functions/datetime", "", R"({"datetime":"Tue, 29 Dec 2026 12:00:00 +0000","dst":true})",
         "Tue, 29 Dec 2026 12:00:00 +0000 dst"},
        {"setDateTime",
         [](Client c) { return done(setDateTime(c, "Tue, 29 Dec 2026 13:00:00 +0100", false)); }, "PUT",
         "functions/datetime", R"({"datetime":"Tue, 29 Dec 2026 13:00:00 +0100","dst":false})", "{}", "done"},
        {"formatCard", [](Client c) { return done(formatCard(c, "card1")); }, "POST", "functions/cardformat",
         R"({"name":"card1"})", "{}", "done"},
        {"beep",
         [](Client c) -> Async<std::string> {
             auto v = co_await beep(c);
             // The answer also carries ability, the list of values on offer, but only value is
             // returned. The same answer serves the other on/off reads below, so for those rows it
             // is the path that proves the right function was called.
             co_return v.value;
         },
         "GET", "functions/beep", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setBeep", [](Client c) { return done(setBeep(c, "Harbour \"A\"")); }, "PUT", "functions/beep",
         R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"displayOff",
         [](Client c) -> Async<std::string> {
             auto v = co_await displayOff(c);
             // The write row that follows sends a value that is not in the ability list, and still
             // expects it in the body. The client is thus expected to pass values on without
             // checking them against what the camera offers.
             co_return v.value;
         },
         "GET", "functions/displayoff", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setDisplayOff", [](Client c) { return done(setDisplayOff(c, "Harbour \"A\"")); }, "PUT",
         "functions/displayoff", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"autoPowerOff",
         [](Client c) -> Async<std::string> {
             auto v = co_await autoPowerOff(c);
             co_return v.value;
         },
         "GET", "functions/autopoweroff", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setAutoPowerOff", [](Client c) { return done(setAutoPowerOff(c, "Harbour \"A\"")); }, "PUT",
         "functions/autopoweroff", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"cleanSensor", [](Client c) { return done(cleanSensor(c, true)); }, "POST",
         "functions/sensorcleaning", R"({"autopoweroff":true})", "{}", "done"},
        {"recordFunctionsSeparate",
         [](Client c) -> Async<std::string> {
             auto v = co_await recordFunctionsSeparate(c);
             // The three recordfunctions paths differ only in their last part and give identical
             // answers, so swapped suffixes would show up in the request path and nowhere else.
             co_return v.value;
         },
         "GET", "functions/recordfunctions/separate", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setRecordFunctionsSeparate",
         [](Client c) { return done(setRecordFunctionsSeparate(c, "Harbour \"A\"")); }, "PUT",
         "functions/recordfunctions/separate", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"recordFunctionsStillImage",
         [](Client c) -> Async<std::string> {
             auto v = co_await recordFunctionsStillImage(c);
             co_return v.value;
         },
         "GET", "functions/recordfunctions/stillimage", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setRecordFunctionsStillImage",
         [](Client c) { return done(setRecordFunctionsStillImage(c, "Harbour \"A\"")); }, "PUT",
         "functions/recordfunctions/stillimage", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"recordFunctionsMovie",
         [](Client c) -> Async<std::string> {
             auto v = co_await recordFunctionsMovie(c);
             co_return v.value;
         },
         "GET", "functions/recordfunctions/movie", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setRecordFunctionsMovie",
         [](Client c) { return done(setRecordFunctionsMovie(c, "Harbour \"A\"")); }, "PUT",
         "functions/recordfunctions/movie", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"cardSelectionStillImage",
         [](Client c) -> Async<std::string> {
             auto v = co_await cardSelectionStillImage(c);
             // The endings stillimage and movie also occur under recordfunctions, so these rows
             // depend on the whole suffix being compared and not just its last part.
             co_return v.value;
         },
         "GET", "functions/cardselection/stillimage", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setCardSelectionStillImage",
         [](Client c) { return done(setCardSelectionStillImage(c, "Harbour \"A\"")); }, "PUT",
         "functions/cardselection/stillimage", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"cardSelectionMovie",
         [](Client c) -> Async<std::string> {
             auto v = co_await cardSelectionMovie(c);
             co_return v.value;
         },
         "GET", "functions/cardselection/movie", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setCardSelectionMovie", [](Client c) { return done(setCardSelectionMovie(c, "Harbour \"A\"")); },
         "PUT", "functions/cardselection/movie", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"fanMode",
         [](Client c) -> Async<std::string> {
             auto v = co_await fanMode(c);
             co_return v.value;
         },
         "GET", "functions/fanmode", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setFanMode", [](Client c) { return done(setFanMode(c, "Harbour \"A\"")); }, "PUT",
         "functions/fanmode", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"fanSpeed",
         [](Client c) -> Async<std::string> {
             auto v = co_await fanSpeed(c);
             // fanspeed is a setting of its own beside fanmode, and it is read and written as
             // text, not as a number.
             co_return v.value;
         },
         "GET", "functions/fanspeed", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setFanSpeed", [](Client c) { return done(setFanSpeed(c, "Harbour \"A\"")); }, "PUT",
         "functions/fanspeed", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"screenDimmer",
         [](Client c) -> Async<std::string> {
             auto v = co_await screenDimmer(c);
             co_return v.value;
         },
         "GET", "functions/screendimmer", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setScreenDimmer", [](Client c) { return done(setScreenDimmer(c, "Harbour \"A\"")); }, "PUT",
         "functions/screendimmer", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"viewfinderOff",
         [](Client c) -> Async<std::string> {
             auto v = co_await viewfinderOff(c);
             co_return v.value;
         },
         "GET", "functions/viewfinderoff", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setViewfinderOff", [](Client c) { return done(setViewfinderOff(c, "Harbour \"A\"")); }, "PUT",
         "functions/viewfinderoff", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"createDirectory",
         [](Client c) -> Async<std::string> {
             // The camera answers with a different name from the one requested, 102HARB for
             // 101HARB. The expected text is the camera's, so an implementation that merely handed
             // back its own argument would fail.
             co_return (co_await createDirectory(c, "101HARB")).directoryname;
         },
         "POST", "functions/directory/createdirectory", R"({"directoryname":"101HARB"})",
         R"({"directoryname":"102HARB"})", "102HARB"},
        {"directorySelection",
         [](Client c) -> Async<std::string> {
             auto v = co_await directorySelection(c);
             // Although it sits beside createdirectory, this setting uses the common value and
             // ability shape, and its write sends value, not directoryname.
             co_return v.value;
         },
         "GET", "functions/directory/directoryselection", "", R"({"value":"on","ability":["on","off"]})",
         "on"},
        {"setDirectorySelection", [](Client c) { return done(setDirectorySelection(c, "Harbour \"A\"")); },
         "PUT", "functions/directory/directoryselection", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"stillFileName",
         [](Client c) -> Async<std::string> {
             auto v = co_await stillFileName(c);
             // The file name is a value with an ability list, unlike the two user settings below,
             // which arrive under members of their own names and without a list.
             co_return v.value;
         },
         "GET", "functions/filename/stills/filename", "", R"({"value":"on","ability":["on","off"]})", "on"},
        {"setStillFileName", [](Client c) { return done(setStillFileName(c, "Harbour \"A\"")); }, "PUT",
         "functions/filename/stills/filename", R"({"value":"Harbour \"A\""})", "{}", "done"},
        {"stillFileNameUserSetting1",
         [](Client c) -> Async<std::string> {
             auto v = co_await stillFileNameUserSetting1(c);
             // The two user settings answer with different texts, ABCD and EFG, so reading one in
             // place of the other shows in the result as well as in the path.
             co_return v.usersetting1;
         },
         "GET", "functions/filename/stills/usersetting1", "", R"({"usersetting1":"ABCD"})", "ABCD"},
        {"setStillFileNameUserSetting1",
         [](Client c) { return done(setStillFileNameUserSetting1(c, "Harbour \"A\"")); }, "PUT",
         "functions/filename/stills/usersetting1", R"({"usersetting1":"Harbour \"A\""})", "{}", "done"},
        {"stillFileNameUserSetting2",
         [](Client c) -> Async<std::string> {
             auto v = co_await stillFileNameUserSetting2(c);
             co_return v.usersetting2;
         },
         "GET", "functions/filename/stills/usersetting2", "", R"({"usersetting2":"EFG"})", "EFG"},
        {"setStillFileNameUserSetting2",
         [](Client c) { return done(setStillFileNameUserSetting2(c, "Harbour \"A\"")); }, "PUT",
         "functions/filename/stills/usersetting2", R"({"usersetting2":"Harbour \"A\""})", "{}", "done"},
        {"movieFileNameIndex",
         [](Client c) -> Async<std::string> {
             auto v = co_await movieFileNameIndex(c);
             // The index is text such as A001, whose letter and leading zeros must survive; the
             // reel and clip numbers below are real JSON numbers.
             co_return v.index;
         },
         "GET", "functions/filename/movies/index", "", R"({"index":"A001"})", "A001"},
        {"setMovieFileNameIndex", [](Client c) { return done(setMovieFileNameIndex(c, "Harbour \"A\"")); },
         "PUT", "functions/filename/movies/index", R"({"index":"Harbour \"A\""})", "{}", "done"},
        {"movieReelNumber",
         [](Client c) -> Async<std::string> {
             auto v = co_await movieReelNumber(c);
             // The range is optional, so it is tested before max is read. For the answer given
             // here the text is "7/999"; had the range been lost in decoding it would be "7/0",
             // which fails the row.
             co_return std::to_string(v.value) + "/" + std::to_string(v.ability ? v.ability->max : 0);
         },
         "GET", "functions/filename/movies/reelnum", "",
         R"({"value":7,"ability":{"min":1,"max":999,"step":1}})", "7/999"},
        {"setMovieReelNumber", [](Client c) { return done(setMovieReelNumber(c, 42)); }, "PUT",
         "functions/filename/movies/reelnum", R"({"value":42})", "{}", "done"},
        {"movieClipNumber",
         [](Client c) -> Async<std::string> {
             auto v = co_await movieClipNumber(c);
             // This answer has no ability at all, which covers the other half of the reel number's
             // case: a number without a range still decodes, and only its value is required.
             co_return std::to_string(v.value);
         },
         "GET", "functions/filename/movies/clipnum", "", R"({"value":12})", "12"},
        {"setMovieClipNumber", [](Client c) { return done(setMovieClipNumber(c, 42)); }, "PUT",
         "functions/filename/movies/clipnum", R"({"value":42})", "{}", "done"},
        {"movieFileNameUserDefined",
         [](Client c) -> Async<std::string> {
             auto v = co_await movieFileNameUserDefined(c);
             // The member is userdefined, all in lower case, in the answer and in the written body
             // alike.
             co_return v.userdefined;
         },
         "GET", "functions/filename/movies/userdefined", "", R"({"userdefined":"HARBOUR"})", "HARBOUR"},
        {"setMovieFileNameUserDefined",
         [](Client c) { return done(setMovieFileNameUserDefined(c, "Harbour \"A\"")); }, "PUT",
         "functions/filename/movies/userdefined", R"({"userdefined":"Harbour \"A\""})", "{}", "done"},
    };
    // The count guards the table itself: a row that is dropped, or added without changing
    // functionOperations, stops the test here before anything is sent from the table.
    ASSERT_EQ(rows.size(), functionOperations);

    auto cam = listed();
    std::vector<EndpointRow> table;
    for (const auto& row : rows) {
        // The beep is listed under both versions, and the newer one is expected to win. Every
        // other suffix in the table exists under ver100 only.
        const std::string version = row.suffix == "functions/beep" ? "ver110" : "ver100";
        // The rows hold suffixes without a version, so the prefix is added here; the beep rows,
        // for example, expect /ccapi/ver110/functions/beep.
        table.push_back(sentTo("/ccapi/" + version + "/", row));
    }
    runTable(cam, table, {.contentType = true});
}

TEST_F(CCAPIFunctionEndpointTest, AnswersDecodeStrictlyAndUnlistedFunctionsSendNothing) {
    // This camera is made while the fixture's full list is in force, so the overrides below must
    // name the version it will pick: ver100 for the reel number and ver110 for the beep.
    auto cam = listed();
    // A number without its required value is no number.
    camera.override("/ccapi/ver100/functions/filename/movies/reelnum",
                    {.status = 200, .body = R"({"ability":{"min":1,"max":9,"step":1}})"});
    // std::get throws if the outcome holds the other alternative, so a call that wrongly succeeds
    // fails the test too. Only the kind is compared, which leaves the wording of the decoding
    // error free to change.
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam,
                                           [](Client c) -> Async<std::string> {
                                               co_return std::to_string((co_await movieReelNumber(c)).value);
                                           }))
                  .kind(),
              CCAPIError::Kind::decoding);
    // A refused write carries the camera's message.
    camera.override("/ccapi/ver110/functions/beep",
                    {.status = 400, .body = R"({"message":"Invalid parameter"})"});
    // The whole error is compared this time, so both the bad request and the text taken from the
    // answer's message member have to match.
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, [](Client c) { return done(setBeep(c, "loud")); })),
              CCAPIError::badRequest("Invalid parameter"));

    // The new list drops ver110 and all functions but the beep. That makes fanmode an unlisted
    // function and leaves the beep a single version to go to.
    camera.setEndpoints({{"ver100", "deviceinformation"}, {"ver100", "functions/beep"}});
    // A second camera is made after the change so that it works from the new list; the first one
    // was made under the old.
    auto other = listed();
    // The count is taken after listed(), so requests made while setting up the camera cannot be
    // mistaken for one sent by fanMode.
    const std::size_t before = camera.requests().size();
    EXPECT_EQ(std::get<CCAPIError>(outcome(
                  other, [](Client c) -> Async<std::string> { co_return (co_await fanMode(c)).value; })),
              CCAPIError::notActivated("This camera does not advertise the \"functions/fanmode\" endpoint."));
    // An unchanged count shows that the error above was raised locally, from the list alone,
    // without asking the camera.
    EXPECT_EQ(camera.requests().size(), before);
    // Listed under ver100 only, the beep goes there.
    camera.override("/ccapi/ver100/functions/beep", {.status = 200, .body = R"({"value":"off"})"});
    // The overridden answer says "off" and exists only at the ver100 path, so the text already
    // hints at the version used; the check of the last target below settles it.
    EXPECT_EQ(std::get<std::string>(
                  outcome(other, [](Client c) -> Async<std::string> { co_return (co_await beep(c)).value; })),
              "off");
    EXPECT_EQ(camera.requests().back().target, "/ccapi/ver100/functions/beep");
}

} // namespace
} // namespace korvane
