/*
 * Assembles one application session from its configuration, credentials, network, sign-in and
 * transfer services, and keeps them in step with the signed-in account until take-down. make()
 * wires the services, starts the transfers and checks the stored credentials, then follows account
 * changes and restores the first account's uploads. Account changes and finished upload batches
 * queue their asynchronous work on one chain, which skips work whose turn comes after disposal has
 * begun. The screens' models are made on request and tied to the run through hooks, account
 * observers and its lifetime.
 */
#include "KorvaneApp/App/SessionRuntime.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationCallback.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/App/AssistantLocation.h"
#include "KorvaneApp/App/TransfersAssembly.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/Journeys/JourneysListModel.h"
#include "KorvaneApp/Library/LibraryModel.h"
#include "KorvaneApp/Library/VideosModel.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/SidebarChatsModel.h"
#include "KorvaneApp/Runtime/UploadLandingWatch.h"
#include "KorvaneApp/SignIn/AccountSetup.h"
#include "KorvaneApp/SignIn/SharedCredentialsRecovery.h"
#include "KorvaneApp/SignIn/SharedCredentialsSession.h"
#include "KorvaneApp/Widgets/MapTiles.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "KorvaneClients/assistant/AIPreferences.h"
#include "KorvaneClients/auth/AuthAPIService.h"
#include "KorvaneClients/auth/DeviceLoginAPIService.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneDesktop/CameraCertificatePins.h"
#include "KorvaneDesktop/DesktopDataPaths.h"
#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "KorvaneHome/config/RuntimeConfiguration.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "KorvaneHome/logging/KorvaneLogger.h"

#include <QGuiApplication>
#include <chrono>
#include <utility>

namespace korvane {

namespace {

// Opens the link and calls failed when openLink reports that it did not open; failed may be empty,
// in which case the result is dropped.
void openInBrowser(const std::string& url, std::function<void()> failed) {
    // The sign-in screen says a failure itself, with the link in it.
    openLink(url, [failed = std::move(failed)](bool opened) {
        if (!opened && failed) {
            failed();
        }
    });
}

// Calls onActive each time the application state changes to active, and returns the function that
// ends this. Leaving the window and coming back therefore gives one call, on the return. Without a
// QGuiApplication there is nothing to connect to, and the returned function does nothing.
std::function<void()> observeApplicationActive(std::function<void()> onActive) {
    if (!qGuiApp) {
        return [] {};
    }
    // The application object is the connection's context as well as its sender, so Qt drops the
    // connection when that object is destroyed, even if nobody has called the returned function.
    const QMetaObject::Connection connection =
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp,
                         [onActive = std::move(onActive)](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive) {
                                 onActive();
                             }
                         });
    return [connection] { QObject::disconnect(connection); };
}

// The process-wide authentication service, which nobody owns.
std::shared_ptr<const AuthAPIService> sharedAuthAPI() {
    // The empty deleter lets the static service be passed as a shared pointer without being
    // deleted when the last copy goes.
    return std::shared_ptr<const AuthAPIService>(&AuthAPIService::shared(), [](const AuthAPIService*) {});
}

// Makes the account setup and ties it to the run: an account change clears it, a return to the
// application refreshes it, and a disposer ends the watch for such returns. The observers hold the
// setup and the runtime weakly, since the runtime owns what the observers are registered with.
std::shared_ptr<AccountSetup> makeAccountSetup(SessionRuntime& runtime,
                                               const SessionRuntime::ObserveActivation& observe) {
    auto setup = std::make_shared<AccountSetup>(AccountSetup::loadThrough(runtime.network()),
                                                AccountSetup::resendThrough(runtime.api()),
                                                [] { return std::chrono::system_clock::now(); });
    std::weak_ptr<AccountSetup> weakSetup = setup;
    runtime.observeAccount([weakSetup](const std::optional<SignedInUser>&) {
        if (auto setup = weakSetup.lock()) {
            // Status and resend time belong to the account that was signed in before. The user is
            // not looked at, so both are cleared at a sign-out as well as at a sign-in.
            setup->setStatus(std::nullopt);
            setup->setResendAvailableAt(std::nullopt);
        }
    });
    // Coming back after clicking the confirmation link shows the confirmed address without a
    // restart.
    std::weak_ptr<SessionRuntime> weakRuntime = runtime.weak_from_this();
    std::function<void()> stop = observe([weakSetup, weakRuntime] {
        auto setup = weakSetup.lock();
        // Asks the server again just when the last known status says the address is unconfirmed.
        // With no status yet, after an account change has cleared it, or with a confirmed address,
        // coming back makes no request.
        if (!setup || !setup->status() || !setup->status()->emailUnconfirmed) {
            return;
        }
        auto runtime = weakRuntime.lock();
        if (!runtime || !runtime->auth()->user()) {
            return;
        }
        // The id is copied now, so the refresh asks about the account that was signed in at
        // activation even if another one signs in before the task gets to run. The task holds the
        // setup strongly until the refresh ends.
        runtime->lifetime().spawn(
            [setup, id = runtime->auth()->user()->id]() -> Async<void> { co_await setup->refresh(id); });
    });
    runtime.hooks()->addDisposer([stop = std::move(stop)]() -> Async<void> {
        stop();
        co_return;
    });
    return setup;
}

// Makes and starts the memory cards, lets the transfers ask for the current one, and stops them at
// take-down. An empty scan function selects the default constructor of MemoryCards.
std::shared_ptr<MemoryCards> makeMemoryCards(SessionRuntime& runtime, const MemoryCards::Scanner& scan) {
    auto cards = scan ? std::make_shared<MemoryCards>(scan) : std::make_shared<MemoryCards>();
    cards->start();
    std::weak_ptr<MemoryCards> weak = cards;
    // Asked at each call, so the answer follows cards coming and going. The check for an empty
    // list has to come before back(), which is undefined on an empty container.
    runtime.transfers()->setCurrentCard([weak]() -> std::optional<std::string> {
        auto cards = weak.lock();
        if (!cards || cards->cards().empty()) {
            return std::nullopt;
        }
        // With several cards the last in the list is offered: for A, B and C, that is C's url.
        return cards->cards().back().url;
    });
    runtime.hooks()->addDisposer([weak]() -> Async<void> {
        if (auto cards = weak.lock()) {
            cards->stop();
        }
        co_return;
    });
    return cards;
}

// Fills in the process-wide client configuration, so the session and recovery given here serve
// whoever uses the client until configure is called again. The version has to be set before the
// user agent, which is built from it.
void configureKorvaneClient(const RuntimeConfiguration& configuration,
                            std::shared_ptr<SharedCredentialsSession> session,
                            std::shared_ptr<SharedCredentialsRecovery> recovery) {
    KorvaneClientConfiguration client;
    client.source = "desktop";
    client.version = appVersion();
    client.userAgent = "korvane-desktop/" + client.version;
    client.endpoints = KorvaneEndpoints(configuration.apiHost, configuration.webHost, configuration.webHost);
    client.session = std::move(session);
    client.recovery = std::move(recovery);
    KorvaneClient::configure(std::move(client));
}

// Takes the dependencies by mutable reference because a given openURL is moved out of them, so
// that member must not be used afterwards. The clock is a plain pointer and stays usable for the
// steps of make() that follow. Without a given opener, links go to openInBrowser.
std::shared_ptr<SignInService> makeRunSignIn(std::shared_ptr<SharedCredentialsSession> session,
                                             std::shared_ptr<NetworkService> network,
                                             std::shared_ptr<const AuthAPIService> api,
                                             const KorvaneLogger& logger,
                                             SessionRuntime::Dependencies& dependencies) {
    return SignInService::make({
        .session = std::move(session),
        .network = std::move(network),
        .logger = logger.child("auth"),
        .api = std::move(api),
        .deviceLogin = std::make_shared<DeviceLoginAPIService>(
            DeviceLoginAPIService::Options{.clock = dependencies.clock}),
        .openURL =
            dependencies.openURL ? std::move(dependencies.openURL) : SignInService::Opener(openInBrowser),
        .clock = dependencies.clock,
    });
}

// Both handlers hold the sign-in service weakly: the GraphQL service belongs to the run that the
// sign-in service holds, and the recovery outlives the run in the client configuration until the
// next run replaces it. Strong holds would keep every disposed run alive.
void routeSessionEndsToSignIn(const std::shared_ptr<SignInService>& auth, SharedCredentialsRecovery& recovery,
                              NetworkService& network) {
    std::weak_ptr<SignInService> weakAuth = auth;
    // Posted to the GUI thread, so the sign-in service is reached there whichever thread the
    // recovery reports from, and after the recovery's own call rather than inside it. The service
    // is locked when the posted function runs, not when it is posted, so one that has gone by then
    // is skipped.
    recovery.setEnded([weakAuth] {
        GuiThread::executor().post([weakAuth] {
            if (auto auth = weakAuth.lock()) {
                auth->handleSessionEnded();
            }
        });
    });
    network.setOnUnauthorized([weakAuth] {
        if (auto auth = weakAuth.lock()) {
            auth->handleSessionEnded();
        }
    });
}

// The map reads its tiles' address whenever a map is made; a malformed one is told once, at the
// start, rather than each time a screen shows a blank map.
void warnOfMalformedTiles(const KorvaneLogger& logger) {
    std::string tilesError;
    // Called for the error text alone; the template it returns is dropped. An empty text means
    // there is nothing to warn of.
    TileURLTemplate::configured(processEnvironment(), &tilesError);
    if (!tilesError.empty()) {
        logger.warn("the map tiles' address is malformed; maps show no tiles",
                    {{"event", "map.tiles.misconfigured"}, {"error", tilesError}});
    }
}

} // namespace

// Carries the finished services from make() to the constructor, which moves each one out. Naming
// the members at the call keeps the many shared pointers from being mixed up.
struct SessionRuntime::Parts {
    RuntimeConfiguration configuration;
    ConfigStore configStore;
    std::shared_ptr<KorvaneLogger> logger;
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<SignInService> auth;
    std::shared_ptr<RuntimeTransfers> transfers;
    std::shared_ptr<RuntimeHooks> hooks;
    std::shared_ptr<SharedCredentialsSession> session;
    std::shared_ptr<const AuthAPIService> api;
    ObserveActivation observeActivation;
    // May be empty; makeMemoryCards then makes the cards without a scanner.
    MemoryCards::Scanner scanMemoryCards;
    // Borrowed, so the clock has to outlive the run. make() sets it to the given clock or, without
    // one, to the shared continuous clock, so it is not null in a runtime that make() returns.
    Clock* clock = nullptr;
};

// Takes the parts over and binds the account chain to the GUI thread's executor. It subscribes to
// nothing, because weak pointers to the runtime can be had only once a shared pointer owns it;
// followAccount does that part.
SessionRuntime::SessionRuntime(Parts parts)
    : configuration_(std::move(parts.configuration))
    , configStore_(std::move(parts.configStore))
    , logger_(std::move(parts.logger))
    , network_(std::move(parts.network))
    , auth_(std::move(parts.auth))
    , transfers_(std::move(parts.transfers))
    , hooks_(std::move(parts.hooks))
    , session_(std::move(parts.session))
    , api_(std::move(parts.api))
    , observeActivation_(std::move(parts.observeActivation))
    , scanMemoryCards_(std::move(parts.scanMemoryCards))
    , clock_(parts.clock)
    , accountChain_(GuiThread::executor()) {}

// Defaulted here, where UploadLandingWatch is a complete type, as destroying the unique pointer in
// batches_ requires.
SessionRuntime::~SessionRuntime() = default;

// Must be called on the GUI thread, with a logger that is not null, as it is dereferenced during
// the wiring. The order of the steps matters: the recovery needs the session, the client
// configuration needs both, the transfers need the network and sign-in services, and followAccount
// needs the finished runtime.
Async<std::shared_ptr<SessionRuntime>> SessionRuntime::make(std::shared_ptr<KorvaneLogger> logger,
                                                            Dependencies dependencies) {
    GuiThread::assertIsolated("SessionRuntime");
    const KorvaneHomePaths home;
    const std::string configPath = home.configPath();
    // The only step that can fail, before anything else exists.
    RuntimeConfiguration configuration = RuntimeConfiguration::load(
        configPath, std::nullopt, RuntimeConfiguration::Defaults::production(), processEnvironment());

    std::shared_ptr<SharedCredentialsSession> session = co_await SharedCredentialsSession::makeOffThread(
        CredentialsStore(home.credentialsPath(), configuration.environmentName));
    std::shared_ptr<const AuthAPIService> api = sharedAuthAPI();
    auto recovery = std::make_shared<SharedCredentialsRecovery>(session, api, *logger);
    configureKorvaneClient(configuration, session, recovery);

    auto network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
    auto auth = makeRunSignIn(session, network, api, *logger, dependencies);
    routeSessionEndsToSignIn(auth, *recovery, *network);

    ConfigStore configStore(configPath);
    // Made before the Parts below, which move configuration and configStore away; a factory called
    // after that would be given moved-from values. A factory from the dependencies takes the place
    // of the default one and gets the same arguments.
    std::shared_ptr<RuntimeTransfers> transfers =
        (dependencies.makeTransfers ? dependencies.makeTransfers
                                    : makeRuntimeTransfers({.clock = dependencies.clock}))(
            {configuration, configStore, network, auth, logger});

    Clock& clock = dependencies.clock ? *dependencies.clock : ContinuousClock::shared();
    std::shared_ptr<SessionRuntime> runtime(new SessionRuntime(Parts{
        .configuration = std::move(configuration),
        .configStore = std::move(configStore),
        .logger = logger,
        .network = network,
        .auth = auth,
        .transfers = transfers,
        .hooks = RuntimeHooks::make(logSlowDisposer(logger), clock),
        .session = session,
        .api = api,
        .observeActivation = dependencies.observeActivation ? std::move(dependencies.observeActivation)
                                                            : ObserveActivation(observeApplicationActive),
        .scanMemoryCards = std::move(dependencies.scanMemoryCards),
        .clock = &clock,
    }));

    // Started before any account is set, so the transfers already follow the hub when
    // followAccount and the first restore reach them.
    co_await transfers->start();

    // Settled before the runtime is handed out. A quit meanwhile ends the wait for the server;
    // the service then keeps its state as it was.
    co_await auth->validateStoredCredentials(session->current(), false);

    // Subscribed after the validation, so an account change made by the validation itself does not
    // go through handleAccountChange; followAccount hands over the resulting account directly. The
    // restore comes next because it works on that account.
    followAccount(runtime);
    co_await runtime->restoreFirstAccount();

    logger->info("started Korvane", {{"event", "app.start"},
                                     {"environment", runtime->configuration_.environmentName},
                                     {"apiHost", runtime->configuration_.apiHost}});
    warnOfMalformedTiles(*logger);
    co_return runtime;
}

// Links three sources in a row: changed credentials go to the sign-in service, its account changes
// go to the run, and finished upload batches lead to batchFinished. The runtime owns the objects
// that keep these handlers, so each handler holds its target weakly; a strong hold on the runtime
// would form a cycle that keeps it alive.
void SessionRuntime::followAccount(const std::shared_ptr<SessionRuntime>& runtime) {
    std::weak_ptr<SignInService> weakAuth = runtime->auth_;
    runtime->session_->startWatching([weakAuth](const std::optional<StoredCredentials>& pair) {
        if (auto auth = weakAuth.lock()) {
            auth->storeChanged(pair);
        }
    });
    // Sets the account as the validation left it, signed in or not; later changes come through
    // handleAccountChange.
    runtime->transfers_->setAccount(runtime->auth_->user());
    std::weak_ptr<SessionRuntime> weakRuntime = runtime;
    runtime->auth_->accountChanged.subscribe(runtime->lifetime_,
                                             [weakRuntime](const std::optional<SignedInUser>& user) {
                                                 if (auto runtime = weakRuntime.lock()) {
                                                     runtime->handleAccountChange(user);
                                                 }
                                             });
    runtime->batches_ = std::make_unique<UploadLandingWatch>(runtime->transfers_->revisions(), nullptr,
                                                             nullptr, [weakRuntime] {
                                                                 if (auto runtime = weakRuntime.lock()) {
                                                                     runtime->batchFinished();
                                                                 }
                                                             });
}

// Puts the first restore on the account chain, so that account work arriving during start-up
// queues behind it, and waits for it to end. The user's id is noted beforehand, for
// restoreAccountUploads to compare with the account it finds afterwards.
Async<void> SessionRuntime::restoreFirstAccount() {
    std::optional<std::string> userID = auth_->user() ? std::optional(auth_->user()->id) : std::nullopt;
    Task<void> first =
        enqueueAccountWork([transfers = transfers_, userID, logger = logger_, auth = auth_]() -> Async<void> {
            co_await restoreAccountUploads(transfers, userID, logger, auth);
        });
    // Awaiting a task does not pass the caller's cancellation on: a quit during start-up has to
    // reach the restore itself.
    CancellationCallback callOff(currentTask(), [first] { first.cancel(); });
    // Only the end of the first restore matters here; it reports its own failure. A called-off one
    // too: the run is made all the same, so that whoever called the start off takes it down.
    (void)co_await attempt(first);
}

// Handles sign-in, sign-out and a switch of accounts alike. Resetting the preferences, telling the
// observers and setting the transfers' account happen within the call; the hub's part has to be
// awaited and is queued. Once disposal has begun, changes are ignored, so the take-down does not
// set off new account work.
void SessionRuntime::handleAccountChange(const std::optional<SignedInUser>& user) {
    GuiThread::assertIsolated("SessionRuntime");
    if (hooks_->isDisposing()) {
        return;
    }
    accountChanged(user);
    // The assistant's switch is the account's own: the one signed in next loads it anew, rather
    // than acting on the previous account's.
    AIPreferences::shared().reset();
    hooks_->tellAccountObservers(user);
    if (transfers_) {
        transfers_->setAccount(user);
    }
    std::weak_ptr<RuntimeTransfers> weak = transfers_;
    // Queued after setAccount, so the transfers already know the new account when this work
    // starts. Two changes in a row, such as a sign-out and a sign-in, queue two steps.
    enqueueAccountWork([weak]() -> Async<void> {
        if (auto transfers = weak.lock()) {
            co_await transfers->applyAccountChange();
        }
    });
}

// Reads the user again after a finished batch and passes the fresh one to the transfers, whose
// storage figures depend on it. It goes through the account chain, so it takes its turn with the
// steps for account changes.
void SessionRuntime::batchFinished() {
    GuiThread::assertIsolated("SessionRuntime");
    if (hooks_->isDisposing()) {
        return;
    }
    std::weak_ptr<SignInService> weakAuth = auth_;
    std::weak_ptr<RuntimeTransfers> weakTransfers = transfers_;
    enqueueAccountWork([weakAuth, weakTransfers]() -> Async<void> {
        std::optional<SignedInUser> user;
        if (auto auth = weakAuth.lock()) {
            user = co_await auth->refreshUser();
        }
        auto transfers = weakTransfers.lock();
        // The user is a copy held in this coroutine, so it stays valid although the sign-in
        // service is no longer locked. If the refresh gave no user, the transfers are left as they
        // are.
        if (user && transfers) {
            co_await transfers->accountRefreshed(*user);
        }
    });
}

// Adds work to the account chain and returns its task, which the caller may await, as
// restoreFirstAccount does, or drop. Whether the run is being taken down is checked when the
// work's turn comes, not when it is queued. With A running and B waiting as disposal begins, B
// ends normally without its function being called, while this check does not interrupt A.
Task<void> SessionRuntime::enqueueAccountWork(std::function<Async<void>()> work) {
    GuiThread::assertIsolated("SessionRuntime");
    std::weak_ptr<RuntimeHooks> weakHooks = hooks_;
    accountWork_ = accountChain_.enqueue([weakHooks, work = std::move(work)]() -> Async<void> {
        auto hooks = weakHooks.lock();
        if (!hooks || hooks->isDisposing()) {
            co_return;
        }
        co_await work();
    });
    return accountWork_;
}

// Takes the services rather than the runtime, so the restore itself does not keep the run alive. A
// failure is logged here and not passed on, and cancellation ends the method quietly.
Async<void> SessionRuntime::restoreAccountUploads(std::shared_ptr<RuntimeTransfers> transfers,
                                                  std::optional<std::string> userID,
                                                  std::shared_ptr<KorvaneLogger> logger,
                                                  std::shared_ptr<SignInService> auth) {
    // attempt turns a thrown error into a value, so the code below can tell a cancellation from a
    // real failure and go on after the latter.
    std::exception_ptr failure = (co_await attempt(transfers->restoreForAccount())).error();
    if (isCancelled() || isCancellation(failure)) {
        co_return; // called off: neither a failure to log nor uploads to resume
    }
    if (failure) {
        logger->warn("could not restore the upload queue",
                     {{"event", "upload.restore_failed"}, {"err", describeError(failure, "restore failed")}});
    }
    // Read after the restore, because the account may have changed during the wait. If the restore
    // began for u1 and u2 is signed in now, the ids differ and nothing is resumed; a start without
    // an account leaves userID empty, with the same result. A failed restore does not prevent
    // resuming for the same account.
    const std::optional<SignedInUser>& user = auth->user();
    if (userID && user && user->id == *userID) {
        co_await transfers->resumeRestored();
    }
}

// The hub's step comes first, while the account is still signed in; if it throws, the sign-out
// after it is not reached. The local self keeps the run alive across both waits, even if the
// caller lets go of it.
Async<void> SessionRuntime::signOut() {
    auto self = shared_from_this();
    co_await transfers_->prepareSignOut();
    co_await auth_->signOut();
}

// Waits for the transfers to shut down before stopping the sign-in service they were made with.
// Both pointers are parameters by value, so the services last until this coroutine ends.
Async<void> SessionRuntime::stopServices(std::shared_ptr<RuntimeTransfers> transfers,
                                         std::shared_ptr<SignInService> auth) {
    co_await transfers->shutdown();
    auth->stop();
}

// Hands the hooks the function that stops the services, which captures those two and not the
// runtime. The local self keeps the runtime, and with it the hooks, alive until disposal has
// finished.
Async<void> SessionRuntime::dispose() {
    auto self = shared_from_this();
    co_await hooks_->dispose(
        [transfers = transfers_, auth = auth_] { return stopServices(transfers, auth); });
}

// Made on request, so a run that nobody asks for the setup does not watch for activation on its
// behalf.
std::shared_ptr<AccountSetup> SessionRuntime::accountSetup() {
    return component<AccountSetup>(
        [this](SessionRuntime& runtime) { return makeAccountSetup(runtime, observeActivation_); });
}

// Scanning starts with the first request, which is also when the transfers get their hook for the
// current card.
std::shared_ptr<MemoryCards> SessionRuntime::memoryCards() {
    return component<MemoryCards>(
        [this](SessionRuntime& runtime) { return makeMemoryCards(runtime, scanMemoryCards_); });
}

std::shared_ptr<SidebarChatsModel> SessionRuntime::sidebarChats() {
    return component<SidebarChatsModel>(
        [](SessionRuntime&) { return std::make_shared<SidebarChatsModel>(); });
}

// Returns null once the take-down has begun, so callers have to check. The two handoff functions
// are moved into the store by the factory, and so count in the call that makes it.
std::shared_ptr<TobrinStore>
SessionRuntime::tobrinStore(std::function<std::optional<TobrinHandoff>()> handoff,
                            std::function<void()> clearHandoff) {
    // A store made once the take-down has begun would not be kept, so nobody would close it: its
    // start-up load would go on alone, holding the run's services, with requests the quit never
    // ends (a window rebuilt meanwhile asks for one).
    if (hooks_->isDisposing()) {
        return nullptr;
    }
    return component<TobrinStore>([&](SessionRuntime& runtime) {
        auto store = TobrinStore::make({
            .network = runtime.network(),
            .chats = runtime.sidebarChats(),
            .signedIn = runtime.auth()->user().has_value(),
            .handoff = std::move(handoff),
            .clearHandoff = std::move(clearHandoff),
            .makeConversation =
                [](const std::shared_ptr<NetworkService>& network) {
                    return TobrinConversation::make(network, &PreferenceStore::standard(),
                                                    desktopAssistantLocate());
                },
        });
        std::weak_ptr<TobrinStore> weak = store;
        // Passes on whether somebody is signed in, not who: a switch straight from one account to
        // another reports true again.
        runtime.observeAccount([weak](const std::optional<SignedInUser>& user) {
            if (auto store = weak.lock()) {
                store->applyAccount(user.has_value());
            }
        });
        store->watchBatches(runtime.transfers()->revisions());
        runtime.hooks()->addDisposer([weak]() -> Async<void> {
            if (auto store = weak.lock()) {
                co_await store->close();
            }
        });
        return store;
    });
}

// Kept through CameraModel::resolve and the run's hooks instead of component(). The folder chooser
// is moved in when the factory runs, so it is the one from the call that makes the model.
std::shared_ptr<CameraModel>
SessionRuntime::cameraModel(std::function<Async<std::optional<std::string>>()> chooseDirectory) {
    return CameraModel::resolve(*hooks_, [&] {
        auto dependencies = CameraService::applicationDependencies(
            CameraCertificatePins(DesktopDataPaths().cameraCertificatesFile()));
        dependencies.chooseDirectory = std::move(chooseDirectory);
        return CameraModel::make(CameraConnectionsStore(KorvaneHomePaths().camerasPath()), *logger_,
                                 std::move(dependencies));
    });
}

// Ties the model to the run in three ways: it follows landed uploads, resets when the account
// changes and stops loading at take-down. videosModel does the same, so a change to one of them
// usually concerns the other.
std::shared_ptr<LibraryModel> SessionRuntime::library() {
    return component<LibraryModel>([](SessionRuntime& runtime) {
        auto model = LibraryModel::make(runtime.network(), &PreferenceStore::standard(), *runtime.clock_);
        model->watchLandings(runtime.transfers()->revisions());
        runtime.resetOnAccountChange(model);
        runtime.stopLoadingAtTakeDown(model);
        return model;
    });
}

std::shared_ptr<VideosModel> SessionRuntime::videosModel() {
    return component<VideosModel>([](SessionRuntime& runtime) {
        auto model = VideosModel::make(runtime.network(), &PreferenceStore::standard(), *runtime.clock_);
        model->watchLandings(runtime.transfers()->revisions());
        runtime.resetOnAccountChange(model);
        runtime.stopLoadingAtTakeDown(model);
        return model;
    });
}

// Asked for by its interface, so users of the client do not depend on the network implementation
// made here.
std::shared_ptr<JourneyClient> SessionRuntime::journeyClient() {
    return component<JourneyClient>(
        [](SessionRuntime& runtime) { return std::make_shared<NetworkJourneyClient>(runtime.network()); });
}

// Takes its client from journeyClient(), which makes it if need be, so the list uses the run's own
// client. Unlike the library and the videos, it does not watch for landed uploads.
std::shared_ptr<JourneysListModel> SessionRuntime::journeysList() {
    return component<JourneysListModel>([](SessionRuntime& runtime) {
        auto model = JourneysListModel::make(runtime.journeyClient(), *runtime.clock_);
        runtime.resetOnAccountChange(model);
        runtime.stopLoadingAtTakeDown(model);
        return model;
    });
}

} // namespace korvane
