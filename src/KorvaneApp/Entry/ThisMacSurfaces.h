#pragma once

#include "Concurrency/Clock.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Surfaces/MacServicesProvider.h"
#include "KorvaneApp/Surfaces/SurfaceHooks.h"
#include "KorvaneApp/Uploads/IncomingFiles.h"

#include <functional>
#include <memory>
#include <vector>

namespace korvane {

class AppController;
class DockTileController;
class NotchController;
class StatusItemController;
class ThisMacPreferences;

// What the application shows and takes in outside its main window while it runs: the tray icon
// with its upload menu, the launcher entry's progress and count, the upload island, and the
// files handed in from other programs, which reach the uploads or the assistant once the
// application is ready and someone is signed in, and wait until then. Each surface follows this
// computer's switch for it. Made once launch has finished, started once, stopped once when
// quitting. Main actor only.
class ThisMacSurfaces {
public:
    // `quit` is the application's own way of quitting, the one the menu bar's command takes.
    // The surfaces' timers run on `clock`.
    ThisMacSurfaces(std::shared_ptr<AppController> app, ThisMacPreferences& preferences, bool allowsNotch,
                    std::function<void()> quit, Clock& clock);
    // On the continuous clock.
    ThisMacSurfaces(std::shared_ptr<AppController> app, ThisMacPreferences& preferences, bool allowsNotch,
                    std::function<void()> quit);
    ~ThisMacSurfaces();
    ThisMacSurfaces(const ThisMacSurfaces&) = delete;
    ThisMacSurfaces& operator=(const ThisMacSurfaces&) = delete;

    // Installs the tray icon and the launcher entry and begins following the switches, the
    // uploads and the sign-in; called once.
    void start();
    // Ends the following, removes the island and clears the launcher entry. The tray icon and
    // the file manager's entries stay until the process ends; waiting files stay where they are.
    void stop();

    // Makes the island when switched on and allowed and there is none, stops and drops it when
    // switched off.
    void setNotchEnabled(bool enabled);

    IncomingFiles& incoming() { return incoming_; }
    MacServicesProvider& services() { return services_; }
    StatusItemController& statusItem() const { return *statusItem_; }
    DockTileController& dock() const { return *dock_; }
    NotchController* notch() const { return notch_.get(); }

    // The incoming files' hooks over the controller, each doing nothing once it is gone.
    static IncomingFiles::Hooks incomingHooks(std::weak_ptr<AppController> app);
    // The uploads as the surfaces read them: the ready run's transfer model, else none.
    static UploadsLookup uploadsLookup(std::weak_ptr<AppController> app);

private:
    std::shared_ptr<AppController> app_;
    ThisMacPreferences& preferences_;
    bool allowsNotch_;
    Clock& clock_;
    std::shared_ptr<DockTileController> dock_;
    std::shared_ptr<StatusItemController> statusItem_;
    std::shared_ptr<NotchController> notch_;
    IncomingFiles incoming_;
    MacServicesProvider services_;
    std::vector<Observing> observers_;
};

} // namespace korvane
