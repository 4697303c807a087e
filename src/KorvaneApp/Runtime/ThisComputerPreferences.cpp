/*
 * Keeps four on/off switches in memory as observables, filled once by the constructor. Three of
 * them go through store(), which changes the observable and then writes the value under its key.
 * The fourth mirrors what the autostart entry reports and is read from it again after each attempt
 * to change it.
 */
#include "KorvaneApp/Runtime/ThisComputerPreferences.h"

#include "Defaults/FileReplacement.h"
#include "Defaults/PreferenceStore.h"
#include "Desktop/SystemAutostartEntry.h"

#include <exception>

namespace korvane {

// The entry must not be null, since isEnabled() is called on it here. The initialisers also rely
// on defaults_ and autostartEntry_ being declared ahead of the observables.
ThisComputerPreferences::ThisComputerPreferences(PreferenceStore& defaults,
                                                 std::shared_ptr<AutostartEntry> autostartEntry)
    : defaults_(defaults)
    , autostartEntry_(std::move(autostartEntry))
    , showsTrayIcon_(defaults_.boolValue(showsTrayIconKey).value_or(true))
    , showsUploadIsland_(defaults_.boolValue(showsUploadIslandKey).value_or(true))
    , showsLauncherProgress_(defaults_.boolValue(showsLauncherProgressKey).value_or(false))
    , opensAtLogin_(autostartEntry_->isEnabled()) {}

ThisComputerPreferences& ThisComputerPreferences::shared() {
    static ThisComputerPreferences preferences(
        PreferenceStore::standard(),
        std::make_shared<SystemAutostartEntry>(SystemAutostartEntry::thisProgram()));
    return preferences;
}

void ThisComputerPreferences::setShowsTrayIcon(bool shows) {
    store(showsTrayIcon_, showsTrayIconKey, shows);
}
void ThisComputerPreferences::setShowsUploadIsland(bool shows) {
    store(showsUploadIsland_, showsUploadIslandKey, shows);
}
void ThisComputerPreferences::setShowsLauncherProgress(bool shows) {
    store(showsLauncherProgress_, showsLauncherProgressKey, shows);
}

void ThisComputerPreferences::store(Observable<bool>& field, std::string_view key, bool value) {
    // Set ahead of the write, so that a failed write cannot keep the change from the observers.
    field.set(value);
    try {
        defaults_.set(key, value);
    } catch (const FileFailure&) {
        // As with the other preference files: the switch holds for this run, and the surfaces
        // follow it; only the next launch falls back to what was stored before.
    }
}

void ThisComputerPreferences::setOpensAtLogin(bool enabled) {
    // The error is held back until the state has been read: if enabling throws and the entry still
    // reports off, the switch goes to false first and the caller gets the error after that.
    std::exception_ptr failure;
    try {
        autostartEntry_->setEnabled(enabled);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever happened, the switch shows the real state.
    opensAtLogin_.set(autostartEntry_->isEnabled());
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void ThisComputerPreferences::refreshOpensAtLogin() {
    opensAtLogin_.set(autostartEntry_->isEnabled());
}

} // namespace korvane
