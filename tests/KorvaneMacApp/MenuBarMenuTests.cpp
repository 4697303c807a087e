/*
 * Tests the menu bar menu, and the tray icon that carries one, against an observed upload source
 * and a clock moved by hand. A test sets a state on the source, rebuilds the menu or performs a
 * command, and then reads the menu's actions, the calls that reached the source and the hooks that
 * fired. Commands finish on the loop, so source calls are checked after runUntilIdle. Delayed
 * rebuilds happen only as the clock is advanced.
 */
#include "KorvaneMacApp/Surfaces/MenuBarMenu.h"
#include "KorvaneMacApp/Surfaces/StatusItemController.h"
#include "KorvaneTransfer/presentation/UploadText.h"
#include "MainActorFixture.h"
#include "ObservedUploadsSource.h"
#include "testing/transfer/TransferStates.h"

#include <QMenu>
#include <stdexcept>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::halfState;
using korvane::testing::hubItem;
using MenuBarModel::CommandID;

namespace {

// One running batch with an uploading and a queued item. The percentage doubles as the byte count:
// uploading(50) puts the first item at 50 percent and the queue at 50 of 200 bytes. Different
// percentages therefore give different states.
UploadQueueState uploading(int percent) {
    auto item = hubItem("a", "b1", UploadItemStatus::uploading, 100);
    item.progress = percent;
    item.transferredBytes = percent;
    auto state = halfState("b1", {item, hubItem("q", "b1", UploadItemStatus::queued, 100)},
                           UploadPhase::running, true);
    state.totalBytes = 200;
    state.transferredBytes = percent;
    // The concurrency test expects this value to be the checked option.
    state.preferences.concurrency = 4;
    return state;
}

struct MenuBarMenuTest : MainActorFixture {
    // The menu's callbacks use the source, the flag and the hook list, so these are declared
    // before the menu and outlive it.
    ObservedUploadsSource source;
    bool ready = true;
    std::vector<std::string> hooks;
    std::shared_ptr<MenuBarMenu> menu = MenuBarMenu::make(
        {[this]() -> UploadsSource* { return ready ? &source : nullptr; },
         [this] { hooks.push_back("openUploads"); },
         [this](std::exception_ptr, std::string title) { hooks.push_back("report " + title); },
         [this] { hooks.push_back("quit"); },
         [this](UploadPresenter::PauseNowPrompt) -> Async<bool> {
             // Records that the prompt was shown and declines it.
             hooks.push_back("confirm");
             co_return false;
         }},
        clock);

    // Looks through the top level only, by exact text, and gives null when nothing matches.
    // Options inside a submenu have to be reached through its own menu.
    QAction* item(const QString& text) const {
        for (QAction* action : menu->menu().actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
    QStringList texts() const {
        QStringList out;
        for (QAction* action : menu->menu().actions())
            out << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return out;
    }
};

// Compares against Qt key combinations rather than text, so the check does not depend on how a
// platform spells a shortcut.
TEST(MenuBarMenuKeys, AcceleratorsReadAsKeySequences) {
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
        const QKeySequence sequence = MenuBarMenu::keySequence(c.accelerator);
        // The whole accelerator must be one chord, not several keys pressed one after another.
        ASSERT_EQ(sequence.count(), 1);
        EXPECT_EQ(sequence[0], c.key);
    }
    // An entry without an accelerator thus ends up with no shortcut.
    EXPECT_TRUE(MenuBarMenu::keySequence("").isEmpty());
}

TEST_F(MenuBarMenuTest, TheItemsFollowTheModelWithTheirShortcutsAndOnlyTheCurrentConcurrencyChecked) {
    source.observed.set(uploading(50));
    std::vector<std::pair<std::string, std::string>> statuses;
    menu->onStatus = [&](const std::string& title, const std::string& tooltip) {
        statuses.emplace_back(title, tooltip);
    };
    menu->rebuild();
    // The expectation comes from the model for an equal state, so this test checks how the model
    // is carried into the menu and not the model's own wording.
    const auto expected = MenuBarModel::model(uploading(50), std::nullopt, UploadText::locale());
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].second, expected.tooltip);
    EXPECT_EQ(menu->menu().actions().size(), static_cast<qsizetype>(expected.menu.size()));
    EXPECT_TRUE(texts().contains("Quit Korvane"));
    EXPECT_FALSE(menu->menu().actions().first()->isEnabled()) << "status lines are not commands";

    QAction* addFolder = item(QString::fromUtf8("Add Folder…"));
    ASSERT_TRUE(addFolder);
    EXPECT_EQ(addFolder->shortcut(), QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_O));

    QAction* photos = item("Photos at a Time");
    ASSERT_TRUE(photos && photos->menu());
    // Collecting every checked option, instead of asking only about 4, also catches a second check
    // mark.
    QStringList checked;
    for (QAction* option : photos->menu()->actions()) {
        if (option->isChecked())
            checked << option->text();
    }
    EXPECT_EQ(checked, QStringList{"4"});

    for (QAction* option : photos->menu()->actions()) {
        if (option->text() == "4")
            option->trigger();
    }
    loop.runUntilIdle();
    EXPECT_TRUE(source.calls.empty()) << "choosing the current value does nothing";
    // The submenu found earlier is used again, so choosing the current value must not have
    // replaced the menu's items.
    for (QAction* option : photos->menu()->actions()) {
        if (option->text() == "8")
            option->trigger();
    }
    loop.runUntilIdle();
    EXPECT_EQ(source.calls, std::vector<std::string>{"setConcurrency 8"});
}

TEST_F(MenuBarMenuTest, AnOpenMenuKeepsItsItemsAndCatchesUpAfterClosingOrAfterTheOpenLimit) {
    source.observed.set(uploading(10));
    menu->rebuild();
    // Counts the times the items were really replaced, not the calls to rebuild, which is why it
    // can stand still below.
    const int before = menu->rebuilds();
    std::vector<std::string> titles;
    menu->onStatus = [&](const std::string&, const std::string& tooltip) { titles.push_back(tooltip); };

    // Marks the menu as open and starts the 60 s limit.
    menu->menuWillOpen();
    source.observed.set(UploadQueueState{});
    // While the menu is open this call updates the status only; the empty queue's items have to
    // wait.
    menu->rebuild();
    EXPECT_EQ(menu->rebuilds(), before) << "items never change under the pointer";
    EXPECT_EQ(titles.size(), 1u) << "the tooltip still follows";

    // No close notice arrives; after 60 s the menu counts as closed and catches up 0.25 s later.
    clock.advance(60s);
    EXPECT_EQ(menu->rebuilds(), before);
    // 249 ms and then 1 ms pin the delay to exactly 250 ms after the limit.
    clock.advance(249ms);
    EXPECT_EQ(menu->rebuilds(), before);
    clock.advance(1ms);
    EXPECT_EQ(menu->rebuilds(), before + 1);
    EXPECT_FALSE(menu->menuOpen());

    // Reopening while closing cancels the catch-up.
    menu->menuWillOpen();
    menu->menuDidClose();
    // 100 ms is short of the 250 ms delay, so the menu reopens before the catch-up is due.
    clock.advance(100ms);
    menu->menuWillOpen();
    source.observed.set(uploading(30));
    menu->rebuild();
    // One second is well past the cancelled catch-up and well short of the 60 s limit, so a
    // rebuild here could only come from a timer left running.
    clock.advance(1s);
    EXPECT_EQ(menu->rebuilds(), before + 1);
    // This close is not interrupted, so the held-back state reaches the items in a single rebuild.
    menu->menuDidClose();
    clock.advance(250ms);
    EXPECT_EQ(menu->rebuilds(), before + 2);
}

TEST_F(MenuBarMenuTest, AFailingCommandRebuildsTheUnchangedItemsOpensTheUploadsAndReports) {
    // The state stays the same for the whole test, so the extra rebuild counted below comes from
    // the failure and not from a new model.
    source.observed.set(uploading(10));
    menu->rebuild();
    const int before = menu->rebuilds();
    source.fail("startUpload", std::make_exception_ptr(std::runtime_error("no")));
    menu->perform(CommandID::start);
    loop.runUntilIdle();
    EXPECT_EQ(source.calls, std::vector<std::string>{"startUpload"});
    EXPECT_EQ(menu->rebuilds(), before + 1) << "rebuilt though the model is the same";
    // The order matters: the uploads are opened before the error is reported.
    EXPECT_EQ(hooks, (std::vector<std::string>{"openUploads", "report Couldn’t start the upload"}));

    hooks.clear();
    // Only startUpload was told to fail, so pause succeeds and the count stays where the failure
    // left it.
    menu->perform(CommandID::pause);
    loop.runUntilIdle();
    EXPECT_TRUE(hooks.empty()) << "a command that worked reports nothing";
    EXPECT_EQ(menu->rebuilds(), before + 1);
}

TEST_F(MenuBarMenuTest, BeforeStartUpIsReadyEveryCommandButQuitOpensTheUploads) {
    // The source callback now returns null, as it does when no uploads exist yet, so commands have
    // nothing to act on.
    ready = false;
    menu->rebuild();
    for (CommandID id : {CommandID::start, CommandID::pause, CommandID::resume, CommandID::pauseNow,
                         CommandID::tryAgain, CommandID::retryFailed, CommandID::checkAgain,
                         CommandID::addFolder, CommandID::addFiles, CommandID::open}) {
        SCOPED_TRACE(std::string(rawValue(id)));
        // Cleared for each command, so a hook from the one before cannot pass for this one's.
        hooks.clear();
        menu->perform(id);
        loop.runUntilIdle();
        EXPECT_EQ(hooks, std::vector<std::string>{"openUploads"});
    }
    hooks.clear();
    menu->perform(CommandID::quit);
    // Checked without running the loop: quit has to reach its hook within perform itself.
    EXPECT_EQ(hooks, std::vector<std::string>{"quit"});
    EXPECT_TRUE(source.calls.empty());
}

TEST_F(MenuBarMenuTest, AddCommandsOpenTheUploadsFirstAndRefreshesCoalesce) {
    source.observed.set(uploading(10));
    menu->perform(CommandID::addFolder);
    EXPECT_EQ(hooks, std::vector<std::string>{"openUploads"}) << "synchronously, before the panel";
    loop.runUntilIdle();
    EXPECT_EQ(source.calls, std::vector<std::string>{"chooseFolders"});

    menu->refresh();
    // Read after the first refresh, so only the two that follow are measured. They share one
    // rebuild 250 ms later, and it shows the state of that moment, 30 percent and not 20.
    const int first = menu->rebuilds();
    source.observed.set(uploading(20));
    menu->refresh();
    source.observed.set(uploading(30));
    menu->refresh();
    EXPECT_EQ(menu->rebuilds(), first);
    clock.advance(250ms);
    EXPECT_EQ(menu->rebuilds(), first + 1);
    EXPECT_EQ(menu->model(), MenuBarModel::model(uploading(30), std::nullopt, UploadText::locale()));
}

TEST_F(MenuBarMenuTest, TheTrayKeepsItsIconAndMenuWhileHiddenAndADoubleClickOpensTheUploads) {
    // The tray makes a menu of its own, so the fixture's menu plays no part here and the tray's is
    // reached through tray->menu().
    auto tray = StatusItemController::make(
        {[this]() -> UploadsSource* { return &source; }, [this] { hooks.push_back("openUploads"); },
         [](std::exception_ptr, std::string) {}, [] {},
         [](UploadPresenter::PauseNowPrompt) -> Async<bool> { co_return false; }},
        clock);
    tray->install();
    const QMenu* menuBefore = tray->trayIcon().contextMenu();
    // An icon's cache key changes when the icon is replaced or altered, so an equal key later
    // means that the same icon was kept.
    const qint64 iconBefore = tray->trayIcon().icon().cacheKey();
    ASSERT_TRUE(menuBefore);
    EXPECT_FALSE(tray->trayIcon().icon().isNull());
    tray->setVisible(false);
    tray->setVisible(true);
    // Ends hidden, so the checks that follow look at the icon and menu of a hidden tray.
    tray->setVisible(false);
    EXPECT_EQ(tray->trayIcon().contextMenu(), menuBefore);
    EXPECT_EQ(tray->trayIcon().icon().cacheKey(), iconBefore);

    tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(hooks, std::vector<std::string>{"openUploads"});
    // A double click must not also pop the menu up.
    EXPECT_FALSE(tray->menu().menu().isVisible());

    // A click pops the menu; while it is open its items stay as they are.
    tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(tray->menu().menu().isVisible());
    EXPECT_TRUE(tray->menu().menuOpen());
    // Hides the Qt menu itself instead of calling menuDidClose, so the closing has to be noticed
    // from the menu.
    tray->menu().menu().hide();
    clock.advance(250ms);
    EXPECT_FALSE(tray->menu().menuOpen());

    source.observed.set(uploading(40));
    // Nobody calls refresh here: the loop delivers the change of state, and 300 ms covers the 250
    // ms delay before the tooltip is compared.
    loop.runUntilIdle();
    clock.advance(300ms);
    EXPECT_EQ(tray->trayIcon().toolTip().toStdString(),
              MenuBarModel::model(uploading(40), std::nullopt, UploadText::locale()).tooltip);
}

} // namespace
