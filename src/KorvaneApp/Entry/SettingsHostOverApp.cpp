/*
 * Forwards what the settings ask for to one shared application controller. Calls about errors,
 * selection, preferences, logging and environment go straight to it, while the configuration,
 * network, user and uploads are read from its ready run. That run is looked up afresh on each call
 * and not stored here, so an answer follows whichever run is ready at that moment and is empty
 * when there is none.
 */
#include "KorvaneApp/Entry/SettingsHostOverApp.h"

#include "KorvaneApp/App/AccountActions.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/RuntimeTransfers.h"
#include "KorvaneApp/Settings/SettingsHost.h"
#include "KorvaneApp/Uploads/UploadsSource.h"

namespace korvane {

namespace {

class SettingsHostOverApp final : public SettingsHost {
public:
    explicit SettingsHostOverApp(std::shared_ptr<AppController> app)
        : app_(std::move(app)) {}

    ErrorReporter& errors() override { return app_->errors(); }
    SidebarItem selection() const override { return app_->selection(); }
    void setSelection(SidebarItem item) override { app_->setSelection(item); }
    void showMainWindow() override { app_->showMainWindow(); }
    Preferences& preferences() override { return app_->preferences(); }
    std::shared_ptr<KorvaneLogger> logger() const override { return app_->logger(); }

    bool ready() const override { return app_->startup().kind == AppController::Startup::Kind::ready; }
    // The untyped pointer exposes nothing of the run, yet holding it still keeps the run alive.
    std::shared_ptr<const void> run() const override { return app_->readyRuntime(); }
    std::shared_ptr<const RuntimeConfiguration> configuration() const override {
        auto runtime = app_->readyRuntime();
        if (!runtime) {
            return nullptr;
        }
        // Shares the run's ownership: the configuration lives as long as its run.
        const RuntimeConfiguration& configuration = runtime->configuration();
        // The pair builds a shared_ptr that owns the run but points at its configuration. The
        // reference is taken first because `runtime` is empty once moved.
        return {std::move(runtime), &configuration};
    }
    std::shared_ptr<NetworkService> network() const override {
        auto runtime = app_->readyRuntime();
        return runtime ? runtime->network() : nullptr;
    }
    std::optional<SignedInUser> user() const override {
        auto runtime = app_->readyRuntime();
        return runtime ? runtime->auth()->user() : std::nullopt;
    }
    std::shared_ptr<UploadsSource> uploads() const override {
        auto runtime = app_->readyRuntime();
        return runtime ? runtime->transfers()->uploads() : nullptr;
    }

    // The qualification is needed: unqualified, the name would find this member and not the free
    // function.
    void confirmSignOut(QWidget* window) override { korvane::confirmSignOut(app_, window, false); }
    Async<void> switchEnvironment(std::string name) override {
        return app_->switchEnvironment(std::move(name));
    }

private:
    std::shared_ptr<AppController> app_;
};

} // namespace

std::shared_ptr<SettingsHost> makeSettingsHost(std::shared_ptr<AppController> app) {
    return std::make_shared<SettingsHostOverApp>(std::move(app));
}

} // namespace korvane
