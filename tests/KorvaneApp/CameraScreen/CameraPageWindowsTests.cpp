/*
 * Opens the camera pages one after another inside a single root view and checks that none of them
 * puts up a window of its own. The screen is built with the real page classes over an emulated
 * camera, and changing the model's route is what makes the root view swap pages. After each change
 * the test lists the visible top-level widgets, where a widget shown without a parent would turn
 * up. The connect page is checked before connecting, since the other routes are visited with a
 * connected camera.
 */
#include "CameraPageSupport.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/CameraScreen/CameraAlbumView.h"
#include "KorvaneApp/CameraScreen/CameraConnectPage.h"
#include "KorvaneApp/CameraScreen/CameraControlsPage.h"
#include "KorvaneApp/CameraScreen/CameraHubPage.h"
#include "KorvaneApp/CameraScreen/CameraInfoPage.h"
#include "KorvaneApp/CameraScreen/CameraLiveParts.h"
#include "KorvaneApp/CameraScreen/CameraLiveViewControls.h"
#include "KorvaneApp/CameraScreen/CameraLiveViewPage.h"
#include "KorvaneApp/CameraScreen/CameraPhotoDetailPage.h"
#include "KorvaneApp/CameraScreen/CameraRootView.h"
#include "KorvaneApp/CameraScreen/CameraShootingSettingsPage.h"

#include <QApplication>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::CameraEmulator;

// The camera screen as the application builds it, over a camera that lists every endpoint the
// pages look for, with a card.
class CameraPageWindowsTest : public testing::CameraPageTest {
protected:
    // The base is built from the card's path, so the card must exist before the fixture does;
    // gtest runs SetUpTestSuite ahead of the first constructor.
    CameraPageWindowsTest()
        : CameraPageTest(CameraEmulator::Options{.cardFolder = card_->path(), .authentication = false}) {}
    static void SetUpTestSuite() {
        card_ = std::make_unique<testing::TemporaryDirectory>();
        CameraEmulator::makeCard(card_->path(), 1);
    }
    static void TearDownTestSuite() { card_.reset(); }
    void TearDown() override {
        // Clearing a QPointer only forgets the view and does not delete it.
        root.clear();
        settle();
        CameraPageTest::TearDown();
    }

    void makeScreen() {
        // The endpoints are offered before the model is made and connected, so they are in place
        // when the camera is first asked what it can do.
        std::vector<std::pair<std::string, std::string>> endpoints;
        for (const auto& [flag, path] : CameraCapabilities::endpointPaths()) {
            endpoints.emplace_back(std::string(path), "");
        }
        offerEndpoints(endpoints);
        makeModel();
        // Answers yes at once by running the action, so no confirmation sheet opens to be counted
        // as a stray window. The lambda captures nothing and takes the action by value, so the
        // coroutine's frame holds all it needs after a suspension.
        const auto confirm = [](QWidget*, CameraConfirmation,
                                std::function<Async<void>()> action) -> Async<bool> {
            co_await action();
            co_return true;
        };
        CameraRootPages pages;
        pages.connect = [this] { return new CameraConnectPage(errors, model); };
        pages.hub = [this] { return new CameraHubPage(model); };
        pages.info = [this] { return new CameraInfoPage(model); };
        pages.controls = [this, confirm] { return new CameraControlsPage(errors, model, confirm); };
        pages.album = [this, confirm](const CameraAlbumSearch& search) {
            return new CameraAlbumView(errors, model, search, confirm);
        };
        pages.settings = [this] { return new CameraShootingSettingsPage(errors, model); };
        pages.live = [this] { return new CameraLiveViewPage(errors, model); };
        pages.photo = [this](const std::string& contentId) {
            return new CameraPhotoDetailPage(errors, model, contentId);
        };
        root = new CameraRootView(model, std::move(pages));
        show(root, 1100, 760);
    }
    // The top-level widgets on screen besides the test's window, by class and title.
    std::vector<std::string> strayWindows() const {
        // A line reads like QWidget "" 100x30, enough to recognise the widget in a failure
        // message.
        std::vector<std::string> stray;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top != &ground) {
                stray.push_back(std::string(top->metaObject()->className()) + " \"" +
                                top->windowTitle().toStdString() + "\" " + std::to_string(top->width()) +
                                "x" + std::to_string(top->height()));
            }
        }
        return stray;
    }

    static std::unique_ptr<testing::TemporaryDirectory> card_;
    QPointer<CameraRootView> root;
};

std::unique_ptr<testing::TemporaryDirectory> CameraPageWindowsTest::card_;

TEST_F(CameraPageWindowsTest, EveryCameraPageOpensInsideTheWindowAlone) {
    makeScreen();
    EXPECT_EQ(strayWindows(), std::vector<std::string>{}) << "the connect page";
    connect();
    // The photo route needs the identifier of a file that is really on the card, which can only be
    // listed once connected.
    const CameraAlbumPage listed =
        loop.run(model->service()->cards().listContents("sd", "100EMU", 1, CameraAlbumFilter::all),
                 std::chrono::seconds(20));
    ASSERT_FALSE(listed.items.empty());

    const std::vector<std::pair<const char*, CameraRoute>> routes{
        {"hub", CameraRoute::home()},
        {"live view", CameraRoute::live()},
        {"album", CameraRoute::album({})},
        {"photo", CameraRoute::photo(listed.items.back().contentId)},
        {"shooting settings", CameraRoute::settings()},
        {"information", CameraRoute::info()},
        {"controls", CameraRoute::controls()},
    };
    // The routes follow one another on the same root view, so leaving one page for the next is
    // covered as well as opening it.
    for (const auto& [what, route] : routes) {
        model->setRoute(route);
        settle();
        ASSERT_NE(root->child(), nullptr) << what;
        EXPECT_EQ(strayWindows(), std::vector<std::string>{}) << what;
    }

    // The live view's drawer, made when it is first opened, takes in the controls made before it.
    model->setRoute(CameraRoute::live());
    settle();
    // The cast gives null when the root view holds some other page, and the assertion then stops
    // the test before the pointer is used.
    auto* live = dynamic_cast<CameraLiveViewPage*>(root->child());
    ASSERT_NE(live, nullptr);
    live->moreButton()->click();
    settle();
    ASSERT_TRUE(live->drawer()->isVisible());
    EXPECT_EQ(strayWindows(), std::vector<std::string>{}) << "the drawer open";
    // These rows exist before the drawer does. Had the drawer not adopted them, they would be
    // hidden or showing outside it.
    for (QWidget* row : live->flicker()->rows()) {
        EXPECT_TRUE(live->drawer()->isAncestorOf(row));
        EXPECT_TRUE(row->isVisible()) << "the camera detects flicker";
    }
}

} // namespace
} // namespace korvane
