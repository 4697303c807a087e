/*
 * Drives the tray menu and the tray icon through a scripted uploads source and a clock that moves
 * when a test advances it. A test sets a state on the source, lets the menu rebuild, and compares
 * the resulting QMenu with what TrayMenuModel::model gives for the same state. Commands travel the
 * other way: those for the uploads are recorded as text in the source's calls, those for the host
 * in a list of hooks. Commands and observed changes finish on the event loop, so a test runs the
 * loop until idle before it reads them, and advances the clock for whatever is delayed.
 */
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Surfaces/ObservedUploadsSource.h"
#include "KorvaneApp/Surfaces/TrayIconController.h"
#include "KorvaneApp/Surfaces/TrayMenu.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneUploadText/UploadText.h"
#include "UI/Appearance.h"
#include "UI/SystemColor.h"
#include "testing/transfer/TransferStates.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QWidgetAction>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::halfState;
using korvane::testing::hubItem;
using TrayMenuModel::CommandID;

namespace {

// The number is passed on as bytes sent. It equals the first photo's progress because that photo
// has 100 bytes, but the batch has 200: uploading(50) is half of the first photo and a quarter of
// the batch.
UploadQueueState uploading(int percent) {
    return twoPhotosUploading(percent);
}

// The menu's callbacks capture the fixture and read the members above the menu. Those are declared
// first, so they exist when the menu is made and are destroyed after the fixture lets go of it;
// keep the menu last.
struct TrayMenuTest : GuiThreadFixture {
    ObservedUploadsSource source;
    // Read anew at each request for the source, so a test can clear it after the menu is made and
    // the menu then gets a null source.
    bool ready = true;
    // What the menu asked of its host, in order. Calls on the uploads themselves land in
    // source.calls, so a test can tell the two routes apart.
    std::vector<std::string> hooks;
    std::shared_ptr<TrayMenu> menu =
        TrayMenu::make({[this]() -> UploadsSource* { return ready ? &source : nullptr; },
                        [this] { hooks.push_back("openUploads"); },
                        [this](std::exception_ptr, std::string title) { hooks.push_back("report " + title); },
                        [this] { hooks.push_back("quit"); },
                        [this](UploadPresenter::PauseNowPrompt) -> Async<bool> {
                            // The prompt is answered with no, and leaves its mark in the hooks, so
                            // a test that reaches it without meaning to fails on the list it
                            // compares.
                            hooks.push_back("confirm");
                            co_return false;
                        }},
                       clock);

    // Finds a top-level item by its exact text, or null when there is none. Items of a submenu are
    // not searched; reach them through the menu() of the action found here.
    QAction* item(const QString& text) const {
        for (QAction* action : menu->menu().actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
    // Separators are written as a dash, so the list keeps one entry for each action and positions
    // match those in the menu.
    QStringList texts() const {
        QStringList out;
        for (QAction* action : menu->menu().actions()) {
            out << (action->isSeparator() ? QStringLiteral("—") : action->text());
        }
        return out;
    }
};

TEST(TrayMenuKeys, AcceleratorsReadAsKeySequences) {
    struct Case {
        const char* accelerator;
        QKeyCombination key;
    };
    const Case cases[] = {
        {"Ctrl+Alt+P", QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_P)},
        {"Ctrl+Shift+O", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O)},
        {"Ctrl+U", QKeyCombination(Qt::ControlModifier, Qt::Key_U)},
        {"Ctrl+Q", QKeyCombination(Qt::ControlModifier, Qt::Key_Q)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accelerator);
        const QKeySequence sequence = TrayMenu::keySequence(c.accelerator);
        // One chord, not several pressed in turn: a QKeySequence can hold more than one. This has
        // to hold before the first is read below.
        ASSERT_EQ(sequence.count(), 1);
        EXPECT_EQ(sequence[0], c.key);
    }
    EXPECT_TRUE(TrayMenu::keySequence("").isEmpty());
}

TEST_F(TrayMenuTest, TheItemsFollowTheModelWithTheirShortcutsAndOnlyTheCurrentConcurrencyChecked) {
    source.observed.set(uploading(50));
    std::vector<std::pair<std::string, std::string>> statuses;
    // Declared after the vector the callback writes to, so it is destroyed before that vector.
    Lifetime lifetime;
    menu->onStatus.subscribe(lifetime, [&](const std::string& title, const std::string& tooltip) {
        statuses.emplace_back(title, tooltip);
    });
    menu->rebuild();
    // Built by the same model function from an equal state, so the comparisons below test how the
    // menu carries the model over, whatever the wording or the locale.
    const auto expected = TrayMenuModel::model(uploading(50), std::nullopt, UploadText::locale());
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].second, expected.tooltip);
    // Separators are actions too, so the two counts agree when each entry of the model became
    // exactly one action.
    EXPECT_EQ(menu->menu().actions().size(), static_cast<qsizetype>(expected.menu.size()));
    EXPECT_TRUE(texts().contains("Quit Korvane"));
    EXPECT_FALSE(menu->menu().actions().first()->isEnabled()) << "status lines are not commands";

    QAction* addFolder = item(QString::fromUtf8("Add Folder…"));
    ASSERT_TRUE(addFolder);
    EXPECT_EQ(addFolder->shortcut(), QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_O));

    QAction* photos = item("Photos at a Time");
    ASSERT_TRUE(photos && photos->menu());
    QStringList checked;
    for (QAction* option : photos->menu()->actions()) {
        if (option->isChecked()) {
            checked << option->text();
        }
    }
    // twoPhotosUploading sets the concurrency to 4, so that option and no other carries the check.
    EXPECT_EQ(checked, QStringList{"4"});

    for (QAction* option : photos->menu()->actions()) {
        if (option->text() == "4") {
            option->trigger();
        }
    }
    // The loop runs before the check, so a call started by the choice would have been recorded by
    // now; without it the empty list would prove little.
    loop.runUntilIdle();
    EXPECT_TRUE(source.calls.empty()) << "choosing the current value does nothing";
    // Goes on using the submenu found earlier, which works as long as the first choice has not
    // rebuilt the menu and replaced its items.
    for (QAction* option : photos->menu()->actions()) {
        if (option->text() == "8") {
            option->trigger();
        }
    }
    loop.runUntilIdle();
    EXPECT_EQ(source.calls, std::vector<std::string>{"setConcurrency 8"});
}

// Covers the two ways an open menu ends, a close notice and the open limit, and a reopening in
// between. The test calls the menu's show and close handlers itself, so no window has to appear.
TEST_F(TrayMenuTest, AnOpenMenuKeepsItsItemsAndCatchesUpAfterClosingOrAfterTheOpenLimit) {
    source.observed.set(uploading(10));
    menu->rebuild();
    const int before = menu->rebuilds();
    std::vector<std::string> titles;
    Lifetime lifetime;
    menu->onStatus.subscribe(
        lifetime, [&](const std::string&, const std::string& tooltip) { titles.push_back(tooltip); });

    menu->menuAboutToShow();
    // Differs from the state the items were made for, so the rebuild that follows has something to
    // change and the unchanged count shows that it was held back.
    source.observed.set(UploadQueueState{});
    menu->rebuild();
    EXPECT_EQ(menu->rebuilds(), before) << "items never change under the pointer";
    EXPECT_EQ(titles.size(), 1u) << "the tooltip still follows";

    // No close notice arrives; after 60 s the menu counts as closed and catches up 0.25 s later.
    clock.advance(60s);
    EXPECT_EQ(menu->rebuilds(), before);
    // 249 ms and then 1 ms pin the delay from both sides: a shorter one would already have rebuilt
    // here, a longer one would miss the check after the last millisecond.
    clock.advance(249ms);
    EXPECT_EQ(menu->rebuilds(), before);
    clock.advance(1ms);
    EXPECT_EQ(menu->rebuilds(), before + 1);
    EXPECT_FALSE(menu->menuOpen());

    // Reopening while closing cancels the catch-up.
    menu->menuAboutToShow();
    menu->menuClosed();
    clock.advance(100ms);
    menu->menuAboutToShow();
    source.observed.set(uploading(30));
    menu->rebuild();
    // One second is well past the 250 ms of the first close but far from the 60 s open limit, so
    // the count stays put only if reopening cancelled the catch-up.
    clock.advance(1s);
    EXPECT_EQ(menu->rebuilds(), before + 1);
    menu->menuClosed();
    // The second close starts a full delay of its own, after which the change to 30, held since
    // the menu was reopened, brings exactly one more rebuild.
    clock.advance(250ms);
    EXPECT_EQ(menu->rebuilds(), before + 2);
}

TEST_F(TrayMenuTest, ARebuildLeavesNoEarlierItemOrSubmenuBehind) {
    // Counts the menu's descendants at any depth plus its list of actions, so a submenu, label or
    // action left over from an earlier rebuild raises the sum. The test does not run the event
    // loop between the rebuilds and the count, so objects merely queued for deletion would count
    // as well.
    auto objects = [&] {
        return menu->menu().findChildren<QObject*>().size() + menu->menu().actions().size();
    };
    source.observed.set(uploading(10));
    menu->rebuild();
    const auto first = objects();
    const int before = menu->rebuilds();
    // Four states, 11 to 14, each different from the one before and from the 10 of the first
    // build, so none can be skipped as unchanged.
    for (int percent = 11; percent < 15; ++percent) {
        source.observed.set(uploading(percent));
        menu->rebuild();
    }
    ASSERT_EQ(menu->rebuilds(), before + 4) << "every change of the progress rebuilds";
    EXPECT_EQ(menu->menu().findChildren<QMenu*>().size(), 1);
    EXPECT_EQ(objects(), first);
}

// What a menu shows, item by item: words, state, fonts, and a status line's own label.
QStringList described(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions()) {
        QString line = action->isSeparator() ? QStringLiteral("—") : action->text();
        line += action->isEnabled() ? " on" : " off";
        // The font is part of the line because weight matters: a status line that lost its
        // semibold would otherwise compare equal.
        line += " " + action->font().toString();
        // A status line is a widget action that draws its own QLabel, whose text and font can
        // drift from the action's, so both are written down. A widget action with another widget,
        // or none, is marked as having no label.
        if (const auto* widget = qobject_cast<const QWidgetAction*>(action)) {
            const auto* label = qobject_cast<const QLabel*>(widget->defaultWidget());
            line += label ? " label " + label->text() + " " + label->font().toString() : " no label";
        }
        out << line;
    }
    return out;
}

// The fixture's menu lives through all the states while a new one is made for each. Any difference
// between the two is something an earlier state left behind or a later one failed to update.
TEST_F(TrayMenuTest, AMenuRemadeThroughChangesShowsWhatAMenuMadeForTheLastStateShows) {
    // Covers a change of progress alone, the step from running to held, and the step back, since
    // holding can change the items as well as the numbers.
    const UploadQueueState states[] = {uploading(10), uploading(60), twoPhotosUploading(60, true),
                                       uploading(95)};
    for (const UploadQueueState& state : states) {
        source.observed.set(state);
        menu->rebuild();
        // Declared before the menu made from it, whose callback refers to it, so the source
        // outlives that menu in each round.
        ObservedUploadsSource fresh;
        fresh.observed.set(state);
        auto made = TrayMenu::make({[&]() -> UploadsSource* { return &fresh; }, [] {},
                                    [](std::exception_ptr, std::string) {}, [] {},
                                    [](UploadPresenter::PauseNowPrompt) -> Async<bool> { co_return false; }},
                                   clock);
        made->rebuild();
        EXPECT_EQ(described(menu->menu()), described(made->menu()));
    }
}

TEST_F(TrayMenuTest, AFailingCommandRebuildsTheUnchangedItemsOpensTheUploadsAndReports) {
    source.observed.set(uploading(10));
    menu->rebuild();
    const int before = menu->rebuilds();
    // Makes the source's startUpload fail with this exception; the call is still recorded, as the
    // check of the calls below shows.
    source.fail("startUpload", std::make_exception_ptr(std::runtime_error("no")));
    menu->perform(CommandID::start);
    loop.runUntilIdle();
    EXPECT_EQ(source.calls, std::vector<std::string>{"startUpload"});
    EXPECT_EQ(menu->rebuilds(), before + 1) << "rebuilt though the model is the same";
    // The order counts: the uploads are opened before the failure is reported. The recorded text
    // is the hook's own prefix followed by the title it was given.
    EXPECT_EQ(hooks, (std::vector<std::string>{"openUploads", "report Couldn’t start the upload"}));

    hooks.clear();
    menu->perform(CommandID::pause);
    loop.runUntilIdle();
    EXPECT_TRUE(hooks.empty()) << "a command that worked reports nothing";
    // Still the count from the failure: a command that worked does not force a rebuild when the
    // state has not changed.
    EXPECT_EQ(menu->rebuilds(), before + 1);
}

TEST_F(TrayMenuTest, BeforeStartUpIsReadyEveryCommandButQuitOpensTheUploads) {
    ready = false;
    // Rebuilding with a null source has to work too, since the menu can be there before the
    // uploads are.
    menu->rebuild();
    for (CommandID id : {CommandID::start, CommandID::pause, CommandID::resume, CommandID::pauseNow,
                         CommandID::tryAgain, CommandID::retryFailed, CommandID::checkAgain,
                         CommandID::addFolder, CommandID::addFiles, CommandID::open}) {
        SCOPED_TRACE(std::string(rawValue(id)));
        // Cleared for each command, so the list below must come from this command alone and hold a
        // single opening.
        hooks.clear();
        menu->perform(id);
        loop.runUntilIdle();
        EXPECT_EQ(hooks, std::vector<std::string>{"openUploads"});
    }
    hooks.clear();
    menu->perform(CommandID::quit);
    // Read without running the loop first: quitting reaches its hook within perform itself.
    EXPECT_EQ(hooks, std::vector<std::string>{"quit"});
    EXPECT_TRUE(source.calls.empty());
}

TEST_F(TrayMenuTest, AddCommandsOpenTheUploadsFirstAndRefreshesCoalesce) {
    source.observed.set(uploading(10));
    menu->perform(CommandID::addFolder);
    // Checked before the loop runs, which is what makes it a test of the order: chooseFolders is
    // looked for only after the loop has run.
    EXPECT_EQ(hooks, std::vector<std::string>{"openUploads"}) << "synchronously, before the panel";
    loop.runUntilIdle();
    EXPECT_EQ(source.calls, std::vector<std::string>{"chooseFolders"});

    menu->refresh();
    // Taken after the first refresh, so whatever that one did is not counted. The two that follow
    // come with no time passed and must share one delayed rebuild.
    const int first = menu->rebuilds();
    source.observed.set(uploading(20));
    menu->refresh();
    source.observed.set(uploading(30));
    menu->refresh();
    EXPECT_EQ(menu->rebuilds(), first);
    clock.advance(250ms);
    EXPECT_EQ(menu->rebuilds(), first + 1);
    // The rebuild reads the state when it runs, so it shows 30, and the 20 in between never gets a
    // rebuild of its own.
    EXPECT_EQ(menu->model(), TrayMenuModel::model(uploading(30), std::nullopt, UploadText::locale()));
}

TEST_F(TrayMenuTest, TheTrayKeepsItsIconAndMenuWhileHiddenAndADoubleClickOpensTheUploads) {
    auto tray = TrayIconController::make(
        {[this]() -> UploadsSource* { return &source; }, [this] { hooks.push_back("openUploads"); },
         [](std::exception_ptr, std::string) {}, [] {},
         [](UploadPresenter::PauseNowPrompt) -> Async<bool> { co_return false; }},
        clock);
    tray->install();
    const QMenu* menuBefore = tray->trayIcon().contextMenu();
    // The key changes when an icon is replaced or redrawn, so an equal key later means hiding and
    // showing did not touch the icon.
    const qint64 iconBefore = tray->trayIcon().icon().cacheKey();
    ASSERT_TRUE(menuBefore);
    EXPECT_FALSE(tray->trayIcon().icon().isNull());
    tray->setVisible(false);
    tray->setVisible(true);
    tray->setVisible(false);
    EXPECT_EQ(tray->trayIcon().contextMenu(), menuBefore);
    EXPECT_EQ(tray->trayIcon().icon().cacheKey(), iconBefore);

    tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(hooks, std::vector<std::string>{"openUploads"});
    EXPECT_FALSE(tray->menu().menu().isVisible());

    // A click pops the menu; while it is open its items stay as they are.
    tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(tray->menu().menu().isVisible());
    EXPECT_TRUE(tray->menu().menuOpen());
    // Hiding the menu stands for the user dismissing it; the clock then passes the 250 ms after
    // which the menu no longer counts as open.
    tray->menu().menu().hide();
    clock.advance(250ms);
    EXPECT_FALSE(tray->menu().menuOpen());

    source.observed.set(uploading(40));
    // Nobody calls rebuild or refresh here: the tray follows the source by observation. The loop
    // delivers the change, then 300 ms on the clock pass the 250 ms hold on rebuilds.
    loop.runUntilIdle();
    clock.advance(300ms);
    EXPECT_EQ(tray->trayIcon().toolTip().toStdString(),
              TrayMenuModel::model(uploading(40), std::nullopt, UploadText::locale()).tooltip);
}

// Dropped with its menu open (the open limit running), a rebuild held back and the icon's tints
// pending: none of them runs after, and no sleep of it is left on the clock.
TEST_F(TrayMenuTest, TheTrayDroppedWithItsMenuOpenAndItsTimersRunningLeavesNothingRunning) {
    auto tray = TrayIconController::make(
        {[this]() -> UploadsSource* { return &source; }, [this] { hooks.push_back("openUploads"); },
         [this](std::exception_ptr, std::string) { hooks.push_back("report"); }, [] {},
         [](UploadPresenter::PauseNowPrompt) -> Async<bool> { co_return false; }},
        clock);
    tray->install();
    tray->setVisible(true);
    tray->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(tray->menu().menuOpen());
    source.observed.set(uploading(40));
    loop.runUntilIdle();
    source.observed.set(uploading(50));
    loop.runUntilIdle();
    // Something must be waiting at this point, or the count of zero at the end would hold without
    // the drop having cancelled anything.
    ASSERT_GT(clock.sleeperCount(), 0u);

    tray.reset();
    source.observed.set(uploading(60));
    loop.runUntilIdle();
    // Longer than the 60 s open limit and the 250 ms rebuild delay together, so a timer that
    // survived the drop would fire now.
    clock.advance(61s);
    // Past the icon's last tint.
    QTest::qWait(1100);
    loop.runUntilIdle();
    EXPECT_EQ(clock.sleeperCount(), 0u);
    EXPECT_TRUE(hooks.empty());
}

} // namespace

namespace {

// The lightest opaque pixel of a picture, 0 for one that is black or empty throughout.
int lightestInk(const QImage& picture) {
    int lightest = 0;
    // ARGB32 is not premultiplied, so the colour of a partly transparent pixel is read at its full
    // lightness instead of darkened by its alpha.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128) {
                lightest = std::max(lightest, QColor(image.pixel(x, y)).lightness());
            }
        }
    }
    return lightest;
}

} // namespace

TEST(TrayIconTint, TheArrowIsLightOnADarkPanelAndDarkOnALightOne) {
    QImage darkPanel(30, 6, QImage::Format_RGB32);
    darkPanel.fill(QColor(0x22, 0x22, 0x22));
    // A neighbouring white icon in part of the band does not decide it.
    for (int x = 0; x < 5; ++x) {
        // Five white pixels of the band's 180: too few to turn the choice of ink, though they are
        // the brightest there.
        darkPanel.setPixel(x, 2, qRgb(255, 255, 255));
    }
    QImage lightPanel(30, 6, QImage::Format_RGB32);
    lightPanel.fill(QColor(0xe8, 0xe8, 0xe8));
    // In the first two cases the desktop's appearance contradicts the picture, so the picture must
    // win. In the last two the picture is null and the desktop decides.
    struct Case {
        QImage around;
        AppearanceName desktop;
        bool lightInk;
    };
    const Case cases[] = {
        {darkPanel, AppearanceName::light, true},
        {lightPanel, AppearanceName::dark, false},
        {QImage(), AppearanceName::dark, true},
        {QImage(), AppearanceName::light, false},
    };
    for (const Case& c : cases) {
        const QColor ink = TrayIconController::panelInk(c.around, c.desktop);
        EXPECT_EQ(ink.lightness() > 128, c.lightInk) << ink.name().toStdString();
        // The ink is checked as drawn too, since a right colour that never reached the icon's
        // pixels would pass the check above.
        const int lightest = lightestInk(TrayIconController::iconImage(ink));
        if (c.lightInk) {
            EXPECT_GT(lightest, 200) << "the arrow shows on a dark panel";
        } else {
            EXPECT_LT(lightest, 80);
        }
    }
}

TEST_F(TrayMenuTest, TheTrayIconOnADarkDesktopIsDrawnLightAndFollowsTheDesktop) {
    // Set before the tray is made, so its first icon must already be light; the later switch then
    // tests the redrawing of an existing one.
    Appearance::setSystem(AppearanceName::dark);
    auto tray = TrayIconController::make(
        {[this]() -> UploadsSource* { return &source; }, [] {}, [](std::exception_ptr, std::string) {}, [] {},
         [](UploadPresenter::PauseNowPrompt) -> Async<bool> { co_return false; }},
        clock);
    tray->install();
    EXPECT_GT(lightestInk(tray->trayIcon().icon().pixmap(22, 22).toImage()), 200);
    // The application's own appearance is not the panel's.
    Appearance::setApplication(AppearanceName::light);
    EXPECT_GT(lightestInk(tray->trayIcon().icon().pixmap(22, 22).toImage()), 200);
    Appearance::setApplication(std::nullopt);
    Appearance::setSystem(AppearanceName::light);
    EXPECT_LT(lightestInk(tray->trayIcon().icon().pixmap(22, 22).toImage()), 80);
}

TEST_F(TrayMenuTest, TheFirstStatusLineIsSemiboldInTheLabelColourAndLaterOnesInTheSecondary) {
    source.observed.set(uploading(50));
    for (AppearanceName appearance : {AppearanceName::light, AppearanceName::dark}) {
        Appearance::setApplication(appearance);
        menu->rebuild();
        QList<QLabel*> lines;
        for (QAction* action : menu->menu().actions()) {
            if (auto* widgetAction = qobject_cast<QWidgetAction*>(action)) {
                if (auto* label = qobject_cast<QLabel*>(widgetAction->defaultWidget())) {
                    lines << label;
                }
            }
        }
        ASSERT_GE(lines.size(), 2);
        EXPECT_FALSE(menu->menu().actions().first()->isEnabled());
        EXPECT_GE(lines[0]->font().weight(), QFont::DemiBold);
        // Drawn as a disabled widget, yet in the label colours.
        const QColor first = lines[0]->palette().color(QPalette::Disabled, QPalette::WindowText);
        // Read from the disabled group because status lines are disabled actions; a colour set for
        // the active group alone would not show.
        EXPECT_EQ(first, SystemColor::label().resolve(appearance));
        EXPECT_EQ(lines[1]->palette().color(QPalette::Disabled, QPalette::WindowText),
                  SystemColor::secondaryLabel().resolve(appearance));
        EXPECT_NE(first, menu->menu().palette().color(QPalette::Disabled, QPalette::Text));
    }
    Appearance::setApplication(std::nullopt);
}

TEST_F(TrayMenuTest, PicturesOfTheTrayMenuAndIconLightAndDark) {
    const std::filesystem::path folder = std::filesystem::current_path() / "dark-pictures";
    std::filesystem::create_directories(folder);
    installApplicationPalette();
    source.observed.set(uploading(50));
    for (auto [appearance, name] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::setSystem(appearance);
        menu->rebuild();
        // Lets events queued by the change of appearance arrive before the menu is drawn.
        QCoreApplication::processEvents();
        QMenu& shown = menu->menu();
        // The menu is never popped up here, so it is polished and given its size by hand before it
        // is grabbed.
        shown.ensurePolished();
        shown.resize(shown.sizeHint());
        const QImage picture = shown.grab().toImage();
        // Three pixels in from the right edge and halfway down, chosen to hit the menu's
        // background rather than its text.
        EXPECT_EQ(picture.pixelColor(picture.width() - 3, picture.height() / 2).lightness() < 128,
                  appearance == AppearanceName::dark);
        EXPECT_TRUE(picture.save(
            QString::fromStdString((folder / ("tray-menu-" + std::string(name) + ".png")).string())));
        // The icon on a panel of the desktop's kind, as a tray shows it.
        QImage panel(120, 30, QImage::Format_RGB32);
        panel.fill(appearance == AppearanceName::dark ? QColor(0x22, 0x22, 0x24) : QColor(0xe6, 0xe6, 0xe6));
        const QColor ink = TrayIconController::panelInk(panel, appearance);
        QPainter painter(&panel);
        // Running, then held.
        for (auto [paused, x] : {std::pair{false, 60}, std::pair{true, 90}}) {
            painter.drawImage(QPoint(x, 4),
                              TrayIconController::iconImage(ink, paused)
                                  .scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        // The painter has to let go of the image before it is scaled and saved.
        painter.end();
        EXPECT_TRUE(panel.scaled(480, 120).save(
            QString::fromStdString((folder / ("tray-icon-" + std::string(name) + ".png")).string())));
    }
    // The appearance and the palette maker outlast this test, so they are reset for those that run
    // later in the same process.
    Appearance::setSystem(AppearanceName::light);
    Appearance::setPaletteMaker(nullptr);
}
