/*
 * Builds the widgets for the sidebar's items and for the sign-in phase. makeScreen picks a maker
 * by item; the maker takes the models it needs from the run or the application controller, fills a
 * set of hooks for what the screen asks of the outside, and returns a new widget for the caller to
 * place. The shared hook makers hold the application controller weakly and lock it on each call,
 * so a screen does not keep it alive and a late call does nothing. Where a maker finds its store
 * or uploads source missing, a PlaceholderScreen with the item's symbol and name stands in.
 */
#include "KorvaneApp/Shell/ScreenFactory.h"

#include "Base/Error.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/RunLocalCatalog.h"
#include "KorvaneApp/App/RunThumbnails.h"
#include "KorvaneApp/App/RuntimeTransfers.h"
#include "KorvaneApp/App/SessionRuntime.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneApp/AssistantScreen/TobrinScreen.h"
#include "KorvaneApp/CameraScreen/CameraAlbumView.h"
#include "KorvaneApp/CameraScreen/CameraConnectPage.h"
#include "KorvaneApp/CameraScreen/CameraControlsPage.h"
#include "KorvaneApp/CameraScreen/CameraDirectoryChooser.h"
#include "KorvaneApp/CameraScreen/CameraHubPage.h"
#include "KorvaneApp/CameraScreen/CameraInfoPage.h"
#include "KorvaneApp/CameraScreen/CameraLiveViewPage.h"
#include "KorvaneApp/CameraScreen/CameraPhotoDetailPage.h"
#include "KorvaneApp/CameraScreen/CameraRootView.h"
#include "KorvaneApp/CameraScreen/CameraSheets.h"
#include "KorvaneApp/CameraScreen/CameraShootingSettingsPage.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/Journeys/JourneysListModel.h"
#include "KorvaneApp/JourneysScreen/AddToJourneySheet.h"
#include "KorvaneApp/JourneysScreen/JourneyPage.h"
#include "KorvaneApp/JourneysScreen/JourneysScreen.h"
#include "KorvaneApp/Library/JourneyPickerModel.h"
#include "KorvaneApp/LibraryScreen/LibraryScreen.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailAndPreview.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailNavigation.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosView.h"
#include "KorvaneApp/LocalPhotosScreen/LocalThumbnailLoader.h"
#include "KorvaneApp/Profile/ProfileModels.h"
#include "KorvaneApp/Profile/ProfileService.h"
#include "KorvaneApp/ProfileScreen/ProfileImagePicker.h"
#include "KorvaneApp/ProfileScreen/ProfileView.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ErrorCenter.h"
#include "KorvaneApp/Shell/MainWindowController.h"
#include "KorvaneApp/Shell/ShellRules.h"
#include "KorvaneApp/Shell/ShellSymbols.h"
#include "KorvaneApp/Shell/UploadShellFactory.h"
#include "KorvaneApp/SignInScreen/SignInView.h"
#include "KorvaneApp/Spots/PlaceLookup.h"
#include "KorvaneApp/Spots/SpotsLoaders.h"
#include "KorvaneApp/SpotsScreen/SpotsScreen.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "KorvaneApp/UploadsScreen/UploadsView.h"
#include "KorvaneApp/VideosScreen/VideosScreen.h"
#include "KorvaneApp/Widgets/AddPanel.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "UI/SystemColor.h"

#include <QApplication>
#include <QPainter>
#include <QUrl>

namespace korvane {

// The name goes through thisComputerWording once, before it is stored, so the object name, the
// accessible name and the painted heading agree.
PlaceholderScreen::PlaceholderScreen(std::string name, std::string symbol, QWidget* parent)
    : QWidget(parent)
    , name_(thisComputerWording(QString::fromStdString(name)).toStdString())
    , symbol_(std::move(symbol)) {
    setObjectName(QString::fromStdString(name_));
    setAccessibleName(QString::fromStdString(name_));
    setFocusPolicy(Qt::ClickFocus);
}

void PlaceholderScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Brand::background().resolve(this));
    const QColor secondary = SystemColor::secondaryLabel().resolve(this);
    const QPointF centre = QRectF(rect()).center();
    // Without an image for the symbol only the name is drawn, at the same place as with one.
    if (auto image = shellSymbol(symbol_, 34)) {
        const QSizeF size = image->size();
        // The image is centred across and its lower edge lies 12 above the middle; the name starts
        // at the middle. In a widget of 600 × 400 an image of 34 × 34 is painted at x = 300 - 17 =
        // 283 and y = 200 - 34 - 12 = 154, and so ends at 188.
        image->paint(painter,
                     QRectF(centre.x() - size.width() / 2, centre.y() - size.height() - 12, size.width(),
                            size.height()),
                     secondary);
    }
    QFont font = Brand::textStyleFont(TextStyle::title2, FontWeight::semibold()).qfont();
    painter.setFont(font);
    painter.setPen(SystemColor::label().resolve(this));
    painter.drawText(QRectF(0, centre.y(), width(), 40), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromStdString(name_));
}

namespace {

// The application controller's side of a screen's hooks, each doing nothing once it has gone:
// the pending route and its clearing, a route shown, and the assistant handed photos or a
// journey with a new chat opened.
std::function<std::optional<ScreenRoute>()> pendingRouteOf(std::weak_ptr<AppController> weakApp) {
    // Reading leaves the route pending. A screen clears it through the separate hook below once it
    // has dealt with it; no route and no controller look the same to the screen.
    return [weakApp]() -> std::optional<ScreenRoute> {
        auto app = weakApp.lock();
        return app ? app->pendingRoute() : std::nullopt;
    };
}
std::function<void()> clearPendingRouteOf(std::weak_ptr<AppController> weakApp) {
    return [weakApp] {
        // The route is written only when there is one to clear, so that a needless call does not
        // touch the controller's state.
        if (auto app = weakApp.lock(); app && app->pendingRoute()) {
            app->setPendingRoute(std::nullopt);
        }
    };
}
std::function<void(ScreenRoute)> showRouteOf(std::weak_ptr<AppController> weakApp) {
    return [weakApp](ScreenRoute route) {
        if (auto app = weakApp.lock()) {
            app->showRoute(std::move(route));
        }
    };
}
std::function<void(TobrinHandoff)> askTobrinOf(std::weak_ptr<AppController> weakApp) {
    return [weakApp](TobrinHandoff handoff) {
        if (auto app = weakApp.lock()) {
            // The handoff is stored before the chat is opened, so that it is already in place for
            // whatever openChat brings up.
            app->setTobrinHandoff(std::move(handoff));
            app->openChat(std::nullopt);
        }
    };
}

// A journey made outside the journeys screen: the screen's list asks again when next shown.
Async<std::int64_t> createJourneyOfRun(std::weak_ptr<SessionRuntime> weakRuntime, JourneyDraft draft) {
    // A run that has gone is thrown as an error to whoever awaits the result, because there is no
    // id that could stand for a failure.
    auto runtime = weakRuntime.lock();
    if (!runtime) {
        throw Error("Journeys can't be made now");
    }
    auto client = runtime->journeyClient();
    auto list = runtime->journeysList();
    // Only the client and the list are kept across the wait. Holding the run itself would keep it
    // alive for as long as the request takes.
    runtime.reset();
    const std::int64_t id = co_await client->createJourney(draft.createInput());
    // Reached only when the journey was made; if createJourney throws, the list stays as it was.
    // An active list is also fetched again at once, and that fetch is not awaited, so the new id
    // reaches the caller without waiting for it.
    list->query()->invalidate();
    if (list->active) {
        (void)list->query()->refetch();
    }
    co_return id;
}

QWidget* placeholder(SidebarItem item) {
    return new PlaceholderScreen(std::string(title(item)), std::string(symbolName(item)));
}

// The run's profile model: its one service and the background refresh of the account, which
// starts over on every account change. Taken down with the run, the service refuses what comes
// later and a load still waiting is cancelled, so none is left suspended when the run goes.
std::shared_ptr<ProfileModel> runProfile(SessionRuntime& runtime) {
    // The account observer and the disposer are registered where the model is made, not where the
    // screen is made, so opening the profile screen again does not add another pair. Both hold the
    // model weakly: they are kept by the run, and a strong hold would tie the model's life to
    // those callbacks.
    return runtime.component<ProfileModel>([](SessionRuntime& run) {
        auto model = ProfileModel::make(ProfileService::make(
            ProfileAccount::of(run.auth()), ProfileAPI::live(run.network()), GuiThread::executor()));
        std::weak_ptr<ProfileModel> weak = model;
        run.observeAccount([weak](const auto&...) {
            if (auto model = weak.lock()) {
                model->accountChanged();
            }
        });
        run.hooks()->addDisposer([weak]() -> Async<void> {
            if (auto model = weak.lock()) {
                model->service()->dispose();
                model->query()->reset();
            }
            co_return;
        });
        return model;
    });
}

} // namespace

// The chat's store belongs to the application controller and not to the run, and it may be
// missing; the placeholder is returned then. Past that check the run must not be null, since its
// network is taken directly.
QWidget* makeTobrinScreen(const std::shared_ptr<AppController>& app,
                          const std::shared_ptr<SessionRuntime>& runtime) {
    std::shared_ptr<TobrinStore> store = app->tobrinStore();
    if (!store) {
        return placeholder(SidebarItem::tobrin);
    }
    std::weak_ptr<AppController> weakApp = app;
    std::weak_ptr<SessionRuntime> weakRuntime = runtime;
    TobrinScreenHooks hooks;
    hooks.chat.showRoute = showRouteOf(weakApp);
    // Asked of the run on each call and not copied now; a run that has gone gives an empty host.
    hooks.chat.webHost = [weakRuntime] {
        auto runtime = weakRuntime.lock();
        return runtime ? runtime->configuration().webHost : std::string();
    };
    // There is no slug when the run has gone, when it has no sign-in service, when nobody is
    // signed in, or when the user has none. The caller can't tell these apart.
    hooks.chat.viewerSlug = [weakRuntime]() -> std::optional<std::string> {
        auto runtime = weakRuntime.lock();
        if (!runtime || !runtime->auth()) {
            return std::nullopt;
        }
        const auto& user = runtime->auth()->user();
        return user ? user->slug : std::nullopt;
    };
    hooks.network = runtime->network();
    hooks.clock = &ContinuousClock::shared();
    // The function itself is handed over, not its result, so the window is looked up when it is
    // needed and may be a null pointer then.
    hooks.mainWindow = visibleMainWindow;
    return new TobrinScreen(std::move(store), std::move(hooks));
}
namespace {

// The application controller's error centre for a screen's part that keeps a reporter: the
// controller may go first, and then nothing is reported.
class WeakAppErrors final : public QObject, public ErrorReporter {
public:
    // Being a QObject lets the reporter be given a screen or page as its parent, which then
    // deletes it. Until that is done the code that made it owns it.
    explicit WeakAppErrors(std::weak_ptr<AppController> app)
        : app_(std::move(app)) {}
    void report(std::exception_ptr error, std::string message, ErrorCenterScope scope) override {
        if (auto app = app_.lock()) {
            app->errors().report(std::move(error), std::move(message), scope);
        }
    }

private:
    std::weak_ptr<AppController> app_;
};

} // namespace

QWidget* makeLibraryScreen(const std::shared_ptr<AppController>& app,
                           const std::shared_ptr<SessionRuntime>& runtime) {
    // The run's one library model: its pages, filter and selection outlive the screen, and the
    // viewer and the inspector share its detail store.
    auto model = runtime->library();
    std::weak_ptr<AppController> weakApp = app;
    LibraryScreenHooks hooks;
    hooks.pendingRoute = pendingRouteOf(weakApp);
    hooks.clearPendingRoute = clearPendingRouteOf(weakApp);
    hooks.showRoute = showRouteOf(weakApp);
    // The text is already fit to show, so it is reported with a null exception and does not pass
    // through describeError.
    hooks.reportFailure = [weakApp](std::string text) {
        if (auto app = weakApp.lock()) {
            app->errors().report(nullptr, std::move(text), ErrorCenterScope::data);
        }
    };
    hooks.viewer.askTobrin = askTobrinOf(weakApp);
    // This copies the hook set above, so hooks.showRoute has to be filled in first; copied earlier
    // it would be an empty function.
    hooks.viewer.showRoute = hooks.showRoute;
    // The toolbar's Add Files: the uploads take what is chosen.
    std::weak_ptr<UploadsSource> weakUploads =
        runtime->transfers() ? runtime->transfers()->uploads() : std::shared_ptr<UploadsSource>();
    // Nothing happens unless both the controller and the uploads source are still there. The task
    // then holds the source strongly, so it lasts until the panel is done, but goes on holding the
    // controller weakly.
    hooks.addFiles = [weakApp, weakUploads] {
        auto uploads = weakUploads.lock();
        if (auto app = weakApp.lock(); app && uploads) {
            app->run([uploads, weakApp]() -> Async<void> { co_await runAddPanel(false, uploads, weakApp); });
        }
    };
    LibrarySelectionHooks selection;
    // Here the handoff and the opening of the chat are two hooks, where askTobrinOf joins them in
    // one. The selection decides when each is called.
    selection.setTobrinHandoff = [weakApp](TobrinHandoff handoff) {
        if (auto app = weakApp.lock()) {
            app->setTobrinHandoff(std::move(handoff));
        }
    };
    selection.openChat = [weakApp] {
        if (auto app = weakApp.lock()) {
            app->openChat(std::nullopt);
        }
    };
    std::weak_ptr<SessionRuntime> weakRuntime = runtime;
    // Each call makes a new picker model, so a choice made in one sheet does not carry over to the
    // next. The result is null once the run has gone.
    selection.makePicker = [weakRuntime]() -> std::shared_ptr<JourneyPickerModel> {
        auto runtime = weakRuntime.lock();
        return runtime ? JourneyPickerModel::make(runtime->network()) : nullptr;
    };
    // The journeys screen's sheet, handed in here: screens do not include each other.
    selection.makeAddToJourneySheet =
        [weakRuntime](std::shared_ptr<JourneyPickerModel> picker, std::vector<std::int64_t> ids,
                      std::function<void(const JourneyAddResult&)> done) -> QDialog* {
        // Made through createJourneyOfRun and not the client directly, because the journeys
        // screen's list has to learn of a journey made from here.
        AddToJourneySheet::CreateJourney create = [weakRuntime](JourneyDraft draft) {
            return createJourneyOfRun(weakRuntime, std::move(draft));
        };
        return new AddToJourneySheet(std::move(picker), std::move(ids), std::move(done),
                                     ContinuousClock::shared(), Text::Locale::current(), nullptr,
                                     std::move(create));
    };
    // The error centre reached through the controller while it lasts, kept by the screen.
    auto* errors = new WeakAppErrors(weakApp);
    // The selection keeps a plain pointer, so the reporter has to live as long as the screen that
    // holds these hooks.
    selection.errors = errors;
    hooks.selection = std::move(selection);
    auto* screen = new LibraryScreen(model, std::move(hooks), ContinuousClock::shared());
    // The reporter is made before the screen, whose hooks point to it, and so can be given its
    // parent only now. Qt deletes child objects after the screen's own members have gone, which
    // keeps the pointer good through the screen's destruction.
    errors->setParent(screen);
    return screen;
}
QWidget* makeJourneysScreen(const std::shared_ptr<AppController>& app,
                            const std::shared_ptr<SessionRuntime>& runtime) {
    // The run's client and list: the list keeps its pages and keyword while the screen comes and
    // goes, and forgets them when the account changes.
    auto client = runtime->journeyClient();
    auto list = runtime->journeysList();
    std::weak_ptr<AppController> weakApp = app;
    JourneysScreenHooks hooks;
    // The screen's own journeys go straight to the client; createJourneyOfRun, which also marks
    // the list as out of date, serves the sheets opened elsewhere.
    hooks.createJourney = [client](JourneyDraft draft) { return client->createJourney(draft.createInput()); };
    std::weak_ptr<SessionRuntime> weakRuntime = runtime;
    // Called with a journey's id to make its page. The page shares the client, gets hooks of its
    // own and takes over the changed callback; the controller and the run are held weakly, since
    // the screen keeps this maker for as long as it lives.
    hooks.makePage = [client, weakApp, weakRuntime](std::int64_t journeyId,
                                                    std::function<void(bool)> changed) -> QWidget* {
        JourneyPageHooks page;
        page.showRoute = [weakApp](ScreenRoute route) {
            if (auto app = weakApp.lock()) {
                app->showRoute(std::move(route));
            }
        };
        page.askTobrin = [weakApp](std::string id) {
            if (auto app = weakApp.lock()) {
                app->setTobrinHandoff(TobrinHandoff::journey(std::move(id)));
                app->openChat(std::nullopt);
            }
        };
        // The page gives the error and a fallback text, and the message shown is worked out here,
        // only while there is a controller to report it to.
        page.report = [weakApp](std::exception_ptr error, std::string fallback) {
            if (auto app = weakApp.lock()) {
                app->errors().report(error, describeError(error, fallback), ErrorCenterScope::data);
            }
        };
        // Without a run or a sign-in service there is no link. With nobody signed in the slug is
        // passed on empty, and journeyShareLink decides what comes of that.
        page.shareLink = [weakRuntime](std::int64_t id) -> std::optional<std::string> {
            auto runtime = weakRuntime.lock();
            if (!runtime || !runtime->auth()) {
                return std::nullopt;
            }
            const auto& user = runtime->auth()->user();
            return journeyShareLink(runtime->configuration().webHost, user ? user->slug : std::nullopt, id);
        };
        return new JourneyPage(journeyId, client, std::move(page), std::move(changed));
    };
    hooks.pendingRoute = pendingRouteOf(weakApp);
    hooks.clearPendingRoute = clearPendingRouteOf(weakApp);
    return new JourneysScreen(list, std::move(hooks), ContinuousClock::shared());
}
QWidget* makeVideosScreen(const std::shared_ptr<AppController>& app,
                          const std::shared_ptr<SessionRuntime>& runtime) {
    // The run's one videos model: its pages, choice and details outlive the screen.
    std::weak_ptr<AppController> weakApp = app;
    VideosScreenHooks hooks;
    hooks.pendingRoute = pendingRouteOf(weakApp);
    hooks.clearPendingRoute = clearPendingRouteOf(weakApp);
    hooks.showRoute = showRouteOf(weakApp);
    hooks.askTobrin = askTobrinOf(weakApp);
    // The player gets copies of the two hooks above, so these must be set first; a route or a
    // question then goes the same way from the list and from the player.
    hooks.player.askTobrin = hooks.askTobrin;
    hooks.player.showRoute = hooks.showRoute;
    std::shared_ptr<UploadsSource> uploads = runtime->transfers() ? runtime->transfers()->uploads() : nullptr;
    std::weak_ptr<UploadsSource> weakUploads = uploads;
    // The pointer leads to the state the source hands out, and the lock on the source ends with
    // this call. It is meant to be read at once and asked for again, not kept; it is null once the
    // source has gone.
    hooks.uploads = [weakUploads]() -> const UploadQueueState* {
        auto uploads = weakUploads.lock();
        return uploads ? &uploads->state() : nullptr;
    };
    // The flag is passed on to the panel: true asks for folders, false for files. As in the
    // library, both the controller and the source must still be there.
    hooks.addFiles = [weakApp, weakUploads](bool folders) {
        auto uploads = weakUploads.lock();
        if (auto app = weakApp.lock(); app && uploads) {
            app->run([folders, uploads, weakApp]() -> Async<void> {
                co_await runAddPanel(folders, uploads, weakApp);
            });
        }
    };
    hooks.beep = [] { QApplication::beep(); };
    return new VideosScreen(*app, runtime->videosModel(), std::move(hooks));
}
QWidget* makeSpotsScreen(const std::shared_ptr<AppController>& app,
                         const std::shared_ptr<SessionRuntime>& runtime) {
    // The models belong to the run, not to the screen: the map keeps its region and pins while
    // the screen comes and goes, and an account change empties both.
    auto places =
        runtime->component<OfflinePlaces>([](SessionRuntime&) { return std::make_shared<OfflinePlaces>(); });
    auto model = runtime->component<SpotsMapModel>([](SessionRuntime& run) {
        auto model =
            std::make_shared<SpotsMapModel>(liveSpotsMapLoaders(run.network()), ContinuousClock::shared(),
                                            std::chrono::milliseconds(250), describeError);
        std::weak_ptr<SpotsMapModel> weak = model;
        // Called with the user of the account now in force: reset gets true when somebody is
        // signed in and false when nobody is.
        run.observeAccount([weak](const std::optional<SignedInUser>& user) {
            if (auto model = weak.lock()) {
                model->reset(user.has_value());
            }
        });
        return model;
    });
    std::weak_ptr<SessionRuntime> weakRuntime = runtime;
    auto inspector = runtime->component<SpotInspectorModel>([places, weakRuntime](SessionRuntime& run) {
        // The inspector belongs to the run, and its loaders keep this function. A strong hold on
        // the run in here would close a circle, run to inspector to loaders to run, and none of
        // them would ever be freed.
        SlugProvider slug = [weakRuntime]() -> std::optional<std::string> {
            auto runtime = weakRuntime.lock();
            if (!runtime || !runtime->auth()) {
                return std::nullopt;
            }
            const auto& user = runtime->auth()->user();
            return user ? user->slug : std::nullopt;
        };
        auto model = std::make_shared<SpotInspectorModel>(
            liveSpotInspectorLoaders(run.network(), slug, places),
            [] { return std::chrono::system_clock::now(); }, describeError);
        std::weak_ptr<SpotInspectorModel> weak = model;
        // The choice is dropped on an account change, so that a spot picked under one account is
        // not left selected under the next.
        run.observeAccount([weak](const auto&...) {
            if (auto model = weak.lock()) {
                model->select(std::nullopt);
            }
        });
        return model;
    });
    std::weak_ptr<AppController> weakApp = app;
    SpotsScreenHooks hooks;
    hooks.pendingRoute = pendingRouteOf(weakApp);
    hooks.clearPendingRoute = clearPendingRouteOf(weakApp);
    hooks.askTobrin = askTobrinOf(weakApp);
    hooks.showRoute = showRouteOf(weakApp);
    hooks.webHost = [weakRuntime] {
        auto runtime = weakRuntime.lock();
        return runtime ? runtime->configuration().webHost : std::string();
    };
    // "Open in Maps" and the spot's page: a missing browser is said in the window.
    hooks.openURL = [](const std::string& url) { openLink(url, nullptr); };
    // The same object that the inspector's loaders were given, so the screen and the inspector
    // look places up in one and the same store.
    hooks.places = places;
    hooks.map = TileMapView::configured();
    return new SpotsScreen(model, inspector, std::move(hooks));
}

// The screen, its shell and its thumbnails all work on the run's one uploads source; without a
// source there is nothing to show and the placeholder is returned.
QWidget* makeUploadScreen(const std::shared_ptr<AppController>& app,
                          const std::shared_ptr<SessionRuntime>& runtime) {
    std::shared_ptr<UploadsSource> uploads = runtime->transfers()->uploads();
    if (!uploads) {
        return placeholder(SidebarItem::upload);
    }
    return new UploadsView(uploads, makeUploadShell(app, runtime, uploads), runUploadThumbnails(*runtime));
}
// This screen needs the concrete TransfersModel and not just an uploads source. The cast gives
// null both when there is no source and when the source is of another type, and either way the
// placeholder is returned.
QWidget* makeLocalPhotosScreen(const std::shared_ptr<AppController>& app,
                               const std::shared_ptr<SessionRuntime>& runtime) {
    auto transfers = std::dynamic_pointer_cast<TransfersModel>(runtime->transfers()->uploads());
    if (!transfers) {
        return placeholder(SidebarItem::localPhotos);
    }
    auto service = runLocalCatalog(*runtime, transfers, presentLocalPreview, closeLocalPreview);
    std::weak_ptr<AppController> weakApp = app;
    LocalPhotosShell shell;
    shell.report = [weakApp](std::exception_ptr error, std::string fallback) {
        if (auto app = weakApp.lock()) {
            app->errors().report(error, describeError(error, fallback), ErrorCenterScope::localCatalog);
        }
    };
    // The selection is written only when another screen is shown, so asking for the uploads while
    // they are on show changes nothing.
    shell.showUploads = [weakApp] {
        if (auto app = weakApp.lock(); app && app->selection() != SidebarItem::upload) {
            app->setSelection(SidebarItem::upload);
        }
    };
    // One loader for the grid and the detail: one cache of previews, one set of failed ones.
    auto loader = std::make_shared<LocalThumbnailLoader>(service);
    // The hooks are made before the view they need a window from, so they share this holder, which
    // is filled once the view exists. Before that, and again after the view is deleted, the
    // pointer in it is null and the hooks get no window.
    auto screen = std::make_shared<QPointer<QWidget>>();
    auto hooks = makeLocalPhotosDetailAndPreview(
        shell, service, loader, ContinuousClock::shared(),
        [screen]() -> QWidget* { return *screen ? (*screen)->window() : nullptr; });
    // The shell is moved from only here, after the call above has been given it; the other way
    // round that call would receive hooks already emptied.
    auto* controller =
        new LocalPhotosView(std::move(shell), service, localTileImages(loader, service), std::move(hooks));
    *screen = controller;
    return controller;
}
// Goes through the application's top-level widgets and takes the one that a MainWindowController
// names as its own window. Dialogs and other windows carry no controller and are passed over. A
// main window that was closed is only hidden, so it doesn't count either, and the result is null
// until it is shown again.
QWidget* visibleMainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* controller = MainWindowController::of(window);
            controller && controller->window() == window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}
// The directory chooser is given the window lookup and not a window, so that it opens over the
// main window on show when the question comes up, which may be long after the model was made.
std::shared_ptr<CameraModel> runCameraModel(SessionRuntime& runtime) {
    return runtime.cameraModel([] { return chooseDirectory(visibleMainWindow); });
}
QWidget* makeCameraScreen(const std::shared_ptr<AppController>& app,
                          const std::shared_ptr<SessionRuntime>& runtime) {
    auto model = runCameraModel(*runtime);
    std::weak_ptr<AppController> weakApp = app;
    // Each page reports through a reporter of its own, which goes with the page.
    const auto reporting = [weakApp](auto make) {
        // Turns a maker that needs a reporter into one that takes no arguments. The page takes the
        // reporter by reference, so the reporter is made first and becomes the page's child
        // afterwards; each call makes a new pair.
        return [weakApp, make]() -> QWidget* {
            auto* errors = new WeakAppErrors(weakApp);
            QWidget* page = make(*errors);
            errors->setParent(page);
            return page;
        };
    };
    // The pages' questions go to the camera's confirm sheet over the page that asks.
    const auto confirm = [](QWidget* from, CameraConfirmation question, std::function<Async<void>()> action) {
        // The question arrives by value, so its fields can be moved out one by one into the sheet.
        return CameraConfirmSheet::confirm(from, std::move(question.title), std::move(question.description),
                                           std::move(question.confirm), std::move(action),
                                           std::move(question.facts));
    };
    CameraRootPages pages;
    pages.confirm = confirm;
    pages.connect =
        reporting([model](ErrorReporter& errors) { return new CameraConnectPage(errors, model); });
    pages.controls = reporting(
        [model, confirm](ErrorReporter& errors) { return new CameraControlsPage(errors, model, confirm); });
    // The hub and the info page take no reporter, so they are made directly and not through
    // reporting.
    pages.hub = [model] { return new CameraHubPage(model); };
    pages.info = [model] { return new CameraInfoPage(model); };
    // This page depends on an argument, which the makers from reporting do not take. A maker that
    // has captured the search is therefore built and called in one step, by the brackets at the
    // end; the photo page below does the same with its content id.
    pages.album = [reporting, model, confirm](const CameraAlbumSearch& search) {
        return reporting([model, search, confirm](ErrorReporter& errors) {
            return new CameraAlbumView(errors, model, search, confirm);
        })();
    };
    pages.settings =
        reporting([model](ErrorReporter& errors) { return new CameraShootingSettingsPage(errors, model); });
    pages.live = reporting([model](ErrorReporter& errors) { return new CameraLiveViewPage(errors, model); });
    pages.photo = [reporting, model](const std::string& contentId) {
        return reporting([model, contentId](ErrorReporter& errors) {
            return new CameraPhotoDetailPage(errors, model, contentId);
        })();
    };
    return new CameraRootView(model, std::move(pages));
}
QWidget* makeProfileScreen(const std::shared_ptr<AppController>&,
                           const std::shared_ptr<SessionRuntime>& runtime) {
    auto profile = runProfile(*runtime);
    std::weak_ptr<SignInService> auth = runtime->auth();
    std::weak_ptr<ProfileModel> weak = profile;
    // One picker at a time, for the account it was opened for: closed when the page is about to
    // show another account or nobody.
    struct Picker {
        // Becomes null by itself when the sheet is deleted, so it also tells whether a picker is
        // open. accountID has a meaning only while it is set.
        QPointer<ProfileImagePickerController> sheet;
        std::string accountID;
    };
    auto picker = std::make_shared<Picker>();
    auto screen = std::make_shared<QPointer<QWidget>>();
    ProfileScreenHooks hooks;
    // The user is asked for on each call, so the page follows a change of account; a sign-in
    // service that has gone counts as nobody signed in.
    hooks.user = [auth]() -> std::optional<SignedInUser> {
        auto live = auth.lock();
        return live ? live->user() : std::nullopt;
    };
    hooks.query = profile->query();
    hooks.setActive = [weak](bool active) {
        if (auto profile = weak.lock()) {
            profile->setActive(active);
        }
    };
    // Nothing opens while a picker is already up, before the screen is set or after it has gone,
    // once the model has gone, or when nobody is signed in. The user is read now, and the picker
    // stays tied to that account's id even if the account changes while it is open.
    hooks.openPicker = [auth, weak, picker, screen](ProfileImageKind kind) {
        auto live = auth.lock();
        auto profile = weak.lock();
        std::optional<SignedInUser> user = live ? live->user() : std::nullopt;
        if (picker->sheet || !*screen || !profile || !user) {
            return;
        }
        picker->accountID = user->id;
        // The sheet keeps the callback below, so it is given a weak hold: the sheet must not keep
        // the holder alive, and a late call finds either no holder or no sheet and does nothing.
        std::weak_ptr<Picker> weakPicker = picker;
        picker->sheet =
            openProfileImagePicker((*screen)->window(), kind, user->id, profile->service(), [weakPicker] {
                if (auto picker = weakPicker.lock(); picker && picker->sheet) {
                    picker->sheet->dismiss();
                }
            });
    };
    // A picker opened for account a stays while a is shown, and is dismissed when b or nobody is
    // shown. With no picker open the call has no effect.
    hooks.accountShown = [picker](const std::optional<SignedInUser>& user) {
        if (picker->sheet && (!user || user->id != picker->accountID)) {
            picker->sheet->dismiss();
        }
    };
    auto* controller = new ProfileView(std::move(hooks));
    *screen = controller;
    // The screen goes with the main phase (a sign-out among others) before its page may be
    // rebuilt: its picker goes with it rather than stay over the next phase.
    QObject::connect(controller, &QObject::destroyed, [picker] {
        // Qt sends destroyed after the view's own members, its hooks among them, have gone. The
        // connection holds the picker strongly, so it can still be reached here.
        if (picker->sheet) {
            picker->sheet->dismiss();
        }
    });
    return controller;
}

QWidget* makeScreen(SidebarItem item, const std::shared_ptr<AppController>& app,
                    const std::shared_ptr<SessionRuntime>& runtime) {
    // There is no default case, so a compiler can warn when an item is added to the enumeration
    // without a maker.
    switch (item) {
    case SidebarItem::tobrin:
        return makeTobrinScreen(app, runtime);
    case SidebarItem::library:
        return makeLibraryScreen(app, runtime);
    case SidebarItem::journeys:
        return makeJourneysScreen(app, runtime);
    case SidebarItem::videos:
        return makeVideosScreen(app, runtime);
    case SidebarItem::spots:
        return makeSpotsScreen(app, runtime);
    case SidebarItem::upload:
        return makeUploadScreen(app, runtime);
    case SidebarItem::localPhotos:
        return makeLocalPhotosScreen(app, runtime);
    case SidebarItem::camera:
        return makeCameraScreen(app, runtime);
    case SidebarItem::profile:
        return makeProfileScreen(app, runtime);
    }
    // Reached only by a value that none of the cases names; the caller still gets a widget and not
    // a null pointer.
    return placeholder(item);
}

// The controller goes unused; the parameter is there because RootView::makeSignIn, which is set to
// this function by default, passes one. The run must not be null.
QWidget* makeSignInScreen(const std::shared_ptr<AppController>&,
                          const std::shared_ptr<SessionRuntime>& runtime) {
    return new SignInView(runtime->auth(), runtime->configuration().webHost);
}

} // namespace korvane
