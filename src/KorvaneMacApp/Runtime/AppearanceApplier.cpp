/*
 * Installs the function that turns an appearance preference into the application's appearance.
 * Without a Qt application object it does nothing, so a choice applied that early must be applied
 * again later. The system preference passes no appearance name.
 */
#include "KorvaneMacApp/Runtime/AppearanceApplier.h"

#include "KorvaneMacApp/Runtime/Preferences.h"
#include "UI/Appearance.h"

#include <QCoreApplication>

namespace korvane {

void installAppearanceApplier() {
    Preferences::setAppearanceApplier([](AppearancePreference preference) {
        if (!QCoreApplication::instance())
            return;
        switch (preference) {
        case AppearancePreference::system:
            Appearance::setApplication(std::nullopt);
            break;
        case AppearancePreference::light:
            Appearance::setApplication(AppearanceName::aqua);
            break;
        case AppearancePreference::dark:
            Appearance::setApplication(AppearanceName::darkAqua);
            break;
        }
    });
}

} // namespace korvane
