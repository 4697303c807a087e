#pragma once

#include "KorvaneApp/App/AppController.h"
#include "KorvaneMigration/migration/DesktopMigration.h"

namespace korvane {

// The controller's view of a migration run: each step that did or failed something by its name;
// a step that found nothing to do has no entry.
MigrationReport migrationReport(const DesktopMigration::Report& report);

// The migration the application runs at every start: over this computer's data and home folders,
// the former application's key in the secret store, the earlier native build's folder and
// defaults suite, and the former application's caches.
AppController::RunMigration runDesktopMigration();

} // namespace korvane
