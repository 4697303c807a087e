/*
 * Drives the camera commands of a CameraService session (registered names, file names, new
 * folders, clock, card format, sensor cleaning) and checks what reaches the camera and what comes
 * back to the caller. The fixture connects the service to an emulated camera that records its
 * requests; tests run a command, then compare the recorded method, target and body, or count
 * requests before and after to show that nothing was sent. Refusals are told apart by message and
 * kind: bad input, no camera, or another command in flight. The last test swaps the emulator for a
 * fake client whose cleaning waits on a signal, so an answer can arrive after its session has
 * ended.
 */
#include "CameraEmulatorSession.h"
#include "CameraTestSupport.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "FakeCameraClient.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraDateConversions.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "Text/TimeZone.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Emulator = testing::CameraEmulator;

using testing::clientErrorOf;
using testing::kindOf;
using testing::messageOf;
using testing::sessionDependencies;

// Spelled out here rather than taken from the service, so a change of wording there fails the
// cleaning test below.
constexpr const char* poweredOff = "The camera turned off after cleaning its sensor.";

// setText takes one control type for both identity fields and file name parts; these two helpers
// wrap the enum value so the case tables stay short.
CameraControlText identity(CameraIdentityField field) {
    return CameraControlText::identity(field);
}
CameraControlText fileName(CameraFileNamePart part) {
    return CameraControlText::fileName(part);
}

// 2027-01-05T03:33:07Z.
const std::chrono::system_clock::time_point clockMoment{std::chrono::seconds(1799119987)};

// A session connected to the emulator, which lists the body's command endpoints under ver100.
class CameraCommandsEmulatorTest : public testing::CameraEmulatorSessionTest {
protected:
    // The endpoints must be known before connect runs, because the session learns from the
    // emulator's list what the body offers. The last three flags of an entry line up with the
    // commands sent below: the second flag is set where a POST goes out, the third where a PUT
    // does, the fourth where a DELETE does. The registered names have the fourth set, as
    // clearIdentity deletes them.
    void SetUp() override {
        std::vector<Emulator::Endpoint> endpoints;
        for (const char* name : {"ownername", "author", "copyright", "nickname"}) {
            endpoints.push_back(
                {"ver100", std::string("functions/registeredname/") + name, true, false, true, true});
        }
        for (const char* suffix :
             {"functions/filename/stills/usersetting1", "functions/filename/stills/usersetting2",
              "functions/filename/movies/index", "functions/filename/movies/userdefined",
              "functions/datetime"}) {
            endpoints.push_back({"ver100", suffix, true, false, true, false});
        }
        for (const char* suffix :
             {"functions/directory/createdirectory", "functions/cardformat", "functions/sensorcleaning"}) {
            endpoints.push_back({"ver100", suffix, false, true, false, false});
        }
        // Fixing the service's time makes the body of syncClock predictable, so it can be compared
        // as exact text.
        connect(endpoints, [](CameraService::Dependencies& dependencies) {
            dependencies.now = [] { return clockMoment; };
        });
    }

    // Turns the short names used in the tables into recorded paths: "functions/cardformat" becomes
    // "/ccapi/ver100/functions/cardformat".
    static std::string path(const std::string& suffix) { return "/ccapi/ver100/" + suffix; }
    // The commands the camera received: every request under "functions/" other than a read.
    std::vector<testing::RecordedRequest> commands() const {
        // Built afresh from the emulator's whole history at each call, so a result does not grow
        // when later requests arrive. Tests that need the effect of one command take the size
        // before it and again after it.
        std::vector<testing::RecordedRequest> found;
        for (const auto& request : emulator.requests()) {
            if (request.method != "GET" && request.path().starts_with(path("functions/"))) {
                found.push_back(request);
            }
        }
        return found;
    }
};

TEST_F(CameraCommandsEmulatorTest, EachCommandGoesToItsEndpointInItsShape) {
    // The longest author text that goes through: 64 characters are sent here, while 65 are refused
    // in the test of refused inputs.
    const std::string author(64, 'a');
    // 32 characters the user sees, 64 bytes.
    std::string accentedCard;
    // Each "é" takes two bytes in UTF-8. Since 33 plain letters are refused as a card name further
    // down, this name passes only if the limit counts characters; a byte count would see 64 and
    // refuse it.
    for (int i = 0; i < 32; ++i) {
        accentedCard += "é";
    }
    // Computed from the same instant the service's clock returns and from the zone of the computer
    // running the test, so the expected text is right in whichever zone that is.
    const CCAPIDateTime clockBody = cameraClockBody(clockMoment, Text::TimeZone::current());
    // The commands are held as functions, not as started work, so each one begins inside the loop,
    // after the requests before it have been counted.
    const struct {
        std::function<Async<void>()> command;
        std::string method;
        std::string target;
        std::string body;
    } cases[] = {
        {[&] { return service->session().setText(identity(CameraIdentityField::ownername), " Ann Lee "); },
         "PUT", "functions/registeredname/ownername", R"({"ownername":" Ann Lee "})"},
        {[&] { return service->session().setText(identity(CameraIdentityField::author), author); }, "PUT",
         "functions/registeredname/author", R"({"author":")" + author + R"("})"},
        {[&] { return service->session().setText(identity(CameraIdentityField::copyright), ""); }, "PUT",
         "functions/registeredname/copyright", R"({"copyright":""})"},
        {[&] { return service->session().setText(identity(CameraIdentityField::nickname), "cam"); }, "PUT",
         "functions/registeredname/nickname", R"({"nickname":"cam"})"},
        {[&] { return service->session().clearIdentity(CameraIdentityField::author); }, "DELETE",
         "functions/registeredname/author", ""},
        {[&] { return service->session().setText(fileName(CameraFileNamePart::usersetting1), "IMG_"); },
         "PUT", "functions/filename/stills/usersetting1", R"({"usersetting1":"IMG_"})"},
        {[&] { return service->session().setText(fileName(CameraFileNamePart::usersetting2), "A__"); }, "PUT",
         "functions/filename/stills/usersetting2", R"({"usersetting2":"A__"})"},
        {[&] { return service->session().setText(fileName(CameraFileNamePart::movieindex), "9Z"); }, "PUT",
         "functions/filename/movies/index", R"({"index":"9Z"})"},
        {[&] { return service->session().setText(fileName(CameraFileNamePart::movieuserdefined), "CLIP1"); },
         "PUT", "functions/filename/movies/userdefined", R"({"userdefined":"CLIP1"})"},
        {[&] { return service->session().syncClock(); }, "PUT", "functions/datetime",
         R"({"datetime":")" + clockBody.datetime + R"(","dst":)" + (clockBody.dst ? "true" : "false") + "}"},
        {[&] { return service->session().formatCard("card1"); }, "POST", "functions/cardformat",
         R"({"name":"card1"})"},
        {[&] { return service->session().formatCard(std::string(32, 'c')); }, "POST", "functions/cardformat",
         R"({"name":")" + std::string(32, 'c') + R"("})"},
        {[&] { return service->session().formatCard(accentedCard); }, "POST", "functions/cardformat",
         R"({"name":")" + accentedCard + R"("})"},
        {[&] { return service->session().cleanSensor(false); }, "POST", "functions/sensorcleaning",
         R"({"autopoweroff":false})"},
    };
    for (const auto& c : cases) {
        const auto before = commands().size();
        run(c.command());
        const auto sent = commands();
        // Exactly one request per command. Stopping here on a mismatch also protects the back()
        // calls below, which need a list that is not empty.
        ASSERT_EQ(sent.size(), before + 1) << c.target;
        EXPECT_EQ(sent.back().method, c.method) << c.target;
        EXPECT_EQ(sent.back().target, path(c.target));
        EXPECT_EQ(sent.back().body, c.body) << c.target;
    }
    // The clock text names the moment of the call, whatever the computer's zone.
    EXPECT_EQ(parseCameraDate(clockBody.datetime), clockMoment);
    // Cleaning without switching off keeps the session.
    EXPECT_EQ(run(service->session().state()).phase, CameraPhase::connected);
}

// The name returned is the one in the camera's reply, not the one asked for: asking for "AB_12"
// yields "102AB_12", and asking for "" yields "101EOS5D".
TEST_F(CameraCommandsEmulatorTest, ANewFolderIsNamedByTheCamerasAnswer) {
    const struct {
        std::string name;
        std::string answer;
    } cases[] = {{"", "101EOS5D"}, {"AB_12", "102AB_12"}};
    for (const auto& c : cases) {
        // The answer is set for a single request, so the first case's folder name cannot be served
        // to the second.
        emulator.override(path("functions/directory/createdirectory"),
                          {.body = R"({"directoryname":")" + c.answer + R"("})", .times = 1});
        EXPECT_EQ(run(service->session().createDirectory(c.name)), c.answer);
        // An empty name is still sent, as an empty directoryname, rather than leaving the key out.
        EXPECT_EQ(commands().back().body, R"({"directoryname":")" + c.name + R"("})");
    }
}

// Input checks come before the check for a connected camera. The proof is that the idle session
// gives the same messages as the connected one; with the order reversed it would report that there
// is no camera.
TEST_F(CameraCommandsEmulatorTest, RefusedInputsSendNothingEvenWithoutACamera) {
    const std::string tooLong = "That value is too long.";
    // The folder cases below miss this form by a lower-case letter, by one character too few, by
    // one too many, and by a newline after five good characters.
    const std::string folder = "5 of A–Z, 0–9, _ — or empty";
    const std::string card = "That is not a card on the camera.";
    const struct {
        // The service is a parameter, so the same table can run against both the connected and the
        // idle session.
        std::function<Async<void>(CameraService&)> command;
        std::string message;
    } cases[] = {
        {[](CameraService& s) {
             return s.session().setText(identity(CameraIdentityField::author), std::string(65, 'a'));
         },
         tooLong},
        {[](CameraService& s) {
             // This value is both too long and not four characters; the expected message shows
             // that the length limit is tested before the form.
             return s.session().setText(fileName(CameraFileNamePart::usersetting1), std::string(65, 'A'));
         },
         tooLong},
        {[](CameraService& s) {
             // Right length and right characters, refused for the leading underscore alone.
             return s.session().setText(fileName(CameraFileNamePart::usersetting1), "_IMG");
         },
         "4 of A–Z, 0–9, _; not starting with _"},
        {[](CameraService& s) {
             return s.session().setText(fileName(CameraFileNamePart::usersetting1), "img_");
         },
         "4 of A–Z, 0–9, _; not starting with _"},
        {[](CameraService& s) {
             // The second stills setting takes three characters where the first takes four, so a
             // value fit for the one is refused by the other.
             return s.session().setText(fileName(CameraFileNamePart::usersetting2), "ABCD");
         },
         "3 of A–Z, 0–9, _; not starting with _"},
        {[](CameraService& s) {
             // Two characters long, so a count alone would let it pass; the newline has to fail
             // the character check.
             return s.session().setText(fileName(CameraFileNamePart::movieindex), "A\n");
         },
         "2 of A–Z, 0–9, _; not starting with _"},
        {[](CameraService& s) {
             // The movie name takes no underscore, although the same "AB_12" is a good folder name
             // in the test above.
             return s.session().setText(fileName(CameraFileNamePart::movieuserdefined), "AB_12");
         },
         "5 of A–Z, 0–9"},
        {[](CameraService& s) -> Async<void> { (void)co_await s.session().createDirectory("AbCDE"); },
         folder},
        {[](CameraService& s) -> Async<void> { (void)co_await s.session().createDirectory("ABCD"); }, folder},
        {[](CameraService& s) -> Async<void> { (void)co_await s.session().createDirectory("ABCDEF"); },
         folder},
        {[](CameraService& s) -> Async<void> { (void)co_await s.session().createDirectory("ABCDE\n"); },
         folder},
        {[](CameraService& s) { return s.session().formatCard(""); }, card},
        {[](CameraService& s) { return s.session().formatCard(std::string(33, 'c')); }, card},
    };
    // A second service that is never connected. Its own file keeps its stored connections apart
    // from those of the fixture's service, while loop, logger and clock are shared.
    const std::shared_ptr<CameraService> idle = CameraService::make(
        CameraConnectionsStore(home / "idle.json"), logger,
        sessionDependencies([](const CameraClientOptions& options) { return makeClient(options); }, clock),
        {}, loop);
    // A refused input is reported as invalidRequest on both sessions, with the message that
    // belongs to its control.
    for (const auto& session : {service, idle}) {
        for (const auto& c : cases) {
            const auto error = failure(c.command(*session));
            EXPECT_EQ(messageOf(error), c.message);
            EXPECT_EQ(kindOf(error), CameraServiceError::Kind::invalidRequest) << c.message;
        }
    }
    EXPECT_TRUE(commands().empty());

    // Valid inputs on a session without a camera meet the gate's refusal.
    const std::function<Async<void>()> unsent[] = {
        [&] { return idle->session().setText(identity(CameraIdentityField::author), "a"); },
        [&] { return idle->session().clearIdentity(CameraIdentityField::nickname); },
        [&]() -> Async<void> { (void)co_await idle->session().createDirectory(""); },
        [&] { return idle->session().syncClock(); },
        [&] { return idle->session().formatCard("card1"); },
        [&] { return idle->session().cleanSensor(true); },
    };
    // These inputs would pass the checks above, so what stops them is the absence of a camera.
    for (const auto& command : unsent) {
        EXPECT_EQ(messageOf(failure(command())), cameraMessages::noCamera);
    }
    // The fixture does not know this local service, so the test has to shut it down itself.
    run(idle->shutdown());
}

TEST_F(CameraCommandsEmulatorTest, ACommandWhileAnotherIsInFlightIsRefusedAndSendsNothing) {
    // The camera receives the request but does not answer, which leaves formatCard waiting for as
    // long as the test needs.
    emulator.override(path("functions/cardformat"), {.kind = Emulator::Override::Kind::silence});
    auto first = spawn(loop, [&]() -> Async<void> { co_await service->session().formatCard("card1"); });
    // Waiting until the request has arrived makes sure the first command really is in flight;
    // without it the others might start first and be sent.
    ASSERT_TRUE(loop.runUntil([&] { return commands().size() == 1; }, 20s));
    // The entry that uses co_await is itself a coroutine, and its captures live in the lambda
    // object, not in the coroutine's frame. The array keeps that object alive until the command
    // has finished; a temporary lambda would not.
    const std::function<Async<void>()> others[] = {
        [&] { return service->session().setText(identity(CameraIdentityField::author), "a"); },
        [&] { return service->session().clearIdentity(CameraIdentityField::author); },
        [&]() -> Async<void> { (void)co_await service->session().createDirectory(""); },
        [&] { return service->session().syncClock(); },
        [&] { return service->session().formatCard("card1"); },
        [&] { return service->session().cleanSensor(true); },
    };
    // One command blocks the rest whatever its endpoint: a formatCard in flight also refuses
    // texts, folders, the clock and cleaning, at once and as a conflict rather than by queueing
    // them.
    for (const auto& command : others) {
        const auto error = failure(command());
        EXPECT_EQ(messageOf(error), cameraMessages::writeBusy);
        EXPECT_EQ(kindOf(error), CameraServiceError::Kind::conflict);
    }
    EXPECT_EQ(commands().size(), 1u);
    EXPECT_EQ(run(service->session().state()).phase, CameraPhase::connected);

    // Once the first command ends, however it ends, the next one is sent.
    first.cancel();
    // Waits for the cancelled command to end with its error. Sending the next one earlier could
    // still meet the busy refusal.
    EXPECT_TRUE(loop.failure(first, 20s));
    run(service->session().setText(identity(CameraIdentityField::author), "a"));
    EXPECT_EQ(commands().back().target, path("functions/registeredname/author"));
}

TEST_F(CameraCommandsEmulatorTest, ABusyCameraIsAskedOnceAndItsErrorReachesTheCaller) {
    const struct {
        std::function<Async<void>()> command;
        std::string target;
    } cases[] = {
        {[&] { return service->session().setText(identity(CameraIdentityField::author), "a"); },
         "functions/registeredname/author"},
        {[&] { return service->session().clearIdentity(CameraIdentityField::nickname); },
         "functions/registeredname/nickname"},
        {[&] { return service->session().setText(fileName(CameraFileNamePart::usersetting1), "IMG_"); },
         "functions/filename/stills/usersetting1"},
        {[&]() -> Async<void> { (void)co_await service->session().createDirectory(""); },
         "functions/directory/createdirectory"},
        {[&] { return service->session().syncClock(); }, "functions/datetime"},
        {[&] { return service->session().formatCard("card1"); }, "functions/cardformat"},
        {[&] { return service->session().cleanSensor(true); }, "functions/sensorcleaning"},
    };
    for (const auto& c : cases) {
        // The override has no limit on its uses, so a second attempt would get the same 503 and be
        // counted. A count of before + 1 therefore shows that commands are not repeated.
        emulator.override(path(c.target), {.status = 503, .body = R"({"message":"Device busy"})"});
        const auto before = commands().size();
        // The caller gets the client's own CCAPIError, not one of the service's refusals.
        EXPECT_EQ(clientErrorOf(failure(c.command())), CCAPIError::Kind::pairingRequired) << c.target;
        EXPECT_EQ(commands().size(), before + 1) << c.target;
    }
    // A failed cleaning with power-off leaves the session as it was.
    const CameraState state = run(service->session().state());
    EXPECT_EQ(state.phase, CameraPhase::connected);
    EXPECT_EQ(state.message, std::nullopt);
}

TEST_F(CameraCommandsEmulatorTest, CleaningThatSwitchesTheCameraOffEndsTheSessionIdleWithAMessage) {
    // Drops the states published while connecting, so the ones examined below come from the
    // cleaning.
    states.clear();
    run(service->session().cleanSensor(true));
    EXPECT_EQ(commands().back().body, R"({"autopoweroff":true})");
    const CameraState state = run(service->session().state());
    EXPECT_EQ(state.phase, CameraPhase::idle);
    EXPECT_EQ(state.message, poweredOff);
    EXPECT_EQ(state.camera, std::nullopt);
    ASSERT_FALSE(states.empty());
    // The last state published to listeners must equal the one read by asking, so both views agree
    // that the session has ended.
    EXPECT_EQ(states.back(), state);
    // The ended session refuses further commands just as one that never had a camera does.
    EXPECT_EQ(messageOf(failure(service->session().formatCard("card1"))), cameraMessages::noCamera);
}

// A camera whose sensor cleaning answers when the test lets it.
class CleaningCamera final : public testing::FakeCameraClient {
public:
    // Shared by the calls and the test; a cleaning stays suspended until the test opens it.
    std::shared_ptr<TurnSignal> answer = std::make_shared<TurnSignal>();
    int cleanings = 0;

    // The count goes up before the wait, so a test can see that a cleaning has reached the client
    // while its answer is still held back.
    Async<void> cleanSensor(bool) override {
        ++cleanings;
        co_await answer->wait();
    }
};

// Session one starts a cleaning with power-off, is disconnected, and session two connects before
// the answer comes. If the late answer were applied to whichever session is current, session two
// would turn idle with the power-off message.
TEST(CameraCommands, ACleaningAnsweredAfterItsSessionEndedLeavesTheNextSessionAlone) {
    TestLoop loop;
    auto clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    KorvaneLogger logger{LogLevel::debug, {}, {}, std::make_shared<MemoryLogDestination>()};
    // The factory hands out this same object at each connect, so both sessions talk to one client
    // and the held cleaning outlives the first of them.
    auto camera = std::make_shared<CleaningCamera>();
    auto service = CameraService::make(
        CameraConnectionsStore(home / "cameras.json"), logger,
        sessionDependencies([camera](const CameraClientOptions&) { return camera; }, clock), {}, loop);
    const CameraConnectRequest request{.host = "camera.local", .port = 443};
    ASSERT_EQ(loop.run(service->session().connect(request)).phase, CameraPhase::connected);
    auto cleaning = spawn(loop, [&]() -> Async<void> { co_await service->session().cleanSensor(true); });
    // The cleaning must have reached the client before the disconnect; otherwise there would be no
    // late answer to test.
    ASSERT_TRUE(loop.runUntil([&] { return camera->cleanings == 1; }));
    loop.run(service->session().disconnect());
    ASSERT_EQ(loop.run(service->session().connect(request)).phase, CameraPhase::connected);

    camera->answer->open();
    // Runs the old cleaning to its end before the state is read, so its effect, if it had one,
    // would already show.
    loop.run(cleaning);
    const CameraState state = loop.run(service->session().state());
    EXPECT_EQ(state.phase, CameraPhase::connected);
    EXPECT_EQ(state.message, std::nullopt);

    // Shutdown runs as a task beside the test so that time can be moved under it. The loop first
    // goes idle, letting shutdown reach its waits; then the manual clock, which does not move by
    // itself, jumps by twice teardownRelease, more than a wait of that length needs.
    auto ending = spawn(loop, [service]() { return service->shutdown(); });
    loop.runUntilIdle();
    clock->advance(2 * CameraService::Timing{}.teardownRelease);
    loop.run(ending);
}

} // namespace
} // namespace korvane
