/*
 * Builds the settings window by wrapping the application controller in a settings host and giving
 * that host, with the shared update controller, to a window controller held by value, so the
 * window controller lives exactly as long as the returned object.
 */
#include "KorvaneApp/Entry/SettingsWindowFactory.h"

#include "KorvaneApp/Entry/SettingsHostOverApp.h"
#include "KorvaneApp/Settings/SettingsWindowController.h"
#include "KorvaneApp/Settings/UpdateController.h"

namespace korvane {

namespace {

class ControllerSettingsWindow final : public SettingsWindow {
public:
    explicit ControllerSettingsWindow(std::shared_ptr<AppController> app)
        : controller_(makeSettingsHost(std::move(app)), UpdateController::shared()) {}

    QWidget* window() override { return controller_.window(); }
    void selectTab(int index) override { controller_.selectTab(index); }

private:
    SettingsWindowController controller_;
};

} // namespace

std::unique_ptr<SettingsWindow> makeSettingsWindow(std::shared_ptr<AppController> app) {
    return std::make_unique<ControllerSettingsWindow>(std::move(app));
}

} // namespace korvane
