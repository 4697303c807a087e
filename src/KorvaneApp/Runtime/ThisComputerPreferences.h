#pragma once

#include "Observation/Observable.h"

#include <memory>
#include <string_view>

namespace korvane {

class AutostartEntry;
class PreferenceStore;

// The switches that concern only this computer and its desktop surfaces: the tray item, the
// upload island, launcher progress (kept in the preference store), and opening at login, which
// the application never stores but reads from the login item every time. Observable; the
// settings and the surfaces use it on the main thread.
class ThisComputerPreferences {
public:
    static constexpr std::string_view showsTrayIconKey = "thisMac.showsMenuBarItem";
    static constexpr std::string_view showsUploadIslandKey = "thisMac.showsNotch";
    static constexpr std::string_view showsLauncherProgressKey = "thisMac.showsDockProgress";

    // Reads the three switches (a missing key, or a value that is no Boolean, gives the default)
    // and asks the login item; writes nothing.
    ThisComputerPreferences(PreferenceStore& defaults, std::shared_ptr<AutostartEntry> autostartEntry);
    ThisComputerPreferences(const ThisComputerPreferences&) = delete;
    ThisComputerPreferences& operator=(const ThisComputerPreferences&) = delete;

    // Over the standard defaults suite and this program's autostart entry; made on first use.
    static ThisComputerPreferences& shared();

    bool showsTrayIcon() const { return showsTrayIcon_.get(); }
    bool showsUploadIsland() const { return showsUploadIsland_.get(); }
    bool showsLauncherProgress() const { return showsLauncherProgress_.get(); }
    bool opensAtLogin() const { return opensAtLogin_.get(); }

    // Each set writes its key, also when the value is unchanged; observers hear of real changes
    // only. A failed write keeps the value for this run.
    void setShowsTrayIcon(bool shows);
    void setShowsUploadIsland(bool shows);
    void setShowsLauncherProgress(bool shows);

    // Registers or unregisters, then takes what the login item reports, failed or not; throws
    // the login item's error after that.
    void setOpensAtLogin(bool enabled);
    // Takes what the login item reports now (a change made outside the application shows).
    void refreshOpensAtLogin();

private:
    void store(Observable<bool>& field, std::string_view key, bool value);

    PreferenceStore& defaults_;
    std::shared_ptr<AutostartEntry> autostartEntry_;
    Observable<bool> showsTrayIcon_;
    Observable<bool> showsUploadIsland_;
    Observable<bool> showsLauncherProgress_;
    Observable<bool> opensAtLogin_;
};

} // namespace korvane
