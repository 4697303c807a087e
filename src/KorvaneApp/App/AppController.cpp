/*
 * Drives the application's life from start to shut-down and decides which screen the main window
 * shows. start runs one start body at a time: it disposes the old run, migrates, makes a
 * SessionRuntime and publishes it in the start-up state, from where readyRuntime hands it to the
 * other methods. A ready run, or a later account change with a user, leads to setUpAccount, which
 * holds the landing flag while it decides between the assistant and the uploads. Tasks and
 * callbacks can outlast what they were made for, so a ticket number and weak pointers keep stale
 * ones from acting. shutdown ends things in order: the start, the set-ups, then the run.
 */
#include "KorvaneApp/App/AppController.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/App/FormerAppMigration.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/DesktopLogging.h"
#include "KorvaneApp/Runtime/SidebarChatsModel.h"
#include "KorvaneApp/SignIn/AccountSetup.h"
#include "KorvaneDesktop/DesktopDataPaths.h"
#include "KorvaneHome/config/ConfigError.h"
#include "KorvaneHome/config/ConfigStore.h"
#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "KorvaneHome/logging/KorvaneLogger.h"

#include <exception>
#include <utility>

namespace korvane {

namespace {

bool isConfigError(const std::exception_ptr& error) {
    return findError<ConfigError>(error) != nullptr;
}

} // namespace

// Members are initialised in the order the header declares them, so preferences_ must stay
// declared before logger_, which reads its log level.
AppController::AppController(Dependencies dependencies)
    : preferences_(DesktopDataPaths(DesktopDataPaths::defaultDirectory()))
    , logger_(makeAppLogger(preferences_.logLevel(), appVersion()))
    , runMigration_(dependencies.runMigration ? std::move(dependencies.runMigration) : runDesktopMigration())
    , runtimeDependencies_(std::move(dependencies.runtime)) {}

std::shared_ptr<AppController> AppController::make(Dependencies dependencies) {
    GuiThread::assertIsolated("AppController");
    // The constructor is private, which rules out std::make_shared. A shared_ptr must own the
    // object before start calls shared_from_this or tobrinStore calls weak_from_this.
    return std::shared_ptr<AppController>(new AppController(std::move(dependencies)));
}

std::shared_ptr<SessionRuntime> AppController::readyRuntime() const {
    const Startup& state = startup_.get();
    return state.kind == Startup::Kind::ready ? state.runtime : nullptr;
}

bool AppController::readyAndSignedIn() const {
    std::shared_ptr<SessionRuntime> runtime = readyRuntime();
    return runtime && runtime->auth()->status() == SignInService::Status::authenticated;
}

void AppController::showMainWindow() const {
    if (showMainWindow_) {
        showMainWindow_();
    }
}

// ---- start-up and shut-down ----

Async<void> AppController::start() {
    GuiThread::assertIsolated("AppController");
    auto self = shared_from_this();
    if (startTask_) {
        Task<void> running = startTask_;
        co_await running;
        co_return;
    }
    // Not in the controller's lifetime: a called-off start ends quietly and leaves its run to the
    // shut-down, and the start holds the controller until then.
    auto startup = [self]() -> Async<void> { co_await self->runStartup(); };
    Task<void> running = spawn(GuiThread::executor(), std::move(startup));
    startTask_ = running;
    co_await running;
    // The slot is emptied only if it still holds this start, so a task placed there meanwhile is
    // kept. A finished task left in it would make the next start join that one instead of running.
    if (startTask_ == running) {
        startTask_ = Task<void>();
    }
}

Async<void> AppController::runStartup() {
    if (std::shared_ptr<SessionRuntime> old = readyRuntime()) {
        // The state keeps saying ready with the old run until it is down.
        co_await old->dispose();
    }
    startup_.set(Startup::starting());
    // Made again by each start body, so a log level changed in the preferences takes effect with
    // the next run.
    logger_ = makeAppLogger(preferences_.logLevel(), appVersion());
    co_await runMigration();
    // runMigration swallows a cancellation and returns as usual, so it has to be asked for here;
    // without this check a called-off start would go on to make a run.
    if (isCancelled()) {
        co_return;
    }

    std::shared_ptr<SessionRuntime> runtime;
    std::exception_ptr failure;
    auto runtimeResult = co_await attempt(SessionRuntime::make(logger_, runtimeDependencies_));
    failure = runtimeResult.error();
    if (runtimeResult.ok()) {
        runtime = std::move(runtimeResult).value();
    }
    if (failure) {
        if (isCancellation(failure)) {
            co_return; // called off by a quit: stays starting
        }
        std::string message = describeError(failure, "Unable to start Korvane services");
        logger_->error("could not start Korvane", {{"event", "desktop.startup_failed"}, {"err", message}});
        startup_.set(Startup::failed(std::move(message), isConfigError(failure)));
        co_return;
    }

    runtime->transfers()->subscribeToErrors(
        lifetime_, [this](std::exception_ptr error, std::string fallback) {
            errors_.report(error, describeError(error, fallback), ErrorCenterScope::uploads);
        });
    // The controller holds the run through startup_; a shared pointer to the controller in this
    // hook would close a cycle and could keep both alive.
    std::weak_ptr<AppController> weak = weak_from_this();
    runtime->accountChanged.subscribe(runtime->lifetime(), [weak](const std::optional<SignedInUser>&) {
        if (auto self = weak.lock()) {
            self->accountChanged();
        }
    });
    // Ready comes before the set-up: decideLanding drops its answer unless readyRuntime gives this
    // same run.
    startup_.set(Startup::ready(runtime));
    setUpAccount(runtime);
}

Async<void> AppController::runMigration() {
    std::string environment(KorvaneEnvironmentName::defaultName);
    try {
        environment = ConfigStore(KorvaneHomePaths().configPath()).resolvedEnvironment(std::nullopt).name;
    } catch (const std::exception&) {
        // Unreadable or naming an unknown environment: the top-level settings' name.
    }
    if (!runMigration_) {
        co_return;
    }
    MigrationReport report;
    std::exception_ptr failure;
    auto reportResult = co_await attempt(runMigration_(environment));
    failure = reportResult.error();
    if (reportResult.ok()) {
        report = std::move(reportResult).value();
    }
    if (failure) {
        // The start goes on whatever the migration met.
        if (!isCancellation(failure)) {
            logger_->warn(
                "could not migrate from the Electron app",
                {{"event", "migration.failed"}, {"err", describeError(failure, "migration failed")}});
        }
        co_return;
    }
    // Walks the fixed list, not the map, whose order is alphabetical. An outcome under a name
    // outside the list is not logged.
    for (const char* step : migrationSteps) {
        auto found = report.find(step);
        if (found == report.end()) {
            continue;
        }
        const MigrationStepOutcome& outcome = found->second;
        if (outcome.kind == MigrationStepOutcome::Kind::done) {
            logger_->info("migrated from the Electron app",
                          {{"event", "migration.step"}, {"step", step}, {"detail", outcome.text}});
        } else {
            logger_->warn("could not migrate from the Electron app",
                          {{"event", "migration.failed"}, {"step", step}, {"err", outcome.text}});
        }
    }
}

Async<void> AppController::switchEnvironment(std::string name) {
    GuiThread::assertIsolated("AppController");
    auto self = shared_from_this();
    // Selecting comes first because it can throw, and then neither the screen nor the run has been
    // touched. The assistant is selected before start, since setUpAccount considers a landing only
    // from there.
    ConfigStore(KorvaneHomePaths().configPath()).selectEnvironment(name);
    setSelection(SidebarItem::tobrin);
    co_await start();
}

Async<void> AppController::shutdown() {
    GuiThread::assertIsolated("AppController");
    auto self = shared_from_this();
    // The start is ended first, as it can still add a run and set-up tasks that the steps below
    // have to pick up.
    if (startTask_) {
        Task<void> running = startTask_;
        running.cancel();
        co_await running;
    }
    // The list is moved out before the first wait, so set-ups added or erased while this is
    // suspended cannot disturb the loop.
    for (Task<void>& setup : std::exchange(setupTasks_, {})) {
        setup.cancel();
        // A called-off set-up has nothing left to tell: its end is all that is waited for.
        (void)co_await attempt(setup);
    }
    // Also a run that the called-off start still completed.
    if (std::shared_ptr<SessionRuntime> runtime = readyRuntime()) {
        co_await runtime->dispose();
    }
}

// ---- navigation ----

void AppController::showUploads() {
    setSelection(SidebarItem::upload);
    showMainWindow();
}

void AppController::openChat(std::optional<std::string> chatID) {
    setSelection(SidebarItem::tobrin);
    std::shared_ptr<SessionRuntime> runtime = readyRuntime();
    if (!runtime) {
        return;
    }
    std::shared_ptr<SidebarChatsModel> chats = runtime->sidebarChats();
    if (chats->open) {
        chats->open(chatID);
    } else {
        // The sidebar opens it once it is built.
        chats->setOpenChatID(std::move(chatID));
    }
    showMainWindow();
}

std::shared_ptr<TobrinStore> AppController::tobrinStore() {
    std::shared_ptr<SessionRuntime> runtime = readyRuntime();
    if (!runtime) {
        return nullptr;
    }
    // The store's callbacks hold the controller weakly: one offers the waiting hand-off, the other
    // clears it. Once the controller is gone they give none and do nothing.
    std::weak_ptr<AppController> weak = weak_from_this();
    return runtime->tobrinStore(
        [weak]() -> std::optional<TobrinHandoff> {
            auto self = weak.lock();
            return self ? self->tobrinHandoff() : std::nullopt;
        },
        [weak] {
            if (auto self = weak.lock()) {
                self->setTobrinHandoff(std::nullopt);
            }
        });
}

void AppController::showRoute(ScreenRoute route) {
    // The screen is read before route is moved from. The pending route is set before the
    // selection, so whoever reacts to the new selection finds the route already there.
    const SidebarItem screen = route.screen();
    setPendingRoute(std::move(route));
    setSelection(screen);
    showMainWindow();
}

void AppController::searchChats() {
    showMainWindow();
    if (std::shared_ptr<SessionRuntime> runtime = readyRuntime()) {
        std::shared_ptr<SidebarChatsModel> chats = runtime->sidebarChats();
        if (chats->focusSearch) {
            chats->focusSearch();
        }
    }
}

// ---- per-account components ----

void AppController::accountChanged() {
    std::shared_ptr<SessionRuntime> runtime = readyRuntime();
    if (!runtime) {
        return;
    }
    // Signed out: the new ticket makes endLanding ignore the set-ups still running, and the next
    // account begins at the assistant again.
    if (!runtime->auth()->user()) {
        ++landingTicket_;
        landing_.set(false);
        setSelection(SidebarItem::tobrin);
        return;
    }
    setUpAccount(runtime);
}

void AppController::setUpAccount(const std::shared_ptr<SessionRuntime>& runtime) {
    const std::optional<SignedInUser>& user = runtime->auth()->user();
    if (!user) {
        return;
    }
    std::shared_ptr<AccountSetup> setup = runtime->accountSetup();
    runtime->memoryCards();
    std::string id = user->id;
    std::erase_if(setupTasks_, [](const Task<void>& task) { return task.isFinished(); });
    if (selection() != SidebarItem::tobrin) {
        // Nothing to choose: the screen asked for shows at once, whatever an earlier set-up left.
        ++landingTicket_;
        landing_.set(false);
        setupTasks_.push_back(lifetime_.spawn([setup, id]() -> Async<void> { co_await setup->refresh(id); }));
        return;
    }
    std::weak_ptr<SessionRuntime> weakRuntime = runtime;
    // The window holds its start screen until the landing is decided, or for landingWait at most
    // (an account setup that cannot be loaded keeps the assistant).
    const std::int64_t ticket = ++landingTicket_;
    landing_.set(true);
    Clock& clock = runtimeDependencies_.clock ? *runtimeDependencies_.clock : ContinuousClock::shared();
    // Ends only the hold after landingWait. The refresh below keeps going, so an answer that comes
    // after, say, 2000 ms is still given to decideLanding and can still move the screen.
    setupTasks_.push_back(lifetime_.spawn([this, ticket, &clock]() -> Async<void> {
        if (co_await clock.sleepReporting(landingWait) != SleepEnd::elapsed) {
            co_return;
        }
        endLanding(ticket);
    }));
    setupTasks_.push_back(lifetime_.spawn([this, weakRuntime, setup, id, ticket]() -> Async<void> {
        co_await setup->refresh(id);
        // Decides before releasing the hold, so the window can go from its start screen straight
        // to the chosen one.
        decideLanding(weakRuntime, setup, id);
        endLanding(ticket);
    }));
}

// Only the newest ticket may end the hold. Example: a first set-up takes ticket 1, a sign-out
// raises it to 2 and the next set-up takes 3; the first timer then calls endLanding(1), 1 is not
// 3, and the new hold stays.
void AppController::endLanding(std::int64_t ticket) {
    if (ticket == landingTicket_) {
        landing_.set(false);
    }
}

void AppController::decideLanding(const std::weak_ptr<SessionRuntime>& weakRuntime,
                                  const std::shared_ptr<AccountSetup>& setup, const std::string& id) {
    // Whatever happened meanwhile wins over the landing: the user's own navigation, a route or a
    // hand-off, another account, a restart.
    auto runtime = weakRuntime.lock();
    if (!runtime || readyRuntime() != runtime) {
        return;
    }
    const std::optional<SignedInUser>& current = runtime->auth()->user();
    if (!current || current->id != id) {
        return;
    }
    if (selection() != SidebarItem::tobrin || pendingRoute() || tobrinHandoff()) {
        return;
    }
    // The status must be for this account and count no photos: with photoCount 0 the uploads open;
    // with 12, or with no status at all, the assistant stays.
    const std::optional<AccountSetup::Status>& status = setup->status();
    if (status && status->accountID == id && status->photoCount == 0) {
        setSelection(SidebarItem::upload);
    }
}

} // namespace korvane
