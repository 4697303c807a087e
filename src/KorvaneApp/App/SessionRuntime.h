#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/SerialChain.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/App/RuntimeTransfers.h"
#include "KorvaneApp/Runtime/RuntimeHooks.h"
#include "KorvaneApp/SignIn/SignInService.h"
#include "KorvaneApp/SignIn/SignedInUser.h"
#include "KorvaneApp/Uploads/MemoryCards.h"
#include "KorvaneHome/config/ConfigStore.h"
#include "KorvaneHome/config/RuntimeConfiguration.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

class AccountSetup;
class AuthAPIService;
class CameraModel;
class JourneyClient;
class JourneysListModel;
class LibraryModel;
class VideosModel;
class KorvaneLogger;
class NetworkService;
class SharedCredentialsSession;
class SidebarChatsModel;
class TobrinStore;
struct TobrinHandoff;
class UploadLandingWatch;

using RuntimeHooks = BasicRuntimeHooks<SignedInUser>;

// The service graph of one run against one server environment: its configuration, the shared
// sign-in session, the GraphQL service, the sign-in service, the upload stack and the run's hooks.
// Built once per start by `make`, disposed through its hooks before a restart and at quit, and
// never used again after that. GUI thread only.
class SessionRuntime : public std::enable_shared_from_this<SessionRuntime> {
public:
    // What the upload stack is built from.
    struct TransfersInputs {
        const RuntimeConfiguration& configuration;
        const ConfigStore& configStore;
        std::shared_ptr<NetworkService> network;
        std::shared_ptr<SignInService> auth;
        std::shared_ptr<KorvaneLogger> logger;
    };
    using MakeTransfers = std::function<std::shared_ptr<RuntimeTransfers>(const TransfersInputs&)>;
    // Calls the function each time the application becomes active; the result ends that.
    using ObserveActivation = std::function<std::function<void()>(std::function<void()>)>;

    struct Dependencies {
        // Assembles the run's upload stack; never waits for any service. The real stack on
        // `clock` when absent.
        MakeTransfers makeTransfers;
        // What the sign-in rechecks, its request limits and the disposer limit run on; the
        // continuous clock when absent.
        Clock* clock = nullptr;
        // Shows a page in the user's browser; the desktop's URL handler when absent.
        SignInService::Opener openURL{};
        // The application becoming active; the Qt application's state when absent.
        ObserveActivation observeActivation{};
        // How the memory cards are found; the mounted volumes when absent.
        MemoryCards::Scanner scanMemoryCards{};
    };

    // Builds the graph in its fixed order. Only the configuration can fail (ConfigError), before
    // anything else is made. Returns once the stored pair has been validated and the stored upload
    // queue restored; a cancellation of the caller's task ends those two waits early (the
    // validation then changes no sign-in state) and the runtime is still returned whole.
    static Async<std::shared_ptr<SessionRuntime>> make(std::shared_ptr<KorvaneLogger> logger,
                                                       Dependencies dependencies);

    ~SessionRuntime();
    SessionRuntime(const SessionRuntime&) = delete;
    SessionRuntime& operator=(const SessionRuntime&) = delete;

    const RuntimeConfiguration& configuration() const { return configuration_; }
    const ConfigStore& configStore() const { return configStore_; }
    const std::shared_ptr<KorvaneLogger>& logger() const { return logger_; }
    const std::shared_ptr<NetworkService>& network() const { return network_; }
    const std::shared_ptr<SignInService>& auth() const { return auth_; }
    const std::shared_ptr<RuntimeTransfers>& transfers() const { return transfers_; }
    const std::shared_ptr<RuntimeHooks>& hooks() const { return hooks_; }
    const std::shared_ptr<const AuthAPIService>& api() const { return api_; }

    // Told of every account change before the observers (the application controller follows it);
    // not once the take-down has begun.
    Event<const std::optional<SignedInUser>&> accountChanged;

    // What the sign-in service's account change does: nothing once the take-down has begun.
    void handleAccountChange(const std::optional<SignedInUser>& user);
    // A batch of uploads has finished: the account is read again, as account work, so that what
    // it stores now shows in the account menu and the uploads' storage line.
    void batchFinished();
    // Runs `work` after every piece enqueued before it, one piece at a time. A piece that has not
    // begun when the take-down begins is skipped: it would reach services being stopped.
    Task<void> enqueueAccountWork(std::function<Async<void>()> work);
    // The latest account work.
    const Task<void>& accountWork() const { return accountWork_; }
    // What the run's components start on the GUI thread for the run (a refresh the account
    // asks for): it ends with the run.
    Lifetime& lifetime() { return lifetime_; }

    // The account menu's sign-out: the hub's step, the refreshed queue state, then the sign-in
    // service's sign-out, whose failure reaches the caller.
    Async<void> signOut();
    // The take-down's last step: the transfer model, then the sign-in service.
    static Async<void> stopServices(std::shared_ptr<RuntimeTransfers> transfers,
                                    std::shared_ptr<SignInService> auth);
    // The whole take-down, once; later calls wait for the same one.
    Async<void> dispose();

    // The run's component of type C, made with `make(runtime)` on first use.
    template <class C, class Make> std::shared_ptr<C> component(Make&& make) {
        return hooks_->component<C>([&] { return std::forward<Make>(make)(*this); });
    }
    void observeAccount(RuntimeHooks::AccountObserver observer) {
        hooks_->observeAccount(std::move(observer));
    }
    // Starts the model over (`reset()`) on every change of the signed-in account, holding it
    // weakly.
    template <class Model> void resetOnAccountChange(const std::shared_ptr<Model>& model) {
        std::weak_ptr<Model> weak = model;
        observeAccount([weak](const auto&...) {
            if (auto model = weak.lock()) {
                model->reset();
            }
        });
    }
    // Taken down with the run, the model stops loading (no longer `active`, then `reset()`): a
    // load waiting on the clock for its retry holds the model, and its loader the run's
    // services, so one left suspended would keep the whole run alive.
    template <class Model> void stopLoadingAtTakeDown(const std::shared_ptr<Model>& model) {
        std::weak_ptr<Model> weak = model;
        hooks_->addDisposer([weak]() -> Async<void> {
            if (auto model = weak.lock()) {
                model->active = false;
                model->reset();
            }
            co_return;
        });
    }

    // The per-run components the controller, the sidebar and the uploads screen share.
    std::shared_ptr<AccountSetup> accountSetup();
    std::shared_ptr<MemoryCards> memoryCards();
    std::shared_ptr<SidebarChatsModel> sidebarChats();
    // The run's one assistant store, taking the hand-offs `handoff` reads (`clearHandoff` takes
    // one away); it follows the account and is closed, its loads awaited, at the take-down. None
    // once the take-down has begun.
    std::shared_ptr<TobrinStore> tobrinStore(std::function<std::optional<TobrinHandoff>()> handoff,
                                             std::function<void()> clearHandoff);
    // The screens' models, made on first use: each starts over when the account changes and stops
    // loading at the take-down, and the library and the videos reload when uploads of their kind
    // land.
    std::shared_ptr<LibraryModel> library();
    std::shared_ptr<VideosModel> videosModel();
    std::shared_ptr<JourneyClient> journeyClient();
    std::shared_ptr<JourneysListModel> journeysList();
    // The camera screens' one session model, with the application's camera clients and network
    // search; `chooseDirectory` asks where photos from the camera go (taken by the first call
    // only). Its session ends at the take-down.
    std::shared_ptr<CameraModel>
    cameraModel(std::function<Async<std::optional<std::string>>()> chooseDirectory);

private:
    struct Parts;
    explicit SessionRuntime(Parts parts);

    // Start-up's last steps: the account followed (its changes, the store's, the batches as they
    // land), then its uploads restored.
    static void followAccount(const std::shared_ptr<SessionRuntime>& runtime);
    Async<void> restoreFirstAccount();
    static Async<void> restoreAccountUploads(std::shared_ptr<RuntimeTransfers> transfers,
                                             std::optional<std::string> userID,
                                             std::shared_ptr<KorvaneLogger> logger,
                                             std::shared_ptr<SignInService> auth);

    RuntimeConfiguration configuration_;
    ConfigStore configStore_;
    std::shared_ptr<KorvaneLogger> logger_;
    std::shared_ptr<NetworkService> network_;
    std::shared_ptr<SignInService> auth_;
    std::shared_ptr<RuntimeTransfers> transfers_;
    Task<void> accountWork_;
    std::unique_ptr<UploadLandingWatch> batches_;
    std::shared_ptr<RuntimeHooks> hooks_;

    std::shared_ptr<SharedCredentialsSession> session_;
    std::shared_ptr<const AuthAPIService> api_;
    ObserveActivation observeActivation_;
    MemoryCards::Scanner scanMemoryCards_;
    Clock* clock_ = nullptr;
    SerialChain accountChain_;
    Lifetime lifetime_;
};

} // namespace korvane
