/*
 * These tests build a complete desktop run on the fixture's loop, with a scripted server, a
 * hand-driven clock and a fake upload model, and check its life from start to take-down. The fake
 * uploads write what they are told into `calls`, so many checks compare that list, order included,
 * while others look at log records, server requests or weak pointers. A test sets its server
 * answers, stored pair and `prepare` hook before calling `make()`, because the build already
 * validates the pair and restores uploads. A test that disposes its run also resets `runtime`,
 * which leaves the tear-down nothing to dispose a second time.
 */
#include "Concurrency/CancellationError.h"
#include "KorvaneApp/App/RuntimeTesting.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/Journeys/JourneysListModel.h"
#include "KorvaneApp/Library/LibraryModel.h"
#include "KorvaneApp/Library/VideosModel.h"
#include "KorvaneApp/Runtime/DesktopLogging.h"
#include "KorvaneApp/Runtime/SidebarChatsModel.h"
#include "KorvaneApp/Runtime/TobrinHandoff.h"
#include "KorvaneApp/SignIn/AccountSetup.h"
#include "KorvaneApp/SignIn/SharedCredentialsSession.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneHome/config/ConfigError.h"

#include <algorithm>

using namespace korvane;
using namespace korvane::runtimetest;

namespace {

// Rethrowing is how the type behind an exception_ptr can be matched. An exception derived from E
// counts too, a null pointer gives false because nothing is thrown, and an exception of another
// type is swallowed and gives false.
template <class E> bool isError(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Holds the run under test, so that one left behind by a failed ASSERT is still taken down.
struct SessionRuntimeTest : RuntimeFixture {
    std::shared_ptr<KorvaneLogger> logger;
    std::shared_ptr<SessionRuntime> runtime;

    void SetUp() override {
        RuntimeFixture::SetUp();
        logger = makeAppLogger(LogLevel::debug, "1.0.0");
    }
    void TearDown() override {
        // The run is disposed before the base fixture is torn down, since the take-down is
        // asynchronous and needs the loop to finish.
        if (runtime) {
            loop.run(runtime->dispose());
        }
        RuntimeFixture::TearDown();
    }
    // Blocks until the asynchronous build has finished, so the start-up steps it awaits are over
    // when the run is returned.
    std::shared_ptr<SessionRuntime> make() { return loop.run(SessionRuntime::make(logger, dependencies())); }
    // The run of user 7, signed in through the shared file, over an upload model whose revisions
    // the test raises.
    std::shared_ptr<FakeRevisions> makeSignedInWithRevisions() {
        accept("token-7", 7);
        storePair("token-7");
        auto revisions = std::make_shared<FakeRevisions>();
        // Must be set before make(), which creates the upload model. The hook holds the revisions
        // by shared pointer, and the test gets the same object to raise later.
        prepare = [revisions](FakeTransfers& transfers, const SessionRuntime::TransfersInputs&) {
            transfers.revisionsSource = revisions;
        };
        runtime = make();
        return revisions;
    }
};

TEST_F(SessionRuntimeTest, AMalformedTileAddressIsLoggedOnceAtStartWithoutItsKey) {
    struct Case {
        const char* name;
        std::optional<std::string> address;
        bool logged;
    };
    // The one address that gets logged comes last, so its count of 1 holds even if records of
    // earlier rounds can still be read.
    for (const Case& c : std::vector<Case>{
             {"none set", std::nullopt, false},
             {"a good template", "https://tiles.example.com/{z}/{x}/{y}.png?key=SECRET", false},
             {"no {y} and a key", "https://tiles.example.com/{z}/{x}.png?key=SECRET", true},
         }) {
        SCOPED_TRACE(c.name);
        environment.set("KORVANE_TILE_URL", c.address);
        logger = makeAppLogger(LogLevel::debug, "1.0.0");
        runtime = make();
        std::size_t misconfigured = 0;
        for (const std::string& event : events()) {
            // The comparison adds 1 for a matching event and 0 otherwise, so a warning written
            // twice would give 2 and fail.
            misconfigured += event == "map.tiles.misconfigured";
        }
        EXPECT_EQ(misconfigured, c.logged ? 1u : 0u);
        // Entered only when the record exists. The count above is what proves that it is there for
        // the third address, so a missing record cannot slip through here.
        if (auto told = record("map.tiles.misconfigured")) {
            EXPECT_EQ(field(*told, "level"), "warn");
            EXPECT_NE(field(*told, "error").find("has no {y}"), std::string::npos) << field(*told, "error");
            // The address in this case carries key=SECRET, so an error text quoting it whole would
            // put the key in the log.
            EXPECT_EQ(field(*told, "error").find("SECRET"), std::string::npos) << field(*told, "error");
        }
        loop.run(runtime->dispose());
        runtime.reset();
    }
}

TEST_F(SessionRuntimeTest, WithoutAStoredPairTheRunStartsSignedOutSendingNothingAndRestoresWithoutResuming) {
    runtime = make();
    EXPECT_EQ(runtime->auth()->status(), SignInService::Status::unauthenticated);
    // With no pair there is nothing to validate, so the start makes no request.
    EXPECT_EQ(server.requestCount(), 0u);
    // The dash stands for no user. The restore still runs to its end, but no "resume" follows it,
    // because there is no user to upload for.
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "setAccount -", "restore", "restored"}));
    auto started = record("app.start");
    ASSERT_TRUE(started);
    EXPECT_EQ(field(*started, "msg"), "started Korvane");
    EXPECT_EQ(field(*started, "level"), "info");
    EXPECT_EQ(field(*started, "environment"), "default");
    EXPECT_EQ(field(*started, "apiHost"), server.baseURL());

    // Read through a static call, not from the run: building the run has set the client
    // configuration for the whole process.
    const KorvaneClientConfiguration client = KorvaneClient::configuration();
    EXPECT_EQ(client.source, "desktop");
    EXPECT_EQ(client.userAgent, "korvane-desktop/" + client.version);
    EXPECT_EQ(client.endpoints,
              KorvaneEndpoints(server.baseURL(), "http://127.0.0.1:9", "http://127.0.0.1:9"));
}

TEST_F(SessionRuntimeTest,
       AStoredPairIsValidatedBeforeTheRunIsHandedOutAndRestoredUploadsResumeOnlyForThatUser) {
    struct Case {
        const char* name;
        bool userLeavesDuringRestore;
        bool restoreFails;
        // The exact sequence expected from the fake uploads, from the build until the loop is
        // idle.
        std::vector<std::string> calls;
    };
    // A failed restore lacks "restored" but still reaches "resume". When the user leaves in
    // mid-restore, "setAccount -" falls between "restore" and "restored", "resume" is missing, and
    // the account change queues one piece of work, seen as "apply 1" and "applied 1".
    const std::vector<Case> cases = {
        {"same user", false, false, {"start", "setAccount 7", "restore", "restored", "resume"}},
        {"failed restore still resumes", false, true, {"start", "setAccount 7", "restore", "resume"}},
        {"user gone meanwhile",
         true,
         false,
         {"start", "setAccount 7", "restore", "setAccount -", "restored", "apply 1", "applied 1"}},
    };
    accept("token-7", 7);
    storePair("token-7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list belongs to the fixture and keeps growing, so each round has to start it empty.
        calls.clear();
        prepare = [&](FakeTransfers& transfers, const SessionRuntime::TransfersInputs& inputs) {
            if (c.restoreFails) {
                transfers.restoreFailure = std::make_exception_ptr(std::runtime_error("disk full"));
            }
            if (c.userLeavesDuringRestore) {
                // Held weakly, so that the callback stored in the fake does not itself keep the
                // sign-in service alive.
                std::weak_ptr<SignInService> auth = inputs.auth;
                transfers.duringRestore = [auth] { auth.lock()->handleSessionEnded(); };
            }
        };
        runtime = make();
        // In the remaining case the session has ended by the time make() returns, so there is no
        // user to look at.
        if (!c.userLeavesDuringRestore) {
            ASSERT_TRUE(runtime->auth()->user());
            EXPECT_EQ(runtime->auth()->user()->id, "7");
            EXPECT_EQ(runtime->auth()->status(), SignInService::Status::authenticated);
        }
        // Work queued during the build, such as the account change of the third case, may still be
        // running; the list is compared once nothing is left to do.
        loop.runUntilIdle();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(record("upload.restore_failed").has_value(), c.restoreFails);
        if (c.restoreFails) {
            EXPECT_EQ(field(*record("upload.restore_failed"), "err"), "disk full");
        }
        loop.run(runtime->dispose());
        runtime.reset();
        // The second round logs upload.restore_failed and the third expects no such record, so the
        // log must not carry over between rounds.
        std::filesystem::remove(logPath());
    }
}

TEST_F(SessionRuntimeTest, AConfigurationNamingAnUnknownEnvironmentFailsBeforeAnythingIsMade) {
    writeConfig("current: nowhere\nenvironments:\n  staging:\n    apiHost: http://127.0.0.1:9\n");
    // A marker put into the process-wide client configuration. Finding it unchanged after the
    // failed build shows that the configuration error came before the client was set up.
    KorvaneClientConfiguration before;
    before.source = "before";
    KorvaneClient::configure(before);
    std::exception_ptr failure = loop.failure(SessionRuntime::make(logger, dependencies()));
    EXPECT_TRUE(isError<ConfigError>(failure));
    EXPECT_EQ(KorvaneClient::configuration().source, "before");
    // No upload model was created either, so the failure leaves nothing behind that would need a
    // take-down.
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SessionRuntimeTest, AccountWorkRunsInOrderAndNoneRunsOnceTheTakeDownBegan) {
    runtime = make();
    // Makes the asynchronous part of an account change last one second on the test clock, so the
    // pieces can be caught overlapping or waiting.
    made.back()->changeTakes = 1s;
    std::vector<std::string> told;
    runtime->accountChanged.subscribe(runtime->lifetime(), [&](const std::optional<SignedInUser>& u) {
        told.push_back("controller " + (u ? u->id : "-"));
    });
    runtime->observeAccount(
        [&](const std::optional<SignedInUser>& u) { told.push_back("observer " + (u ? u->id : "-")); });
    calls.clear();
    SignedInUser ann;
    ann.id = "1";
    SignedInUser bob;
    bob.id = "2";
    // Three changes without a pause. The run tells the uploads, the subscribers and the observer
    // about each straight away, while the slower "apply" pieces queue up behind one another.
    runtime->handleAccountChange(ann);
    runtime->handleAccountChange(bob);
    runtime->handleAccountChange(std::nullopt);
    loop.runUntilIdle();
    // The number after "apply" counts pieces of work, not users: in the restore test above, a
    // change to no user also gives "apply 1".
    EXPECT_EQ(calls, (std::vector<std::string>{"setAccount 1", "setAccount 2", "setAccount -", "apply 1"}));
    clock.advance(1s);
    EXPECT_EQ(calls.back(), "apply 2") << "the second piece begins only after the first ended";

    // The take-down begins while the second piece runs and the third waits.
    auto disposal = spawn(loop, [&]() -> Async<void> { co_await runtime->dispose(); });
    loop.runUntilIdle();
    // A change arriving during the take-down. It must leave no trace, neither in `told` nor in
    // `calls`.
    runtime->handleAccountChange(ann);
    // Lets the second piece finish, which the disposal is then run to its end after.
    clock.advance(1s);
    loop.run(disposal);
    // Three changes give six entries, with the subscriber told before the observer. A fourth pair
    // would mean that the late change got through.
    EXPECT_EQ(told, (std::vector<std::string>{"controller 1", "observer 1", "controller 2", "observer 2",
                                              "controller -", "observer -"}));
    // "shutdown" comes between "apply 2" and "applied 2": the model is stopped while the second
    // piece runs, and that piece still ends. There is no "apply 3", so the waiting piece was
    // dropped.
    EXPECT_EQ(calls, (std::vector<std::string>{"setAccount 1", "setAccount 2", "setAccount -", "apply 1",
                                               "applied 1", "apply 2", "shutdown", "applied 2"}));
    runtime.reset();
}

TEST_F(SessionRuntimeTest, SignOutTakesTheHubsStepFirstAndTheTakeDownStopsTheModelThenTheSignIn) {
    accept("token-7", 7);
    storePair("token-7");
    runtime = make();
    calls.clear();
    loop.run(runtime->signOut());
    // The uploads get their step before the sign-out does anything else they would notice.
    EXPECT_EQ(calls.front(), "prepareSignOut");
    // A new store reads the file from disk, so this proves that the pair is gone there and not
    // just in the run's memory.
    EXPECT_FALSE(CredentialsStore(home() + "/credentials.json", "default").load());
    EXPECT_EQ(runtime->auth()->status(), SignInService::Status::unauthenticated);

    // Read after the sign-out and just before the take-down, so that the difference of 1 below
    // belongs to the take-down alone.
    const auto generation = runtime->auth()->generation();
    loop.run(runtime->dispose());
    EXPECT_EQ(calls.back(), "shutdown");
    EXPECT_EQ(runtime->auth()->generation(), generation + 1) << "the sign-in service stopped";
    runtime.reset();
}

// A quit while the server never answers the validation: the caller's cancellation ends the
// request (the server sees the connection go) and the restore, and the sign-in state is left as
// it was: no failure, no failed pair, no rechecks.
TEST_F(SessionRuntimeTest, CancellingTheBuildEndsTheValidationAndTheFirstAccountWorkAtOnce) {
    storePair("token-7");
    // Keeps the validation request open, so that the cancellation is what ends it.
    server.route(graphQLPath, ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    prepare = [](FakeTransfers& transfers, const SessionRuntime::TransfersInputs&) {
        // The test does not advance the clock, so a restore of 24 hours can end here only by being
        // cancelled.
        transfers.restoreTakes = 24h;
    };
    std::shared_ptr<SessionRuntime> built;
    // Spawned so that the test keeps a handle to cancel while the build is still waiting.
    auto build =
        spawn(loop, [&]() -> Async<void> { built = co_await SessionRuntime::make(logger, dependencies()); });
    // Cancelling before the request has reached the server would test nothing about a request in
    // flight.
    ASSERT_TRUE(loop.runUntil([&] { return graphQLRequests() == 1; }));
    const auto request = server.requests(graphQLPath).front();
    build.cancel();
    loop.run(build, std::chrono::seconds(2));
    EXPECT_TRUE(server.waitForDisconnect(request.connectionID, std::chrono::seconds(2)));
    // A cancelled build still hands out a run instead of throwing. Storing it in the fixture lets
    // the tear-down dispose it.
    ASSERT_TRUE(built);
    runtime = built;
    auto& auth = *runtime->auth();
    EXPECT_EQ(auth.status(), SignInService::Status::loading);
    EXPECT_FALSE(auth.failedPair());
    EXPECT_FALSE(auth.retryableFailure());
    EXPECT_FALSE(clock.nextDeadline()) << "no recheck, no restore left sleeping";
    // "restore" without "restored" shows that the restore was cut off, and the missing failure
    // record below shows that this does not count as an error.
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "setAccount -", "restore"}));
    EXPECT_FALSE(record("upload.restore_failed"));
    EXPECT_FALSE(record("auth.validate_failed"));
}

TEST_F(SessionRuntimeTest, ComponentsAreOnePerRunUntilTheRegistryIsEmptied) {
    accept("token-7", 7);
    storePair("token-7");
    // Two cards are present before the run starts, and the later entry, CARD_B, is the one
    // expected to become current.
    mountedCards = {{"/media/ann/CARD_A", "CARD_A"}, {"/media/ann/CARD_B", "CARD_B"}};
    runtime = make();
    auto chats = runtime->sidebarChats();
    EXPECT_EQ(runtime->sidebarChats(), chats);
    auto cards = runtime->memoryCards();
    EXPECT_EQ(runtime->memoryCards(), cards);
    EXPECT_TRUE(cards->isStarted());
    EXPECT_EQ(made.back()->currentCard(), "/media/ann/CARD_B") << "the card plugged in last";
    // A folder chooser that answers with no folder; the model needs one to be made.
    auto noFolder = []() -> Async<std::optional<std::string>> { co_return std::nullopt; };
    auto camera = runtime->cameraModel(noFolder);
    EXPECT_EQ(runtime->cameraModel(noFolder), camera);

    loop.run(runtime->dispose());
    EXPECT_FALSE(cards->isStarted());
    // The take-down ended the camera session and detached the model from it.
    EXPECT_EQ(loop.run(camera->service()->session().state()).phase, CameraPhase::idle);
    // From here a model is made on each request. `camera` and `chats` still hold the old objects,
    // so a new one cannot sit at the same address and make these comparisons fail by chance.
    EXPECT_NE(runtime->cameraModel(noFolder), camera);
    EXPECT_NE(runtime->sidebarChats(), chats);
    EXPECT_NE(runtime->sidebarChats(), runtime->sidebarChats());
    runtime.reset();
}

TEST_F(SessionRuntimeTest, TheScreensModelsStartOverForAnotherAccountAndReloadWhenUploadsLand) {
    auto revisions = makeSignedInWithRevisions();
    auto library = runtime->library();
    auto videos = runtime->videosModel();
    auto journeys = runtime->journeysList();
    EXPECT_EQ(runtime->library(), library);
    EXPECT_EQ(runtime->videosModel(), videos);
    EXPECT_EQ(runtime->journeysList(), journeys);
    EXPECT_EQ(runtime->journeyClient(), runtime->journeyClient());

    // Another account: choices, keyword and selection go.
    videos->setSelectedID(3);
    journeys->search("alps");
    library->select({1, 2});
    runtime->handleAccountChange(std::nullopt);
    EXPECT_EQ(videos->selectedID(), std::nullopt);
    EXPECT_EQ(journeys->keyword(), "");
    EXPECT_TRUE(library->selection().ids.empty());
    EXPECT_EQ(videos->query()->pages(), std::nullopt);

    // Landed uploads reload the list of their kind while its screen is shown.
    library->active = true;
    videos->active = true;
    // Counts the requests for one operation by its name in the request body. The closing quote is
    // part of the search, so a longer name that merely begins the same way is not counted.
    const auto asked = [&](std::string_view operation) {
        std::size_t n = 0;
        for (const auto& request : server.requests(graphQLPath)) {
            n += request.body.find("\"operationName\":\"" + std::string(operation) + "\"") !=
                 std::string::npos;
        }
        return n;
    };
    const auto libraryBefore = asked("MacLibrary");
    const auto videosBefore = asked("VideosQuery");
    // Raising the photo revision must reload the library and leave the videos alone; the video
    // revision then does the reverse. The counts are compared with those taken just before, since
    // earlier loads may have asked too.
    revisions->photos.set(1);
    ASSERT_TRUE(loop.runUntil([&] { return asked("MacLibrary") == libraryBefore + 1; }));
    EXPECT_EQ(asked("VideosQuery"), videosBefore);
    revisions->videos.set(1);
    ASSERT_TRUE(loop.runUntil([&] { return asked("VideosQuery") == videosBefore + 1; }));
    // This server answers no list the models can read: each reload fails and waits on the clock
    // for its one retry. Both end before the case does, so no load outlives the loop.
    const auto loading = [&] { return library->query()->isFetching() || videos->query()->isFetching(); };
    // The two loads need not reach their retry wait together, so one step of a second may not end
    // both. Each round waits for a deadline or for the end of loading, and the limit of four keeps
    // a load that goes on retrying from looping forever.
    for (int round = 0; round < 4 && loading(); ++round) {
        ASSERT_TRUE(loop.runUntil([&] { return clock.nextDeadline().has_value() || !loading(); }));
        if (loading()) {
            clock.advance(1s);
        }
    }
    ASSERT_TRUE(loop.runUntil([&] { return !loading(); }));

    // Once the take-down began, models are made afresh and kept by nobody.
    loop.run(runtime->dispose());
    EXPECT_NE(runtime->library(), library);
    runtime.reset();
}

// A finished batch has the account read again, for what it stores now: the sign-in service keeps
// the new figures and the uploads take them. Signed out, a batch reads nothing.
TEST_F(SessionRuntimeTest, AFinishedBatchReadsTheAccountAgainForWhatItStoresNow) {
    auto revisions = makeSignedInWithRevisions();
    // Work left from signing in could still add to `calls` after it is cleared, so it has to end
    // first.
    ASSERT_TRUE(loop.runUntil([&] { return runtime->accountWork().isFinished(); }));
    EXPECT_EQ(runtime->auth()->user()->storageUsedBytes, 5);
    calls.clear();
    {
        // The lock is released with this block, before the loop runs again. The new figure is in
        // place before the batch is announced, so the read that follows finds 83,000,000 in place
        // of 5.
        std::lock_guard lock(usersLock);
        used[7] = 83'000'000;
    }
    revisions->batches.set(1);
    // The account work still counts as finished from before until the batch starts a new piece, so
    // the first condition is needed to see that something happened.
    ASSERT_TRUE(loop.runUntil([&] { return !calls.empty() && runtime->accountWork().isFinished(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"refreshed 7 83000000"});
    EXPECT_EQ(runtime->auth()->user()->storageUsedBytes, 83'000'000);
    EXPECT_EQ(runtime->auth()->user()->id, "7") << "the same account, not a sign-in";

    // Signed out: nothing to read.
    runtime->auth()->handleSessionEnded();
    // Lets the calls caused by the sign-out itself arrive, so that clearing the list below removes
    // them.
    loop.runUntilIdle();
    ASSERT_FALSE(runtime->auth()->user());
    calls.clear();
    revisions->batches.set(2);
    loop.runUntilIdle();
    ASSERT_TRUE(loop.runUntil([&] { return runtime->accountWork().isFinished(); }));
    // Other calls would be no fault here; what must not appear is a refreshed account.
    for (const std::string& call : calls) {
        EXPECT_FALSE(call.starts_with("refreshed")) << call;
    }
}

TEST_F(SessionRuntimeTest, ReturningToTheApplicationRefreshesAnUnconfirmedAccountOnceAndNothingElse) {
    accept("token-7", 7);
    storePair("token-7");
    runtime = make();
    auto setup = runtime->accountSetup();
    // The start may have sent this query already, so later counts are taken relative to it.
    const std::size_t before = graphQLRequests("DesktopFirstRun");
    becomeActive();
    loop.runUntilIdle();
    EXPECT_EQ(graphQLRequests("DesktopFirstRun"), before) << "no status yet";

    // Puts in a status with an unconfirmed address by hand, which is the condition under which a
    // return to the application asks the server.
    setup->setStatus(AccountSetup::Status{"7", "a@example.com", true, 0});
    becomeActive();
    // The status is checked for presence first, because it is optional and an account change
    // empties it.
    ASSERT_TRUE(loop.runUntil([&] { return setup->status() && !setup->status()->emailUnconfirmed; }));
    EXPECT_EQ(graphQLRequests("DesktopFirstRun"), before + 1);
    becomeActive();
    loop.runUntilIdle();
    EXPECT_EQ(graphQLRequests("DesktopFirstRun"), before + 1) << "confirmed now";

    // An account change forgets the status.
    runtime->handleAccountChange(std::nullopt);
    EXPECT_FALSE(setup->status());
    loop.run(runtime->dispose());
    // A removed observer leaves an empty slot in the list, so the slots are examined and not the
    // length of the list.
    EXPECT_TRUE(std::all_of(activationObservers.begin(), activationObservers.end(), [](auto& o) {
        return !o;
    })) << "the activation observer is removed at take-down";
    runtime.reset();
}

// The GraphQL service's and the token recovery's session-ended handlers must not keep the
// sign-in service (and with it the whole run) alive once the run is dropped.
TEST_F(SessionRuntimeTest, ADisposedRunIsFreedOnceDropped) {
    accept("token-7", 7);
    storePair("token-7");
    runtime = make();
    // Weak pointers watch the services without keeping them alive. If either failed to expire,
    // something would still own it after the run was dropped.
    std::weak_ptr<SignInService> auth = runtime->auth();
    std::weak_ptr<NetworkService> network = runtime->network();
    loop.run(runtime->dispose());
    runtime.reset();
    // The fixture's own list of upload models is emptied, so that whatever they hold cannot be
    // mistaken for a leak of the run.
    made.clear();
    // The HTTP and watcher threads may still let go of their last references.
    EXPECT_TRUE(loop.runUntil([&] { return auth.expired() && network.expired(); }, std::chrono::seconds(2)));
}

// The assistant's store is made with its start-up load under way and is closed by the take-down:
// one asked for once the take-down has begun (by a screen made meanwhile) would not be kept to be
// closed, and its load would go on alone. There is none then, and the server is asked nothing.
TEST_F(SessionRuntimeTest, TheAssistantsStoreIsNoneOnceTheTakeDownHasBegun) {
    accept("token-7", 7);
    storePair("token-7");
    runtime = make();
    ASSERT_TRUE(runtime->auth()->user());
    const auto noHandoff = []() -> std::optional<TobrinHandoff> { return std::nullopt; };
    bool asked = false;
    std::shared_ptr<TobrinStore> during;
    // A disposer runs inside the take-down, which makes it the place to ask for the store at that
    // moment. Its references to locals stay valid because dispose() is run to its end in this
    // test.
    runtime->hooks()->addDisposer([&]() -> Async<void> {
        during = runtime->tobrinStore(noHandoff, [] {});
        asked = true;
        co_return;
    });
    std::weak_ptr<NetworkService> network = runtime->network();
    loop.run(runtime->dispose());
    // `during` starts out null, so the null check below would also pass if the disposer had not
    // run. This flag rules that out.
    ASSERT_TRUE(asked);
    EXPECT_EQ(during, nullptr) << "while the take-down runs";
    EXPECT_EQ(runtime->tobrinStore(noHandoff, [] {}), nullptr) << "after it";

    runtime.reset();
    made.clear();
    EXPECT_TRUE(loop.runUntil([&] { return network.expired(); }, std::chrono::seconds(2)));
    EXPECT_EQ(graphQLRequests("query Assistant"), 0u);
}

// A screen's model whose load waits on the clock for its retry when the run is taken down stops
// loading: the waiting load holds the model, and its loader the run's services, so one left
// suspended would keep the whole run alive after it was dropped.
TEST_F(SessionRuntimeTest, TheTakeDownEndsTheScreensModelsLoadsWaitingForARetry) {
    struct Case {
        const char* name;
        // Returns the model with its type erased, so that three unrelated model types fit in one
        // table.
        std::function<std::shared_ptr<void>(SessionRuntime&)> load;
    };
    // Marks the model as shown and starts a load without awaiting it, so the load is left to run
    // on the loop by itself.
    const auto loading = [](auto model) {
        model->active = true;
        (void)model->query()->refetch();
        return std::shared_ptr<void>(model);
    };
    const Case cases[] = {
        {"library", [&](SessionRuntime& run) { return loading(run.library()); }},
        {"videos", [&](SessionRuntime& run) { return loading(run.videosModel()); }},
        {"journeys", [&](SessionRuntime& run) { return loading(run.journeysList()); }},
    };
    accept("token-7", 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored again for each round, so that each run starts signed in whatever the take-down
        // before it did.
        storePair("token-7");
        runtime = make();
        // The returned shared pointer is dropped at the end of this statement. From then on the
        // model lives only through the run and its own load, which is what the expiry check below
        // depends on.
        std::weak_ptr<void> model = c.load(*runtime);
        // This server answers no list the models can read: the load fails and waits a second.
        ASSERT_TRUE(loop.runUntil([&] { return clock.nextDeadline().has_value(); }));
        std::weak_ptr<NetworkService> network = runtime->network();
        loop.run(runtime->dispose());
        runtime.reset();
        made.clear();
        EXPECT_TRUE(
            loop.runUntil([&] { return model.expired() && network.expired(); }, std::chrono::seconds(2)));
        EXPECT_FALSE(clock.nextDeadline()) << "nothing waits on the clock any more";
    }
}

TEST_F(SessionRuntimeTest, TheLogFolderComesFromTheVariablesEvenWhenTheConfigurationCannotBeRead) {
    // The list is left unclosed, so the file is not valid YAML. The folder must still be found,
    // since it is needed to log that very failure.
    writeConfig("current: [unclosed\n");
    EXPECT_EQ(resolvedLogDirectory(), home() + "/logs");
    // With the variable set, its folder replaces the default one under the home folder.
    environment.set("KORVANE_LOG_DIR", folder.path() + "/elsewhere");
    EXPECT_EQ(resolvedLogDirectory(), folder.path() + "/elsewhere");
}

} // namespace
