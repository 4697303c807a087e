/*
 * Ties the application's life to its controller: launch, opened links and files, menu commands,
 * notifications and quitting. prepareLaunch sets up fonts, hooks and the menu bar; finishLaunch
 * then builds the main window and the surfaces, passes on what came in early and starts the
 * controller without waiting. Menu commands go through respondsTo, validate and perform, which
 * share one set of names. Quitting goes through quit_, which calls back here for the question, its
 * rewording and the shutdown. Hooks that capture this object are taken back in the destructor, and
 * launch and opening stay on the GUI thread.
 */
#include "KorvaneApp/Entry/DesktopApplication.h"

#include "Concurrency/GuiThread.h"
#include "Desktop/FileManager.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/Entry/AboutBox.h"
#include "KorvaneApp/Entry/MainMenu.h"
#include "KorvaneApp/Entry/ThisComputerSurfaces.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/Runtime/DesktopLogging.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Runtime/ThisComputerPreferences.h"
#include "KorvaneApp/Settings/UpdateController.h"
#include "KorvaneApp/Shell/MainWindowController.h"
#include "KorvaneApp/Uploads/PostUploadNotification.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneApp/Widgets/AddPanel.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneUploadText/UploadText.h"
#include "UI/Alerts.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QWindow>
#include <set>
#include <string>
#include <utility>

#ifndef KORVANE_HELP_URL
// Used by the help command and as the web site of the About box; a build may define its own.
#define KORVANE_HELP_URL "https://korvane.com"
#endif

namespace korvane {

namespace {

// The names this object answers to. A name added here also needs a branch in perform, else the
// command is accepted and does nothing; validate enables it unless a rule there says otherwise.
const std::set<QString>& appCommands() {
    static const std::set<QString> commands{
        "showSettings:", "showUploadSettings:", "showAISettings:", "showUploads:", "newChat:", "searchChats:",
        "goTo:", "checkForUpdates:", "openHelp:", "revealLogs:", "terminate:",
        "orderFrontStandardAboutPanel:",
        // Answered here for the screens that do not add files themselves: the uploads take them.
        "addFiles:", "addFolder:",
        // What a window answers itself elsewhere, done here to the active window.
        "performClose:", "performMiniaturize:", "performZoom:", "toggleFullScreen:"};
    return commands;
}

bool isWindowCommand(const QString& name) {
    return name == u"performClose:" || name == u"performMiniaturize:" || name == u"performZoom:" ||
           name == u"toggleFullScreen:";
}

} // namespace

// The callbacks given to opened_ and quit_ capture this object and run later, when the window,
// surfaces or session may not exist yet or may be gone, so they look these up on each call.
DesktopApplication::DesktopApplication(std::shared_ptr<AppController> app)
    : app_(std::move(app))
    , opened_({
          .upload =
              [this](QList<QUrl> urls) {
                  // Without surfaces the files would be dropped here, which is why finishLaunch
                  // creates them before it calls launchFinished.
                  if (surfaces_) {
                      surfaces_->incoming().receive(urls, IncomingFiles::Destination::upload);
                  }
              },
          .showMainWindow = [this] { showMainWindow(); },
          .showUploads = [this] { app_->showUploads(); },
      })
    , quit_({
          .prompt = [this]() -> std::optional<UploadPresenter::QuitPrompt> {
              // No ready session means no uploads to lose, so there is no question to ask.
              std::shared_ptr<UploadsSource> uploads = this->uploads();
              if (!uploads) {
                  return std::nullopt;
              }
              if (uploads->adding() && !uploads->state().reviewing) {
                  // Files just handed over are being checked although the state shown does not
                  // say so yet: quitting now would drop them without a word.
                  UploadQueueState checking = uploads->state();
                  // Only this copy is changed: the prompt is worded as if the files were in
                  // review, while the state the uploads show stays as it was.
                  checking.reviewing = true;
                  return UploadPresenter::quitPrompt(checking, UploadText::locale());
              }
              return UploadPresenter::quitPrompt(uploads->state(), UploadText::locale());
          },
          .ask = [this](UploadPresenter::QuitPrompt prompt) { return askBeforeQuitting(std::move(prompt)); },
          .reword =
              [this](const UploadPresenter::QuitPrompt& prompt) {
                  // question_ does not keep the alert alive, so a change that arrives after the
                  // alert has gone finds nothing to reword.
                  if (std::shared_ptr<AlertControl> question = question_.lock()) {
                      question->setTexts(QString::fromStdString(prompt.message),
                                         QString::fromStdString(prompt.detail));
                      // Same order as in askBeforeQuitting, keep first and quit second; swapping
                      // them here would change what a button means while the question is up.
                      question->setButtonTitles(
                          {QString::fromStdString(prompt.keep), QString::fromStdString(prompt.quit)});
                  }
                  std::shared_ptr<KorvaneLogger> logger = app_->logger();
                  // The exchange stores the new wording as it compares, so repeated updates with
                  // the same message are logged once.
                  if (logger && prompt.message != std::exchange(questionMessage_, prompt.message)) {
                      logger->info("quit question reworded",
                                   {{"event", "app.quit.reworded"}, {"message", prompt.message}});
                  }
              },
          .shutDown = [this] { return shutDown(); },
          .terminate = [](int code) { QCoreApplication::exit(code); },
      }) {}

// The focus reporter, the notification handling and the window hook are held outside this object
// and could be called after it is gone, so they are cleared first.
DesktopApplication::~DesktopApplication() {
    FocusRing::setReporter(nullptr);
    setUploadNotificationHandling({});
    app_->setShowMainWindow(nullptr);
    launch_.cancel();
    // A menu bar that finishLaunch gave to the main window belongs to that window, which deletes
    // it. One without a parent was never handed over and is deleted here.
    if (mainMenu_ && !mainMenu_->parent()) {
        delete mainMenu_.data();
    }
    delete about_.data();
}

void DesktopApplication::prepareLaunch() {
    GuiThread::assertIsolated("DesktopApplication");
    Brand::registerFonts();
    // The reporter holds the controller weakly, so logging focus does not prolong its life, and
    // checks the log level before it builds the fields.
    FocusRing::install();
    // Where Tab took the keyboard, in the debug log: what a user typed into is then known even
    // when nothing on the screen said so.
    FocusRing::setReporter([weak = std::weak_ptr(app_)](const KeyboardFocusReport& focus) {
        std::shared_ptr<AppController> app = weak.lock();
        if (!app || !app->logger() || !app->logger()->isEnabled(LogLevel::debug)) {
            return;
        }
        app->logger()->debug("keyboard focus", {{"event", "ui.focus"},
                                                {"control", focus.name},
                                                {"kind", focus.kind},
                                                {"window", focus.window},
                                                {"x", focus.outline.x()},
                                                {"y", focus.outline.y()},
                                                {"width", focus.outline.width()},
                                                {"height", focus.outline.height()},
                                                {"ringed", focus.ringed}});
    });
    // The controller's own hook shows the window through this delegate, as long as it lives.
    app_->setShowMainWindow([this] { showMainWindow(); });
    mainMenu_ = buildMainMenu(this);
    setUploadNotificationHandling({
        .shouldPost = [this] { return shouldPostUploadNotification(); },
        .activated = [this] { app_->showUploads(); },
    });
}

void DesktopApplication::finishLaunch() {
    GuiThread::assertIsolated("DesktopApplication");
    app_->preferences().applyAppearance();
    // The order from here matters: the window must be shown before its native handle is asked for,
    // and the surfaces must exist before early links and files are delivered.
    mainWindow_ = std::make_unique<MainWindowController>(app_);
    if (mainMenu_) {
        mainWindow_->window()->setMenuBar(mainMenu_);
    }
    mainWindow_->showWindow();
    surfaces_ = std::make_unique<ThisComputerSurfaces>(app_, ThisComputerPreferences::shared(), true,
                                                       [this] { (void)requestQuit(); });
    // Asked for again whenever needed; a hidden or minimised window gives no frame, as there is
    // nothing on the screen to keep clear of.
    surfaces_->setMainWindowFrame([this]() -> std::optional<QRectF> {
        const QMainWindow* window = mainWindow_ ? mainWindow_->window() : nullptr;
        if (!window || !window->isVisible() || window->isMinimized()) {
            return std::nullopt;
        }
        return QRectF(window->frameGeometry());
    });
    surfaces_->start();
    // The island never lies on the main window in front: a move, resize, minimise or restore of it
    // places the island again, once the widget has taken the window's new frame.
    if (QWindow* handle = mainWindow_->window()->windowHandle()) {
        const auto changed = [this] {
            if (surfaces_) {
                surfaces_->mainWindowChanged();
            }
        };
        for (auto signal :
             {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged}) {
            QObject::connect(handle, signal, handle, changed, Qt::QueuedConnection);
        }
        QObject::connect(handle, &QWindow::windowStateChanged, handle, changed, Qt::QueuedConnection);
        QObject::connect(handle, &QWindow::visibleChanged, handle, changed, Qt::QueuedConnection);
    }
    opened_.launchFinished();
    // Files from receiveFiles before the surfaces existed, replayed in order of arrival. The list
    // is emptied first; later calls find surfaces_ set and go straight through.
    for (auto& [destination, files] : std::exchange(receivedEarly_, {})) {
        surfaces_->services().receive(destination, files);
    }
    // Unpackaged builds carry no usable key, and their updates stay off.
    UpdateController::shared()->configure(bundleInformation());
    std::shared_ptr<AppController> app = app_;
    // Launch does not wait for the start-up; a failure shows in the main window.
    launch_ = spawn(GuiThread::executor(), [app]() -> Async<void> { co_await app->start(); });
}

void DesktopApplication::showMainWindow() {
    if (mainWindow_) {
        mainWindow_->showWindow();
        QMainWindow* window = mainWindow_->window();
        window->raise();
        window->activateWindow();
    }
}

void DesktopApplication::openURLs(const QList<QUrl>& urls) {
    GuiThread::assertIsolated("DesktopApplication");
    opened_.open(urls);
}

void DesktopApplication::receiveFiles(IncomingFiles::Destination destination, const QList<QUrl>& files) {
    GuiThread::assertIsolated("DesktopApplication");
    if (surfaces_) {
        surfaces_->services().receive(destination, files);
    } else {
        receivedEarly_.emplace_back(destination, files);
    }
}

QuitRequests::Answer DesktopApplication::requestQuit() {
    return quit_.request();
}

QuitRequests::Answer DesktopApplication::demandQuit() {
    return quit_.demand();
}

// The notice is held back only when three things hold together: the application is active, its
// main window is the active one, and the upload screen is selected. With Settings in front of the
// upload screen, it is posted.
bool DesktopApplication::shouldPostUploadNotification() const {
    const bool watching = QGuiApplication::applicationState() == Qt::ApplicationActive && mainWindow_ &&
                          QApplication::activeWindow() == mainWindow_->window() &&
                          app_->selection() == SidebarItem::upload;
    return !watching;
}

// Brings the main window forward, since the question is attached to it when it exists, and returns
// the alert's answer to quit_.
Async<int> DesktopApplication::askBeforeQuitting(UploadPresenter::QuitPrompt prompt) {
    showMainWindow();
    if (std::shared_ptr<KorvaneLogger> logger = app_->logger()) {
        logger->info("asked before quitting", {{"event", "app.quit.asked"}, {"message", prompt.message}});
    }
    // Remembered as the first wording, so the reword callback logs only a message that differs
    // from it.
    questionMessage_ = prompt.message;
    AlertOptions options;
    options.style = AlertOptions::Style::warning;
    options.message = QString::fromStdString(prompt.message);
    options.informativeText = QString::fromStdString(prompt.detail);
    options.buttons = {QString::fromStdString(prompt.keep), QString::fromStdString(prompt.quit)};
    // Index 0 is the keep button, so cancelling the question keeps the application running.
    options.cancelIndex = 0;
    auto question = std::make_shared<AlertControl>();
    // Set before the alert starts, so that a change in the uploads can already reach it through
    // reword.
    question_ = question;
    Task<int> answer = spawn(GuiThread::executor(),
                             [options, question, window = mainWindow_ ? mainWindow_->window() : nullptr] {
                                 return runAlert(options, window, question);
                             });
    // While it is up the question says what the uploads hold at the moment; only its answer
    // quits.
    Observing following([this] { quit_.uploadsChanged(); });
    co_return co_await answer;
}

// The surfaces stop before the controller they were built on shuts down. The local copy keeps the
// controller alive across the wait.
Async<void> DesktopApplication::shutDown() {
    if (surfaces_) {
        surfaces_->stop();
    }
    std::shared_ptr<AppController> app = app_;
    co_await app->shutdown();
}

bool DesktopApplication::respondsTo(const QString& name) const {
    return appCommands().count(name) > 0;
}

// Decides whether a command can be chosen now, and for the two toggles also rewrites the menu
// item's text. Names without a rule here are enabled.
bool DesktopApplication::validate(const Command& command) const {
    const QString& name = command.name;
    if (name == u"goTo:") {
        return app_->readyAndSignedIn();
    }
    if (name == u"addFiles:" || name == u"addFolder:") {
        return app_->readyAndSignedIn() && uploads();
    }
    if (name == u"checkForUpdates:") {
        return UpdateController::shared()->canCheck();
    }
    if (isWindowCommand(name)) {
        QWidget* window = QApplication::activeWindow();
        // The two toggles name what choosing them will do, asked each time their menu opens.
        if (auto* action = qobject_cast<QAction*>(command.sender)) {
            if (name == u"performZoom:") {
                action->setText(window && window->isMaximized() ? QStringLiteral("Unmaximize")
                                                                : QStringLiteral("Maximize"));
            } else if (name == u"toggleFullScreen:") {
                action->setText(window && window->isFullScreen() ? QStringLiteral("Exit Full Screen")
                                                                 : QStringLiteral("Enter Full Screen"));
            }
        }
        return window != nullptr;
    }
    return true;
}

void DesktopApplication::perform(const Command& command) {
    const QString& name = command.name;
    if (name == u"showSettings:") {
        showSettings(0);
    } else if (name == u"showUploadSettings:") {
        showSettings(1);
    } else if (name == u"showAISettings:") {
        // The assistant's notice when AI is off: the pane whose switch turns it on.
        showSettings(2);
    } else if (name == u"showUploads:") {
        app_->showUploads();
    } else if (name == u"newChat:") {
        app_->openChat(std::nullopt);
    } else if (name == u"searchChats:") {
        app_->searchChats();
    } else if (name == u"goTo:") {
        goTo(command);
    } else if (name == u"checkForUpdates:") {
        UpdateController::shared()->checkForUpdates();
    } else if (name == u"openHelp:") {
        openLink(KORVANE_HELP_URL, QApplication::activeWindow());
    } else if (name == u"revealLogs:") {
        (void)Desktop::showInFileManager({resolvedLogDirectory()});
    } else if (name == u"terminate:") {
        (void)requestQuit();
    } else if (name == u"orderFrontStandardAboutPanel:") {
        showAbout();
    } else if (name == u"addFiles:" || name == u"addFolder:") {
        // Looked up again, because the session validate saw may have ended since; without uploads
        // the command does nothing.
        if (std::shared_ptr<UploadsSource> chooser = uploads()) {
            // The task keeps the uploads alive while the panel is open but holds the controller
            // weakly.
            app_->run([folder = name == u"addFolder:", chooser,
                       app = std::weak_ptr<AppControlling>(app_)]() -> Async<void> {
                co_await runAddPanel(folder, chooser, app);
            });
        }
    } else if (QWidget* window = QApplication::activeWindow()) {
        if (name == u"performClose:") {
            window->close();
        } else if (name == u"performMiniaturize:") {
            window->showMinimized();
        } else if (name == u"performZoom:") {
            window->isMaximized() ? window->showNormal() : window->showMaximized();
        } else if (name == u"toggleFullScreen:") {
            window->isFullScreen() ? window->showNormal() : window->showFullScreen();
        }
    }
}

// Null until a session is ready, so callers must test the result each time and not store it as
// lasting.
std::shared_ptr<UploadsSource> DesktopApplication::uploads() const {
    std::shared_ptr<SessionRuntime> runtime = app_->readyRuntime();
    return runtime ? runtime->transfers()->uploads() : nullptr;
}

void DesktopApplication::showSettings(int tab) {
    if (!settingsWindow_) {
        settingsWindow_ = makeSettingsWindow(app_);
    }
    // Tab 0 stands for no particular pane: a window that already exists keeps the pane it was on,
    // while 1 and 2 switch to theirs.
    if (tab != 0) {
        settingsWindow_->selectTab(tab);
    }
    QWidget* window = settingsWindow_->window();
    window->show();
    window->raise();
    window->activateWindow();
}

void DesktopApplication::goTo(const Command& command) {
    // The target travels as a string in the command's object. Another type, or a string that names
    // no sidebar item, is ignored and the window is not raised.
    if (command.representedObject.typeId() != QMetaType::QString) {
        return;
    }
    const std::string raw = command.representedObject.toString().toStdString();
    std::optional<SidebarItem> item = sidebarItemFromRawValue(raw);
    if (!item) {
        return;
    }
    // Choosing the current screen again leaves the selection untouched but still brings the window
    // forward.
    if (app_->selection() != *item) {
        app_->setSelection(*item);
    }
    showMainWindow();
}

void DesktopApplication::showAbout() {
    // Not modal and never run in a loop of its own: shown, and brought back when asked again.
    if (!about_) {
        about_ = new AboutBox(KORVANE_HELP_URL);
        // Qt deletes the box when it is closed. While it is open, another request finds about_ set
        // and raises the same window.
        about_->setAttribute(Qt::WA_DeleteOnClose);
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

} // namespace korvane
