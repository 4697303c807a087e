#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Runtime/AppControlling.h"
#include "KorvaneApp/SignIn/SignedInUser.h"

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace korvane {

class KorvaneLogger;
class NetworkService;
class Preferences;
class UploadsSource;
struct RuntimeConfiguration;

// What the settings window asks of the application: the error centre and the main window's
// selection (with showing that window), the preferences and the logger, and what the run that is
// ready offers (its configuration, network service, signed-in user and uploads) with the sign-out
// and the environment switch. Each read of the run is observed: a pane that reads it under
// observation hears every change of the start-up state. GUI thread only.
class SettingsHost : public AppControlling {
public:
    // Shows and activates the main window.
    virtual void showMainWindow() = 0;
    virtual Preferences& preferences() = 0;
    // The application's logger; none before the first start.
    virtual std::shared_ptr<KorvaneLogger> logger() const = 0;

    // The start-up state is ready.
    virtual bool ready() const = 0;
    // The run that is ready, as an identity only: a later run never compares equal to it. Kept
    // weakly, so that holding it keeps no run alive; none without a ready run.
    virtual std::shared_ptr<const void> run() const = 0;
    // Each is none without a ready run, and keeps what it points to alive while it is held.
    virtual std::shared_ptr<const RuntimeConfiguration> configuration() const = 0;
    virtual std::shared_ptr<NetworkService> network() const = 0;
    virtual std::optional<SignedInUser> user() const = 0;
    // The run's upload model; also none for a run without one.
    virtual std::shared_ptr<UploadsSource> uploads() const = 0;

    // Signs the run out, asking first (over `window`) while uploads would be cut short. Nothing
    // without a ready run; returns at once.
    virtual void confirmSignOut(QWidget* window) = 0;
    // Selects the environment in config.yml and starts again on it; its error reaches the caller
    // and changes nothing.
    virtual Async<void> switchEnvironment(std::string name) = 0;
};

} // namespace korvane
