/*
 * Runs a CameraRootView over a CameraModel whose session talks to a camera emulator, with small
 * named widgets in place of most pages. A test sets a route or connects, lets the loop settle, and
 * then asks shown() which page is up. The page makers count their calls in `made`, which tells a
 * page kept from a page made again. The view follows the model only as the loop runs, so each
 * check comes after settle() or a helper that calls it.
 */
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraTestSupport.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraHeaderBar.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraRootView.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/TemporaryDirectory.h"

#include <QApplication>
#include <QDir>
#include <chrono>
#include <map>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

// A page of the test's: which maker made it and, for the album, the searches it was given.
class MadePage : public QWidget, public CameraAlbumPageView {
public:
    MadePage(std::string what, CameraAlbumSearch search)
        : what(std::move(what))
        , search_(std::move(search)) {}
    const CameraAlbumSearch& search() const override { return search_; }
    // The count lets a test tell a search handed to this page from a new page made with that
    // search.
    void applySearch(CameraAlbumSearch search) override {
        search_ = std::move(search);
        ++applied;
    }

    std::string what;
    int applied = 0;

private:
    CameraAlbumSearch search_;
};

// Only the album's page stands for an album page; the others are plain pages.
class PlainPage : public QWidget {
public:
    explicit PlainPage(std::string what)
        : what(std::move(what)) {}
    std::string what;
};

// Members are destroyed in reverse order, so the view and the model go before the emulator, the
// clock and the folder they were set up with.
struct CameraRootTest : GuiThreadFixture {
    // Authentication starts off, so connect() works without a password; the failure test turns it
    // on.
    fixtures::CameraEmulator emulator{{.authentication = false}};
    std::shared_ptr<ManualClock> sessionClock = std::make_shared<ManualClock>(loop.settler());
    fixtures::TemporaryDirectory home;
    KorvaneLogger logger{LogLevel::debug, {}, {}, std::make_shared<MemoryLogDestination>()};
    std::shared_ptr<CameraModel> model;
    // Calls per maker, keyed by the page's name; a photo's key holds its id, as in "photo X".
    std::map<std::string, int> made;
    std::unique_ptr<CameraRootView> root;

    void SetUp() override {
        model = CameraModel::make(
            CameraConnectionsStore(home / "cameras.json"), logger,
            fixtures::sessionDependencies(
                [](const CameraClientOptions& options) { return makeClient(options); }, sessionClock),
            {.serviceBase = &loop});
        // The inner lambda keeps the bare pointer, so `what` must outlive the view; the string
        // literals below do. It also keeps `this`, as the album and photo makers do.
        const auto plain = [this](const char* what) {
            return [this, what]() -> QWidget* {
                ++made[what];
                return new PlainPage(what);
            };
        };
        CameraRootPages pages;
        pages.connect = plain("connect");
        pages.hub = plain("hub");
        pages.live = plain("live");
        pages.info = plain("info");
        pages.album = [this](const CameraAlbumSearch& search) -> QWidget* {
            ++made["album"];
            return new MadePage("album", search);
        };
        pages.photo = [this](const std::string& id) -> QWidget* {
            ++made["photo " + id];
            return new PlainPage("photo " + id);
        };
        root = std::make_unique<CameraRootView>(model, std::move(pages));
        root->resize(900, 600);
        root->show();
        settle();
    }
    // Reduced motion is a static setting that would carry over into the next test, so it is turned
    // off even where it was never turned on. The view is destroyed before the model shuts down, so
    // it does not see the shutdown.
    void TearDown() override {
        AccessibilitySettings::setReduceMotion(false);
        root.reset();
        loop.run(model->shutdown());
    }

    // Work on the loop can post Qt events, and handling those can put new work on the loop, hence
    // the second run.
    void settle() {
        loop.runUntilIdle();
        QCoreApplication::sendPostedEvents();
        loop.runUntilIdle();
    }
    // The casts are dynamic_cast because the test's page classes have no Q_OBJECT macro, which
    // qobject_cast needs. A null child fails each cast and gives "?", as does a page of another
    // type.
    std::string shown() const {
        if (auto* page = dynamic_cast<PlainPage*>(root->child())) {
            return page->what;
        }
        if (auto* page = dynamic_cast<MadePage*>(root->child())) {
            return page->what;
        }
        if (dynamic_cast<CameraUnconnectedPage*>(root->child())) {
            return "unconnected";
        }
        return "?";
    }
    // A failed connection is swallowed here, so callers must check the model's phase afterwards.
    // The user name is sent only along with a password; without one both stay unset. Waiting ends
    // after 20 seconds.
    void connect(int port, std::optional<std::string> password = std::nullopt) {
        try {
            loop.run(model->service()->session().connect(
                         {.host = emulator.address(),
                          .port = port,
                          .useTLS = false,
                          .username = password ? std::optional<std::string>("camera") : std::nullopt,
                          .password = password}),
                     std::chrono::seconds(20));
        } catch (...) {
        }
        settle();
    }
};

// Walks one view through the whole cycle: home without a camera, a camera route without a camera,
// connected, and disconnected again.
TEST_F(CameraRootTest, ThePhaseAndTheRouteChooseThePageAndTheHeaderShowsOnlyWhileConnected) {
    EXPECT_EQ(shown(), "connect");
    EXPECT_FALSE(root->header()->isVisibleTo(root.get()));
    EXPECT_FALSE(root->divider()->isVisibleTo(root.get()));
    // Hiding is not the whole rule: the header must also give up its height, so that no empty
    // strip stays above the page.
    EXPECT_EQ(root->header()->height(), 0);

    model->setRoute(CameraRoute::live());
    settle();
    EXPECT_EQ(shown(), "unconnected") << "a camera page without a camera";

    model->setRoute(CameraRoute::home());
    // The route is back at home before connecting, and connect() settles at its end, so the hub is
    // the first page seen with the camera.
    connect(emulator.port());
    ASSERT_EQ(model->state().phase, CameraPhase::connected);
    EXPECT_EQ(shown(), "hub");
    EXPECT_TRUE(root->header()->isVisibleTo(root.get()));
    EXPECT_TRUE(root->divider()->isVisibleTo(root.get()));
    EXPECT_EQ(root->header()->height(), CameraRootView::headerHeight);

    model->setRoute(CameraRoute::live());
    settle();
    EXPECT_EQ(shown(), "live");
    model->setRoute(CameraRoute::settings());
    settle();
    EXPECT_TRUE(dynamic_cast<CameraPage*>(root->child()))
        << "a page the application does not have yet stands in";
    EXPECT_EQ(root->header()->name()->text(), cameraHeaderName(model->state()));

    // The header's pages and its Disconnect, which asks nothing.
    root->header()->chooseMenuPage("Overview");
    settle();
    EXPECT_EQ(model->route(), CameraRoute::home());
    EXPECT_EQ(shown(), "hub");
    root->header()->disconnect()->click();
    // The click only starts the disconnect, so the loop runs until the phase is idle; the settle
    // after it lets the view follow.
    EXPECT_TRUE(loop.runUntil([&] { return model->state().phase == CameraPhase::idle; }));
    settle();
    EXPECT_EQ(shown(), "connect");
    EXPECT_FALSE(root->header()->isVisibleTo(root.get()));
}

// Compares widget pointers and maker counts: the same pointer with a higher `applied` means the
// page was updated in place.
TEST_F(CameraRootTest, TheAlbumTakesANewSearchInPlaceAndNothingElseIsMadeAgain) {
    connect(emulator.port());
    ASSERT_EQ(model->state().phase, CameraPhase::connected);
    const CameraAlbumSearch a{std::string("sd"), std::nullopt, std::nullopt, std::nullopt};
    const CameraAlbumSearch b{std::string("sd"), std::string("100EMU"), std::nullopt, std::nullopt};

    model->setRoute(CameraRoute::album(a));
    settle();
    auto* album = dynamic_cast<MadePage*>(root->child());
    ASSERT_TRUE(album);
    model->setRoute(CameraRoute::album(a));
    settle();
    EXPECT_EQ(root->child(), album);
    // Setting an equal route again must not reach applySearch, or the page would load its content
    // once more for nothing.
    EXPECT_EQ(album->applied, 0) << "the same search loads nothing";
    model->setRoute(CameraRoute::album(b));
    settle();
    EXPECT_EQ(root->child(), album) << "the same page takes the new search";
    EXPECT_EQ(album->applied, 1);
    EXPECT_EQ(album->search(), b);
    // Three album routes were set (a, a, b), yet the maker ran once.
    EXPECT_EQ(made["album"], 1);

    // Photos are the opposite case: a new id needs a new page, so each of the two makers runs
    // once.
    model->setRoute(CameraRoute::photo("X"));
    settle();
    model->setRoute(CameraRoute::photo("Y"));
    settle();
    EXPECT_EQ(shown(), "photo Y");
    EXPECT_EQ(made["photo X"], 1);
    EXPECT_EQ(made["photo Y"], 1);

    model->setRoute(CameraRoute::home());
    settle();
    // The first hub was made when the connection came up on the home route, the second on this
    // return; pages left behind are not stored for later.
    EXPECT_EQ(made["hub"], 2) << "coming back makes a new hub";
}

TEST_F(CameraRootTest, TheNotConnectedPageTellsTheFailureAndLeadsBackToTheConnectPage) {
    // Pages show at once, so that the pictures below hold the page and not a fade.
    AccessibilitySettings::setReduceMotion(true);
    // Must come before connect(), since the wrong password is refused only while authentication is
    // on.
    emulator.setAuthentication(true);
    connect(emulator.port(), "not the password");
    ASSERT_EQ(model->state().phase, CameraPhase::failed);
    ASSERT_TRUE(model->state().message);
    // A failed phase on the home route still gives the connect page; the unconnected page needs
    // another route, hence info() next.
    EXPECT_EQ(shown(), "connect");
    model->setRoute(CameraRoute::info());
    settle();
    ASSERT_EQ(shown(), "unconnected");
    CameraNoticeView* notice = nullptr;
    // Searches all child widgets and tests each by dynamic_cast, so the check does not depend on
    // how deep in the layout the notice sits.
    for (auto* widget : root->child()->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<CameraNoticeView*>(widget)) {
            notice = found;
        }
    }
    ASSERT_TRUE(notice) << "the failure is told";
    EXPECT_EQ(notice->message(), *model->state().message);
    // The page as the user sees it, in both appearances, for looking at.
    for (auto [appearance, name] : {std::pair{AppearanceName::light, "camera-not-connected-light.png"},
                                    std::pair{AppearanceName::dark, "camera-not-connected-dark.png"}}) {
        // The appearance is set on the root and taken off again after the loop, so the steps below
        // run without the override. The pictures are only checked for being saved, not for their
        // content.
        Appearance::set(root.get(), appearance);
        settle();
        EXPECT_TRUE(
            root->grab().toImage().save(QDir(QStringLiteral(KORVANE_TEST_BINARY_DIR)).filePath(name)));
    }
    Appearance::set(root.get(), std::nullopt);

    // The button is found by its title, so changing that text in the page makes the assertion
    // below fail.
    CameraButton* connectButton = nullptr;
    for (auto* widget : root->child()->findChildren<QWidget*>()) {
        if (auto* button = dynamic_cast<CameraButton*>(widget);
            button && button->title() == "Connect a camera") {
            connectButton = button;
        }
    }
    ASSERT_TRUE(connectButton);
    connectButton->click();
    settle();
    // The button works through the model: it sets the home route, and the view then chooses the
    // connect page because the phase is still not connected.
    EXPECT_EQ(model->route(), CameraRoute::home());
    EXPECT_EQ(shown(), "connect");
}

} // namespace
