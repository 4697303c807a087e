#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Surfaces/FileManagerActions.h"
#include "KorvaneApp/Surfaces/SurfaceHooks.h"
#include "KorvaneApp/Uploads/IncomingFiles.h"

#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class AppController;
class LauncherEntryController;
class UploadIslandController;
class TrayIconController;
class ThisComputerPreferences;

// What the application shows and takes in outside its main window while it runs: the tray icon
// with its upload menu, the launcher entry's progress and count, the upload island, and the
// files handed in from other programs, which reach the uploads or the assistant once the
// application is ready and someone is signed in, and wait until then. Each surface follows this
// computer's switch for it. Made once launch has finished, started once, stopped once when
// quitting. GUI thread only.
class ThisComputerSurfaces {
public:
    // `quit` is the application's own way of quitting, the one the menu bar's command takes.
    // The surfaces' timers run on `clock`.
    ThisComputerSurfaces(std::shared_ptr<AppController> app, ThisComputerPreferences& preferences,
                         bool allowsUploadIsland, std::function<void()> quit, Clock& clock);
    // On the continuous clock.
    ThisComputerSurfaces(std::shared_ptr<AppController> app, ThisComputerPreferences& preferences,
                         bool allowsUploadIsland, std::function<void()> quit);
    ~ThisComputerSurfaces();
    ThisComputerSurfaces(const ThisComputerSurfaces&) = delete;
    ThisComputerSurfaces& operator=(const ThisComputerSurfaces&) = delete;

    // Installs the tray icon and the launcher entry and begins following the switches, the
    // uploads and the sign-in; called once.
    void start();
    // Ends the following, removes the island and clears the launcher entry. The tray icon and
    // the file manager's entries stay until the process ends; waiting files stay where they are.
    void stop();

    // Makes the island when switched on and allowed and there is none, stops and drops it when
    // switched off.
    void setUploadIslandEnabled(bool enabled);
    // The main window's frame while it is on show (shown and not minimised): while it shows the
    // uploads the island stands aside, and in front it is never under the island. Set before
    // `start`; unset, the island never stands aside.
    void setMainWindowFrame(std::function<std::optional<QRectF>()> frame) {
        mainWindowFrame_ = std::move(frame);
    }
    // The main window moved, was resized, minimised or restored: the island goes where it may.
    void mainWindowChanged();

    IncomingFiles& incoming() { return incoming_; }
    FileManagerActions& services() { return services_; }
    TrayIconController& trayIcon() const { return *trayIcon_; }
    LauncherEntryController& launcherEntry() const { return *launcherEntry_; }
    UploadIslandController* uploadIsland() const { return uploadIsland_.get(); }

    // The incoming files' hooks over the controller, each doing nothing once it is gone.
    static IncomingFiles::Hooks incomingHooks(std::weak_ptr<AppController> app);
    // The uploads as the surfaces read them: the ready run's transfer model, else none.
    static UploadsLookup uploadsLookup(std::weak_ptr<AppController> app);

private:
    std::shared_ptr<AppController> app_;
    ThisComputerPreferences& preferences_;
    bool allowsUploadIsland_;
    std::function<std::optional<QRectF>()> mainWindowFrame_;
    Clock& clock_;
    std::shared_ptr<LauncherEntryController> launcherEntry_;
    std::shared_ptr<TrayIconController> trayIcon_;
    std::shared_ptr<UploadIslandController> uploadIsland_;
    IncomingFiles incoming_;
    FileManagerActions services_;
    std::vector<Observing> observers_;
    Lifetime lifetime_;
};

} // namespace korvane
