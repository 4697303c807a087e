#include "KorvaneApp/Runtime/ThisMacPreferences.h"

#include "Defaults/FileReplacement.h"
#include "Defaults/UserDefaults.h"
#include "Desktop/SystemLoginItem.h"

#include <exception>

namespace korvane {

ThisMacPreferences::ThisMacPreferences(UserDefaults& defaults, std::shared_ptr<LoginItem> loginItem)
    : defaults_(defaults)
    , loginItem_(std::move(loginItem))
    , showsMenuBarItem_(defaults_.boolValue(showsMenuBarItemKey).value_or(true))
    , showsNotch_(defaults_.boolValue(showsNotchKey).value_or(true))
    , showsDockProgress_(defaults_.boolValue(showsDockProgressKey).value_or(false))
    , opensAtLogin_(loginItem_->isEnabled()) {}

ThisMacPreferences& ThisMacPreferences::shared() {
    static ThisMacPreferences preferences(UserDefaults::standard(),
                                          std::make_shared<SystemLoginItem>(SystemLoginItem::thisProgram()));
    return preferences;
}

void ThisMacPreferences::setShowsMenuBarItem(bool shows) {
    store(showsMenuBarItem_, showsMenuBarItemKey, shows);
}
void ThisMacPreferences::setShowsNotch(bool shows) {
    store(showsNotch_, showsNotchKey, shows);
}
void ThisMacPreferences::setShowsDockProgress(bool shows) {
    store(showsDockProgress_, showsDockProgressKey, shows);
}

void ThisMacPreferences::store(Observable<bool>& field, std::string_view key, bool value) {
    field.set(value);
    try {
        defaults_.set(key, value);
    } catch (const FileFailure&) {
        // As with the other preference files: the switch holds for this run, and the surfaces
        // follow it; only the next launch falls back to what was stored before.
    }
}

void ThisMacPreferences::setOpensAtLogin(bool enabled) {
    std::exception_ptr failure;
    try {
        loginItem_->setEnabled(enabled);
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever happened, the switch shows the real state.
    opensAtLogin_.set(loginItem_->isEnabled());
    if (failure)
        std::rethrow_exception(failure);
}

void ThisMacPreferences::refreshOpensAtLogin() {
    opensAtLogin_.set(loginItem_->isEnabled());
}

} // namespace korvane
