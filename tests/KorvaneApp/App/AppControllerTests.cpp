/*
 * Drives the application controller through start, environment switch, sign-out and shutdown
 * against a loopback server, a fake upload model and a manual clock. A start runs the migration,
 * then builds a runtime, whose state the tests read through startup(). Effects are observed from
 * outside: the fixture's call list, the log records, the requests the server saw and the selected
 * sidebar item. Accounts and stored pairs must be set up before start(), because the start reads
 * them.
 */
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/RuntimeTesting.h"
#include "KorvaneApp/Runtime/SidebarChatsModel.h"
#include "KorvaneApp/SignIn/AccountSetup.h"
#include "KorvaneHome/config/ConfigError.h"

using namespace korvane;
using namespace korvane::runtimetest;

namespace {

using Kind = AppController::Startup::Kind;

// Holds one controller per test, wired to the fixture's fakes. The migration callback reads
// `report` when it runs, so a test can fill it after SetUp and before start().
struct AppControllerTest : RuntimeFixture {
    std::vector<std::string> migrations; // the environment of each migration run
    MigrationReport report;
    int windowShown = 0;
    std::shared_ptr<AppController> controller;

    void SetUp() override {
        RuntimeFixture::SetUp();
        controller = makeController();
    }
    void TearDown() override {
        // A test that ends with the controller reset has already shut it down. Otherwise the
        // shutdown runs here, while the loop, server and clock it uses still exist.
        if (controller) {
            loop.run(controller->shutdown());
        }
        RuntimeFixture::TearDown();
    }
    // Controllers made here share the fixture's counters and lists, so a test that makes a second
    // one sees both runs added up.
    std::shared_ptr<AppController> makeController() {
        auto made = AppController::make({
            .runMigration = [this](std::string environmentName) -> Async<MigrationReport> {
                migrations.push_back(environmentName);
                co_return report;
            },
            .runtime = dependencies(),
        });
        made->setShowMainWindow([this] { ++windowShown; });
        return made;
    }
    void start() { loop.run(controller->start()); }
};

TEST_F(AppControllerTest, AStartWithoutAStoredPairIsReadyAndSignedOut) {
    start();
    ASSERT_EQ(controller->startup().kind, Kind::ready);
    EXPECT_EQ(controller->startup().runtime->auth()->status(), SignInService::Status::unauthenticated);
    EXPECT_EQ(migrations, std::vector<std::string>{"default"});
    // Without a stored pair there is nothing to validate, so the start must not touch the network.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(record("app.start"));
    EXPECT_EQ(controller->selection(), SidebarItem::tobrin);
}

TEST_F(AppControllerTest, AConfigurationThatCannotBeUsedFailsTheStartWithTheOfferToOpenIt) {
    struct Case {
        const char* name;
        const char* config;
    };
    for (const Case& c : {Case{"unknown environment", "current: nowhere\n"},
                          Case{"unparsable", "current: [unclosed\n  - : :\n"}}) {
        SCOPED_TRACE(c.name);
        migrations.clear();
        // record() returns the first match in the log, so the log of the previous case must go, or
        // its failure would be found again.
        std::filesystem::remove(logPath());
        writeConfig(c.config);
        KorvaneClientConfiguration before;
        before.source = "before";
        // A marker configuration: if the failed start installed its own, the source would no
        // longer read "before".
        KorvaneClient::configure(before);
        start();
        const auto& startup = controller->startup();
        ASSERT_EQ(startup.kind, Kind::failed);
        EXPECT_TRUE(startup.canOpenConfig);
        EXPECT_FALSE(startup.message.empty());
        EXPECT_EQ(migrations, std::vector<std::string>{"default"}) << "the migration still runs";
        EXPECT_EQ(KorvaneClient::configuration().source, "before") << "no client configuration installed";
        auto failed = record("desktop.startup_failed");
        ASSERT_TRUE(failed);
        EXPECT_EQ(field(*failed, "err"), startup.message);
        EXPECT_TRUE(controller->errors().notices().empty());
    }
    // Checked after both cases: neither failed start got as far as making an upload stack.
    EXPECT_TRUE(made.empty());
}

// Both tasks are spawned before either is waited for, so the second start has to join the first
// instead of building a runtime and running the migration again.
TEST_F(AppControllerTest, TwoStartsAtOnceBuildOneRuntime) {
    auto first = spawn(loop, [&]() -> Async<void> { co_await controller->start(); });
    auto second = spawn(loop, [&]() -> Async<void> { co_await controller->start(); });
    loop.run(first);
    loop.run(second);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(migrations.size(), 1u);
    EXPECT_EQ(controller->startup().kind, Kind::ready);
}

TEST_F(AppControllerTest,
       SwitchingTheEnvironmentDisposesTheOldRunBeforeStartingAndARefusedNameChangesNothing) {
    writeConfig("environments:\n  staging:\n    apiHost: http://127.0.0.1:9\n");
    start();
    // Holding the old runtime keeps its address in use, so the later comparison with the new one
    // cannot match by reuse of memory.
    auto old = controller->startup().runtime;
    controller->setSelection(SidebarItem::library);

    std::exception_ptr refused = loop.failure(controller->switchEnvironment("nowhere"));
    EXPECT_TRUE(refused);
    EXPECT_EQ(controller->startup().runtime, old);
    EXPECT_EQ(controller->selection(), SidebarItem::library);
    EXPECT_EQ(made.size(), 1u);

    // Drops the calls of the first start, so that front() is the first call made by the switch
    // itself.
    calls.clear();
    loop.run(controller->switchEnvironment("staging"));
    EXPECT_EQ(calls.front(), "shutdown") << "the old run is down before the new one is built";
    EXPECT_EQ(controller->selection(), SidebarItem::tobrin);
    ASSERT_EQ(controller->startup().kind, Kind::ready);
    EXPECT_NE(controller->startup().runtime, old);
    EXPECT_EQ(madeFor, (std::vector<std::string>{"default", "staging"}));
    EXPECT_EQ(controller->startup().runtime->configuration().environmentName, "staging");
}

TEST_F(AppControllerTest, TheOldRunIsDisposedWhileTheStateStillSaysReady) {
    start();
    auto old = controller->startup().runtime;
    std::optional<Kind> seen;
    // The disposer runs in the middle of taking the old run down, which is the only moment the
    // state can be sampled there. The second start() below triggers it.
    old->hooks()->addDisposer([&]() -> Async<void> {
        seen = controller->startup().kind;
        co_return;
    });
    start();
    EXPECT_EQ(seen, Kind::ready);
    EXPECT_NE(controller->startup().runtime, old);
}

TEST_F(AppControllerTest, MigrationOutcomesAreLoggedInStepOrder) {
    // The failed cameras step is given first but is expected second in the log, and the unknown
    // step is expected nowhere.
    report = {{"cameras", {MigrationStepOutcome::Kind::failed, "cameras.json is damaged"}},
              {"session", {MigrationStepOutcome::Kind::done, "imported the session"}},
              {"somethingElse", {MigrationStepOutcome::Kind::done, "not a step of the start"}}};
    start();
    std::vector<std::string> lines;
    for (const auto& r : records()) {
        const std::string event = field(r, "event");
        if (event.starts_with("migration.")) {
            // field() gives an empty string for a missing key, so detail and err can be joined
            // whichever of them holds the text.
            lines.push_back(field(r, "level") + " " + event + " " + field(r, "step") + " " + field(r, "msg") +
                            " " + field(r, "detail") + field(r, "err"));
        }
    }
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "info migration.step session migrated from the Electron app imported the session",
            "warn migration.failed cameras could not migrate from the Electron app cameras.json is damaged",
        }));
}

TEST_F(AppControllerTest, AMigrationWithNothingToDoLogsNothingAndOneThatThrowsDoesNotStopTheStart) {
    start();
    for (const auto& r : records()) {
        EXPECT_FALSE(field(r, "event").starts_with("migration.")) << field(r, "event");
    }

    auto throwing = AppController::make({
        .runMigration = [](std::string) -> Async<MigrationReport> {
            // The co_return below is never reached, but it makes the lambda a coroutine, so the
            // exception comes out when the migration is awaited and not when it is called.
            throw std::runtime_error("the former data folder is unreadable");
            co_return MigrationReport{};
        },
        .runtime = dependencies(),
    });
    loop.run(throwing->start());
    EXPECT_EQ(throwing->startup().kind, Kind::ready);
    auto failed = record("migration.failed");
    ASSERT_TRUE(failed);
    EXPECT_EQ(field(*failed, "err"), "the former data folder is unreadable");
    // TearDown shuts down only the fixture's own controller, so this one has to be taken down
    // here.
    loop.run(throwing->shutdown());
}

TEST_F(AppControllerTest, ANewAccountWithoutPhotosLandsOnTheUploadsUnlessTheUserMovedMeanwhile) {
    struct Case {
        const char* name;
        int photos;
        std::optional<SidebarItem> movesTo; // during the refresh
        SidebarItem expected;
    };
    const std::vector<Case> cases = {
        {"no photos", 0, std::nullopt, SidebarItem::upload},
        {"has photos", 3, std::nullopt, SidebarItem::tobrin},
        {"moved to the library meanwhile", 0, SidebarItem::library, SidebarItem::library},
    };
    int next = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a first start of its own, so the previous run is taken down and a new
        // controller made, with a new token and user id.
        loop.run(controller->shutdown());
        controller = makeController();
        const std::string token = "token-" + std::to_string(next);
        accept(token, next, c.photos);
        storePair(token);
        ++next;
        // The answer waits for a gate of this case's own in every case: otherwise it can arrive
        // while the start is still being run, and the landing is over before it is looked at.
        const std::string gate = "first-run-" + std::to_string(next);
        {
            // The server's handler reads the gate's name under this lock. The block ends before
            // start(), since a lock still held would block the handler and with it the validation.
            std::lock_guard lock(usersLock);
            firstRunGate = gate;
        }
        holdFirstRun = true;
        start();
        auto runtime = controller->startup().runtime;
        ASSERT_TRUE(runtime->auth()->user());
        // The move falls after the start and before the answer. Landing stays true even then, and
        // only the arriving answer ends it, without overriding the user's choice.
        if (c.movesTo) {
            controller->setSelection(*c.movesTo);
        }
        EXPECT_TRUE(controller->landing()) << "the first screen is still being chosen";
        server.openGate(gate);
        // A status means the answer has arrived; the loop then runs until idle so that the
        // controller can act on it.
        ASSERT_TRUE(loop.runUntil([&] { return runtime->accountSetup()->status().has_value(); }));
        loop.runUntilIdle();
        EXPECT_EQ(controller->selection(), c.expected);
        EXPECT_FALSE(controller->landing());
    }
}

TEST_F(AppControllerTest, TheFirstScreenIsChosenAtOnceWhenSomethingAskedForOneOrNoAnswerComes) {
    accept("token-7", 7, 0);
    storePair("token-7");
    // The answer stays behind the default gate "first-run" for the whole test, so neither half can
    // be settled by the photo count.
    holdFirstRun = true;
    // A file opened before the start asked for the uploads: nothing is left to choose.
    controller->setSelection(SidebarItem::upload);
    start();
    EXPECT_FALSE(controller->landing());
    loop.run(controller->shutdown());

    // No answer at all: the assistant shows once the wait is over.
    controller = makeController();
    start();
    ASSERT_TRUE(controller->landing());
    // Moves the manual clock by exactly the landing wait, so the time limit is reached without
    // real waiting.
    clock.advance(AppController::landingWait);
    loop.runUntilIdle();
    EXPECT_FALSE(controller->landing());
    EXPECT_EQ(controller->selection(), SidebarItem::tobrin);
    // Releases the answers still held at the server before the fixture is taken down.
    server.openGate("first-run");
}

TEST_F(AppControllerTest, SigningOutReturnsToTheAssistant) {
    accept("token-7", 7, 4);
    storePair("token-7");
    start();
    controller->setSelection(SidebarItem::videos);
    auto runtime = controller->startup().runtime;
    // The sign-out goes to the runtime and not to the controller, which has to notice it and leave
    // the videos by itself.
    loop.run(runtime->signOut());
    EXPECT_EQ(controller->selection(), SidebarItem::tobrin);
}

TEST_F(AppControllerTest, OpeningAChatWaitsForTheSidebarOrCallsItsHook) {
    controller->setSelection(SidebarItem::library);
    controller->openChat("c1");
    EXPECT_EQ(controller->selection(), SidebarItem::tobrin);
    EXPECT_EQ(windowShown, 0) << "not ready: nothing more";

    start();
    auto chats = controller->startup().runtime->sidebarChats();
    EXPECT_FALSE(chats->openChatID()) << "nothing was stored before start-up was ready";
    controller->openChat("c2");
    EXPECT_EQ(chats->openChatID(), "c2");
    EXPECT_EQ(windowShown, 1);

    std::vector<std::optional<std::string>> opened;
    chats->open = [&](const std::optional<std::string>& id) { opened.push_back(id); };
    // With the `open` hook set, the request goes to the hook and the stored chat stays "c2". No id
    // is passed on as an empty optional.
    controller->openChat(std::nullopt);
    EXPECT_EQ(opened, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_EQ(chats->openChatID(), "c2");

    int focused = 0;
    chats->focusSearch = [&] { ++focused; };
    controller->setSelection(SidebarItem::spots);
    controller->searchChats();
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(controller->selection(), SidebarItem::spots);

    controller->showRoute(ScreenRoute::video("v1"));
    EXPECT_EQ(controller->selection(), SidebarItem::videos);
    EXPECT_EQ(controller->pendingRoute(), ScreenRoute::video("v1"));
    controller->showUploads();
    EXPECT_EQ(controller->selection(), SidebarItem::upload);
    // Five commands came after the start: openChat twice, searchChats, showRoute and showUploads.
    // The one before the start and the plain setSelection calls add nothing.
    EXPECT_EQ(windowShown, 5);
}

TEST_F(AppControllerTest, TheUploadModelsFailuresBecomeUploadNotices) {
    start();
    made.back()->onError(std::make_exception_ptr(std::runtime_error("the disk is full")), "Couldn't upload");
    ASSERT_EQ(controller->errors().notices().size(), 1u);
    EXPECT_EQ(controller->errors().notices()[0].scope, ErrorCenterScope::uploads);
    EXPECT_EQ(controller->errors().notices()[0].message, "the disk is full");

    // The upload model outlives the controller here: what it tells later reaches nobody.
    const std::shared_ptr<FakeTransfers> transfers = made.back();
    // Shutdown comes before the reset, and the local `transfers` keeps the event alive so it can
    // still be fired with no subscriber left.
    loop.run(controller->shutdown());
    controller.reset();
    EXPECT_FALSE(transfers->onError.hasSubscribers());
    transfers->onError(std::make_exception_ptr(std::runtime_error("the disk is full")), "Couldn't upload");
}

// A quit while the server never answers the stored pair's validation returns at once: the
// request is called off (the server sees the connection go) and the run it left is taken down.
TEST_F(AppControllerTest, AQuitDuringTheValidationReturnsAtOnce) {
    storePair("token-7");
    server.route(graphQLPath, ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    auto starting = spawn(loop, [&]() -> Async<void> { co_await controller->start(); });
    // Waits until the validation request has reached the server, so the quit meets a request in
    // flight and not a start that has yet to ask.
    ASSERT_TRUE(loop.runUntil([&] { return graphQLRequests() == 1; }));
    const auto request = server.requests(graphQLPath).front();
    loop.run(controller->shutdown(), std::chrono::seconds(2));
    EXPECT_TRUE(starting.isFinished());
    EXPECT_TRUE(server.waitForDisconnect(request.connectionID, std::chrono::seconds(2)));
    EXPECT_EQ(calls.back(), "shutdown") << "the run the start completed is taken down";
    // A validation cut short by the quit is not a refusal, so the pair is not reported as failed.
    EXPECT_FALSE(controller->startup().runtime->auth()->failedPair());
    controller.reset();
}

} // namespace
