#include "KorvaneApp/Entry/ThisComputerSurfaces.h"

#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/RunThumbnails.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ThisComputerPreferences.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/Surfaces/LauncherEntryController.h"
#include "KorvaneApp/Surfaces/TrayIconController.h"
#include "KorvaneApp/Surfaces/UploadIslandController.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "KorvaneHome/logging/KorvaneLogger.h"

#include <exception>
#include <utility>

namespace korvane {

namespace {

constexpr const char* couldNotAdd = "Couldn\u2019t add these files";

} // namespace

IncomingFiles::Hooks ThisComputerSurfaces::incomingHooks(std::weak_ptr<AppController> weak) {
    IncomingFiles::Hooks hooks;
    hooks.isReady = [weak] {
        std::shared_ptr<AppController> app = weak.lock();
        return app && app->readyAndSignedIn();
    };
    hooks.upload = [weak](QList<QUrl> urls) {
        std::shared_ptr<AppController> app = weak.lock();
        if (!app) {
            return;
        }
        std::shared_ptr<SessionRuntime> runtime = app->readyRuntime();
        if (!runtime) {
            return;
        }
        app->showUploads();
        // Added in a task of its own, so the hook returns at once; a refusal becomes the
        // uploads' notice.
        if (auto model = std::dynamic_pointer_cast<TransfersModel>(runtime->transfers()->uploads())) {
            TransfersModel::incomingUpload(model)(std::move(urls));
        }
    };
    hooks.askTobrin = [weak](QList<QUrl> urls) {
        std::shared_ptr<AppController> app = weak.lock();
        if (!app) {
            return;
        }
        std::vector<std::string> values;
        for (const QUrl& url : urls) {
            values.push_back(url.toString(QUrl::FullyEncoded).toStdString());
        }
        app->setTobrinHandoff(TobrinHandoff::files(std::move(values)));
        app->openChat(std::nullopt);
    };
    hooks.refuse = [weak](std::string text) {
        std::shared_ptr<AppController> app = weak.lock();
        if (!app) {
            return;
        }
        app->showUploads();
        std::exception_ptr error = std::make_exception_ptr(UploadErrorText(std::move(text)));
        app->errors().report(error, describeError(error, couldNotAdd), ErrorCenterScope::uploads);
    };
    return hooks;
}

UploadsLookup ThisComputerSurfaces::uploadsLookup(std::weak_ptr<AppController> weak) {
    return [weak]() -> UploadsSource* {
        std::shared_ptr<AppController> app = weak.lock();
        if (!app) {
            return nullptr;
        }
        // Read observably, so a loop calling this runs again when the start-up state changes
        // (a rebuilt run's model is found on the next run).
        const AppController::Startup& startup = app->startup();
        if (startup.kind != AppController::Startup::Kind::ready || !startup.runtime) {
            return nullptr;
        }
        return startup.runtime->transfers()->uploads().get();
    };
}

ThisComputerSurfaces::ThisComputerSurfaces(std::shared_ptr<AppController> app,
                                           ThisComputerPreferences& preferences, bool allowsUploadIsland,
                                           std::function<void()> quit)
    : ThisComputerSurfaces(std::move(app), preferences, allowsUploadIsland, std::move(quit),
                           ContinuousClock::shared()) {}

ThisComputerSurfaces::ThisComputerSurfaces(std::shared_ptr<AppController> app,
                                           ThisComputerPreferences& preferences, bool allowsUploadIsland,
                                           std::function<void()> quit, Clock& clock)
    : app_(std::move(app))
    , preferences_(preferences)
    , allowsUploadIsland_(allowsUploadIsland)
    , clock_(clock)
    , incoming_(incomingHooks(app_))
    , services_(incoming_, [this, weak = std::weak_ptr<AppController>(app_)](std::string text) {
        // Kept in the log as well: the box is gone once answered.
        if (std::shared_ptr<AppController> app = weak.lock(); app && app->logger()) {
            app->logger()->info("refused the files handed in",
                                {{"event", "files.refused"}, {"reason", text}});
        }
        FileManagerActions::showWarning(lifetime_, std::move(text));
    }) {
    std::weak_ptr<AppController> weak = app_;
    UploadsLookup source = uploadsLookup(weak);
    launcherEntry_ = LauncherEntryController::make(
        {
            .source = source,
            .showsProgress = [&preferences] { return preferences.showsLauncherProgress(); },
        },
        clock_);
    trayIcon_ = TrayIconController::make(
        TrayMenu::Hooks{
            .source = source,
            .openUploads =
                [weak] {
                    if (std::shared_ptr<AppController> app = weak.lock()) {
                        app->showUploads();
                    }
                },
            .report =
                [weak](std::exception_ptr error, std::string title) {
                    if (std::shared_ptr<AppController> app = weak.lock()) {
                        app->errors().report(error, describeError(error, title), ErrorCenterScope::uploads);
                    }
                },
            .quit = std::move(quit),
            .confirm = TrayMenu::confirmPauseNow,
        },
        clock_);
}

ThisComputerSurfaces::~ThisComputerSurfaces() {
    for (Observing& observer : observers_) {
        observer.cancel();
    }
    if (uploadIsland_) {
        uploadIsland_->stop();
    }
}

void ThisComputerSurfaces::start() {
    trayIcon_->install();
    launcherEntry_->start();
    std::weak_ptr<AppController> weak = app_;
    // The tray switch: the icon stays installed while hidden, so showing it again brings back
    // the same icon and menu.
    observers_.emplace_back([this] {
        const bool shows = preferences_.showsTrayIcon();
        if (trayIcon_->isVisible() != shows) {
            trayIcon_->setVisible(shows);
        }
    });
    // The island switch. Making the island inside this loop also records what the new
    // controller reads while starting; a re-run for those finds the island in place and does
    // nothing.
    observers_.emplace_back(
        [this] { setUploadIslandEnabled(preferences_.showsUploadIsland() && allowsUploadIsland_); });
    // Files that arrive while starting or signed out wait, and go out in arrival order as soon
    // as someone is signed in; the reads of the start-up state and the sign-in status make the
    // loop run again on either.
    observers_.emplace_back([this, weak] {
        std::shared_ptr<AppController> app = weak.lock();
        if (app && app->readyAndSignedIn()) {
            incoming_.flush();
        }
    });
}

void ThisComputerSurfaces::stop() {
    for (Observing& observer : observers_) {
        observer.cancel();
    }
    observers_.clear();
    setUploadIslandEnabled(false);
    launcherEntry_->stop();
}

void ThisComputerSurfaces::mainWindowChanged() {
    if (uploadIsland_) {
        uploadIsland_->focusedWindowChanged();
    }
}

void ThisComputerSurfaces::setUploadIslandEnabled(bool enabled) {
    if (enabled && !uploadIsland_) {
        std::weak_ptr<AppController> weak = app_;
        uploadIsland_ = UploadIslandController::make(
            {
                .source = uploadsLookup(weak),
                .showUploads =
                    [weak] {
                        if (std::shared_ptr<AppController> app = weak.lock()) {
                            app->showUploads();
                        }
                    },
                .thumbnails = [weak]() -> UploadIslandThumbnailView::Loader {
                    std::shared_ptr<AppController> app = weak.lock();
                    std::shared_ptr<SessionRuntime> runtime = app ? app->readyRuntime() : nullptr;
                    return runtime ? UploadIslandController::thumbnailLoader(runUploadThumbnails(*runtime))
                                   : UploadIslandThumbnailView::Loader{};
                },
                .pageShowsUploads =
                    [weak, frame = mainWindowFrame_] {
                        std::shared_ptr<AppController> app = weak.lock();
                        // The selection first: read observably, a change of screen makes the island
                        // look again.
                        return app && app->selection() == SidebarItem::upload && frame && frame();
                    },
                .ownWindow = mainWindowFrame_,
            },
            clock_);
        uploadIsland_->start();
    } else if (!enabled && uploadIsland_) {
        std::shared_ptr<UploadIslandController> uploadIsland = std::move(uploadIsland_);
        uploadIsland_.reset();
        uploadIsland->stop();
    }
}

} // namespace korvane
