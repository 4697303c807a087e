#include "KorvaneApp/Runtime/Preferences.h"

#include "KorvaneDesktop/DesktopLogLevel.h"

namespace korvane {

namespace {

Preferences::AppearanceApplier& applier() {
    static Preferences::AppearanceApplier installed;
    return installed;
}

} // namespace

Preferences::Preferences(DesktopDataPaths paths)
    : paths_(std::move(paths)) {
    appearance_.set(readAppearancePreference(paths_.appearanceFile()));
    if (auto stored = readLoggingPreference(paths_.loggingFile())) {
        setLogLevel(korvane::logLevel(*stored));
    }
}

void Preferences::setAppearance(AppearancePreference appearance) {
    appearance_.set(appearance);
    try {
        writeAppearancePreference(paths_.appearanceFile(), appearance);
    } catch (...) {
        // The choice holds for this run even when it cannot be kept for the next.
    }
    applyAppearance();
}

void Preferences::setLogLevel(std::optional<LogLevel> level) {
    logLevel_.set(level);
    if (!level) {
        return;
    }
    try {
        writeLoggingPreference(paths_.loggingFile(), desktopLogLevel(*level));
    } catch (...) {
        // The level still applies to this run; only its memory for the next start is lost.
    }
}

void Preferences::applyAppearance() const {
    if (applier()) {
        applier()(appearance_.get());
    }
}

void Preferences::setAppearanceApplier(AppearanceApplier newApplier) {
    applier() = std::move(newApplier);
}

} // namespace korvane
