/*
 * Places the camera page's header bar on a painted ground and checks both directions between the
 * bar and the route. update pushes a name and route in and moves the selected tab, while the menu
 * and the tabs send routes out through onRoute, which the fixture collects in sent. The remaining
 * tests check whether the thumb jumps or slides, how a long name is cut, and the menu button's
 * colours in both appearances, partly by reading pixels from the drawn ground.
 */
#include "CameraPageSupport.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraHeaderBar.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/Label.h"

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <optional>
#include <vector>

namespace korvane {
namespace {

class CameraHeaderBarTest : public GuiThreadFixture {
protected:
    void SetUp() override {
        // Adding the bar to the layout makes ground its parent and owner, so the fixture keeps
        // only a plain pointer.
        bar = new CameraHeaderBar();
        auto* layout = new QVBoxLayout(&ground);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        bar->setFixedHeight(52);
        ground.resize(900, 52);
        bar->onRoute.subscribe(*routes, [this](const CameraRoute& route) { sent.push_back(route); });
    }
    // Finds a menu entry by its exact visible title; null when the menu has no such entry.
    QAction* menuItem(const char* title) const {
        for (QAction* action : bar->menu()->actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        return nullptr;
    }

    testing::CameraGround ground;
    CameraHeaderBar* bar = nullptr;
    std::vector<CameraRoute> sent;
    // Ends to stop listening to the bar.
    std::unique_ptr<Lifetime> routes = std::make_unique<Lifetime>();
};

TEST_F(CameraHeaderBarTest, TheRouteSelectsItsTab) {
    struct Case {
        CameraRoute route;
        int tab;
    };
    for (const Case& c :
         {Case{CameraRoute::photo("sd/100EMU/IMG_0001.JPG"), 1},
          Case{CameraRoute::album({.storage = "sd", .page = 2}), 1}, Case{CameraRoute::live(), 0},
          Case{CameraRoute::info(), 2}, Case{CameraRoute::home(), -1}, Case{CameraRoute::settings(), -1},
          Case{CameraRoute::controls(), -1}}) {
        // The same bar takes every route in turn, so the thumb also has to disappear when a route
        // without a tab, -1, follows one with a tab.
        bar->update("EOS Test", c.route);
        EXPECT_EQ(bar->segments()->selectedSegment(), c.tab);
        EXPECT_EQ(bar->segments()->isThumbVisible(), c.tab >= 0);
    }
    EXPECT_EQ(bar->name()->text(), "EOS Test");
    // Routes set from code must not come back through onRoute, or an update would start a
    // navigation of its own.
    EXPECT_TRUE(sent.empty());
}

TEST_F(CameraHeaderBarTest, TheFirstSelectionPutsTheThumbInPlaceAndLaterOnesSlide) {
    ground.show();
    QCoreApplication::processEvents();
    // With reduced motion the thumb never slides, so the setting is fixed here and not left to the
    // desktop's.
    AccessibilitySettings::setReduceMotion(false);
    // Controls has no tab, so the photo route that follows is the first selection: there is no
    // earlier place to slide from, and the thumb gets no "frame" animation. The step from album to
    // info has one.
    bar->update("EOS Test", CameraRoute::controls());
    bar->update("EOS Test", CameraRoute::photo("a"));
    EXPECT_TRUE(bar->segments()->isThumbVisible());
    EXPECT_FALSE(bar->segments()->thumbAnimations().contains("frame"));
    bar->update("EOS Test", CameraRoute::info());
    EXPECT_TRUE(bar->segments()->thumbAnimations().contains("frame"));
}

TEST_F(CameraHeaderBarTest, ChoicesGoToOnRouteOnlyWhenItIsSet) {
    ground.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(bar->menu()->actions().size(), 3);
    menuItem("Overview")->trigger();
    // Activating a segment acts as the user's choice and reports a route, unlike the selection
    // made by update.
    bar->segments()->activateSegment(1);
    menuItem("Camera Controls")->trigger();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], CameraRoute::home());
    EXPECT_EQ(sent[1], CameraRoute::album({}));
    EXPECT_EQ(sent[2], CameraRoute::controls());

    // From here on nobody listens: the choices below must do no harm, and sent stays at three.
    routes->end();
    menuItem("Shooting Settings")->trigger();
    bar->segments()->activateSegment(0);
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_FALSE(bar->disconnect()->isDestructiveAction());
}

TEST_F(CameraHeaderBarTest, Pictures) {
    bar->update("EOS R6 Mark II with a name long enough to be cut short", CameraRoute::album({}));
    ground.resize(760, 52);
    ground.show();
    for (auto [name, appearance] : {std::pair{"camera-header-light.png", AppearanceName::light},
                                    std::pair{"camera-header-dark.png", AppearanceName::dark}}) {
        testing::saveCameraPicture(&ground, name, appearance);
    }
    // The name label has to give way at this width: it ends up narrower than the full text needs.
    EXPECT_LT(bar->name()->width(), bar->name()->sizeHint().width());
}

// The menu button's face follows the appearance in every state, not only at rest.
TEST_F(CameraHeaderBarTest, TheMenuButtonKeepsTheBarsGroundWhenHoveredOrPressed) {
    ground.resize(760, 52);
    ground.show();
    QToolButton* more = bar->more();
    struct State {
        const char* name;
        bool hovered;
        bool down;
    };
    for (AppearanceName appearance : {AppearanceName::light, AppearanceName::dark}) {
        // Besides saving the picture this puts the ground into the appearance, which the pixel
        // checks below rely on.
        testing::saveCameraPicture(&ground,
                                   appearance == AppearanceName::light ? "camera-header-more-light.png"
                                                                       : "camera-header-more-dark.png",
                                   appearance);
        const bool dark = appearance == AppearanceName::dark;
        for (const State& state :
             {State{"at rest", false, false}, State{"hovered", true, false}, State{"pressed", false, true}}) {
            // Hover and press are set directly on the button, so the result does not depend on
            // where the real pointer is.
            more->setAttribute(Qt::WA_UnderMouse, state.hovered);
            more->setDown(state.down);
            // The button's area is cut out of the ground's drawing, so whatever shows through the
            // button from the bar behind it is judged too.
            const QRect place(more->mapTo(&ground, QPoint(0, 0)), more->size());
            const QImage face = ground.grab(place).toImage();
            // Above the symbol, inside the button's panel.
            const QColor corner = face.pixelColor(face.width() / 2, 2);
            EXPECT_EQ(corner.lightness() < 128, dark)
                << state.name << (dark ? " in dark mode: " : " in light mode: ")
                << corner.name().toStdString();
        }
        // Back to rest, or the next appearance's picture would show the button still pressed.
        more->setAttribute(Qt::WA_UnderMouse, false);
        more->setDown(false);
    }
}

} // namespace
} // namespace korvane
