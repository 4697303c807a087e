#pragma once

#include "KorvaneApp/SignIn/StorageUsage.h"

#include <memory>

class QWidget;

namespace korvane {

class AppController;
class SessionRuntime;

// What the account's views share wherever they show: the sidebar's account menu and the settings
// window's Account tab sign out through the same confirmation.

// Asks before signing out when `alwaysAsk` or while uploads would be interrupted (with that
// warning), then signs out; without a window it signs out at once. Nothing without a ready run.
// Returns at once; the answer and the sign-out run in GUI-thread tasks.
void confirmSignOut(const std::shared_ptr<AppController>& app, QWidget* window, bool alwaysAsk);
// Signs the run out; a failure becomes a sign-in notice.
void performSignOut(const std::shared_ptr<SessionRuntime>& runtime,
                    const std::shared_ptr<AppController>& app);

} // namespace korvane
