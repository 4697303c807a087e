/*
 * Drives the settings window over an AppController and a scripted server, covering its size and
 * place, its icons, its keyboard handling and the requests behind its assistant settings. The
 * fixture signs in as user 7 before a test starts, and the window tests build their own controller
 * over that app. Choosing a tab can start work that outlasts the call, so tests settle the tab
 * before they go on or end. Sizes and pixels are compared with what the panes, the screen and the
 * brand colours report, not with stored pictures.
 */
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/RuntimeTesting.h"
#include "KorvaneApp/Entry/SettingsHostOverApp.h"
#include "KorvaneApp/Settings/AdvancedSettingsPane.h"
#include "KorvaneApp/Settings/SettingsForm.h"
#include "KorvaneApp/Settings/SettingsWindowController.h"
#include "KorvaneApp/Settings/TobrinSettingsPane.h"
#include "KorvaneApp/Settings/UpdateController.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneClients/assistant/AIPreferences.h"
#include "KorvaneClients/assistant/TobrinSettings.h"
#include "UI/Appearance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::runtimetest;

namespace {

// The user id 7 matches the signed-in user of the fixture.
const char* preferencesAnswer =
    R"({"data":{"me":{"__typename":"User","id":7,"hasPassword":true,"preferences":{)"
    R"("__typename":"UserPreferences","id":1,"overviewKnownFacesOnly":false,)"
    R"("aiConsentProvider":"","aiFeaturesEnabled":true,"faceRecognitionEnabled":true,)"
    R"("aiRatingEnabled":true,"aiCommentEnabled":false,"writeGeoToExifIfEmpty":false,)"
    R"("privacyScreenEnabled":false,"hasSecretKeyword":false,"visiblePeopleIds":[]}}}})";
const char* memoryAnswer =
    R"({"data":{"me":{"__typename":"User","id":7,"preferences":{"__typename":"UserPreferences",)"
    R"("id":1,"aiFeaturesEnabled":true,"assistantMemoryEnabled":true,)"
    R"("assistantMemoryFromChats":false},"memory":null,"memoryItems":[]}}})";
// A fixed reply, whatever was sent: it says "aiCommentEnabled":false even after a save of true.
// Tests of saving therefore look at the request bodies and not at what comes back.
const char* updateAnswer =
    R"({"data":{"updateUserPreferences":{"__typename":"UserPreferences","id":1,)"
    R"("overviewKnownFacesOnly":false,"aiFeaturesEnabled":true,"faceRecognitionEnabled":true,)"
    R"("aiRatingEnabled":true,"aiCommentEnabled":false,"writeGeoToExifIfEmpty":false,)"
    R"("privacyScreenEnabled":false,"hasSecretKeyword":false,"visiblePeopleIds":[],)"
    R"("defaultImageFilter":null}}})";

// A signed-in run whose service answers the assistant's settings.
struct SettingsWindowTest : RuntimeFixture {
    std::shared_ptr<AppController> app;

    // The order matters: the route and the stored tokens must be in place before start() runs, as
    // that is when the app signs in with them and asks the server who the user is.
    void SetUp() override {
        RuntimeFixture::SetUp();
        // The GraphQL requests share one path, so the handler tells them apart by the operation
        // name in the body.
        server.route(graphQLPath, [](const korvane::testing::RecordedRequest& request) {
            if (request.body.find("query PreferencesQuery") != std::string::npos) {
                return ScriptedResponse::json(200, preferencesAnswer);
            }
            if (request.body.find("query UserMemory") != std::string::npos) {
                return ScriptedResponse::json(200, memoryAnswer);
            }
            if (request.body.find("UpdatePreferencesMutation") != std::string::npos) {
                return ScriptedResponse::json(200, updateAnswer);
            }
            if (request.body.find("UpdateMemoryPreferences") != std::string::npos) {
                return ScriptedResponse::json(
                    200, R"({"data":{"updateUserPreferences":{"__typename":"UserPreferences","id":1,)"
                         R"("assistantMemoryEnabled":true,"assistantMemoryFromChats":true}}})");
            }
            // Any other operation gets the signed-in user, which is enough for the sign-in itself.
            return ScriptedResponse::json(200, me(7));
        });
        storePair("token-7");
        app = AppController::make({.runtime = dependencies()});
        loop.run(app->start());
    }
    // The app is shut down first, while the loop and the server it needs still exist. The
    // appearance belongs to the whole process, so a test that changed it would otherwise pass it
    // on to the next.
    void TearDown() override {
        loop.run(app->shutdown());
        Appearance::setApplication(std::nullopt);
        RuntimeFixture::TearDown();
    }
    // Waits for what a tab started when it was chosen (the assistant's settings, the advanced
    // tab's probe): the test loop must not end while an answer is still on its way to it.
    void settle(SettingsWindowController& settings, int tab) {
        // The casts pick out the two panes that can have work under way. For another pane both
        // give null, and the loop just runs until idle.
        if (auto* assistant = dynamic_cast<TobrinSettingsPane*>(settings.pane(tab));
            assistant && assistant->lastTask()) {
            loop.run(*assistant->lastTask());
        }
        if (auto* advanced = dynamic_cast<AdvancedSettingsPane*>(settings.pane(tab));
            advanced && advanced->lastProbe()) {
            loop.run(*advanced->lastProbe());
        }
        loop.runUntilIdle();
    }
    // Finds requests by a piece of their body, such as the operation name. Tests take back() of
    // the result as the latest one sent.
    std::vector<std::string> graphQLBodies(const std::string& operation) const {
        std::vector<std::string> out;
        for (const auto& request : server.requests(graphQLPath)) {
            if (request.body.find(operation) != std::string::npos) {
                out.push_back(request.body);
            }
        }
        return out;
    }
};

} // namespace

// Follows one window through its tabs, checking that title and size change with the pane while the
// window object stays the same.
TEST_F(SettingsWindowTest, TabsTitleTheWindowAndSizeItToThePane) {
    SettingsWindowController settings(makeSettingsHost(app), UpdateController::make({.clock = &clock}));
    settings.showWindow();
    loop.runUntilIdle();
    EXPECT_EQ(settings.window()->objectName(), "KorvaneSettings");
    EXPECT_EQ(settings.window()->windowTitle(), "General");
    settings.selectTab(1);
    EXPECT_EQ(settings.window()->windowTitle(), "Uploads");
    EXPECT_EQ(settings.selectedTab(), 1);
    // The 56 is the height the window has beyond its pane, where the tabs sit; the pane supplies
    // the rest.
    EXPECT_EQ(settings.window()->height(), settings.pane(1)->preferredContentSize().height() + 56);
    settings.selectTab(4);
    EXPECT_EQ(settings.window()->windowTitle(), "Advanced");
    EXPECT_EQ(settings.window()->width(), 640);
    EXPECT_LE(settings.pane(4)->preferredContentSize().height(), 600);
    // No taller than the test's screen.
    EXPECT_LE(settings.window()->frameGeometry().height(),
              settings.window()->screen()->availableGeometry().height());
    QWidget* first = settings.window();
    // Showing the window again must reuse it, since a second one would lose the chosen tab and
    // place.
    settings.showWindow();
    EXPECT_EQ(settings.window(), first);
    // The probe that the Advanced tab may have started has to finish here, before the test moves
    // on to other tabs.
    settle(settings, 4);
    settings.tabButton(0)->click();
    EXPECT_EQ(settings.window()->windowTitle(), "General");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(settings.tabButton(i)->accessibleName().toStdString(),
                  SettingsWindowController::tabLabels[i]);
        EXPECT_EQ(settings.tabButton(i)->accessibleDescription().toStdString(),
                  SettingsWindowController::tabLabels[i]);
    }
}

TEST_F(SettingsWindowTest, ThePlaceIsKeptForTheNextWindowUnderItsOwnName) {
    const QPoint place(60, 70);
    QSize size;
    {
        // The inner scope destroys the first controller, so the second one can learn the place
        // from the preferences alone.
        SettingsWindowController settings(makeSettingsHost(app), UpdateController::make({.clock = &clock}));
        settings.showWindow();
        loop.runUntilIdle();
        size = settings.window()->size();
        settings.window()->setGeometry(QRect(place, size));
        settings.window()->close();
        EXPECT_FALSE(settings.window()->isVisible());
    }
    const std::optional<std::string> kept =
        PreferenceStore(PreferenceStore::standardSuite).stringValue(SettingsWindowController::autosaveName);
    ASSERT_TRUE(kept);
    // The frame is stored as "x y width height" with single spaces, so the text here begins "60 70
    // " and ends with the size the pane gave the window.
    EXPECT_EQ(*kept, std::to_string(place.x()) + " " + std::to_string(place.y()) + " " +
                         std::to_string(size.width()) + " " + std::to_string(size.height()));
    EXPECT_FALSE(PreferenceStore(PreferenceStore::standardSuite).stringValue("KorvaneMainWindow"))
        << "the main window's frame is its own";

    SettingsWindowController again(makeSettingsHost(app), UpdateController::make({.clock = &clock}));
    // The place is already restored when the controller is built, before showWindow is called.
    EXPECT_EQ(again.window()->geometry().topLeft(), place);
    EXPECT_EQ(again.window()->size(), size) << "the size still follows the pane";
}

// Uses the static drawing helpers alone, so it needs neither the fixture nor a window.
TEST(SettingsWindowIcons, ArcStepAndDrawnIcons) {
    // A half circle from (0, 0) to (10, 0) turns through (5, -5) in the path's own coordinates.
    QPainterPath half;
    half.moveTo(0, 0);
    SettingsWindowController::arcTo(half, {10, 0}, 5);
    // Half way along the arc is its top: the centre is (5, 0) and the radius 5, and y grows
    // downwards, hence the minus sign.
    EXPECT_NEAR(half.pointAtPercent(0.5).x(), 5, 0.05);
    EXPECT_NEAR(half.pointAtPercent(0.5).y(), -5, 0.05);
    EXPECT_NEAR(half.currentPosition().x(), 10, 1e-6);
    // A radius too small for the distance becomes half of it; the same point draws nothing.
    QPainterPath small;
    small.moveTo(0, 0);
    SettingsWindowController::arcTo(small, {10, 0}, 1);
    // The ends are 10 apart, so a radius of 1 can't join them. It is raised to 5, which gives the
    // same half circle as above.
    EXPECT_NEAR(small.pointAtPercent(0.5).y(), -5, 0.05);
    QPainterPath none;
    none.moveTo(3, 3);
    SettingsWindowController::arcTo(none, {3, 3}, 4);
    // The one element is the moveTo; an arc or even a line of zero length would have added more.
    EXPECT_EQ(none.elementCount(), 1);

    for (int i = 0; i < 5; ++i) {
        const QImage image = SettingsWindowController::iconImage(i, 24, 2);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Counts pixels that are more than half opaque, which leaves out the faint edges
                // of antialiasing, where colour values are less exact.
                if (qAlpha(image.pixel(x, y)) > 128) {
                    ++inked;
                    EXPECT_EQ(qRed(image.pixel(x, y)), 0);
                }
            }
        }
        EXPECT_GT(inked, 100) << i;
        // Everything lies inside the 24-point box.
        for (const auto& path : SettingsWindowController::iconPaths(i)) {
            const QRectF box = path.path.boundingRect();
            EXPECT_TRUE(box.left() >= 0 && box.top() >= 0 && box.right() <= 24 && box.bottom() <= 24) << i;
        }
    }
}

// Checks what the two clients put on the wire. A save names its changed field alone, so that it
// can't overwrite a setting changed elsewhere in the meantime with an old value.
TEST_F(SettingsWindowTest, NetworkClientsSendOnlyTheFieldThatChanged) {
    auto runtime = app->readyRuntime();
    ASSERT_TRUE(runtime && runtime->auth()->user());
    NetworkServiceTobrinSettingsClient settings(runtime->network());
    const auto values = loop.run(settings.fetchValues());
    // The values are gathered from both scripted answers, and the "memory":null of the second one
    // becomes an empty optional.
    EXPECT_EQ(values, (TobrinSettings::Values{true, false, true, false, std::nullopt}));
    loop.run(settings.save(TobrinSettings::Switch::comments, true));
    loop.run(settings.save(TobrinSettings::Switch::learnFromChats, true));
    const auto updates = graphQLBodies("UpdatePreferencesMutation");
    // Two saves, yet one body here: the switch for learning from chats belongs to the memory
    // preferences and goes out through the other mutation.
    ASSERT_EQ(updates.size(), 1u);
    // The closing brace is part of the searched text, so a second field after the first would make
    // the search fail.
    EXPECT_NE(updates[0].find(R"("input":{"aiCommentEnabled":true})"), std::string::npos) << updates[0];
    const auto memory = graphQLBodies("UpdateMemoryPreferences");
    ASSERT_EQ(memory.size(), 1u);
    EXPECT_NE(memory[0].find(R"("input":{"assistantMemoryFromChats":true})"), std::string::npos) << memory[0];

    NetworkServiceAIPreferenceClient ai(runtime->network());
    EXPECT_TRUE(loop.run(ai.load()));
    EXPECT_TRUE(loop.run(ai.save(true, std::nullopt)));
    // The first matching body is the earlier comments save, so the enabling request is the last
    // one.
    const std::string enable = graphQLBodies("UpdatePreferencesMutation").back();
    // Enabling also records the consent. Without a provider the field is still sent, as an empty
    // string.
    for (const char* field :
         {R"("aiFeaturesEnabled":true)", R"("aiConsentVersion":"2026-09-11")", R"("aiConsentProvider":"")"}) {
        EXPECT_NE(enable.find(field), std::string::npos) << field << " in " << enable;
    }
    loop.run(ai.save(false, std::string("https://ignored")));
    const std::string disable = graphQLBodies("UpdatePreferencesMutation").back();
    // Switching off must leave the consent alone, so the provider passed in is dropped. Searching
    // for the common beginning covers both the version and the provider field.
    EXPECT_EQ(disable.find("aiConsent"), std::string::npos) << disable;
}

// A window closed while the assistant's settings are on their way: the answer that comes after
// fills values nothing freed (under AddressSanitizer a write into the closed pane's memory fails).
TEST_F(SettingsWindowTest, AnAnswerAfterTheWindowClosedWritesIntoNothingFreed) {
    // Replaces the fixture's route with one that holds the memory answer behind a gate, so the
    // test decides when it arrives.
    server.route(graphQLPath, [](const korvane::testing::RecordedRequest& request) {
        if (request.body.find("query PreferencesQuery") != std::string::npos) {
            return ScriptedResponse::json(200, preferencesAnswer);
        }
        if (request.body.find("query UserMemory") != std::string::npos) {
            auto held = ScriptedResponse::json(200, memoryAnswer);
            held.gate = "memory";
            return held;
        }
        return ScriptedResponse::json(200, me(7));
    });
    // Kept outside the scope below, so that the load can still be awaited after the window and its
    // panes are gone.
    std::optional<Task<void>> load;
    {
        SettingsWindowController settings(makeSettingsHost(app), UpdateController::make({.clock = &clock}));
        settings.showWindow();
        settings.selectTab(2);
        auto* assistant = dynamic_cast<TobrinSettingsPane*>(settings.pane(2));
        ASSERT_TRUE(assistant && assistant->lastTask());
        load = assistant->lastTask();
        // Waits until the server has the request. Closing the window any earlier could end the
        // test without an answer being on its way.
        ASSERT_TRUE(loop.runUntil([&] { return !graphQLBodies("query UserMemory").empty(); }, 10s));
    }
    // The controller has been destroyed by now, so the answer arrives after the pane that asked
    // for it is gone.
    server.openGate("memory");
    loop.run(*load);
}

// Pictures of the five tabs, light and dark, when a folder is named for them.
TEST_F(SettingsWindowTest, Screenshots) {
    const char* folder = std::getenv("KORVANE_SETTINGS_SHOTS");
    if (!folder || !*folder) {
        GTEST_SKIP() << "set KORVANE_SETTINGS_SHOTS to a folder to take the pictures";
    }
    // Saving a picture doesn't create its folder, so the folder must exist before the first grab.
    std::filesystem::create_directories(folder);
    writeConfig(
        "# Shared with the command-line tool\ncurrent: default\nsftp:\n  username: ann\n  password: hunter2\n"
        "  port: 22 # the usual\nenvironments:\n  staging:\n    apiHost: https://staging.example.test\n"
        "    debug: true\n");
    SettingsWindowController settings(makeSettingsHost(app), UpdateController::make({.clock = &clock}));
    settings.showWindow();
    for (auto [appearance, name] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::setApplication(appearance);
        for (int i = 0; i < 5; ++i) {
            settings.selectTab(i);
            settle(settings, i);
            // Each level of the layout settles in a turn of its own, as in the running application.
            for (int turn = 0; turn < 8; ++turn) {
                QApplication::processEvents();
            }
            // Tab 2 in dark, for example, becomes "settings-2-dark.png"; a later run into the same
            // folder overwrites it.
            const std::string file =
                std::string(folder) + "/settings-" + std::to_string(i) + "-" + name + ".png";
            EXPECT_TRUE(settings.window()->grab().save(QString::fromStdString(file)));
        }
    }
}

// The window is the fixed one the pane sizes: no minimise or maximise button, one size only. Its
// top edge stays where it is as the tabs change, so that the tabs never move under the pointer;
// the window grows downward no further than the screen's usable area, and a pane taller than
// that scrolls. Only a window so low that little of a pane would show moves up, once.
TEST_F(SettingsWindowTest, TheWindowKeepsItsTopAndFitsTheScreenScrollingATallerPane) {
    SettingsWindowController settings(makeSettingsHost(app), UpdateController::make({.clock = &clock}));
    QWidget* window = settings.window();
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    // This hint turns off the default set of title bar buttons, so that the close button can be
    // asked for by itself.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    settings.showWindow();
    loop.runUntilIdle();
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry().topLeft()))
        << "a first window is placed on the screen";
    EXPECT_LE(window->frameGeometry().right(), available.right());
    // The test screen is 600 high: the Advanced pane is taller than the room below any top.
    for (const int top : {available.top() + 60, available.bottom() - 120}) {
        window->move(available.left() + 20, top);
        settings.selectTab(0);
        settle(settings, 0);
        // Read after the move and the first tab have settled; the tabs chosen below are all held
        // to this top.
        const int keptTop = window->frameGeometry().top();
        if (top < available.bottom() - 300) {
            EXPECT_EQ(keptTop, top) << "a window that fits where it is stays there";
        } else {
            EXPECT_LT(keptTop, top) << "so low that little of a pane shows: moved up once";
        }
        // Goes back and forth between panes, returning to 4, so that shrinking and growing again
        // are both covered.
        for (int tab : {4, 1, 4, 0, 3}) {
            SCOPED_TRACE("top " + std::to_string(top) + ", tab " + std::to_string(tab));
            settings.selectTab(tab);
            settle(settings, tab);
            // Equal minimum and maximum sizes are what keep the user from resizing the window.
            EXPECT_EQ(window->minimumSize(), window->maximumSize());
            const QRect frame = window->frameGeometry();
            EXPECT_EQ(frame.top(), keptTop) << "the tabs moved under the pointer";
            EXPECT_TRUE(available.contains(frame))
                << frame.y() << "+" << frame.height() << " on " << available.height();
            SettingsPage* pane = settings.pane(tab);
            const int wanted = pane->preferredContentSize().height() + 56;
            // The height is the pane's wish or the room left on the screen, whichever is smaller.
            // A QRect's bottom is its last row, hence the +1, and the final bracket takes off the
            // frame below the contents. With rows 0 to 599, contents starting at 60 and no frame
            // below, 540 rows are left: a window that wants 656 gets 540.
            EXPECT_EQ(window->height(), std::min(wanted, available.bottom() + 1 - window->geometry().top() -
                                                             (frame.bottom() - window->geometry().bottom())));
            // When the window was cut short, the pane must be shorter than it wishes and its
            // scroll bar must have a range, or the lower controls couldn't be reached.
            if (window->height() < wanted) {
                EXPECT_LT(pane->height(), pane->preferredContentSize().height());
                EXPECT_GT(pane->scroll()->verticalScrollBar()->maximum(), 0)
                    << "the rest of the pane scrolls";
            }
        }
    }
}

// Esc closes the window (which only hides it) whether the window or one of its controls has the
// key; another key, or Esc with a modifier, leaves it open.
TEST_F(SettingsWindowTest, EscClosesTheWindow) {
    SettingsWindowController settings(makeSettingsHost(app), UpdateController::make({.clock = &clock}));
    QWidget* window = settings.window();
    // "onTab" sends the key to a tab button instead of the window, which shows that a focused
    // control doesn't swallow Esc.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool onTab;
        bool closes;
    };
    for (const Case& c :
         {Case{Qt::Key_Escape, Qt::NoModifier, false, true}, Case{Qt::Key_Escape, Qt::NoModifier, true, true},
          Case{Qt::Key_Escape, Qt::ShiftModifier, false, false},
          Case{Qt::Key_A, Qt::NoModifier, false, false}}) {
        // Shown anew for each case, as the case before may have closed it; this also covers
        // reopening after Esc.
        settings.showWindow();
        settle(settings, settings.selectedTab());
        ASSERT_TRUE(window->isVisible());
        QWidget* target = c.onTab ? static_cast<QWidget*>(settings.tabButton(1)) : window;
        QTest::keyClick(target, c.key, c.modifiers);
        EXPECT_EQ(window->isHidden(), c.closes) << c.key << " on tab " << c.onTab;
        EXPECT_TRUE(settings.window()) << "the window lives on, hidden";
    }
}

// Tab walks the settings window as it reads: the pane switcher (at its chosen tab; the arrows
// move among the tabs and choose them), then the General pane from the top. Every stop shows the
// ring outside the control.
TEST_F(SettingsWindowTest, TabReachesTheSwitcherAndEveryControlInReadingOrderWithItsRing) {
    SettingsWindowController settings(makeSettingsHost(app), UpdateController::make({.clock = &clock}));
    QWidget* window = settings.window();
    settings.showWindow();
    // Qt reports a focus widget for the active window alone, so without this the walk below would
    // find none.
    QApplication::setActiveWindow(window);
    settle(settings, 0);
    window->setFocus();
    // The picture without a ring, against which expectRing compares; it is taken while the window
    // itself has the focus and no control does.
    const QImage unfocused = window->grab().toImage();
    auto expectRing = [&](QWidget* focused) {
        const std::string name = focused->accessibleName().toStdString();
        // The ring's line, 3 points above the control's middle, in the accent of the appearance.
        const QPoint above = focused->mapTo(window, QPoint(focused->width() / 2, -3));
        const QImage ringed = window->grab().toImage();
        // Both checks are needed: the pixel must have changed, which rules out a background that
        // already had the accent colour, and it must now be exactly that colour.
        EXPECT_NE(ringed.pixel(above), unfocused.pixel(above)) << name;
        EXPECT_EQ(QColor(ringed.pixel(above)), Brand::accent().resolve(window)) << name;
    };
    std::vector<std::string> stops;
    // The limit of 40 ends the loop even if the focus never comes back to its first stop.
    for (int i = 0; i < 40; ++i) {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : window, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        const std::string name = focused->accessibleName().toStdString();
        // The walk is complete when the first name comes round again, so no later control may
        // share that name.
        if (!stops.empty() && name == stops.front()) {
            break;
        }
        stops.push_back(name);
        expectRing(focused);
    }
    // The switcher is a single stop, "General"; the other four tabs are missing from the list
    // because Tab passes over them.
    EXPECT_EQ(stops, (std::vector<std::string>{"General", "Theme", "Open at login", "Show in the system tray",
                                               "Show progress at the top of the screen",
                                               "Show progress on the launcher icon"}));
    // The right arrow on the switcher chooses the next pane, whose tab keeps the keyboard.
    settings.tabButton(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(settings.tabButton(0), Qt::Key_Right);
    // The new pane may have started work of its own, so it is settled before the focus and the
    // ring are read.
    settle(settings, 1);
    EXPECT_EQ(settings.selectedTab(), 1);
    ASSERT_EQ(QApplication::focusWidget(), settings.tabButton(1));
    expectRing(settings.tabButton(1));
}
