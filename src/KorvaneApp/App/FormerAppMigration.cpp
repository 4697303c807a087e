/*
 * Runs the desktop migration for one environment and turns its report into the map that
 * AppController logs.
 */
#include "KorvaneApp/App/FormerAppMigration.h"

#include <chrono>

namespace korvane {

MigrationReport migrationReport(const DesktopMigration::Report& report) {
    MigrationReport out;
    for (DesktopMigration::Step step : DesktopMigration::allSteps) {
        const DesktopMigration::Outcome outcome = report.outcome(step);
        switch (outcome.kind) {
        case DesktopMigration::Outcome::Kind::none:
            break;
        case DesktopMigration::Outcome::Kind::done:
            // The key has to equal the step's name in AppController::migrationSteps, because
            // runMigration looks outcomes up by those names and logs nothing for others.
            out.emplace(DesktopMigration::rawValue(step),
                        MigrationStepOutcome{MigrationStepOutcome::Kind::done, outcome.detail});
            break;
        case DesktopMigration::Outcome::Kind::failed:
            out.emplace(DesktopMigration::rawValue(step),
                        MigrationStepOutcome{MigrationStepOutcome::Kind::failed, outcome.detail});
            break;
        }
    }
    return out;
}

AppController::RunMigration runDesktopMigration() {
    // The lambda captures nothing, so its coroutine does not depend on the function object staying
    // alive; environment and migration live in the coroutine's own frame while the run is awaited.
    // The paths and default inputs are worked out anew at each call.
    return [](std::string environment) -> Async<MigrationReport> {
        const DesktopMigration migration{DesktopMigration::Inputs{
            .data = DesktopDataPaths(DesktopDataPaths::defaultDirectory()),
            .home = KorvaneHomePaths(),
            .environment = std::move(environment),
            .safeStorage = DesktopMigration::Inputs::defaultSafeStorage(),
            .nativeSupport = DesktopMigration::Inputs::defaultNativeSupport(),
            .nativePreferences = DesktopMigration::Inputs::defaultNativePreferences(),
            .electronCaches = DesktopMigration::Inputs::defaultElectronCaches(),
            .now = [] { return std::chrono::system_clock::now(); },
            .lockTiming = {},
        }};
        co_return migrationReport(co_await migration.run());
    };
}

} // namespace korvane
