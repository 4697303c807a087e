/*
 * Feeds two separate settings of `Appearance`: the user's preference sets the application's own
 * appearance, and the desktop's colour scheme sets the desktop preference. Because each callback
 * writes only its own setting, a desktop change does not overwrite the user's choice.
 */
#include "KorvaneApp/Runtime/AppearanceApplier.h"

#include "Desktop/DesktopColorScheme.h"
#include "KorvaneApp/Runtime/Preferences.h"
#include "UI/Appearance.h"

#include <QCoreApplication>

namespace korvane {

void installAppearanceApplier() {
    Preferences::setAppearanceApplier([](AppearancePreference preference) {
        // Tested at each call, not at installation, so the applier can be installed before the
        // application object exists; a preference applied that early is dropped here.
        if (!QCoreApplication::instance()) {
            return;
        }
        switch (preference) {
        case AppearancePreference::system:
            Appearance::setApplication(std::nullopt);
            break;
        case AppearancePreference::light:
            Appearance::setApplication(AppearanceName::light);
            break;
        case AppearancePreference::dark:
            Appearance::setApplication(AppearanceName::dark);
            break;
        }
    });
}

void followDesktopAppearance() {
    // Nothing is registered when this is called too early, and nothing here retries.
    if (!QCoreApplication::instance()) {
        return;
    }
    Appearance::followDesktop();
    Desktop::watchColorScheme(QCoreApplication::instance(), [](Desktop::ColorScheme scheme) {
        switch (scheme) {
        case Desktop::ColorScheme::dark:
            Appearance::setDesktopPreference(AppearanceName::dark);
            break;
        case Desktop::ColorScheme::light:
            Appearance::setDesktopPreference(AppearanceName::light);
            break;
        case Desktop::ColorScheme::noPreference:
            // Clears the desktop preference instead of picking light or dark.
            Appearance::setDesktopPreference(std::nullopt);
            break;
        }
    });
}

} // namespace korvane
