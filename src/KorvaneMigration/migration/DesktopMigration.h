#pragma once

#include "Concurrency/Async.h"
#include "KorvaneDesktop/DesktopDataPaths.h"
#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "KorvaneHome/files/ProperLockfile.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneMigration/safestorage/ChromiumSafeStorage.h"

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class KorvaneLogger;

// Takes over what the former desktop application (an Electron program) and the earlier native
// build left behind: the signed-in session, the photo upload queue, the saved cameras, the native
// build's video queues and preferences, and Chromium's leftovers in the data folder. It runs at
// every start before the runtime is built; each step decides from what is on disk whether it has
// anything to do, so a second run does nothing unless new former data appeared.
class DesktopMigration {
public:
    enum class Step { session, uploadQueue, cameras, nativeVideoQueue, nativePreferences, chromiumLeftovers };
    static constexpr std::array<Step, 6> allSteps = {Step::session,           Step::uploadQueue,
                                                     Step::cameras,           Step::nativeVideoQueue,
                                                     Step::nativePreferences, Step::chromiumLeftovers};
    static std::string_view rawValue(Step step);

    struct Outcome {
        enum class Kind { none, done, failed };
        Kind kind = Kind::none;
        std::string detail;

        static Outcome done(std::string detail) { return {Kind::done, std::move(detail)}; }
        static Outcome failed(std::string detail) { return {Kind::failed, std::move(detail)}; }
        static Outcome none() { return {}; }
        // "done: <detail>", "failed: <detail>" or "none", as the report file keeps it.
        std::string text() const;

        bool operator==(const Outcome&) const = default;
    };

    struct Report {
        std::map<Step, Outcome> outcomes;
        // No report file existed when the run began.
        bool firstRun = false;

        // A step without entry reads as none.
        Outcome outcome(Step step) const;
        bool operator==(const Report&) const = default;
    };

    struct Inputs {
        using SafeStorageSource = std::function<Async<std::optional<ChromiumSafeStorage>>()>;

        DesktopDataPaths data;
        KorvaneHomePaths home;
        // The environment selected in config.yml; "default" when it cannot be read.
        std::string environment;
        // Asked anew by each step that needs the former application's key, only then.
        SafeStorageSource safeStorage;
        std::optional<std::string> nativeSupport;
        std::function<std::map<std::string, std::string>()> nativePreferences;
        std::vector<std::string> electronCaches;
        std::function<std::chrono::system_clock::time_point()> now;
        // Where the waits for the lock directories of credentials.json and upload-state.json take
        // their time from.
        ProperLockfile::Timing lockTiming;

        // The former application's key: "Korvane" in the Secret Service.
        static SafeStorageSource defaultSafeStorage();
        // "app.korvane.mac" in the user's data folder.
        static std::optional<std::string> defaultNativeSupport();
        // "appearance" and "logLevel" texts of the defaults suite "app.korvane.mac"; empty when
        // the suite cannot be read.
        static std::function<std::map<std::string, std::string>()> defaultNativePreferences();
        // The former application's updater cache in the user's cache folder.
        static std::vector<std::string> defaultElectronCaches();
    };

    static constexpr std::string_view legacyQueueMarker = "korvane-desktop-upload-queue-v2";
    // The entries Chromium made in the data folder, removed on the first run.
    static const std::array<std::string_view, 45> chromiumLeftoverNames;

    Inputs inputs;

    // Runs every step in order on the caller's executor; a step's failure is its outcome and the
    // next step runs. Only cancellation ends the run early.
    Async<Report> run() const;

    // Logs each done step at info and each failed one at warn; none is not logged.
    static void log(const Report& report, const KorvaneLogger& logger);

private:
    // Asks for the key and opens the value as JSON; the failed outcome when either cannot be done.
    Async<std::optional<Outcome>> openProtected(const std::string& sealed, OrderedJSON& json) const;
    Async<Outcome> migrateSession() const;
    Async<Outcome> migrateUploadQueue() const;
    Async<Outcome> migrateCameras() const;
    Outcome copyNativeVideoQueues() const;
    Outcome migrateNativePreferences() const;
    Outcome removeChromiumLeftovers() const;
    void writeReport(const Report& report) const;
};

} // namespace korvane
