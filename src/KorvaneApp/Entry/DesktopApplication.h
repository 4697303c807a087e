#pragma once

#include "Concurrency/Task.h"
#include "KorvaneApp/Entry/OpenedItems.h"
#include "KorvaneApp/Entry/QuitRequests.h"
#include "KorvaneApp/Entry/SettingsWindowFactory.h"
#include "KorvaneApp/Uploads/IncomingFiles.h"
#include "UI/Alerts.h"
#include "UI/CommandRouting.h"

#include <QList>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class AppController;
class MainWindowController;
class UploadsSource;
class ThisComputerSurfaces;

// Where the process hands control to the program: launch, reopen, links and files, quitting and
// the upload notifications. It owns the controller, the main window, the settings window and the
// desktop surfaces, answers the application's own commands as the last link of every chain, and
// lets the process end only after the runtime is down. GUI thread only.
class DesktopApplication final : public CommandResponder {
public:
    explicit DesktopApplication(std::shared_ptr<AppController> app);
    ~DesktopApplication() override;
    DesktopApplication(const DesktopApplication&) = delete;
    DesktopApplication& operator=(const DesktopApplication&) = delete;

    // Fonts, the controller's hooks and the menu bar.
    void prepareLaunch();
    // The main window, the surfaces, what was opened meanwhile, then the start-up.
    void finishLaunch();

    void showMainWindow();
    // Links and files from the command line or a second launch.
    void openURLs(const QList<QUrl>& urls);
    // Files chosen in the file manager's "Upload with Korvane" or "Ask Tobrin about photos"
    // entries; before launch has finished they wait for it.
    void receiveFiles(IncomingFiles::Destination destination, const QList<QUrl>& files);
    // A second launch with nothing to open: the main window again.
    void reopen() { showMainWindow(); }
    // Every way of quitting comes here.
    QuitRequests::Answer requestQuit();
    // A signal's quit: no question (`QuitRequests::demand`).
    QuitRequests::Answer demandQuit();

    bool respondsTo(const QString& name) const override;
    bool validate(const Command& command) const override;
    void perform(const Command& command) override;

    const std::shared_ptr<AppController>& app() const { return app_; }
    MainWindowController* mainWindow() const { return mainWindow_.get(); }
    QMenuBar* menuBar() const { return mainMenu_; }
    ThisComputerSurfaces* surfaces() const { return surfaces_.get(); }
    // Whether an upload notification is posted now: not while the user looks at the uploads in
    // the active main window.
    bool shouldPostUploadNotification() const;

private:
    // The run's uploads once start-up is ready.
    std::shared_ptr<UploadsSource> uploads() const;
    void showSettings(int tab);
    void goTo(const Command& command);
    void showAbout();
    Async<int> askBeforeQuitting(UploadPresenter::QuitPrompt prompt);
    Async<void> shutDown();

    std::shared_ptr<AppController> app_;
    std::unique_ptr<MainWindowController> mainWindow_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    std::unique_ptr<ThisComputerSurfaces> surfaces_;
    QPointer<QMenuBar> mainMenu_;
    QPointer<QDialog> about_;
    OpenedItems opened_;
    std::vector<std::pair<IncomingFiles::Destination, QList<QUrl>>> receivedEarly_;
    // The quit question while it is up, worded anew as the uploads change.
    std::weak_ptr<AlertControl> question_;
    // Its message as last logged.
    std::string questionMessage_;
    QuitRequests quit_;
    Task<void> launch_;
};

} // namespace korvane
