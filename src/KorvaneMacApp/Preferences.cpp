/*
 * Keeps the appearance and log level in memory, with a file for each. Both setters store the
 * value, tell the observers if it differs, and then try to write it. The appearance also goes to
 * one applier shared by all instances.
 */
#include "KorvaneMacApp/Preferences.h"

#include "KorvaneDesktop/DesktopLogLevel.h"

#include <vector>

namespace korvane {

namespace {

Preferences::AppearanceApplier& applier() {
    static Preferences::AppearanceApplier installed;
    return installed;
}

} // namespace

Preferences::Preferences(DesktopDataPaths paths)
    : paths_(std::move(paths)) {
    appearance_ = readAppearancePreference(paths_.appearanceFile());
    // Goes through the setter, so a stored level is also written back to its file.
    if (auto stored = readLoggingPreference(paths_.loggingFile()))
        setLogLevel(korvane::logLevel(*stored));
}

void Preferences::setAppearance(AppearancePreference appearance) {
    bool differs = appearance != appearance_;
    appearance_ = appearance;
    if (differs)
        changed();
    try {
        writeAppearancePreference(paths_.appearanceFile(), appearance);
    } catch (...) {
        // The choice holds for this run even when it cannot be kept for the next.
    }
    applyAppearance();
}

void Preferences::setLogLevel(std::optional<LogLevel> level) {
    bool differs = level != logLevel_;
    logLevel_ = level;
    if (differs)
        changed();
    // No level means no write: the file keeps what it had.
    if (!level)
        return;
    try {
        writeLoggingPreference(paths_.loggingFile(), desktopLogLevel(*level));
    } catch (...) {
    }
}

void Preferences::applyAppearance() const {
    if (applier())
        applier()(appearance_);
}

void Preferences::setAppearanceApplier(AppearanceApplier newApplier) {
    applier() = std::move(newApplier);
}

std::uint64_t Preferences::addObserver(Observer observer) {
    // Keys count up and are not reused after a removal.
    std::uint64_t key = nextObserver_++;
    observers_.emplace(key, std::move(observer));
    return key;
}

void Preferences::removeObserver(std::uint64_t key) {
    observers_.erase(key);
}

void Preferences::changed() {
    // A copy, so an observer may add or remove observers while it is told.
    std::vector<Observer> toTell;
    // An observer removed during this round is still called in it.
    for (const auto& [key, observer] : observers_)
        toTell.push_back(observer);
    for (const auto& observer : toTell)
        observer();
}

} // namespace korvane
