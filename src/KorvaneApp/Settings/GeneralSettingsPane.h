#pragma once

#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Settings/SettingsForm.h"
#include "KorvaneApp/Settings/UpdateController.h"

#include <memory>
#include <optional>

namespace korvane {

class SegmentedPicker;
class ThisComputerPreferences;

// The General tab: appearance, opening at login, the desktop surfaces' switches, the version with
// the update status and "Check for Updates…".
class GeneralSettingsPane final : public SettingsPage {
public:
    GeneralSettingsPane(std::shared_ptr<SettingsHost> host, std::shared_ptr<UpdateController> updates,
                        ThisComputerPreferences& thisComputer);

    // The status line beside the button: the status text, " — " and the message for a failure.
    static std::string updateStatusText(const UpdateController::Status& status);
    // The button works while a check may start and none is running.
    static bool checkEnabled(const UpdateController::Status& status, bool canCheck);

    void aboutToShow() override;

    SegmentedPicker* theme() const { return theme_; }
    SettingsSwitch* openAtLogin() const { return openAtLogin_; }
    SettingsSwitch* trayIcon() const { return trayIcon_; }
    SettingsSwitch* uploadIsland() const { return uploadIsland_; }
    SettingsSwitch* launcherProgress() const { return launcherProgress_; }
    Label* updateStatus() const { return updateStatus_; }
    SettingsButton* checkForUpdates() const { return checkForUpdates_; }

protected:
    void build() override;

private:
    void refresh();
    void setOpensAtLogin(bool on);

    std::shared_ptr<UpdateController> updates_;
    ThisComputerPreferences& thisComputer_;
    SegmentedPicker* theme_ = nullptr;
    SettingsSwitch* openAtLogin_ = nullptr;
    SettingsSwitch* trayIcon_ = nullptr;
    SettingsSwitch* uploadIsland_ = nullptr;
    SettingsSwitch* launcherProgress_ = nullptr;
    Label* version_ = nullptr;
    Label* updateStatus_ = nullptr;
    SettingsButton* checkForUpdates_ = nullptr;
    std::optional<Observing> observing_;
};

} // namespace korvane
