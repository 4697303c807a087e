/*
 * Drives the client that makeClient builds against an emulated camera, and compares the requests
 * the emulator records with those expected. One table pairs operations with their method and path;
 * the fixture lists its endpoints on the emulator, and a test then runs it row by row. A TestLoop
 * runs the coroutines to their end, and camera errors are turned into values that can be compared.
 * The emulator's record keeps growing, so tests note its length and look at what follows. The
 * endpoint summary, credentials and option equality are tested without the fixture.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "testing/CameraEmulator/CameraEmulator.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CameraEmulator;

// Drops the result, so that operations with different result types all fit Async<void>. A failure
// still comes out through the co_await. The work is taken by value and so lives in this coroutine
// until it has finished.
template <class T> Async<void> ignoring(Async<T> work) {
    co_await std::move(work);
}

// Opens the stream and reads up to its first item or its failure.
template <class T> Async<void> firstOf(Async<ThrowingStream<T>> open) {
    // Opening and reading can each fail, and either error leaves as an exception for the caller.
    // The stream is a local, so it is destroyed after one item and not read to its end.
    auto stream = co_await std::move(open);
    co_await stream.next();
}

// What is compared of a request: neither the body nor the headers are part of it.
struct Sent {
    std::string method;
    std::string path;
    // Lets whole vectors be compared, so a missing, extra or misplaced request fails a test as
    // well as a wrong one.
    bool operator==(const Sent&) const = default;
};

// gtest finds this operator and prints a mismatch as "GET /ccapi/ver100/contents" instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    return out << sent.method << " " << sent.path;
}

// The middle member is absent here, which leaves it out of the path: this folder is
// "contents/sd/100EMU", while the one in nested below, with "DCIM" in that place, is
// "contents/sd/DCIM/100EMU".
const CameraDirectoryLocation folder{"sd", std::nullopt, "100EMU"};
const CameraContentLocation photo{folder, "IMG_0001.JPG"};
const CameraContentLocation nested{{"sd", "DCIM", "100EMU"}, "IMG_0002.JPG"};

// One row of the table. The client is a parameter of run, so the rows belong to no particular
// client and can be used with the new one that each test makes.
struct Operation {
    const char* name;
    std::function<Async<void>(CameraClient&)> run;
    // The path is relative; the test that runs the rows puts "/ccapi/ver100/" before it.
    Sent sent;
};

// Every forwarding operation with the one request it sends (below /ccapi/ver100/).
const std::vector<Operation>& operations() {
    // Built on the first call and then shared by the fixture's constructor and the test that runs
    // the rows. A getter and its setter often share a path and differ in the method alone, such as
    // GET and PUT on "functions/datetime". Some paths cannot be guessed from the argument:
    // movieindex goes to "filename/movies/index", and the iso increment to "isoincrements",
    // outside "exposureincrements". The rows for rotate, setProtected, setArchived and setRating
    // expect the same request, because what sets them apart is not in the method or path.
    static const std::vector<Operation> table = {
        {"deviceInformation",
         [](CameraClient& c) { return ignoring(c.deviceInformation()); },
         {"GET", "deviceinformation"}},
        {"storage", [](CameraClient& c) { return ignoring(c.storage()); }, {"GET", "devicestatus/storage"}},
        {"lens", [](CameraClient& c) { return ignoring(c.lens()); }, {"GET", "devicestatus/lens"}},
        {"listEndpoints",
         [](CameraClient& c) { return ignoring(c.listEndpoints()); },
         {"GET", "topurlfordev"}},
        {"pollEvent",
         [](CameraClient& c) { return ignoring(c.pollEvent(false, "immediately")); },
         {"GET", "event/polling"}},
        {"startLiveView",
         [](CameraClient& c) { return c.startLiveView("small", "on"); },
         {"POST", "shooting/liveview"}},
        {"stopLiveViewMultipart",
         [](CameraClient& c) { return c.stopLiveViewMultipart(); },
         {"DELETE", "shooting/liveview/multipart"}},
        {"stopLiveViewScrollDetail",
         [](CameraClient& c) { return c.stopLiveViewScrollDetail(); },
         {"DELETE", "shooting/liveview/scrolldetail"}},
        {"setAFFramePosition",
         [](CameraClient& c) { return c.setAFFramePosition(10, 20); },
         {"PUT", "shooting/liveview/afframeposition"}},
        {"clickWhiteBalance",
         [](CameraClient& c) { return c.clickWhiteBalance(10, 20); },
         {"POST", "shooting/liveview/clickwb"}},
        {"angleInformation",
         [](CameraClient& c) { return c.angleInformation("start"); },
         {"POST", "shooting/liveview/angleinformation"}},
        {"currentStorage",
         [](CameraClient& c) { return ignoring(c.currentStorage()); },
         {"GET", "devicestatus/currentstorage"}},
        {"currentDirectory",
         [](CameraClient& c) { return ignoring(c.currentDirectory()); },
         {"GET", "devicestatus/currentdirectory"}},
        {"battery", [](CameraClient& c) { return ignoring(c.battery()); }, {"GET", "devicestatus/battery"}},
        {"batteryList",
         [](CameraClient& c) { return ignoring(c.batteryList()); },
         {"GET", "devicestatus/batterylist"}},
        {"temperature",
         [](CameraClient& c) { return ignoring(c.temperature()); },
         {"GET", "devicestatus/temperature"}},
        {"powerZoomStatus",
         [](CameraClient& c) { return ignoring(c.powerZoomStatus()); },
         {"GET", "devicestatus/powerzoomstatus"}},
        {"identity ownername",
         [](CameraClient& c) { return ignoring(c.identity(CameraIdentityField::ownername)); },
         {"GET", "functions/registeredname/ownername"}},
        {"identity author",
         [](CameraClient& c) { return ignoring(c.identity(CameraIdentityField::author)); },
         {"GET", "functions/registeredname/author"}},
        {"identity copyright",
         [](CameraClient& c) { return ignoring(c.identity(CameraIdentityField::copyright)); },
         {"GET", "functions/registeredname/copyright"}},
        {"identity nickname",
         [](CameraClient& c) { return ignoring(c.identity(CameraIdentityField::nickname)); },
         {"GET", "functions/registeredname/nickname"}},
        {"setIdentity author",
         [](CameraClient& c) { return c.setIdentity(CameraIdentityField::author, "Ada"); },
         {"PUT", "functions/registeredname/author"}},
        {"setIdentity nickname",
         [](CameraClient& c) { return c.setIdentity(CameraIdentityField::nickname, "cam"); },
         {"PUT", "functions/registeredname/nickname"}},
        {"clearIdentity copyright",
         [](CameraClient& c) { return c.clearIdentity(CameraIdentityField::copyright); },
         {"DELETE", "functions/registeredname/copyright"}},
        {"clearIdentity ownername",
         [](CameraClient& c) { return c.clearIdentity(CameraIdentityField::ownername); },
         {"DELETE", "functions/registeredname/ownername"}},
        {"fileNamePart usersetting1",
         [](CameraClient& c) { return ignoring(c.fileNamePart(CameraFileNamePart::usersetting1)); },
         {"GET", "functions/filename/stills/usersetting1"}},
        {"fileNamePart usersetting2",
         [](CameraClient& c) { return ignoring(c.fileNamePart(CameraFileNamePart::usersetting2)); },
         {"GET", "functions/filename/stills/usersetting2"}},
        {"fileNamePart movieindex",
         [](CameraClient& c) { return ignoring(c.fileNamePart(CameraFileNamePart::movieindex)); },
         {"GET", "functions/filename/movies/index"}},
        {"fileNamePart movieuserdefined",
         [](CameraClient& c) { return ignoring(c.fileNamePart(CameraFileNamePart::movieuserdefined)); },
         {"GET", "functions/filename/movies/userdefined"}},
        {"setFileNamePart usersetting2",
         [](CameraClient& c) { return c.setFileNamePart(CameraFileNamePart::usersetting2, "ABC"); },
         {"PUT", "functions/filename/stills/usersetting2"}},
        {"setFileNamePart movieindex",
         [](CameraClient& c) { return c.setFileNamePart(CameraFileNamePart::movieindex, "A001"); },
         {"PUT", "functions/filename/movies/index"}},
        {"exposureIncrement av",
         [](CameraClient& c) { return ignoring(c.exposureIncrement(CameraIncrementKind::av)); },
         {"GET", "customfunction/exposureincrements/av"}},
        {"exposureIncrement tv",
         [](CameraClient& c) { return ignoring(c.exposureIncrement(CameraIncrementKind::tv)); },
         {"GET", "customfunction/exposureincrements/tv"}},
        {"exposureIncrement exposure",
         [](CameraClient& c) { return ignoring(c.exposureIncrement(CameraIncrementKind::exposure)); },
         {"GET", "customfunction/exposureincrements/exposure"}},
        {"exposureIncrement flashexposure",
         [](CameraClient& c) { return ignoring(c.exposureIncrement(CameraIncrementKind::flashexposure)); },
         {"GET", "customfunction/exposureincrements/flashexposure"}},
        {"exposureIncrement iso",
         [](CameraClient& c) { return ignoring(c.exposureIncrement(CameraIncrementKind::iso)); },
         {"GET", "customfunction/isoincrements"}},
        {"dateTime", [](CameraClient& c) { return ignoring(c.dateTime()); }, {"GET", "functions/datetime"}},
        {"setDateTime",
         [](CameraClient& c) { return c.setDateTime("Tue, 05 Mar 2024 14:07:09 +0100", false); },
         {"PUT", "functions/datetime"}},
        {"formatCard",
         [](CameraClient& c) { return c.formatCard("card1"); },
         {"POST", "functions/cardformat"}},
        {"cleanSensor",
         [](CameraClient& c) { return c.cleanSensor(true); },
         {"POST", "functions/sensorcleaning"}},
        {"functionValue beep",
         [](CameraClient& c) { return ignoring(c.functionValue("beep")); },
         {"GET", "functions/beep"}},
        {"functionValue filename",
         [](CameraClient& c) { return ignoring(c.functionValue("filename/stills/filename")); },
         {"GET", "functions/filename/stills/filename"}},
        {"setFunctionValue",
         [](CameraClient& c) { return c.setFunctionValue("cardselection/movie", "card2"); },
         {"PUT", "functions/cardselection/movie"}},
        {"createDirectory",
         [](CameraClient& c) { return ignoring(c.createDirectory("101EMU")); },
         {"POST", "functions/directory/createdirectory"}},
        {"movieFileNumber",
         [](CameraClient& c) { return ignoring(c.movieFileNumber("filename/movies/clipnum")); },
         {"GET", "functions/filename/movies/clipnum"}},
        {"setMovieFileNumber",
         [](CameraClient& c) { return c.setMovieFileNumber("filename/movies/reelnum", 7); },
         {"PUT", "functions/filename/movies/reelnum"}},
        {"shootingSettings",
         [](CameraClient& c) { return ignoring(c.shootingSettings()); },
         {"GET", "shooting/settings"}},
        {"shootingSetting",
         [](CameraClient& c) { return ignoring(c.shootingSetting("av")); },
         {"GET", "shooting/settings/av"}},
        {"setShootingSetting",
         [](CameraClient& c) { return c.setShootingSetting("av", "f4.0"); },
         {"PUT", "shooting/settings/av"}},
        {"shootingSettingRange",
         [](CameraClient& c) { return ignoring(c.shootingSettingRange("colortemperature")); },
         {"GET", "shooting/settings/colortemperature"}},
        {"setShootingSettingInt",
         [](CameraClient& c) { return c.setShootingSettingInt("colortemperature", 5200); },
         {"PUT", "shooting/settings/colortemperature"}},
        {"stillImageQuality",
         [](CameraClient& c) { return ignoring(c.stillImageQuality()); },
         {"GET", "shooting/settings/stillimagequality"}},
        {"setStillImageQuality",
         [](CameraClient& c) { return c.setStillImageQuality({.jpeg = "large_fine"}); },
         {"PUT", "shooting/settings/stillimagequality"}},
        {"whiteBalanceShift",
         [](CameraClient& c) { return ignoring(c.whiteBalanceShift()); },
         {"GET", "shooting/settings/wbshift"}},
        {"setWhiteBalanceShift",
         [](CameraClient& c) { return c.setWhiteBalanceShift(1, -2); },
         {"PUT", "shooting/settings/wbshift"}},
        {"pictureStyleDetail",
         [](CameraClient& c) { return ignoring(c.pictureStyleDetail("standard")); },
         {"GET", "shooting/settings/picturestyle/standard"}},
        {"setPictureStyleDetail",
         [](CameraClient& c) { return c.setPictureStyleDetail("standard", {.contrast = 1}); },
         {"PUT", "shooting/settings/picturestyle/standard"}},
        {"resetPictureStyleDetail",
         [](CameraClient& c) { return ignoring(c.resetPictureStyleDetail("standard")); },
         {"DELETE", "shooting/settings/picturestyle/standard"}},
        {"basePictureStyle",
         [](CameraClient& c) { return ignoring(c.basePictureStyle("userdef1")); },
         {"GET", "shooting/settings/picturestyle/userdef1/basepicturestyle"}},
        {"powerZoomSetting",
         [](CameraClient& c) { return ignoring(c.powerZoomSetting()); },
         {"GET", "shooting/settings/powerzoom"}},
        {"setPowerZoomSetting",
         [](CameraClient& c) { return c.setPowerZoomSetting("fast", 3); },
         {"PUT", "shooting/settings/powerzoom"}},
        {"recordable",
         [](CameraClient& c) { return ignoring(c.recordable()); },
         {"GET", "shooting/information/recordable"}},
        {"shutterButton",
         [](CameraClient& c) { return c.shutterButton(true); },
         {"POST", "shooting/control/shutterbutton"}},
        {"shutterButtonManual",
         [](CameraClient& c) { return c.shutterButtonManual("release", false); },
         {"POST", "shooting/control/shutterbutton/manual"}},
        {"recButton",
         [](CameraClient& c) { return c.recButton("start"); },
         {"POST", "shooting/control/recbutton"}},
        {"autoFocus", [](CameraClient& c) { return c.autoFocus("start"); }, {"POST", "shooting/control/af"}},
        {"driveFocus",
         [](CameraClient& c) { return c.driveFocus("near1"); },
         {"POST", "shooting/control/drivefocus"}},
        {"setMovieMode",
         [](CameraClient& c) { return c.setMovieMode("on"); },
         {"POST", "shooting/control/moviemode"}},
        {"ignoreShootingModeDialModeStatus",
         [](CameraClient& c) { return ignoring(c.ignoreShootingModeDialModeStatus()); },
         {"GET", "shooting/control/ignoreshootingmodedialmode"}},
        {"setIgnoreShootingModeDialMode",
         [](CameraClient& c) { return c.setIgnoreShootingModeDialMode("on"); },
         {"POST", "shooting/control/ignoreshootingmodedialmode"}},
        {"powerZoom",
         [](CameraClient& c) { return ignoring(c.powerZoom("tele")); },
         {"POST", "shooting/control/powerzoom"}},
        {"zoomControl",
         [](CameraClient& c) { return ignoring(c.zoomControl()); },
         {"GET", "shooting/control/zoom"}},
        {"setZoom",
         [](CameraClient& c) { return ignoring(c.setZoom(50)); },
         {"POST", "shooting/control/zoom"}},
        {"flickerDetection",
         [](CameraClient& c) { return ignoring(c.flickerDetection("start")); },
         {"POST", "shooting/control/flickerdetection"}},
        {"hfFlickerDetection",
         [](CameraClient& c) { return ignoring(c.hfFlickerDetection("start", true)); },
         {"POST", "shooting/control/hfflickerdetection"}},
        {"controlHFFlickerTv",
         [](CameraClient& c) { return c.controlHFFlickerTv("1/100"); },
         {"POST", "shooting/control/hfflickertv"}},
        {"storages", [](CameraClient& c) { return ignoring(c.storages()); }, {"GET", "contents"}},
        {"directories",
         [](CameraClient& c) { return ignoring(c.directories("sd")); },
         {"GET", "contents/sd"}},
        {"contentCount",
         [](CameraClient& c) { return ignoring(c.contentCount(folder, CCAPIContentType::jpeg)); },
         {"GET", "contents/sd/100EMU"}},
        {"contentPage",
         [](CameraClient& c) { return ignoring(c.contentPage(nested.directory, std::nullopt, 2)); },
         {"GET", "contents/sd/DCIM/100EMU"}},
        {"contentInfo",
         [](CameraClient& c) { return ignoring(c.contentInfo(photo)); },
         {"GET", "contents/sd/100EMU/IMG_0001.JPG"}},
        {"contentData",
         [](CameraClient& c) { return ignoring(c.contentData(photo, CCAPIContentDataKind::thumbnail)); },
         {"GET", "contents/sd/100EMU/IMG_0001.JPG"}},
        {"rotate",
         [](CameraClient& c) { return c.rotate(photo, 90); },
         {"PUT", "contents/sd/100EMU/IMG_0001.JPG"}},
        {"setProtected",
         [](CameraClient& c) { return c.setProtected(photo, true); },
         {"PUT", "contents/sd/100EMU/IMG_0001.JPG"}},
        {"setArchived",
         [](CameraClient& c) { return c.setArchived(photo, false); },
         {"PUT", "contents/sd/100EMU/IMG_0001.JPG"}},
        {"setRating",
         [](CameraClient& c) { return c.setRating(photo, "3"); },
         {"PUT", "contents/sd/100EMU/IMG_0001.JPG"}},
        {"setGPS",
         [](CameraClient& c) { return c.setGPS(photo, {}); },
         {"PUT", "contents/sd/100EMU/IMG_0001.JPG"}},
        {"setDescription",
         [](CameraClient& c) { return c.setDescription(nested, "hello"); },
         {"PUT", "contents/sd/DCIM/100EMU/IMG_0002.JPG"}},
        {"deleteContent",
         [](CameraClient& c) { return c.deleteContent(photo); },
         {"DELETE", "contents/sd/100EMU/IMG_0001.JPG"}},
        {"deleteDirectory",
         [](CameraClient& c) { return c.deleteDirectory(folder); },
         {"DELETE", "contents/sd/100EMU"}},
    };
    return table;
}

// A camera listing every endpoint of the table (and the live view streams) under ver100, without
// authentication, so that each operation sends exactly one request.
class CCAPICameraClientTest : public ::testing::Test {
protected:
    // Lists the endpoints on the emulator before making the client, so no client can have read an
    // earlier listing.
    CCAPICameraClientTest()
        : camera(CameraEmulator::Options{.authentication = false}) {
        // One "contents" entry stands for the whole tree below it, since cards, folders and files
        // are not endpoints of their own.
        std::vector<CameraEmulator::Endpoint> endpoints = {
            {"ver100", "contents", true, true, true, true},
            {"ver100", "shooting/liveview/multipart", true, true, true, true},
            {"ver100", "shooting/liveview/scrolldetail", true, true, true, true},
        };
        for (const auto& operation : operations()) {
            // Leaves out rows such as "contents/sd/100EMU", which the entry above covers, and the
            // listing itself. A row such as "functions/beep" is added as it stands, once per row,
            // so a path shared by a getter and a setter is listed twice.
            if (!operation.sent.path.starts_with("contents") && operation.sent.path != "topurlfordev") {
                endpoints.push_back({"ver100", operation.sent.path, true, true, true, true});
            }
        }
        camera.setEndpoints(endpoints);
        // No user name or password is given, which suits an emulator with authentication turned
        // off.
        client = makeClient({.host = camera.address(), .port = camera.port()});
    }

    // The operation's outcome: nothing, or the camera client's error.
    std::optional<CCAPIError> outcome(const std::function<Async<void>(CameraClient&)>& run) {
        // The coroutine lambda captures by reference, which holds because run() does not return
        // before the result is there. The 20 seconds bound an operation that never ends.
        return loop.run(
            [&]() -> Async<std::optional<CCAPIError>> {
                try {
                    co_await run(*client);
                    co_return std::nullopt;
                } catch (const CCAPIError& error) {
                    co_return error;
                }
            },
            20s);
    }

    // Takes the length the record had earlier and returns what came after it. With four requests
    // recorded, sentSince(4) is empty and sentSince(3) holds the last one.
    std::vector<Sent> sentSince(std::size_t first) const {
        std::vector<Sent> out;
        // One copy serves both the bound and the indexing, so a request that arrives meanwhile
        // cannot change the list under the loop.
        const auto requests = camera.requests();
        for (std::size_t i = first; i < requests.size(); ++i) {
            out.push_back({requests[i].method, requests[i].path()});
        }
        return out;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // fixture lets go of the client while the loop and the camera still exist.
    CameraEmulator camera;
    TestLoop loop;
    std::shared_ptr<CameraClient> client;
};

TEST_F(CCAPICameraClientTest, EachOperationSendsItsOneRequest) {
    // Reading the listing up front keeps it out of the count for the first row.
    ASSERT_EQ(outcome([](CameraClient& c) { return ignoring(c.listEndpoints()); }), std::nullopt);
    for (const auto& operation : operations()) {
        // The outcome on the next line is dropped on purpose. The request is what is checked,
        // whatever the emulator answers to arguments such as a made-up folder.
        const std::size_t before = camera.requests().size();
        (void)outcome(operation.run);
        // For the row "storage" this is GET "/ccapi/ver100/devicestatus/storage". Comparing with a
        // list of one also catches a repeated request or none at all.
        const Sent expected{operation.sent.method, "/ccapi/ver100/" + operation.sent.path};
        EXPECT_EQ(sentSince(before), std::vector<Sent>{expected}) << operation.name;
    }
}

TEST_F(CCAPICameraClientTest, ConnectReadsTheListingThenTheCamera) {
    // Unlike the other tests of this fixture, this one does not ask for the listing first, because
    // connect() has to do that itself.
    ASSERT_EQ(outcome([](CameraClient& c) { return ignoring(c.connect()); }), std::nullopt);
    const std::vector<Sent> expected = {{"GET", "/ccapi/ver100/topurlfordev"},
                                        {"GET", "/ccapi/ver100/deviceinformation"},
                                        {"GET", "/ccapi/ver100/devicestatus/storage"},
                                        {"GET", "/ccapi/ver100/devicestatus/lens"}};
    // Counting from 0 takes in everything since the emulator started, so it also shows that making
    // the client sent nothing.
    EXPECT_EQ(sentSince(0), expected);
    // What the listing named is what the client now supports, without asking again.
    EXPECT_TRUE(loop.run([&] { return client->supports("functions/beep"); }));
    // No row of the table has this path, so the fixture never listed it.
    EXPECT_FALSE(loop.run([&] { return client->supports("functions/wifisetting"); }));
    // The four requests of connect() are at 0 to 3; anything from 4 on would have come from
    // supports().
    EXPECT_EQ(sentSince(4), std::vector<Sent>{});
}

TEST_F(CCAPICameraClientTest, StreamsOpenTheirRequest) {
    ASSERT_EQ(outcome([](CameraClient& c) { return ignoring(c.listEndpoints()); }), std::nullopt);
    // Kept apart from the table because a stream is opened and then read, where a table row is a
    // single awaited call.
    const struct {
        std::function<Async<void>(CameraClient&)> open;
        const char* path;
    } streams[] = {
        {[](CameraClient& c) { return firstOf(c.liveViewMultipartStream()); },
         "/ccapi/ver100/shooting/liveview/multipart"},
        {[](CameraClient& c) { return firstOf(c.liveViewScrollDetailStream("info")); },
         "/ccapi/ver100/shooting/liveview/scrolldetail"},
    };
    for (const auto& stream : streams) {
        (void)outcome(stream.open);
        // Looks for the path anywhere in the record instead of comparing the list, and waits for
        // it to turn up. The outcome of reading is dropped, so a stream that ends or fails at once
        // still passes if its request was made.
        EXPECT_TRUE(camera.waitForRequest([&](const testing::RecordedRequest& r) {
            return r.path() == stream.path;
        })) << stream.path;
    }
}

TEST_F(CCAPICameraClientTest, UnknownKeysFailBeforeAnythingIsSent) {
    ASSERT_EQ(outcome([](CameraClient& c) { return ignoring(c.listEndpoints()); }), std::nullopt);
    // Near misses of valid keys: a capital letter, the "functions/" prefix already in place, a
    // trailing space, a key that belongs to fileNamePart, and one without its folder.
    // "functions/filename/movies/index" is listed by the fixture, so it is the check of the key
    // that turns down the fourth, not the listing.
    const std::function<Async<void>(CameraClient&)> refused[] = {
        [](CameraClient& c) { return ignoring(c.functionValue("Beep")); },
        [](CameraClient& c) { return ignoring(c.functionValue("functions/beep")); },
        [](CameraClient& c) { return c.setFunctionValue("beep ", "on"); },
        [](CameraClient& c) { return ignoring(c.movieFileNumber("filename/movies/index")); },
        [](CameraClient& c) { return c.setMovieFileNumber("clipnum", 1); },
    };
    const std::size_t before = camera.requests().size();
    for (const auto& run : refused) {
        // The error carries no message here, unlike the one for a valid key whose endpoint the
        // camera does not list.
        EXPECT_EQ(outcome(run), CCAPIError::notActivated());
    }
    // Read once after the loop, so it covers all five calls.
    EXPECT_EQ(sentSince(before), std::vector<Sent>{});
}

TEST_F(CCAPICameraClientTest, AnswersAndErrorsPassThroughUnchanged) {
    ASSERT_EQ(outcome([](CameraClient& c) { return ignoring(c.listEndpoints()); }), std::nullopt);
    // Written through the client first, so the value read next is one the camera was given and not
    // a default of the emulator.
    ASSERT_EQ(outcome([](CameraClient& c) { return c.setFunctionValue("beep", "enable"); }), std::nullopt);
    const auto beep = loop.run([&] { return client->functionValue("beep"); }, 20s);
    EXPECT_EQ(beep.value, "enable");
    // The raw body is checked as well as the value read back, because a wrong key used for both
    // writing and reading could otherwise go unnoticed.
    EXPECT_EQ(camera.writes().back().body, R"({"value":"enable"})");

    // The field's one text goes out under its own key and comes back from it.
    ASSERT_EQ(outcome([](CameraClient& c) { return c.setIdentity(CameraIdentityField::author, "Ada"); }),
              std::nullopt);
    EXPECT_EQ(camera.writes().back().body, R"({"author":"Ada"})");
    EXPECT_EQ(loop.run([&] { return client->identity(CameraIdentityField::author); }, 20s), "Ada");
    ASSERT_EQ(
        outcome([](CameraClient& c) { return c.setFileNamePart(CameraFileNamePart::movieindex, "A001"); }),
        std::nullopt);
    // The key is "index", the last part of the path, and not the name of the enumerator.
    EXPECT_EQ(camera.writes().back().body, R"({"index":"A001"})");
    EXPECT_EQ(loop.run([&] { return client->fileNamePart(CameraFileNamePart::movieindex); }, 20s), "A001");

    // Replaces the answer for this path until another override takes its place, as the oversized
    // one does further down. The status 503 becomes pairingRequired, and the text comes from the
    // body's "message".
    camera.override("/ccapi/ver100/functions/beep", {.status = 503, .body = R"({"message":"Device busy"})"});
    EXPECT_EQ(outcome([](CameraClient& c) { return ignoring(c.functionValue("beep")); }),
              CCAPIError::pairingRequired("Device busy"));
    // An answer longer than any the camera sends is said as such.
    camera.override("/ccapi/ver100/functions/beep",
                    {.body = R"({"value":")" + std::string(17 << 20, 'x') + R"("})"});
    // The body now holds 17 << 20, which is 17,825,792, letters besides the JSON around them.
    const auto tooLarge = outcome([](CameraClient& c) { return ignoring(c.functionValue("beep")); });
    EXPECT_EQ(tooLarge, CCAPIError::answerTooLarge());
    // If there were no error, value_or would supply an unrelated one, so the message would differ
    // and the check would fail without an exception from value().
    EXPECT_EQ(cameraErrorMessage(std::make_exception_ptr(tooLarge.value_or(CCAPIError::http(200)))),
              "The camera sent an answer too large to read.");
    // An endpoint the camera does not list fails in the client with its own message.
    EXPECT_EQ(outcome([](CameraClient& c) { return ignoring(c.functionValue("fanmode")); }),
              CCAPIError::notActivated("This camera does not advertise the \"functions/fanmode\" endpoint."));
}

// The listing falls back to the root listing only for the answers of a camera that does not know
// the development listing.
TEST_F(CCAPICameraClientTest, EndpointListingFallsBackOnlyForAnUnknownListing) {
    // The statuses 404, 400 and 405 say that the listing is not known, and the root listing then
    // makes the call succeed. The others are real failures: they are reported as they are, and
    // asking the root would hide them.
    const struct {
        int status;
        std::optional<CCAPIError> error;
        bool asksRoot;
    } cases[] = {
        {404, std::nullopt, true},
        {400, std::nullopt, true},
        {405, std::nullopt, true},
        {401, CCAPIError::unauthorized(), false},
        {503, CCAPIError::pairingRequired("busy"), false},
        {500, CCAPIError::serverError("busy"), false},
    };
    for (const auto& c : cases) {
        // The override for one status replaces that of the case before. The body stays the same,
        // so "busy" shows up in those errors that carry a message.
        camera.override("/ccapi/ver100/topurlfordev", {.status = c.status, .body = R"({"message":"busy"})"});
        const std::size_t before = camera.requests().size();
        // One client goes through all the cases, so a listing that succeeded earlier must not keep
        // it from asking again.
        EXPECT_EQ(outcome([](CameraClient& cam) { return ignoring(cam.listEndpoints()); }), c.error)
            << c.status;
        // The first request is the same in each case. A 404 gives two requests, a 500 gives one.
        std::vector<Sent> expected = {{"GET", "/ccapi/ver100/topurlfordev"}};
        if (c.asksRoot) {
            expected.push_back({"GET", "/ccapi/"});
        }
        EXPECT_EQ(sentSince(before), expected) << c.status;
    }
}

// Fills in all four method flags. An entry whose flags are absent, not false, has to be written
// out in braces, as the "Zoom" one is.
CCAPIRootEndpoint listed(std::optional<std::string> path, std::optional<std::string> url, bool get, bool post,
                         bool put, bool del) {
    return {std::move(path), std::move(url), get, post, put, del};
}

TEST(CameraEndpointSummaries, JoinVersionsAndMethodsPerSuffix) {
    // Covers the forms an entry can take: a full address or a bare path, in either of the two
    // fields, with or without a slash at the end. Three entries of ver100 yield nothing: the one
    // that stops at "/ccapi/", the one whose version is "verX", and the one with neither path nor
    // address.
    const CCAPIEndpointListing listing = {
        {"ver100",
         {
             listed("http://192.168.1.2:8080/ccapi/ver100/functions/beep", std::nullopt, true, false, false,
                    false),
             listed(std::nullopt, "http://192.168.1.2:8080/ccapi/ver100/shooting/settings/av/", true, false,
                    true, false),
             listed("/ccapi/ver100/contents", std::nullopt, true, false, false, true),
             listed("http://192.168.1.2:8080/ccapi/", std::nullopt, true, false, false, false),
             listed("/ccapi/verX/deviceinformation", std::nullopt, true, false, false, false),
             listed(std::nullopt, std::nullopt, true, true, true, true),
             {"/ccapi/ver100/Zoom", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         }},
        {"ver110",
         {
             listed("http://192.168.1.2:8080/ccapi/ver110/functions/beep", std::nullopt, true, false, true,
                    false),
             listed("/ccapi/ver110/devicestatus/battery", std::nullopt, false, false, false, false),
         }},
    };
    // One summary for each suffix, with its methods and versions joined. "functions/beep" has GET
    // under ver100 and GET and PUT under ver110, which gives GET once, PUT, and both versions. An
    // endpoint without methods is kept with an empty list, whether its flags are false, as for the
    // battery, or absent, as for "Zoom".
    const std::vector<CameraEndpointSummary> expected = {
        {"contents", {"GET", "DELETE"}, {"ver100"}},
        {"devicestatus/battery", {}, {"ver110"}},
        {"functions/beep", {"GET", "PUT"}, {"ver100", "ver110"}},
        {"shooting/settings/av", {"GET", "PUT"}, {"ver100"}},
        // English order puts capitals beside their small letters, after "shooting".
        {"Zoom", {}, {"ver100"}},
    };
    EXPECT_EQ(summarizeCameraEndpoints(listing), expected);
    EXPECT_EQ(summarizeCameraEndpoints({}), std::vector<CameraEndpointSummary>{});
}

TEST(CCAPICameraClientOptions, CredentialsNeedBothNameAndPassword) {
    // With its default options the emulator asks for authentication, unlike the one in the fixture
    // above.
    CameraEmulator camera(CameraEmulator::Options{});
    TestLoop loop;
    // One half of the credentials counts for as little as none: the three incomplete cases expect
    // the same refusal.
    const struct {
        std::optional<std::string> username, password;
        bool accepted;
    } cases[] = {
        {camera.user(), camera.password(), true},
        {camera.user(), std::nullopt, false},
        {std::nullopt, camera.password(), false},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // A new client for each case, so that a challenge answered in the first cannot help the
        // later ones.
        const auto client = makeClient({.host = camera.address(),
                                        .port = camera.port(),
                                        .useTLS = false,
                                        .username = c.username,
                                        .password = c.password});
        const std::size_t before = camera.requests().size();
        const auto error = loop.run(
            [&]() -> Async<std::optional<CCAPIError>> {
                try {
                    co_await client->listEndpoints();
                    co_return std::nullopt;
                } catch (const CCAPIError& error) {
                    co_return error;
                }
            },
            20s);
        // The explicit optional gives both branches a common type, which nullopt and a bare error
        // would not have.
        EXPECT_EQ(error, c.accepted ? std::nullopt : std::optional(CCAPIError::unauthorized()));
        // Without credentials the challenge is never answered: one request, refused.
        if (!c.accepted) {
            // Not checked for the accepted case, where the challenge and its answer take more than
            // one request.
            EXPECT_EQ(camera.requests().size() - before, 1u);
        }
        // makeClient returns the general interface, so the cast is needed to reach the inner
        // client and its address. That address has to match in the refused cases too, as it comes
        // from the host, port and TLS setting alone.
        auto* adapter = dynamic_cast<CCAPICameraClient*>(client.get());
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->client()->baseURLString(), camera.baseURL());
    }
}

// Forgetting the challenge sends nothing; the next request is challenged and answered anew.
TEST(CCAPICameraClientOptions, ResetAuthenticationForgetsTheChallenge) {
    CameraEmulator camera(CameraEmulator::Options{});
    TestLoop loop;
    const auto client = makeClient({.host = camera.address(),
                                    .port = camera.port(),
                                    .username = camera.user(),
                                    .password = camera.password()});
    // This first call goes through the challenge, so the client can sign its next request from the
    // start.
    loop.run([&] { return client->listEndpoints(); }, 20s);
    // Runs the work and returns one flag for each request it sent, in order: true where an
    // Authorization header was present. An empty list means that nothing was sent.
    const auto signaturesOf = [&](auto work) {
        const std::size_t before = camera.requests().size();
        loop.run(work, 20s);
        std::vector<bool> signedRequests;
        const auto requests = camera.requests();
        for (std::size_t i = before; i < requests.size(); ++i) {
            signedRequests.push_back(requests[i].header("Authorization").has_value());
        }
        return signedRequests;
    };
    // A single signed request: the challenge answered earlier is used again, with no new refusal
    // in between.
    EXPECT_EQ(signaturesOf([&] { return ignoring(client->deviceInformation()); }), std::vector<bool>{true});
    EXPECT_EQ(signaturesOf([&] { return client->resetAuthentication(); }), std::vector<bool>{});
    // After the reset the first request goes out unsigned and is challenged, and the second
    // repeats it signed. The extra parentheses keep the macro from splitting its argument at the
    // comma inside the braces.
    EXPECT_EQ(signaturesOf([&] { return ignoring(client->deviceInformation()); }),
              (std::vector<bool>{false, true}));
}

TEST(CCAPICameraClientOptions, EqualOnEveryFieldWithAbsentOnlyEqualToAbsent) {
    // In order: host, port, TLS, user name and password. The variants below are copies with one
    // field changed, so a difference can come from that field alone.
    const CameraClientOptions base{"192.168.1.2", 443, true, "admin", "secret"};
    auto otherPort = base;
    otherPort.port = 8080;
    auto noTLS = base;
    noTLS.useTLS = false;
    auto noPassword = base;
    noPassword.password = std::nullopt;
    auto emptyPassword = base;
    emptyPassword.password = "";
    // Compared with a second object built from the same values, not with itself.
    EXPECT_EQ(base, (CameraClientOptions{"192.168.1.2", 443, true, "admin", "secret"}));
    for (const auto& other : {otherPort, noTLS, noPassword, emptyPassword}) {
        EXPECT_NE(base, other);
    }
    // An empty password is still a password: it differs from the absent one as well as from
    // "secret".
    EXPECT_NE(noPassword, emptyPassword);
}

} // namespace
} // namespace korvane
