/*
 * Drives the edits of files on a camera's card through the service: rating, protection, archive
 * mark, rotation, position, description, and deletion of files and folders. The fixture connects
 * to an emulator serving a small card folder and finds one photo's identifier and path, which the
 * tests then use to send edits and to make the camera answer with errors. Results are judged by
 * the requests recorded, by the emulator's view of the file, and by the content revision, which
 * moves for some edits and not for others. The last test uses a fake client that holds one edit
 * open while a second is tried.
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
#include "testing/TemporaryDirectory.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::sessionDependencies;

using testing::messageOf;

// 08:00 UTC on 2 May 2024.
const auto secondOfMay = std::chrono::sys_days(std::chrono::year(2024) / 5 / 2) + 8h;

// Takes the dependencies by value, swaps in the fixed time and passes them on, so it can wrap the
// call that builds them.
CameraService::Dependencies onSecondOfMay(CameraService::Dependencies dependencies) {
    dependencies.now = [] { return secondOfMay; };
    return dependencies;
}

// A session connected to the emulator's card (sd/100EMU: IMG_0001.JPG, IMG_0002.JPG, MVI_0003.MP4).
class CameraContentEditsTest : public ::testing::Test {
protected:
    // The card is made once and shared by the suite. SetUp expects three items on it each time, so
    // a test must not leave files missing from this folder for the next one.
    static void SetUpTestSuite() {
        card_ = std::make_unique<testing::TemporaryDirectory>();
        testing::CameraEmulator::makeCard(card_->path(), 2);
    }
    static void TearDownTestSuite() { card_.reset(); }

    void SetUp() override {
        service = CameraService::make(
            CameraConnectionsStore(home / "cameras.json"), logger,
            onSecondOfMay(sessionDependencies(
                [](const CameraClientOptions& options) { return makeClient(options); }, clock)),
            {}, loop);
        const CameraState state =
            loop.run(service->session().connect(
                         {.host = emulator.address(), .port = emulator.port(), .useTLS = false}),
                     20s);
        // Without a connection nothing below can work, so setup stops here and shows the state's
        // message as the cause.
        ASSERT_EQ(state.phase, CameraPhase::connected) << state.message.value_or("");
        const auto page =
            loop.run(service->cards().listContents("sd", "100EMU", 1, CameraAlbumFilter::all), 20s);
        ASSERT_EQ(page.items.size(), 3u);
        // The listing puts IMG_0001.JPG last, so it is the third item, at index 2. The count
        // checked above keeps this index in range.
        photo = page.items[2].contentId;
        // The last card request; the session's event polls go on beside it.
        for (const auto& request : emulator.requests()) {
            // Each match overwrites the one before, so the latest request that names the folder
            // wins.
            if (request.path().find("/100EMU") != std::string::npos) {
                filePath = request.path();
            }
        }
        // Keeps what stands before "/100EMU" in the path the service really used and appends the
        // photo's name. The tests can thus aim overrides at the file without fixing the prefix or
        // API version themselves.
        filePath = filePath.substr(0, filePath.find("/100EMU")) + "/100EMU/IMG_0001.JPG";
    }
    void TearDown() override { loop.run(service->shutdown(), 20s); }

    template <class T> T run(Async<T> work) { return loop.run(std::move(work), 20s); }
    template <class T> std::exception_ptr failure(Async<T> work) {
        return loop.failure(std::move(work), 20s);
    }
    std::int64_t revision() { return run(service->cards().contentRevision()); }

    static inline std::unique_ptr<testing::TemporaryDirectory> card_;
    // Reads card_ while the fixture is being constructed, which works because SetUpTestSuite has
    // already run by then.
    testing::CameraEmulator emulator{{.cardFolder = card_->path(), .authentication = false}};
    TestLoop loop;
    // Declared after the loop because it is built from the loop's settler; members are initialised
    // in order of declaration and destroyed in reverse, so the service below also goes before the
    // loop it runs on.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    KorvaneLogger logger{LogLevel::debug, {}, {}, std::make_shared<MemoryLogDestination>()};
    std::shared_ptr<CameraService> service;
    std::string photo;    // IMG_0001.JPG
    std::string filePath; // its path on the camera
};

// A refused edit costs nothing: no request goes out and the revision stays. The two cases with an
// undecodable identifier fix the order of checks: with rating "6" the rating is blamed, with the
// valid "3" the identifier is.
TEST_F(CameraContentEditsTest, ChecksComeFirstAndRefuseWithoutSending) {
    const std::string undecodable = "not-an-identifier";
    const struct {
        std::function<Async<void>()> edit;
        std::string message;
    } cases[] = {
        // The rating is refused before the identifier is looked at.
        {[&] { return service->cards().setRating(undecodable, "6"); },
         "That rating is not one the camera takes."},
        {[&] { return service->cards().setRating(photo, "0"); }, "That rating is not one the camera takes."},
        {[&] { return service->cards().setRating(photo, "Off"); },
         "That rating is not one the camera takes."},
        {[&] { return service->cards().setRating(undecodable, "3"); }, cameraMessages::fileNotOnCamera},
        {[&] { return service->cards().rotateContent(photo, 45); },
         "That rotation is not one the camera takes."},
        {[&] { return service->cards().setLocation(photo, 91, 0, std::nullopt); },
         "Enter a latitude and a longitude in decimal degrees."},
        {[&] { return service->cards().setDescription(photo, std::string(1025, 'd')); },
         "Enter a description."},
        {[&] { return service->cards().setDescription(photo, "a <b>"); },
         "The description cannot contain < or >."},
        {[&] { return service->cards().deleteContent(std::string(1025, 'a')); },
         cameraMessages::fileNotOnCamera},
    };
    const auto before = emulator.requests().size();
    const auto start = revision();
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf(failure(c.edit())), c.message) << c.message;
    }
    // Kept out of the table because deleteDirectory yields a value while the table holds commands
    // without one. The slashes mean "a/b/c" cannot be one folder's name, so it is refused before
    // sending.
    EXPECT_EQ(messageOf(failure(service->cards().deleteDirectory("sd", "a/b/c"))),
              cameraMessages::folderNotOnCamera);
    EXPECT_EQ(emulator.requests().size(), before);
    EXPECT_EQ(revision(), start);
}

// Traced from start: rating, protection and archive add nothing, the rotation makes it start + 1,
// the refused rotation leaves it there, deleting the photo gives start + 2 and deleting the folder
// start + 3.
TEST_F(CameraContentEditsTest, EditsReachTheCameraAndOnlyRotationAndDeletionMoveTheRevision) {
    const auto start = revision();
    run(service->cards().setRating(photo, "3"));
    run(service->cards().setProtected(photo, true));
    run(service->cards().setArchived(photo, true));
    EXPECT_EQ(revision(), start);
    run(service->cards().rotateContent(photo, 90));
    EXPECT_EQ(revision(), start + 1);
    // Looks at the emulator's own record, so the edits are shown to have arrived. The flags given
    // as true are kept there as "enable", and the angle 90 as the text "90".
    const auto file = emulator.cardFile("sd/100EMU/IMG_0001.JPG");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->rating, "3");
    EXPECT_EQ(file->protect, "enable");
    EXPECT_EQ(file->archive, "enable");
    EXPECT_EQ(file->rotate, "90");
    // Reads the same photo back through the service, covering the way from the camera's text to a
    // number and a flag.
    const auto detail = run(service->cards().contentDetail(photo));
    EXPECT_EQ(detail.rotation, 90);
    EXPECT_TRUE(detail.isProtected);

    // A refused edit leaves the revision where it was.
    emulator.override(filePath, {.status = 400, .body = R"({"message":"Invalid parameter"})", .times = 1});
    EXPECT_TRUE(failure(service->cards().rotateContent(photo, 180)));
    EXPECT_EQ(revision(), start + 1);

    run(service->cards().deleteContent(photo));
    EXPECT_EQ(revision(), start + 2);
    EXPECT_FALSE(emulator.cardFile("sd/100EMU/IMG_0001.JPG"));
    // False means the folder went completely; the next test gets true for one deleted in part.
    EXPECT_FALSE(run(service->cards().deleteDirectory("sd", "100EMU")));
    EXPECT_EQ(revision(), start + 3);
    EXPECT_FALSE(emulator.cardFile("sd/100EMU/IMG_0002.JPG"));
}

TEST_F(CameraContentEditsTest, AFolderDeletedInPartCountsAsDone) {
    // Cuts the file name off the photo's path, leaving the folder that deleteDirectory addresses.
    const std::string folderPath = filePath.substr(0, filePath.rfind('/'));
    emulator.override(folderPath,
                      {.status = 409, .body = R"({"message":"Deleted PARTIALLY: protected files"})"});
    const auto start = revision();
    // A 409 whose message speaks of a partial deletion is a result, not an error. The revision
    // moves as well, since part of the folder's content is gone.
    EXPECT_TRUE(run(service->cards().deleteDirectory("sd", "100EMU")));
    EXPECT_EQ(revision(), start + 1);

    // The same status without that message is a plain conflict: it reaches the caller as an error
    // and leaves the revision alone.
    emulator.override(folderPath, {.status = 409, .body = "{}"});
    const auto error = failure(service->cards().deleteDirectory("sd", "100EMU"));
    EXPECT_FALSE(isPartialConflict(error));
    // An exception_ptr can be examined only by throwing it again. An error of another type lands
    // in the second handler and fails the test with its message.
    try {
        std::rethrow_exception(error);
    } catch (const CCAPIError& e) {
        EXPECT_EQ(e.kind(), CCAPIError::Kind::conflict);
    } catch (...) {
        ADD_FAILURE() << messageOf(error);
    }
    EXPECT_EQ(revision(), start + 1);
}

TEST_F(CameraContentEditsTest, APositionIsDatedNowWhenTheFileCannotBeRead) {
    // The failure is used up by the read of the file; the write to the same path then meets the
    // emulator's normal handling.
    emulator.override(filePath, {.status = 500, .body = R"({"message":"Internal error"})", .times = 1});
    // The emulator keeps no positions and refuses the write; what counts is what was sent.
    const auto before = emulator.requests().size();
    EXPECT_TRUE(failure(service->cards().setLocation(photo, 35.5, -120.25, 12.0)));
    const auto requests = emulator.requests();
    // Expects the read and then the write, and nothing else. Stopping here also keeps the two
    // index accesses below in range.
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before].method, "GET");
    const auto& sent = requests[before + 1];
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.path(), filePath);
    // With no date to be had from the file, the position carries the service's own, written with
    // colons: 2 May 2024 becomes "2024:05:02".
    EXPECT_NE(sent.body.find("2024:05:02"), std::string::npos) << sent.body;
}

// A camera in memory whose protection edit holds until `gate` opens.
class HeldCamera final : public testing::FakeCameraClient {
public:
    std::shared_ptr<TurnSignal> gate = std::make_shared<TurnSignal>();
    // Raised by both edits before anything else happens, so it shows how many got past the service
    // to the client.
    std::atomic<int> edits{0};

    Async<void> setProtected(CameraContentLocation, bool) override {
        ++edits;
        co_await gate->wait();
    }
    // Does not wait, so a rating that slipped through while the gate is shut would be counted at
    // once.
    Async<void> setRating(CameraContentLocation, std::string) override {
        ++edits;
        co_return;
    }
};

TEST(CameraContentEdits, AnEditWhileAnotherRunsFailsAtOnceAndSendsNothing) {
    TestLoop loop;
    auto clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    KorvaneLogger logger{LogLevel::debug, {}, {}, std::make_shared<MemoryLogDestination>()};
    auto camera = std::make_shared<HeldCamera>();
    auto service = CameraService::make(
        CameraConnectionsStore(home / "cameras.json"), logger,
        onSecondOfMay(sessionDependencies([camera](const CameraClientOptions&) { return camera; }, clock)),
        {}, loop);
    ASSERT_EQ(loop.run(service->session().connect({.host = "camera.local"})).phase, CameraPhase::connected);
    // The identifier is derived from the path alone, so no listing is needed before the edit.
    const std::string id = contentIdentifier("/ccapi/ver110/contents/sd/100EMU/IMG_0001.JPG");

    auto first =
        spawn(loop, [service, id]() -> Async<void> { co_await service->cards().setProtected(id, true); });
    // Lets the first edit run until it is held at the gate; the check that follows makes sure it
    // is there before the second is tried.
    loop.runUntilIdle();
    ASSERT_EQ(camera->edits, 1);
    // Refused while the first edit is still held, so the second does not wait its turn.
    EXPECT_EQ(messageOf(loop.failure(service->cards().setRating(id, "2"))), cameraMessages::writeBusy);
    EXPECT_EQ(camera->edits, 1);
    camera->gate->open();
    loop.run(first);
    // The same rating goes through once the first edit has ended, which shows that the busy mark
    // is released.
    loop.run(service->cards().setRating(id, "2"));
    EXPECT_EQ(camera->edits, 2);
    loop.run(service->shutdown());
}

} // namespace
} // namespace korvane
