#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/App/SessionRuntime.h"
#include "KorvaneApp/Runtime/AppControlling.h"
#include "KorvaneApp/Runtime/ErrorCenter.h"
#include "KorvaneApp/Runtime/Preferences.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneApp/Runtime/SidebarItem.h"
#include "KorvaneApp/Runtime/TobrinHandoff.h"
#include "Observation/Observable.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class KorvaneLogger;

// What one step of taking over the former application's state came to.
struct MigrationStepOutcome {
    enum class Kind { done, failed };
    Kind kind = Kind::done;
    // The detail of what was done, or the error text.
    std::string text;
};
// The outcomes by step name; a step without an entry found nothing to do.
using MigrationReport = std::map<std::string, MigrationStepOutcome, std::less<>>;

// The root controller of the application, one per process: the error centre, the preferences,
// the application's logger, the start-up state that holds the run's service graph, and the main
// window's navigation. GUI thread only.
class TobrinStore;

class AppController final : public AppControlling, public std::enable_shared_from_this<AppController> {
public:
    struct Startup {
        enum class Kind { ready, failed, starting };

        Kind kind = Kind::starting;
        std::shared_ptr<SessionRuntime> runtime; // when ready
        std::string message;                     // when failed, for the user
        bool canOpenConfig = false;              // when failed because of config.yml

        static Startup starting() { return {}; }
        static Startup ready(std::shared_ptr<SessionRuntime> runtime) {
            return {Kind::ready, std::move(runtime), {}, false};
        }
        static Startup failed(std::string message, bool canOpenConfig) {
            return {Kind::failed, nullptr, std::move(message), canOpenConfig};
        }
    };

    // Takes over the former application's state for the environment name at every start; each
    // of its steps finds work only once. Does not fail.
    using RunMigration = std::function<Async<MigrationReport>(std::string environment)>;

    struct Dependencies {
        // The former applications' state taken over from this computer's folders when absent.
        RunMigration runMigration;
        SessionRuntime::Dependencies runtime;
    };

    // The preferences are read from the application-data folder, the logger made with the
    // preferred level; nothing is started.
    static std::shared_ptr<AppController> make(Dependencies dependencies);

    // Observed; every assignment tells.
    const Startup& startup() const { return startup_.get(); }
    // The runtime while the start-up state is ready.
    std::shared_ptr<SessionRuntime> readyRuntime() const;
    // A ready runtime whose account is signed in: what commands that act for the user need.
    bool readyAndSignedIn() const;

    // Observed; an equal write tells nobody.
    SidebarItem selection() const override { return selection_.get(); }
    void setSelection(SidebarItem item) override { selection_.set(item); }
    const std::optional<TobrinHandoff>& tobrinHandoff() const { return tobrinHandoff_.get(); }
    void setTobrinHandoff(std::optional<TobrinHandoff> handoff) { tobrinHandoff_.set(std::move(handoff)); }
    // The ready run's assistant store, taking this controller's hand-offs; none before a run is
    // ready, nor once its take-down has begun.
    std::shared_ptr<TobrinStore> tobrinStore();
    const std::optional<ScreenRoute>& pendingRoute() const { return pendingRoute_.get(); }
    // Observed. True while a signed-in account's first screen is still being chosen (its photo
    // count is on its way, for landingWait at most): the window keeps its start screen
    // meanwhile, so that no other screen shows before the chosen one.
    bool landing() const { return landing_.get(); }
    static constexpr std::chrono::milliseconds landingWait{1500};
    void setPendingRoute(std::optional<ScreenRoute> route) { pendingRoute_.set(std::move(route)); }

    ErrorCenter& errors() override { return errors_; }
    Preferences& preferences() { return preferences_; }
    const std::shared_ptr<KorvaneLogger>& logger() const { return logger_; }
    // Installed by the application: shows and activates the main window.
    void setShowMainWindow(std::function<void()> show) { showMainWindow_ = std::move(show); }
    // Shows and activates the main window through what the application installed; nothing
    // before it has.
    void showMainWindow() const;

    // Runs the start, or joins the one running: at most one start body runs at a time.
    Async<void> start();
    // Selects the environment in config.yml (its error reaches the caller and changes nothing),
    // goes back to the assistant and starts again, which takes the old run down first.
    Async<void> switchEnvironment(std::string name);
    // Calls off a running start, then takes down the run it left. The state keeps its value.
    Async<void> shutdown();
    // Starts what the application does for the user beyond any window (a sign-out, its
    // confirmation): it ends with the controller.
    template <class F> auto run(F work) { return lifetime_.spawn(std::move(work)); }

    void showUploads();
    // None opens a new chat. Before the start-up is ready only the selection changes.
    void openChat(std::optional<std::string> chatID);
    void showRoute(ScreenRoute route);
    void searchChats();

    // The run's account-change hook.
    void accountChanged();
    // Makes the account's components and, for a new account without photos seen from the
    // assistant, moves to the uploads unless anything else asked for the screen meanwhile.
    void setUpAccount(const std::shared_ptr<SessionRuntime>& runtime);

    // The steps of the migration in the order their outcomes are logged.
    static constexpr const char* migrationSteps[] = {
        "session", "uploadQueue", "cameras", "nativeVideoQueue", "nativePreferences", "chromiumLeftovers"};

private:
    explicit AppController(Dependencies dependencies);

    Async<void> runStartup();
    Async<void> runMigration();
    void decideLanding(const std::weak_ptr<SessionRuntime>& runtime,
                       const std::shared_ptr<AccountSetup>& setup, const std::string& id);
    void endLanding(std::int64_t ticket);

    Observable<Startup, Tell::always> startup_;
    Observable<SidebarItem> selection_{SidebarItem::tobrin};
    ErrorCenter errors_;
    Preferences preferences_;
    std::shared_ptr<KorvaneLogger> logger_;
    Task<void> startTask_;
    // Account set-ups still under way; shutdown calls them off and waits for them, so none
    // finishes on an executor or services that are already gone.
    std::vector<Task<void>> setupTasks_;
    std::function<void()> showMainWindow_;
    Observable<std::optional<TobrinHandoff>> tobrinHandoff_;
    Observable<std::optional<ScreenRoute>> pendingRoute_;
    Observable<bool> landing_{false};
    // Which set-up the landing belongs to: a later set-up or a sign-out leaves an older answer
    // unheard.
    std::int64_t landingTicket_ = 0;

    RunMigration runMigration_;
    SessionRuntime::Dependencies runtimeDependencies_;
    Lifetime lifetime_;
};

} // namespace korvane
