/*
 * Checks the code for a camera's card at three levels: the path and file name rules as plain
 * functions, listings, details and previews through a CameraService connected to an emulated
 * camera, and the picture cache through the same service with a client in memory. Both fixtures
 * connect in SetUp and shut the service down in TearDown, and a TestLoop drives the asynchronous
 * work. The emulator tests judge traffic as well as results: they note the length of the request
 * log, act, and then count only the card requests added since.
 */
#include "CameraTestSupport.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "FakeCameraClient.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraContentPaths.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Kind = CCAPIContentDataKind;

using testing::idOf;
using testing::messageOf;

TEST(CameraContentPaths, AnIdentifierNamesItsFileOrNothing) {
    const auto plain = CameraContentLocator::parse(idOf("sd1/100CANON/IMG_0001.JPG"));
    EXPECT_EQ(idOf("sd1/100CANON/IMG_0001.JPG").find('/'), std::string::npos);
    EXPECT_EQ(plain, (CameraContentLocation{.directory = {.storage = "sd1", .directory = "100CANON"},
                                            .file = "IMG_0001.JPG"}));
    // Four parts mean that a folder stands between the storage and the directory; with three, as
    // above, the folder stays unset.
    const auto reel = CameraContentLocator::parse(idOf("sd1/XFVC/100_0001/A001.MXF"));
    EXPECT_EQ(reel, (CameraContentLocation{
                        .directory = {.storage = "sd1", .folder = "XFVC", .directory = "100_0001"},
                        .file = "A001.MXF"}));
    // With scheme and host in front, and a percent sign that decodes to nothing stays as written.
    EXPECT_EQ(
        CameraContentLocator::parse(contentIdentifier("http://10.0.0.2:8080/ccapi/ver100/contents/sd/D/F%zz"))
            .file,
        "F%zz");
    // Two parts lack a file, five are one too many, and the last is a bare name that never went
    // through idOf. All three end in the same message.
    for (const std::string& bad :
         {idOf("sd1/100CANON"), idOf("sd1/a/b/c/IMG.JPG"), std::string("IMG_0001.JPG")}) {
        try {
            CameraContentLocator::parse(bad);
            ADD_FAILURE() << bad;
        } catch (const CameraServiceError& e) {
            EXPECT_STREQ(e.what(), cameraMessages::fileNotOnCamera) << bad;
        }
    }
}

TEST(CameraContentPaths, NamesVersionsAndFolders) {
    // A trailing slash does not count, so the name is the last part that has any text, and a path
    // of slashes alone has none.
    EXPECT_EQ(contentName("/ccapi/ver110/contents/sd/100EMU/"), "100EMU");
    EXPECT_EQ(contentName("///"), "");
    EXPECT_EQ(contentName("IMG.JPG"), "IMG.JPG");

    // A version needs digits that fit an int and a contents part after it. 99999999999 is beyond a
    // 32-bit int and gives no version rather than an error, as does a ver without digits.
    const struct {
        std::string path;
        std::optional<int> version;
    } versions[] = {
        {"/ccapi/ver100/contents/sd/D/F.JPG", 100},
        {"/ccapi/ver130/contents/sd/D/F.JPG", 130},
        {"http://h/ccapi/ver120/contents/sd/D/F.JPG", 120},
        {"/ccapi/ver/contents/sd/D/F.JPG", std::nullopt},
        {"/ccapi/ver99999999999/contents/sd/D/F.JPG", std::nullopt},
        {"/ccapi/ver110/sd/D/F.JPG", std::nullopt},
    };
    for (const auto& c : versions) {
        EXPECT_EQ(contentAPIVersion(contentIdentifier(c.path)), c.version) << c.path;
    }

    // The expected values hold the directory's id, its name and a flag. The id keeps the parent
    // folder as the camera spelled it, while the flag ignores case: CRM and crm both set it, and
    // DCIM does not. Three parts below the card, or none, make no directory.
    const struct {
        std::string path;
        std::optional<CameraAlbumDirectory> directory;
    } folders[] = {
        {"/ccapi/ver110/contents/sd1/CRM/A001", CameraAlbumDirectory{"CRM/A001", "A001", true}},
        {"/ccapi/ver110/contents/sd1/crm/A001", CameraAlbumDirectory{"crm/A001", "A001", true}},
        {"/ccapi/ver110/contents/sd1/XFVC/100_0001", CameraAlbumDirectory{"XFVC/100_0001", "100_0001", true}},
        {"/ccapi/ver110/contents/sd1/DCIM/100CANON",
         CameraAlbumDirectory{"DCIM/100CANON", "100CANON", false}},
        {"/ccapi/ver110/contents/sd1/100CANON", CameraAlbumDirectory{"100CANON", "100CANON", false}},
        {"/ccapi/ver110/contents/sd1/a/b/c", std::nullopt},
        {"/ccapi/ver110/contents/sd1", std::nullopt},
    };
    for (const auto& c : folders) {
        EXPECT_EQ(albumDirectory(c.path), c.directory) << c.path;
    }

    // Only the first slash splits, so whatever follows it stays whole in the second half.
    EXPECT_EQ(splitDirectoryId("CRM/A001/x"),
              (std::pair<std::optional<std::string>, std::string>{"CRM", "A001/x"}));
    EXPECT_EQ(splitDirectoryId("100EMU"),
              (std::pair<std::optional<std::string>, std::string>{std::nullopt, "100EMU"}));
}

TEST(CameraContentPaths, PreviewKindsAndDisplayableBytes) {
    // The order of the kinds matters, since it is the order in which a display preview tries them.
    // Extensions match in either case, and a name without one is treated like a JPEG.
    const struct {
        std::string name;
        std::vector<Kind> kinds;
    } cases[] = {
        {"MVI_0001.mov", {Kind::thumbnail}},
        {"IMG_0001.CR3", {Kind::embedded, Kind::thumbnail}},
        {"IMG_0001.cr2", {Kind::display, Kind::embedded, Kind::thumbnail}},
        {"IMG_0001.HIF", {Kind::thumbnail}},
        {"IMG_0001.HEIF", {Kind::thumbnail}},
        {"IMG_0001.JPG", {Kind::display, Kind::main, Kind::thumbnail}},
        {"README", {Kind::display, Kind::main, Kind::thumbnail}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(previewKinds(c.name), c.kinds) << c.name;
    }

    // The RIFF rows give their length because the bytes contain zeros; built from the bare
    // literal, the string would end after the four letters. The pairs of 12 and 11 bytes and of 3
    // and 2 bytes sit on either side of the shortest header that is accepted.
    const struct {
        std::string bytes;
        bool displayable;
    } images[] = {
        {std::string("RIFF\0\0\0\0WEBP", 12), true},
        {std::string("RIFF\0\0\0\0WEB", 11), false},
        {"\xFF\xD8\xFF", true},
        {"\xFF\xD8", false},
        {"\x89PNG\r\n", true},
        {"GIF89a", true},
        {"", false},
        {"<html>", false},
    };
    for (const auto& c : images) {
        EXPECT_EQ(isDisplayableImage(c.bytes), c.displayable) << c.bytes;
    }
}

// A card made once: sd/100EMU holds IMG_0001 … IMG_0014.JPG and MVI_0015.MP4 (five camera pages
// of three); sd/101EMU holds a HEIF whose thumbnail is no image, a CR3 with an embedded preview
// and a sound file.
class CameraContentsTest : public ::testing::Test {
protected:
    // The card is shared by the whole suite, so tests must leave its files alone. They change what
    // the camera says through overrides on their own emulator instead.
    static void SetUpTestSuite() {
        card_ = std::make_unique<testing::TemporaryDirectory>();
        testing::CameraEmulator::makeCard(card_->path(), 14);
        const std::string folder = *card_ / "sd/101EMU";
        const std::string previews = *card_ / ".previews/sd/101EMU";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(previews);
        testing::writeText(folder + "/IMG_0200.HIF", "not an image");
        // Previews sit in a tree that mirrors the card, named after the file plus the preview
        // kind. This one lacks an image header on purpose, so that a display request has something
        // to refuse.
        testing::writeText(previews + "/IMG_0200.HIF.thumbnail.jpg", "not an image either");
        testing::writeText(folder + "/IMG_0201.CR3", "raw");
        // A real JPEG borrowed from the other folder, so the embedded preview passes the image
        // check and can be compared byte for byte.
        const std::string jpeg = testing::readText(*card_ / ".previews/sd/100EMU/IMG_0001.JPG.display.jpg");
        testing::writeText(previews + "/IMG_0201.CR3.embedded.jpg", jpeg);
        // The three leading bytes are enough to pass as a JPEG, and the text after them makes this
        // answer easy to tell from the embedded one.
        testing::writeText(previews + "/IMG_0201.CR3.thumbnail.jpg", "\xFF\xD8\xFF thumbnail");
        testing::writeText(folder + "/SND_0202.WAV", "sound");
    }
    static void TearDownTestSuite() { card_.reset(); }

    void SetUp() override {
        CameraService::Dependencies dependencies;
        dependencies.makeClient = [](const CameraClientOptions& options) { return makeClient(options); };
        dependencies.makeDiscovery = [] { return std::shared_ptr<CameraDiscovering>(); };
        dependencies.chooseDirectory = []() -> Async<std::optional<std::string>> { co_return std::nullopt; };
        dependencies.unreachableCause = [](std::string, int) -> Async<std::optional<std::string>> {
            co_return std::nullopt;
        };
        dependencies.clock = clock;
        service = CameraService::make(CameraConnectionsStore(home / "cameras.json"), logger,
                                      std::move(dependencies), {}, loop);
        // Runs last, as it needs the finished service. If it fails fatally, GoogleTest skips the
        // test body but still calls TearDown.
        connect();
    }
    // The shutdown has to finish here, while the loop and the emulator still exist.
    void TearDown() override { loop.run(service->shutdown(), 20s); }

    void connect() {
        const CameraState state =
            loop.run(service->session().connect(
                         {.host = emulator.address(), .port = emulator.port(), .useTLS = false}),
                     20s);
        // The assertion returns from this function only, so a test that calls connect again itself
        // carries on after a failure.
        ASSERT_EQ(state.phase, CameraPhase::connected) << state.message.value_or("");
    }

    template <class T> T run(Async<T> work) { return loop.run(std::move(work), 20s); }
    template <class T> std::exception_ptr failure(Async<T> work) {
        return loop.failure(std::move(work), 20s);
    }

    // The targets of the card requests received since `from`.
    std::vector<std::string> cardRequests(std::size_t from) const {
        std::vector<std::string> targets;
        // Works on one copy of the log, so the size and the entries agree even if a poll arrives
        // meanwhile.
        const auto all = emulator.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            // Event polls have no contents part in their path. Leaving them out is what lets the
            // tests expect exact counts.
            if (all[i].path().find("/contents") != std::string::npos) {
                targets.push_back(all[i].target);
            }
        }
        return targets;
    }
    // Counts every request, polls included, because cardRequests uses the number as an index into
    // the full log.
    std::size_t mark() const { return emulator.requests().size(); }
    // The path of the last card request (the session's event polls go on beside it).
    std::string lastCardPath() const {
        // Tells a test which path its latest call used, so that an override can be set for the
        // next call to it. The result is empty if the card was never asked.
        const auto all = emulator.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->path().find("/contents") != std::string::npos) {
                return it->path();
            }
        }
        return {};
    }

    std::vector<std::string> names(const CameraAlbumPage& page) const {
        std::vector<std::string> out;
        for (const auto& item : page.items) {
            out.push_back(item.name);
        }
        return out;
    }

    std::vector<std::string> records(std::string_view event) const {
        std::vector<std::string> found;
        for (const auto& line : log->lines()) {
            // The closing quote is part of the search text, so an event whose name merely begins
            // the same way does not match.
            if (line.find("\"event\":\"" + std::string(event) + "\"") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    static inline std::unique_ptr<testing::TemporaryDirectory> card_;
    // Reads card_ while the fixture is being constructed, which works because GoogleTest runs
    // SetUpTestSuite before it creates the first fixture of the suite.
    testing::CameraEmulator emulator{{.cardFolder = card_->path(), .authentication = false, .pageSize = 3}};
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::debug, {}, {}, log};
    // Declared last and so destroyed first, before the loop, the logger and the directory that it
    // was set up with.
    std::shared_ptr<CameraService> service;
};

TEST_F(CameraContentsTest, PagesCountFromTheEndOfTheListingLastFirst) {
    // The camera lists oldest first, so page n shown here is camera page 5 - n + 1, read
    // backwards: asking for 2 fetches page 4 and begins with IMG_0012. Asking for 9 is brought
    // down to 5, the last page, which is camera page 1. A filter works within the fetched page and
    // does not fill it up: photos on page 1 leaves two items and counts the movie as hidden.
    const struct {
        int asked;
        CameraAlbumFilter filter;
        std::vector<std::string> names;
        int page;
        bool hasNext;
        int hidden;
        std::string cameraPage;
    } cases[] = {
        {1, CameraAlbumFilter::all, {"MVI_0015.MP4", "IMG_0014.JPG", "IMG_0013.JPG"}, 1, true, 0, "page=5"},
        {1, CameraAlbumFilter::photos, {"IMG_0014.JPG", "IMG_0013.JPG"}, 1, true, 1, "page=5"},
        {1, CameraAlbumFilter::movies, {"MVI_0015.MP4"}, 1, true, 2, "page=5"},
        {2, CameraAlbumFilter::all, {"IMG_0012.JPG", "IMG_0011.JPG", "IMG_0010.JPG"}, 2, true, 0, "page=4"},
        {5, CameraAlbumFilter::all, {"IMG_0003.JPG", "IMG_0002.JPG", "IMG_0001.JPG"}, 5, false, 0, "page=1"},
        {9,
         CameraAlbumFilter::photos,
         {"IMG_0003.JPG", "IMG_0002.JPG", "IMG_0001.JPG"},
         5,
         false,
         0,
         "page=1"},
    };
    for (const auto& c : cases) {
        const auto from = mark();
        const CameraAlbumPage page = run(service->cards().listContents("sd", "100EMU", c.asked, c.filter));
        EXPECT_EQ(names(page), c.names) << c.asked;
        EXPECT_EQ(page.page, c.page) << c.asked;
        // Fifteen entries at three to a page, whatever the filter hides.
        EXPECT_EQ(page.totalPages, 5);
        EXPECT_EQ(page.hasNextPage, c.hasNext) << c.asked;
        EXPECT_EQ(page.hiddenCount, c.hidden) << c.asked;
        const auto sent = cardRequests(from);
        // One request for the number of entries and one for the page. The count has to come first,
        // since the camera page is worked out from the total. The assertion also guards the two
        // indexes below.
        ASSERT_EQ(sent.size(), 2u) << c.asked;
        EXPECT_NE(sent[0].find("kind=number"), std::string::npos) << sent[0];
        EXPECT_NE(sent[1].find(c.cameraPage), std::string::npos) << sent[1];
    }
    // An entry's identifier is the listed path, and names its file again.
    const CameraAlbumPage first =
        run(service->cards().listContents("sd", "100EMU", 1, CameraAlbumFilter::all));
    ASSERT_FALSE(first.items.empty());
    EXPECT_EQ(first.items[0].kind, CameraMediaKind::movie);
    EXPECT_EQ(first.items[1].kind, CameraMediaKind::photo);
    EXPECT_EQ(first.items[0].contentId.find('/'), std::string::npos);
    EXPECT_EQ(CameraContentLocator::parse(first.items[0].contentId),
              (CameraContentLocation{.directory = {.storage = "sd", .directory = "100EMU"},
                                     .file = "MVI_0015.MP4"}));
}

TEST_F(CameraContentsTest, AFolderNotOnTheCameraIsRefusedBeforeAskingOrPassedOnAsTheCameraSaid) {
    // Each row breaks one rule: an empty name, a name of 65 characters, three parts where at most
    // two are allowed, a slash at either end, or page 0 where counting starts at 1.
    const struct {
        std::string storage;
        std::string directory;
        int page;
    } refused[] = {
        {"", "100EMU", 1},    {std::string(65, 's'), "100EMU", 1},
        {"sd", "", 1},        {"sd", "a/b/c", 1},
        {"sd", "/100EMU", 1}, {"sd", "100EMU/", 1},
        {"sd", "100EMU", 0},  {"sd", std::string(65, 'd'), 1},
    };
    const auto from = mark();
    for (const auto& c : refused) {
        EXPECT_EQ(messageOf(failure(
                      service->cards().listContents(c.storage, c.directory, c.page, CameraAlbumFilter::all))),
                  cameraMessages::folderNotOnCamera)
            << c.storage << " " << c.directory << " " << c.page;
    }
    EXPECT_EQ(messageOf(failure(service->cards().listDirectories(""))), "That card is not on the camera.");
    // The checks come before any traffic, so no bad name reaches the camera.
    EXPECT_TRUE(cardRequests(from).empty());

    // A well-formed folder the camera does not have fails with the camera's own error.
    const auto error = failure(service->cards().listContents("sd", "999EMU", 1, CameraAlbumFilter::all));
    // Rethrown by hand because the test needs the kind of the error and not only its text. Any
    // other type lands in the last handler and fails the test with its message.
    try {
        std::rethrow_exception(error);
    } catch (const CCAPIError& e) {
        EXPECT_EQ(e.kind(), CCAPIError::Kind::notActivated);
    } catch (...) {
        ADD_FAILURE() << messageOf(error);
    }
    // The refused calls sent nothing, so the mark taken above still holds. The single request is
    // the count, and once it fails no page is asked for.
    EXPECT_EQ(cardRequests(from).size(), 1u);
}

TEST_F(CameraContentsTest, FiltersHideWhatTheyDoNotShowAndAnEmptyFolderCostsOneRequest) {
    // The folder has three files: the photo filter hides the sound file, and the movie filter
    // hides all three.
    const auto photos = run(service->cards().listContents("sd", "101EMU", 1, CameraAlbumFilter::photos));
    EXPECT_EQ(names(photos), (std::vector<std::string>{"IMG_0201.CR3", "IMG_0200.HIF"}));
    EXPECT_EQ(photos.hiddenCount, 1);
    const auto movies = run(service->cards().listContents("sd", "101EMU", 1, CameraAlbumFilter::movies));
    EXPECT_TRUE(movies.items.empty());
    EXPECT_EQ(movies.hiddenCount, 3);
    // Even without a filter the sound file is counted as hidden, since it is neither a photo nor a
    // movie.
    EXPECT_EQ(run(service->cards().listContents("sd", "101EMU", 1, CameraAlbumFilter::all)).hiddenCount, 1);

    const auto from = mark();
    const auto path = lastCardPath();
    // The last request was for a page of this folder, and the count goes to the same path, so the
    // next listing learns that there are 0 entries. It then stops without asking for a page, and
    // page 3 comes back as page 1 of 1.
    emulator.override(path, {.body = R"({"contentsnumber":0,"pagenumber":0})"});
    const auto empty = run(service->cards().listContents("sd", "101EMU", 3, CameraAlbumFilter::all));
    EXPECT_EQ(empty, (CameraAlbumPage{
                         .items = {}, .page = 1, .totalPages = 1, .hasNextPage = false, .hiddenCount = 0}));
    EXPECT_EQ(cardRequests(from).size(), 1u);
}

TEST_F(CameraContentsTest, ListsCardsAndFoldersAsTheCameraOrdersThem) {
    EXPECT_EQ(run(service->cards().listStorages()), std::vector<std::string>{"sd"});
    EXPECT_EQ(run(service->cards().listDirectories("sd")),
              (std::vector<CameraAlbumDirectory>{{"100EMU", "100EMU", false}, {"101EMU", "101EMU", false}}));
    const auto path = lastCardPath();
    // Cuts the card's name off the path, so the folders made up below keep the prefix that the
    // emulator itself uses.
    const std::string base = path.substr(0, path.rfind('/'));
    // The middle path has three parts below the card and is left out without failing the listing;
    // the other two keep the camera's order.
    emulator.override(path, {.body = R"({"path":[")" + base + R"(/sd/CRM/A001",")" + base +
                                     R"(/sd/a/b/c",")" + base + R"(/sd/100CANON"]})"});
    EXPECT_EQ(
        run(service->cards().listDirectories("sd")),
        (std::vector<CameraAlbumDirectory>{{"CRM/A001", "A001", true}, {"100CANON", "100CANON", false}}));
}

TEST_F(CameraContentsTest, DetailsOfAFileComeFromTheCameraEachTime) {
    const auto page = run(service->cards().listContents("sd", "100EMU", 1, CameraAlbumFilter::all));
    ASSERT_EQ(page.items.size(), 3u);
    // Taken from the file on disk, so the expected size does not depend on how large the emulator
    // makes its pictures.
    const auto size = std::filesystem::file_size(card_->path() + "/sd/100EMU/IMG_0014.JPG");
    const CameraContentDetail photo = run(service->cards().contentDetail(page.items[1].contentId));
    EXPECT_EQ(photo.contentId, page.items[1].contentId);
    EXPECT_EQ(photo.name, "IMG_0014.JPG");
    EXPECT_EQ(photo.kind, CameraMediaKind::photo);
    EXPECT_EQ(photo.sizeBytes, static_cast<std::int64_t>(size));
    EXPECT_EQ(photo.rotation, 0);
    EXPECT_EQ(photo.rating, "off");
    EXPECT_FALSE(photo.isProtected);
    EXPECT_FALSE(photo.durationSeconds);
    EXPECT_FALSE(photo.hdr);
    // The emulator's paths are of version 110: neither GPS nor XMP.
    EXPECT_FALSE(photo.canSetGps || photo.canSetXmp);
    const CameraContentDetail movie = run(service->cards().contentDetail(page.items[0].contentId));
    EXPECT_EQ(movie.kind, CameraMediaKind::movie);
    EXPECT_EQ(movie.durationSeconds, 1);

    // The last call was for the movie, so the overrides from here on change the answers for
    // items[0] and not for the photo.
    const auto path = lastCardPath();
    emulator.override(
        path, {.body = R"({"filesize":7,"protect":"enable","archive":"enable","rotate":"+90",)"
                       R"("rating":"3","lastmodifieddate":"Tue, 01 Jan 2030 00:00:00 GMT","hdr":""})"});
    // The same identifier as before gives the new values at once, so details are not kept between
    // calls. An empty hdr counts as no value.
    const CameraContentDetail changed = run(service->cards().contentDetail(page.items[0].contentId));
    EXPECT_TRUE(changed.isProtected && changed.archived);
    EXPECT_EQ(changed.rotation, 90);
    EXPECT_EQ(changed.rating, "3");
    EXPECT_EQ(changed.capturedAt, "Tue, 01 Jan 2030 00:00:00 GMT");
    EXPECT_FALSE(changed.hdr);
    // Of these only -0 is understood, as 0. The others leave the rotation unset, while the rest of
    // the detail is still read.
    for (const std::string rotate : {"-90", "45", "", "90°", "-0"}) {
        emulator.override(path,
                          {.body = R"({"filesize":7,"protect":"disable","archive":"disable","rotate":")" +
                                   rotate + R"(","rating":"off","lastmodifieddate":"","hdr":"HDR"})"});
        const CameraContentDetail odd = run(service->cards().contentDetail(page.items[0].contentId));
        EXPECT_EQ(odd.rotation, rotate == "-0" ? std::optional<int>(0) : std::nullopt) << rotate;
        EXPECT_EQ(odd.hdr, "HDR");
    }

    const auto from = mark();
    // Too long, a folder without a file, too many parts, and empty: each is refused without a
    // request.
    for (const std::string& bad :
         {std::string(1025, 'a'), idOf("sd/100EMU"), idOf("sd/a/b/c/d/e.JPG"), std::string()}) {
        EXPECT_EQ(messageOf(failure(service->cards().contentDetail(bad))), cameraMessages::fileNotOnCamera)
            << bad;
    }
    EXPECT_TRUE(cardRequests(from).empty());
}

TEST_F(CameraContentsTest, DisplayPreviewsTryTheKindsTheFileOffers) {
    const auto find = [&](const std::string& name) {
        // The range is a member of the temporary page, which keeps the whole page alive until the
        // loop ends.
        for (const auto& item :
             run(service->cards().listContents("sd", "101EMU", 1, CameraAlbumFilter::all)).items) {
            if (item.name == name) {
                return item.contentId;
            }
        }
        ADD_FAILURE() << name;
        return std::string();
    };
    const std::string cr3 = find("IMG_0201.CR3");
    const std::string heif = find("IMG_0200.HIF");
    const auto kindsAsked = [&](std::size_t from) {
        std::vector<std::string> kinds;
        for (const auto& target : cardRequests(from)) {
            // Takes everything after the parameter name, so kind has to be the last parameter. For
            // a target without it, npos + 5 wraps round to 4 and the result is a piece of the
            // path, which matches no expected list.
            kinds.push_back(target.substr(target.find("kind=") + 5));
        }
        return kinds;
    };

    auto from = mark();
    const std::string embedded = run(service->cards().fetchPicture(cr3, CameraPictureKind::display));
    EXPECT_EQ(embedded, testing::readText(card_->path() + "/.previews/sd/101EMU/IMG_0201.CR3.embedded.jpg"));
    // The embedded preview is tried first for a CR3, and as it is displayable the thumbnail is
    // never asked for.
    EXPECT_EQ(kindsAsked(from), std::vector<std::string>{"embedded"});

    // The camera refusing one kind moves on to the next.
    from = mark();
    // The refusal applies to this file's path once. It hits the embedded request and is used up,
    // so the thumbnail gets the emulator's own answer.
    emulator.override(lastCardPath(),
                      {.status = 400, .body = R"({"message":"Invalid parameter"})", .times = 1});
    EXPECT_EQ(run(service->cards().fetchPicture(cr3, CameraPictureKind::display)), "\xFF\xD8\xFF thumbnail");
    EXPECT_EQ(kindsAsked(from), (std::vector<std::string>{"embedded", "thumbnail"}));

    // A HEIF asks only its thumbnail, which a grid cell takes as it is and the photo page refuses.
    from = mark();
    EXPECT_EQ(run(service->cards().picture(heif, CameraPictureKind::thumbnail)), "not an image either");
    EXPECT_EQ(messageOf(failure(service->cards().picture(heif, CameraPictureKind::display))),
              "The camera's thumbnail preview is not a displayable image.");
    // The display call asks the camera again although the thumbnail has just been fetched, because
    // pictures are kept by kind.
    EXPECT_EQ(kindsAsked(from), (std::vector<std::string>{"thumbnail", "thumbnail"}));
    const auto failed = records("camera.content_failed");
    // Only the refused HEIF is logged; the CR3 that found its second kind left no record. The
    // record carries the kind the caller wanted, and its detail names the kind the camera sent.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find(R"("event":"camera.content_failed","kind":"display",)"
                             R"("detail":"The camera's thumbnail preview is not a displayable image.")"),
              std::string::npos)
        << failed[0];
    EXPECT_NE(failed[0].find("Camera content unavailable"), std::string::npos) << failed[0];
}

TEST_F(CameraContentsTest, PreviewsAreKeptPerRevisionAndDroppedWhenTheCardChanges) {
    const auto page = run(service->cards().listContents("sd", "100EMU", 5, CameraAlbumFilter::all));
    ASSERT_EQ(page.items.size(), 3u);
    // The last item of the last page is IMG_0001.JPG, the oldest entry on the card.
    const std::string id = page.items[2].contentId;
    const auto from = mark();
    const std::string thumbnail = run(service->cards().picture(id, CameraPictureKind::thumbnail));
    EXPECT_TRUE(isDisplayableImage(thumbnail));
    EXPECT_EQ(run(service->cards().picture(id, CameraPictureKind::thumbnail)), thumbnail);
    const std::string display = run(service->cards().picture(id, CameraPictureKind::display));
    EXPECT_NE(display, thumbnail);
    EXPECT_EQ(run(service->cards().picture(id, CameraPictureKind::display)), display);
    // Four calls cost two requests, one for each kind.
    EXPECT_EQ(cardRequests(from).size(), 2u);
    // The fresh fetch bypasses what is kept.
    EXPECT_EQ(run(service->cards().fetchPicture(id, CameraPictureKind::thumbnail)), thumbnail);
    EXPECT_EQ(cardRequests(from).size(), 3u);

    // A new session moves the revision on: what was kept is asked again.
    run(service->session().disconnect());
    EXPECT_EQ(messageOf(failure(service->cards().picture(id, CameraPictureKind::thumbnail))),
              cameraMessages::noCamera);
    connect();
    const auto again = mark();
    EXPECT_EQ(run(service->cards().picture(id, CameraPictureKind::thumbnail)), thumbnail);
    EXPECT_EQ(cardRequests(again).size(), 1u);
    // A failure for want of a camera is still one the grid hears of.
    EXPECT_EQ(records("camera.content_failed").size(), 1u);
}

// A camera in memory whose previews are the file name, each answer held until `gate` opens when
// one is set.
class PreviewCamera final : public testing::FakeCameraClient {
public:
    // When null, the camera answers at once.
    std::shared_ptr<TurnSignal> gate;
    // Goes up before the wait, so a test can see that a request has arrived while its answer is
    // still held back.
    std::atomic<int> asked{0};

    Async<CCAPIBinaryResponse> contentData(CameraContentLocation content, CCAPIContentDataKind) override {
        ++asked;
        if (gate) {
            co_await gate->wait();
        }
        // The leading bytes make the answer look like a JPEG, and the file name makes each picture
        // different. The location is a by-value parameter, so it survives the wait in the
        // coroutine frame.
        co_return CCAPIBinaryResponse{.data = "\xFF\xD8\xFF" + content.file};
    }
};

class CameraPictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        CameraService::Dependencies dependencies;
        // Every connection gets this same camera, so the count of requests runs on across a
        // reconnect.
        dependencies.makeClient = [this](const CameraClientOptions&) { return camera; };
        dependencies.makeDiscovery = [] { return std::shared_ptr<CameraDiscovering>(); };
        dependencies.chooseDirectory = []() -> Async<std::optional<std::string>> { co_return std::nullopt; };
        dependencies.unreachableCause = [](std::string, int) -> Async<std::optional<std::string>> {
            co_return std::nullopt;
        };
        dependencies.clock = clock;
        service = CameraService::make(CameraConnectionsStore(home / "cameras.json"), logger,
                                      std::move(dependencies), {}, loop);
        connect();
    }
    void TearDown() override { loop.run(service->shutdown()); }
    void connect() {
        ASSERT_EQ(loop.run(service->session().connect({.host = "camera.local"})).phase,
                  CameraPhase::connected);
    }
    // Each number names a different file and so a different entry in the cache. The test compares
    // camera->asked before and after to see whether the answer came from there.
    std::string picture(int n) {
        return loop.run(service->cards().picture(idOf("sd/100EMU/IMG_" + std::to_string(n) + ".JPG"),
                                                 CameraPictureKind::thumbnail));
    }

    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    KorvaneLogger logger{LogLevel::debug, {}, {}, std::make_shared<MemoryLogDestination>()};
    std::shared_ptr<PreviewCamera> camera = std::make_shared<PreviewCamera>();
    std::shared_ptr<CameraService> service;
};

TEST_F(CameraPictureCacheTest, TheHundredAndFirstPictureEvictsTheFirstFetched) {
    for (int n = 0; n <= 100; ++n) {
        EXPECT_EQ(picture(n), "\xFF\xD8\xFFIMG_" + std::to_string(n) + ".JPG");
    }
    EXPECT_EQ(camera->asked, 101);
    // Both are still kept: 0 to 100 are 101 pictures, and only number 0 had to go.
    picture(100);
    picture(1);
    EXPECT_EQ(camera->asked, 101);
    // Number 1 was read just before this and is still the one to leave, so a picture's place
    // depends on when it was fetched and not on when it was last used.
    picture(0);
    EXPECT_EQ(camera->asked, 102);
    // Fetching the first again pushed out the second, the oldest then.
    picture(1);
    EXPECT_EQ(camera->asked, 103);
}

TEST_F(CameraPictureCacheTest, APictureOfAnEndedSessionIsHandedOutButNotKept) {
    camera->gate = std::make_shared<TurnSignal>();
    // A local copy lets the task hold its own reference to the service instead of reaching it
    // through the fixture.
    auto service = this->service;
    auto pending = spawn(loop, [service]() -> Async<std::string> {
        co_return co_await service->cards().picture(idOf("sd/100EMU/IMG_7.JPG"),
                                                    CameraPictureKind::thumbnail);
    });
    // Takes the request as far as the gate, so that it is under way when its session ends.
    loop.runUntilIdle();
    ASSERT_EQ(camera->asked, 1);
    loop.run(service->session().disconnect());
    connect();
    // The answer arrives only now, after a new session has replaced the one that asked for it.
    camera->gate->open();
    EXPECT_EQ(loop.run(pending), "\xFF\xD8\xFFIMG_7.JPG");
    camera->gate.reset();
    picture(7);
    // The late answer went to its caller but not into the cache, so this call had to ask again.
    // The call after it is served from what the current session has kept.
    EXPECT_EQ(camera->asked, 2);
    picture(7);
    EXPECT_EQ(camera->asked, 2);
}

} // namespace
} // namespace korvane
