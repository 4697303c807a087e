/*
 * Checks the operations on a camera's stored contents: what they send, what they make of the
 * answer, and when they fail before sending. The main test is driven by a table whose rows hold a
 * call, the request it must produce, the answer to play back and the expected result. The calls
 * turn their typed results into text, so listings, counts, file data and changes fit one table.
 * Further tests take the query items one by one, the errors raised without a request, and the form
 * a change's answer must have.
 */
#include "CCAPIEndpointTesting.h"
#include "KorvaneCCAPI/endpoints/CCAPIContentsEndpoints.h"
#include "KorvaneCCAPI/models/CCAPIModifyContentGPSBody.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "testing/TemporaryDirectory.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <variant>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CameraEmulator;
using testing::RecordedRequest;

using namespace testing_ccapi;

// Makes a list comparable as one text: {"a", "b"} gives "a,b" and an empty list gives an empty
// text. The comma depends on out having content, so empty items at the front leave no trace.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        out += (out.empty() ? "" : ",") + item;
    }
    return out;
}

// The flat form lists numerator and denominator in turn: latitude {35, 1, 40, 1, 1234, 100} is 35
// degrees, 40 minutes and 1234/100 = 12.34 seconds. Both coordinates and the time have the six
// integers toGPS() needs, so the tests below can dereference its result directly.
CCAPIGPSInfo flatPosition() {
    return {.latitudeRef = "N",
            .latitude = {35, 1, 40, 1, 1234, 100},
            .longitudeRef = "E",
            .longitude = {139, 1, 45, 1, 0, 1},
            .altitudeRef = "0",
            .altitude = {12, 1},
            .timestamp = {9, 1, 30, 1, 0, 1},
            .mapDatum = "WGS-84",
            .status = "A",
            .dateStamp = "2026:12:29"};
}

// A camera listing "contents" under ver100 and ver110, and a client that has read its listing.
class CCAPIContentsEndpointTest : public CCAPIEndpointTest {
protected:
    // The requests the camera received from the `from`-th on.
    std::vector<RecordedRequest> requestsSince(std::size_t from) const {
        // from is capped at the number of requests, as an iterator beyond end() is undefined: with
        // 3 requests, from = 5 gives an empty list.
        auto all = camera.requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }

    testing::TemporaryDirectory folder;
};

// One operation as the camera sees it: what it answers at `path`, and the request that reaches it.
struct Row {
    std::string operation;
    Call call;
    std::string method;
    std::string path;  // versioned, without query
    std::string query; // as sent, empty for none
    std::string body;  // as sent, empty for none
    std::string answer;
    std::string result;
    // Compared with the Range header of the request. A row that leaves it out gets nullopt, which
    // demands that the header be absent.
    std::optional<std::string> range{};
};

// Has to equal the number of rows in the table below, so a row dropped or added without changing
// this number fails the test.
constexpr std::size_t contentsOperations = 17;

TEST_F(CCAPIContentsEndpointTest, EveryOperationSendsItsRequestUnderTheListedVersion) {
    const std::string dir = "/ccapi/ver110/contents/card1/100ABCDE";
    const std::string file = dir + "/IMG_0001.JPG";
    // The folder stands between card and directory in the path, although the calls pass it after
    // the file name.
    const std::string inFolder = "/ccapi/ver110/contents/card1/DCIM/100ABCDE/IMG_0002.JPG";
    const std::string info =
        R"({"filesize":2048,"protect":"disable","archive":"disable","rotate":"0","rating":"off","lastmodifieddate":"2026-12-29"})";
    // Made with the model's own encoder, so the rows check that this text is sent unchanged, not
    // how it is spelt. Both GPS rows expect it, which means the flat form has to be converted
    // before it is sent.
    const std::string gpsBody =
        OrderedJSON::text(CCAPIModifyContentGPSBody(*flatPosition().toGPS()).encodeJSON(), 0);
    const std::string saved = folder / "IMG_0001.JPG";
    const std::vector<Row> rows = {
        {"contentStorages",
         [](Client c) -> Async<std::string> { co_return joined(co_await contentStorages(c)); }, "GET",
         "/ccapi/ver110/contents", "", "", R"({"url":["/ccapi/ver110/contents/card1"]})",
         "/ccapi/ver110/contents/card1"},
        {"contentDirectories",
         [](Client c) -> Async<std::string> { co_return joined(co_await contentDirectories(c, "card1")); },
         "GET", "/ccapi/ver110/contents/card1", "", "", R"({"path":["a","b"]})", "a,b"},
        {"contentList",
         [](Client c) -> Async<std::string> {
             // The two nullopt arguments are the folder and the type. Neither leaves a mark, so
             // the query is just page=2.
             co_return joined(co_await contentList(c, "card1", "100ABCDE", std::nullopt, std::nullopt, 2));
         },
         "GET", dir, "page=2", "", R"({"path":["x"]})", "x"},
        {"contentsNumber",
         [](Client c) -> Async<std::string> {
             // Query items have a fixed order, here type before kind. Targets are compared as
             // text, so swapping them would fail.
             auto n = co_await contentsNumber(c, "card1", "100ABCDE", std::nullopt, CCAPIContentType::all);
             co_return std::to_string(n.contentsNumber) + "/" + std::to_string(n.pageNumber);
         },
         "GET", dir, "type=all&kind=number", "", R"({"contentsnumber":250,"pagenumber":3})", "250/3"},
        {"contentListChunks",
         [](Client c) -> Async<std::string> {
             auto chunks = co_await contentListChunks(c, "card1", "100ABCDE", std::nullopt, std::nullopt,
                                                      CCAPIContentsOrder::desc);
             std::string out;
             // The answer is two JSON objects back to back. Each next() gives the list of one
             // object, whether its key is path or url, and an empty optional ends the loop: first
             // [p,q], then [r].
             while (auto chunk = co_await chunks.next()) {
                 out += "[" + joined(*chunk) + "]";
             }
             co_return out;
         },
         "GET", dir, "kind=chunked&order=desc", "", R"({"path":["p","q"]}{"url":["r"]})", "[p,q][r]"},
        {"contentInfo",
         [](Client c) -> Async<std::string> {
             auto i = co_await contentInfo(c, "card1", "100ABCDE", "IMG_0001.JPG");
             co_return std::to_string(i.fileSize) + " " + i.lastModifiedDate;
         },
         "GET", file, "kind=info", "", info, "2048 2026-12-29"},
        {"contentData",
         [](Client c) -> Async<std::string> {
             // Both ends of a byte range count, so 0 to 1023 asks for 1024 bytes. The camera's
             // answer is shorter and is returned as it came.
             auto data = co_await contentData(c, "card1", "100ABCDE", "IMG_0001.JPG", std::nullopt,
                                              CCAPIContentDataKind::display, CCAPIByteRange{0, 1023});
             co_return data.data;
         },
         "GET", file, "kind=display", "", R"({"bytes":1})", R"({"bytes":1})", "bytes=0-1023"},
        {"downloadContent",
         [saved](Client c) -> Async<std::string> {
             // The download gives back no data, so the file is read in binary to show that the
             // bytes reached the disk unchanged. saved is captured by value and lives in the
             // closure, not in the coroutine's frame, so the closure must outlive the run.
             co_await downloadContent(c, "card1", "100ABCDE", "IMG_0001.JPG", std::nullopt, saved);
             std::ifstream in(saved, std::ios::binary);
             std::ostringstream bytes;
             bytes << in.rdbuf();
             co_return bytes.str();
         },
         "GET", file, "", "", R"({"whole":"file"})", R"({"whole":"file"})"},
        {"rotateContent",
         [](Client c) { return done(rotateContent(c, "card1", "100ABCDE", "IMG_0001.JPG", {}, 90)); }, "PUT",
         file, "", R"({"action":"rotate","value":"90"})", "{}", "done"},
        {"protectContent",
         [](Client c) { return done(protectContent(c, "card1", "100ABCDE", "IMG_0001.JPG", {}, false)); },
         "PUT", file, "", R"({"action":"protect","value":"disable"})", "{}", "done"},
        {"archiveContent",
         [](Client c) { return done(archiveContent(c, "card1", "100ABCDE", "IMG_0001.JPG", {}, true)); },
         "PUT", file, "", R"({"action":"archive","value":"enable"})", "{}", "done"},
        {"rateContent",
         [](Client c) { return done(rateContent(c, "card1", "100ABCDE", "IMG_0001.JPG", {}, "3")); }, "PUT",
         file, "", R"({"action":"rating","value":"3"})", "{}", "done"},
        {"setContentXMPDescription",
         [](Client c) {
             // The quotes inside the description have to be escaped in the JSON body, as the
             // expected text below shows.
             return done(
                 setContentXMPDescription(c, "card1", "100ABCDE", "IMG_0001.JPG", {}, "Harbour \"at\" dusk"));
         },
         "PUT", file, "", R"({"action":"xmp_description","value":"Harbour \"at\" dusk"})", "{}", "done"},
        {"setContentGPS",
         [](Client c) {
             return done(
                 setContentGPS(c, "card1", "100ABCDE", "IMG_0002.JPG", "DCIM", *flatPosition().toGPS()));
         },
         "PUT", inFolder, "", gpsBody, "{}", "done"},
        {"setContentGPSInfo",
         [](Client c) {
             return done(setContentGPSInfo(c, "card1", "100ABCDE", "IMG_0002.JPG", "DCIM", flatPosition()));
         },
         "PUT", inFolder, "", gpsBody, "{}", "done"},
        {"deleteContent",
         [](Client c) { return done(deleteContent(c, "card1", "100ABCDE", "IMG_0001.JPG")); }, "DELETE", file,
         "", "", R"({"ignored":)", "done"},
        {"deleteDirectory",
         [](Client c) { return done(deleteDirectory(c, "card1", "100ABCDE", std::string("DCIM"))); },
         "DELETE", "/ccapi/ver110/contents/card1/DCIM/100ABCDE", "", "", "", "done"},
    };
    // The last two rows answer with a cut-off object and an empty body and still expect "done": a
    // delete does not need JSON in its answer, unlike the changes before it.
    ASSERT_EQ(rows.size(), contentsOperations);

    auto cam = listed();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operation);
        runRow(
            cam,
            {row.operation, row.call, row.method, row.path + (row.query.empty() ? "" : "?" + row.query),
             row.body, row.answer, row.result},
            {.also = [&](const RecordedRequest& request) { EXPECT_EQ(request.header("Range"), row.range); }});
        // A failed ASSERT inside runRow returns from that helper alone, so the test has to stop
        // itself or it would go on to the next rows.
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The query of the listings, the count and the data read, item by item and in order.
TEST_F(CCAPIContentsEndpointTest, QueriesCarryOnlyTheItemsGiven) {
    struct Case {
        std::string name;
        Call call;
        std::string target;
    };
    const std::vector<Case> cases = {
        {"folder between storage and directory",
         [](Client c) -> Async<std::string> {
             // The folder is passed after the directory but comes before it in the path:
             // "100ABCDE", "DCIM" becomes DCIM/100ABCDE.
             co_return joined(
                 co_await contentList(c, "card1", "100ABCDE", "DCIM", CCAPIContentType::jpeg, 2));
         },
         "/ccapi/ver110/contents/card1/DCIM/100ABCDE?type=jpeg&page=2"},
        {"listing without type or page",
         [](Client c) -> Async<std::string> {
             co_return joined(co_await contentList(c, "card1", "100ABCDE"));
         },
         "/ccapi/ver110/contents/card1/100ABCDE"},
        {"count without type",
         [](Client c) -> Async<std::string> {
             co_return std::to_string((co_await contentsNumber(c, "card1", "100ABCDE")).contentsNumber);
         },
         "/ccapi/ver110/contents/card1/100ABCDE?kind=number"},
        {"chunked listing with a type and no order",
         [](Client c) -> Async<std::string> {
             auto chunks =
                 co_await contentListChunks(c, "card1", "100ABCDE", std::nullopt, CCAPIContentType::cr3);
             // One chunk is enough, since the target is what this case checks. The stream is
             // dropped after it.
             co_return joined(*co_await chunks.next());
         },
         "/ccapi/ver110/contents/card1/100ABCDE?type=cr3&kind=chunked"},
        {"main data without range",
         [](Client c) -> Async<std::string> {
             co_return (co_await contentData(c, "card1", "100ABCDE", "IMG_0001.JPG")).data;
         },
         "/ccapi/ver110/contents/card1/100ABCDE/IMG_0001.JPG"},
    };
    auto cam = listed();
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        // Overrides go by path without the query. For a target without '?', find gives npos and
        // substr keeps the whole text.
        const std::string path = one.target.substr(0, one.target.find('?'));
        // One answer serves the listings, the count and the data read; each takes from it what it
        // needs.
        camera.override(path, {.status = 200, .body = R"({"path":["a"],"contentsnumber":1,"pagenumber":1})"});
        const std::size_t before = camera.requests().size();
        ASSERT_TRUE(std::holds_alternative<std::string>(outcome(cam, one.call)));
        const auto sent = requestsSince(before);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().target, one.target);
        EXPECT_FALSE(sent.back().hasHeader("Range"));
        camera.clearOverride(path);
    }
}

TEST_F(CCAPIContentsEndpointTest, NothingIsSentWithoutAListedVersionOrAConvertiblePosition) {
    const Call storages = [](Client c) -> Async<std::string> {
        co_return joined(co_await contentStorages(c));
    };
    const Call chunks = [](Client c) -> Async<std::string> {
        // Opening the stream must already fail. The error may not wait for the first next(), which
        // this call does not reach.
        auto stream = co_await contentListChunks(c, "card1", "100ABCDE");
        co_return "stream";
    };
    // This client has not read a listing, so it has no version from which to build a path.
    auto fresh = client();
    EXPECT_EQ(std::get<CCAPIError>(outcome(fresh, storages)), CCAPIError::notDiscovered());
    EXPECT_EQ(std::get<CCAPIError>(outcome(fresh, chunks)), CCAPIError::notDiscovered());
    // A flat position that does not convert fails before the version is even looked up.
    auto badPosition = flatPosition();
    // Five integers are left, so toGPS() gives nothing. The client still has no listing: if the
    // version were looked up first, the error would be notDiscovered and not invalidRequest.
    badPosition.latitude.pop_back();
    const Call gps = [badPosition](Client c) {
        return done(setContentGPSInfo(c, "card1", "100ABCDE", "IMG_0001.JPG", {}, badPosition));
    };
    EXPECT_EQ(std::get<CCAPIError>(outcome(fresh, gps)), CCAPIError::invalidRequest());
    EXPECT_TRUE(camera.requests().empty());

    // The endpoints change before listed(), so the listing it reads lacks contents. The request
    // count is taken after it, because reading the listing sends requests of its own.
    camera.setEndpoints({{"ver100", "deviceinformation"}});
    auto unlisted = listed();
    const std::size_t before = camera.requests().size();
    const auto expected =
        CCAPIError::notActivated("This camera does not advertise the \"contents\" endpoint.");
    EXPECT_EQ(std::get<CCAPIError>(outcome(unlisted, storages)), expected);
    EXPECT_EQ(std::get<CCAPIError>(outcome(unlisted, chunks)), expected);
    EXPECT_EQ(
        std::get<CCAPIError>(outcome(
            unlisted, [](Client c) { return done(deleteContent(c, "card1", "100ABCDE", "IMG_0001.JPG")); })),
        expected);
    EXPECT_EQ(camera.requests().size(), before);
}

TEST_F(CCAPIContentsEndpointTest, AChangeNeedsAJSONObjectInItsAnswer) {
    const std::string path = "/ccapi/ver110/contents/card1/100ABCDE/IMG_0001.JPG";
    const Call protect = [](Client c) {
        return done(protectContent(c, "card1", "100ABCDE", "IMG_0001.JPG", {}, true));
    };
    auto cam = listed();
    // Status 200 is not enough: an empty body fails, and so does [], which is valid JSON but not
    // an object. Each override replaces the one before it on the same path.
    camera.override(path, {.status = 200, .body = ""});
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, protect)).kind(), CCAPIError::Kind::decoding);
    camera.override(path, {.status = 200, .body = "[]"});
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, protect)).kind(), CCAPIError::Kind::decoding);
    // A refusal carries the camera's message.
    camera.override(path, {.status = 409, .body = R"({"message":"Protected"})"});
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, protect)), CCAPIError::conflict("Protected"));
    // An object without members will do, so nothing inside the answer is required.
    camera.override(path, {.status = 200, .body = "{}"});
    EXPECT_EQ(std::get<std::string>(outcome(cam, protect)), "done");
}

} // namespace
} // namespace korvane
