/*
 * Drives the camera emulator over HTTP and checks its endpoint lists, card listings, file
 * downloads and writes against the files it serves from disk. The suite builds one card folder,
 * and each test then starts its own emulator and connection on it, so settings, deletions and
 * queued writes made through one emulator are gone for the next test. The expectations rest on the
 * card holding two photos and one movie, with two entries to a page. Most requests go through the
 * fixture's connection; tests that need raw bytes, a stall or a broken transfer open their own.
 */
#include "TestClient.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

using namespace korvane::testing;

namespace {

// One card for the suite: its files are made by ffmpeg, which takes a moment.
struct CameraCard : ::testing::Test {
    // Shared by all tests of the suite, so a test must change card contents only through its
    // camera. Changing a file here directly would alter what later tests see, in whatever order
    // they run.
    static inline std::unique_ptr<TemporaryDirectory> card;
    std::unique_ptr<CameraEmulator> camera;
    // Declared after the camera it is built from, so it is destroyed first, while the camera still
    // exists.
    std::unique_ptr<TestConnection> connection;

    static void SetUpTestSuite() {
        card = std::make_unique<TemporaryDirectory>();
        // The 2 is the number of photos: the folder gets IMG_0001.JPG, IMG_0002.JPG and then the
        // movie MVI_0003.MP4, the names the tests below spell out.
        CameraEmulator::makeCard(card->path(), 2);
    }
    // Drops the folder when the suite ends rather than leaving it to static destruction at program
    // exit.
    static void TearDownTestSuite() { card.reset(); }

    void SetUp() override {
        CameraEmulator::Options options;
        options.cardFolder = card->path();
        // Without authentication the requests here need no signature and no 401 round first.
        options.authentication = false;
        // Three files at two a page give one full page and one partly filled, so both cases are
        // covered.
        options.pageSize = 2;
        camera = std::make_unique<CameraEmulator>(options);
        connection = std::make_unique<TestConnection>(*camera);
    }

    Answer get(const std::string& target, std::vector<std::pair<std::string, std::string>> headers = {}) {
        return connection->request("GET", target, headers);
    }
    static std::string folder() { return "/ccapi/ver110/contents/sd/100EMU"; }
};

// A listing object as the camera writes it.
std::string pathList(const std::vector<std::string>& paths) {
    // Builds the text by hand so that comparisons are exact to the byte: paths /a and /b give
    // {"path":["/a","/b"]}, and an empty list gives {"path":[]}.
    std::string out = "{\"path\":[";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        out += (i ? ",\"" : "\"") + paths[i] + "\"";
    }
    return out + "]}";
}

// The paths of a listing answer.
std::vector<std::string> paths(const Answer& answer) {
    std::vector<std::string> out;
    // Takes only quoted strings that begin with a slash, so the key "path" is skipped. Order is
    // kept, and a body without such a string gives an empty vector.
    const std::regex item("\"(/[^\"]*)\"");
    for (auto it = std::sregex_iterator(answer.body.begin(), answer.body.end(), item);
         it != std::sregex_iterator(); ++it) {
        out.push_back((*it)[1].str());
    }
    return out;
}

} // namespace

// Both listings name every endpoint under each version that serves it, with its methods; a
// suffix of only one version is served under that one alone.
TEST_F(CameraCard, ListsItsEndpointsByVersion) {
    // Both addresses must give the same listing, so one set of checks serves for both.
    for (const std::string target : {"/ccapi/", "/ccapi/ver100/topurlfordev"}) {
        const Answer listing = get(target);
        ASSERT_EQ(listing.status, 200);
        const std::string& body = listing.body;
        EXPECT_TRUE(body.starts_with("{\"ver100\":[")) << body;
        EXPECT_NE(body.find("\"ver110\":["), std::string::npos);
        for (const std::string version : {"ver100", "ver110"}) {
            // Matches the whole object, which pins the order of its keys, the absolute URL and all
            // four method flags.
            EXPECT_NE(body.find("{\"path\":\"/ccapi/" + version + "/deviceinformation\",\"url\":\"" +
                                camera->baseURL() + "/ccapi/" + version +
                                "/deviceinformation\",\"get\":true,\"post\":false,\"put\":false,"
                                "\"delete\":false}"),
                      std::string::npos)
                << body;
        }
        EXPECT_NE(
            body.find("\"/ccapi/ver110/contents\",\"url\":\"" + camera->baseURL() +
                      "/ccapi/ver110/contents\",\"get\":true,\"post\":false,\"put\":true,\"delete\":true}"),
            std::string::npos);
        EXPECT_NE(body.find("/ccapi/ver100/devicestatus/lens"), std::string::npos);
        EXPECT_EQ(body.find("/ccapi/ver110/devicestatus/lens"), std::string::npos);
    }
    EXPECT_EQ(get("/ccapi/ver100/devicestatus/lens").body, R"({"name":"Test Zoom 24-70mm","mount":true})");
    // A known endpoint under a version that lacks it is 404, as is an unknown version, while a
    // served path asked with the wrong method is 405.
    EXPECT_EQ(get("/ccapi/ver110/devicestatus/lens").status, 404);
    EXPECT_EQ(get("/ccapi/ver120/deviceinformation").status, 404);
    EXPECT_EQ(connection->request("POST", "/ccapi/ver100/deviceinformation").status, 405);

    // The new list replaces the old one entirely: the listing is compared as a whole, and the
    // storage endpoint, served before, then answers 404.
    camera->setEndpoints({{"ver100", "deviceinformation"}});
    camera->setDeviceInformation(R"({"manufacturer":"M","productname":"P"})");
    EXPECT_EQ(get("/ccapi/").body,
              "{\"ver100\":[{\"path\":\"/ccapi/ver100/deviceinformation\",\"url\":\"" + camera->baseURL() +
                  "/ccapi/ver100/deviceinformation\",\"get\":true,\"post\":false,\"put\":false,"
                  "\"delete\":false}]}");
    EXPECT_EQ(get("/ccapi/ver100/deviceinformation").body, R"({"manufacturer":"M","productname":"P"})");
    EXPECT_EQ(get("/ccapi/ver110/devicestatus/storage").status, 404);
}

// The storage list counts what the card holds; the contents are listed storage by storage,
// folder by folder and page by page, and filtered by type.
TEST_F(CameraCard, ListsTheCardByPages) {
    const Answer storage = get("/ccapi/ver100/devicestatus/storage");
    // The text stops before the value of spacesize, which the test does not pin. The maxsize is 32
    // GiB, 32 * 1024^3 bytes.
    EXPECT_NE(storage.body.find("{\"storagelist\":[{\"name\":\"sd\",\"path\":\"/ccapi/ver110/contents/sd\","
                                "\"accesscapability\":\"readwrite\",\"maxsize\":34359738368,\"spacesize\":"),
              std::string::npos)
        << storage.body;
    EXPECT_NE(storage.body.find("\"contentsnumber\":3}]}"), std::string::npos) << storage.body;

    EXPECT_EQ(paths(get("/ccapi/ver110/contents")), std::vector<std::string>{"/ccapi/ver110/contents/sd"});
    // Paths in a listing carry the version of the request, so ver100 here leads to ver100 paths.
    EXPECT_EQ(paths(get("/ccapi/ver100/contents/sd")),
              std::vector<std::string>{"/ccapi/ver100/contents/sd/100EMU"});
    // The page count rounds up: three files at two a page make 2 pages.
    EXPECT_EQ(get(folder() + "?kind=number").body, R"({"contentsnumber":3,"pagenumber":2})");
    EXPECT_EQ(paths(get(folder())),
              (std::vector<std::string>{folder() + "/IMG_0001.JPG", folder() + "/IMG_0002.JPG"}));
    EXPECT_EQ(paths(get(folder() + "?page=2")), std::vector<std::string>{folder() + "/MVI_0003.MP4"});
    // Pages count from 1. One past the last is an empty listing, but page 0 is a bad request.
    EXPECT_EQ(paths(get(folder() + "?page=3")), std::vector<std::string>{});
    EXPECT_EQ(get(folder() + "?page=0").status, 400);
    EXPECT_EQ(paths(get(folder() + "?type=mp4")), std::vector<std::string>{folder() + "/MVI_0003.MP4"});
    // The filter applies before counting: two photos remain, and they fill a single page.
    EXPECT_EQ(get(folder() + "?type=jpeg&kind=number").body, R"({"contentsnumber":2,"pagenumber":1})");
    EXPECT_EQ(get("/ccapi/ver110/contents/cf").status, 404);
    EXPECT_EQ(get(folder() + "/IMG_9999.JPG").status, 404);
}

// A file's information, its previews, and its bytes whole or in the range asked for.
TEST_F(CameraCard, ServesFilesTheirInformationAndPreviews) {
    const std::string photo = card->path() + "/sd/100EMU/IMG_0001.JPG";
    const std::string bytes = readText(photo);
    const Answer info = get(folder() + "/IMG_0001.JPG?kind=info");
    // The regex must match the whole body, so a photo's information ends with its date and has no
    // playtime. The date is checked by form only, since it depends on when the card was made.
    EXPECT_TRUE(std::regex_match(
        info.body, std::regex("\\{\"filesize\":" + std::to_string(bytes.size()) +
                              ",\"protect\":\"disable\",\"archive\":\"disable\",\"rotate\":\"0\","
                              "\"rating\":\"off\",\"lastmodifieddate\":\"(Mon|Tue|Wed|Thu|Fri|Sat|Sun), "
                              "\\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d GMT\"\\}")))
        << info.body;
    EXPECT_NE(get(folder() + "/MVI_0003.MP4?kind=info").body.find(",\"playtime\":1}"), std::string::npos);

    for (const std::string kind : {"thumbnail", "display"}) {
        const Answer preview = get(folder() + "/IMG_0001.JPG?kind=" + kind);
        EXPECT_EQ(preview.status, 200);
        EXPECT_EQ(preview.header("Content-Type"), "image/jpeg");
        EXPECT_EQ(preview.body,
                  readText(card->path() + "/.previews/sd/100EMU/IMG_0001.JPG." + kind + ".jpg"));
        // FF D8 is the marker that opens every JPEG stream.
        EXPECT_TRUE(preview.body.starts_with("\xff\xd8"));
    }
    EXPECT_EQ(get(folder() + "/MVI_0003.MP4?kind=display").status, 404);
    // The live view shows the card's display pictures.
    const std::string flip = get("/ccapi/ver110/shooting/liveview/flip").body;
    // Either photo's display picture is accepted, since the test does not fix which one the live
    // view is showing.
    EXPECT_TRUE(flip == readText(card->path() + "/.previews/sd/100EMU/IMG_0001.JPG.display.jpg") ||
                flip == readText(card->path() + "/.previews/sd/100EMU/IMG_0002.JPG.display.jpg"));

    const Answer whole = get(folder() + "/IMG_0001.JPG");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, bytes);
    const struct {
        std::string range;
        int status;
        std::string body;
        std::string contentRange;
    } ranges[] = {
        {"bytes=0-99", 206, bytes.substr(0, 100), "bytes 0-99/" + std::to_string(bytes.size())},
        {"bytes=100-", 206, bytes.substr(100),
         "bytes 100-" + std::to_string(bytes.size() - 1) + "/" + std::to_string(bytes.size())},
        {"bytes=" + std::to_string(bytes.size()) + "-", 416, "", "bytes */" + std::to_string(bytes.size())},
    };
    for (const auto& r : ranges) {
        const Answer answer = get(folder() + "/IMG_0001.JPG", {{"Range", r.range}});
        EXPECT_EQ(answer.status, r.status) << r.range;
        EXPECT_EQ(answer.body, r.body) << r.range;
        EXPECT_EQ(answer.header("Content-Range"), r.contentRange);
    }
}

// Writes change what the camera answers afterwards, and are kept as received; the card folder
// itself is never touched.
TEST_F(CameraCard, WritesChangeTheCard) {
    const std::string file = folder() + "/IMG_0002.JPG";
    const std::string rotate = R"({"action":"rotate","value":"90"})";
    EXPECT_EQ(connection->request("PUT", file, {{"Content-Type", "application/json"}}, rotate).body, "{}");
    EXPECT_EQ(connection->request("PUT", file, {}, R"({"action":"rating","value":"4"})").status, 200);
    // An unknown action is refused and also left out of the recorded writes, which is why three
    // entries are expected below although four requests were sent.
    EXPECT_EQ(connection->request("PUT", file, {}, R"({"action":"explode","value":"1"})").status, 400);
    const std::string info = get(file + "?kind=info").body;
    EXPECT_NE(info.find("\"rotate\":\"90\",\"rating\":\"4\""), std::string::npos) << info;
    // The emulator's own record is keyed by the path inside the card folder, without the API
    // prefix and version.
    EXPECT_EQ(camera->cardFile("sd/100EMU/IMG_0002.JPG")->rotate, "90");

    EXPECT_EQ(connection->request("DELETE", folder() + "/IMG_0001.JPG").status, 200);
    EXPECT_EQ(get(folder() + "/IMG_0001.JPG").status, 404);
    EXPECT_EQ(get(folder() + "?kind=number").body, R"({"contentsnumber":2,"pagenumber":1})");
    EXPECT_NE(get("/ccapi/ver110/devicestatus/storage").body.find("\"contentsnumber\":2}"),
              std::string::npos);
    // The deletion lives in this emulator alone. Were the file really removed, other tests sharing
    // the card would fail.
    EXPECT_TRUE(std::filesystem::exists(card->path() + "/sd/100EMU/IMG_0001.JPG"));

    const auto writes = camera->writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].method, "PUT");
    EXPECT_EQ(writes[0].target, file);
    EXPECT_EQ(writes[0].body, rotate);
    EXPECT_EQ(writes[2].method, "DELETE");
}

// A chunked listing is the whole folder as objects of a page each; its HTTP chunks are cut where
// the test says, inside a name or a brace as it falls.
TEST_F(CameraCard, SendsChunkedListingsCutAnywhere) {
    // With two entries a page, three files become two JSON objects written back to back, which
    // together are not one valid JSON document.
    const std::string asc = pathList({folder() + "/IMG_0001.JPG", folder() + "/IMG_0002.JPG"}) +
                            pathList({folder() + "/MVI_0003.MP4"});
    // Descending order is applied to the whole folder before paging, so the movie moves to the
    // first page and IMG_0001 ends up alone on the second.
    const std::string desc = pathList({folder() + "/MVI_0003.MP4", folder() + "/IMG_0002.JPG"}) +
                             pathList({folder() + "/IMG_0001.JPG"});
    EXPECT_EQ(get(folder() + "?kind=chunked").body, asc);
    EXPECT_EQ(get(folder() + "?kind=chunked&order=desc").body, desc);
    // A cut of 0 leaves one chunk per page object; 1 and 7 split the text into chunks of that many
    // bytes.
    for (const std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(7)}) {
        SCOPED_TRACE(cut);
        camera->setListingCut(cut);
        TestConnection raw(*camera);
        // Asks the camera to close afterwards, because readToEnd collects the undecoded bytes
        // until the connection ends.
        raw.send(requestText("GET", folder() + "?kind=chunked", {{"Connection", "close"}}, {}));
        const std::string wire = raw.readToEnd();
        const auto head = wire.find("\r\n\r\n");
        ASSERT_NE(head, std::string::npos);
        EXPECT_NE(wire.substr(0, head).find("Transfer-Encoding: chunked"), std::string::npos);
        std::string body;
        std::vector<std::size_t> sizes;
        // Decodes the chunks by hand, starting after the blank line that ends the head. Each is a
        // size in hex, CRLF, the data and CRLF, so a chunk of 7 bytes takes 1 + 2 + 7 + 2 = 12 on
        // the wire; a size of 0 ends the body.
        for (std::size_t at = head + 4;;) {
            const auto line = wire.find("\r\n", at);
            ASSERT_NE(line, std::string::npos);
            const std::size_t size = std::stoul(wire.substr(at, line - at), nullptr, 16);
            if (size == 0) {
                break;
            }
            sizes.push_back(size);
            body += wire.substr(line + 2, size);
            at = line + 2 + size + 2;
        }
        EXPECT_EQ(body, asc);
        if (cut == 0) {
            EXPECT_EQ(sizes.size(), 2u);
        } else {
            // Rounds up, since the last chunk may be short: 100 bytes cut at 7 would make (100 +
            // 6) / 7 = 15 chunks, the last holding 2 bytes.
            EXPECT_EQ(sizes.size(), (asc.size() + cut - 1) / cut);
            EXPECT_EQ(sizes.front(), cut);
        }
    }
}

// A file at a slow pace, a file whose bytes never come after the head, one cut short by a reset:
// each says its whole length first, as the camera does.
TEST_F(CameraCard, ShapesDownloads) {
    const std::string file = folder() + "/IMG_0001.JPG";
    const std::string bytes = readText(card->path() + "/sd/100EMU/IMG_0001.JPG");
    // A rate equal to the file's size makes the download last about a second; the check for 900 ms
    // leaves some slack.
    camera->setDownload({.bytesPerSecond = bytes.size()});
    const auto start = std::chrono::steady_clock::now();
    const Answer slow = get(file);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(slow.header("Content-Length"), std::to_string(bytes.size()));
    EXPECT_EQ(slow.body, bytes);
    // Ten times faster, to show that a range is still honoured when the pace is limited.
    camera->setDownload({.bytesPerSecond = bytes.size() * 10});
    const Answer part = get(file, {{"Range", "bytes=10-19"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, bytes.substr(10, 10));

    camera->setDownload({.stallAfterHead = true});
    // Held by pointer so the client can leave in the middle of the answer, and kept apart from the
    // fixture's connection.
    auto stalled = std::make_unique<TestConnection>(*camera);
    stalled->send(requestText("GET", file, {}, {}));
    const std::string head = stalled->readHead();
    EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(head.find("Content-Length: " + std::to_string(bytes.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(stalled->available(), 0u);
    stalled.reset();
    // The camera notices the departure in its own time, so the test waits for it before reading
    // the list, which names the endpoint and not the file.
    ASSERT_TRUE(camera->waitForStreamsLeft(1));
    EXPECT_EQ(camera->streamsLeft(), std::vector<std::string>{"contents"});

    camera->setDownload({.closeAfter = 1000});
    TestConnection cut(*camera);
    cut.send(requestText("GET", file, {}, {}));
    EXPECT_NE(cut.readHead().find("Content-Length: " + std::to_string(bytes.size()) + "\r\n"),
              std::string::npos);
    // Only the first 1000 bytes arrive although the head announced the full length, which is how a
    // client can tell the file was cut short.
    EXPECT_EQ(cut.readToEnd(), bytes.substr(0, 1000));
}
