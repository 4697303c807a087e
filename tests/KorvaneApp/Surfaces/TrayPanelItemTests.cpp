// The tray as a panel of the StatusNotifierItem kind sees it, on a private session bus: the title
// beside the icon, the tooltip, the paused look and the menu, read over the bus as the panel reads
// them, and the panel's clicks coming back as the menu's commands.
#include "Desktop/StatusNotifierPanel.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Surfaces/ObservedUploadsSource.h"
#include "KorvaneApp/Surfaces/TrayIconController.h"
#include "KorvaneApp/Uploads/LauncherProgress.h"
#include "KorvaneUploadText/TrayMenuModel.h"
#include "KorvaneUploadText/UploadText.h"
#include "testing/SessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::PanelMenuEntry;
using korvane::testing::PanelReader;
using korvane::testing::PanelWatcher;

namespace {

// The tray is made in SetUp, not beside its declaration, because the private bus must be there
// before anything connects to the session bus. The tray's callbacks capture the fixture, so it is
// dropped in TearDown while the source, the hooks and the clock still exist.
struct TrayPanelItemTest : GuiThreadFixture {
    korvane::testing::SessionBus* bus = nullptr;
    ObservedUploadsSource source;
    std::vector<std::string> hooks;
    std::shared_ptr<TrayIconController> tray;

    void SetUp() override {
        std::string why;
        bus = korvane::testing::SessionBus::forProcess(why);
        // Without a bus the test is skipped with the reason rather than failed. The tray is then
        // still null, and resetting it in TearDown does nothing.
        if (!bus) {
            GTEST_SKIP() << why;
        }
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        tray = TrayIconController::make(
            {[this]() -> UploadsSource* { return &source; }, [this] { hooks.push_back("openUploads"); },
             [](std::exception_ptr, std::string) {}, [this] { hooks.push_back("quit"); },
             [](UploadPresenter::PauseNowPrompt) -> Async<bool> { co_return false; }},
            clock);
    }
    void TearDown() override { tray.reset(); }

    // The bus, the observations and the menu's coalescing all move on.
    void settle(
        const std::function<bool()>& until = [] { return false; }, int limit = 3000) {
        // Returns once the condition holds or the limit runs out, and does not say which, so
        // callers check the condition again afterwards. The default condition is never true and so
        // waits out the whole limit. The loop runs before each check, because what arrives over
        // the bus may leave work there.
        korvane::testing::pumpUntil(
            [&] {
                loop.runUntilIdle();
                return until();
            },
            limit);
    }
    // The first settle delivers the change, so that the menu's delay is already running when the
    // clock moves; advancing earlier would leave that delay untouched. 300 ms pass the 250 ms for
    // which rebuilds are held, and the second settle lets the result reach the bus.
    void show(UploadQueueState state) {
        source.observed.set(std::move(state));
        settle([] { return false; }, 50);
        clock.advance(300ms);
        settle([] { return false; }, 50);
    }
    std::string service() const { return tray->panelItem().serviceName(); }
};

TEST_F(TrayPanelItemTest, ThePanelShowsTheTitleBesideTheIconAndDrawsTheMenuWhoseChoicesComeBack) {
    // The watcher is on the bus before the tray is installed, so the item finds a panel from the
    // start; the last test of the file covers the other order.
    PanelWatcher watcher(bus->address());
    tray->install();
    tray->setVisible(true);
    settle([&] { return tray->panelItem().registered(); });
    ASSERT_TRUE(tray->panelItem().registered());
    EXPECT_EQ(watcher.offered(), std::vector<std::string>{service()});
    EXPECT_FALSE(tray->trayIcon().isVisible()) << "Qt's icon beside the panel's own: two icons";

    PanelReader panel(bus->address());
    // 84 of 200 bytes, so 42 percent of the batch.
    const UploadQueueState state = twoPhotosUploading(84);
    show(state);
    const TrayMenuModel::Model model = TrayMenuModel::model(state, std::nullopt, UploadText::locale());
    // Two empty titles would compare equal below and prove nothing.
    ASSERT_FALSE(model.title.empty());
    EXPECT_EQ(panel.itemProperty(service(), "XAyatanaLabel").toString().toStdString(), model.title);
    EXPECT_EQ(panel.itemProperty(service(), "XAyatanaLabelGuide").toString(), "100%");
    EXPECT_FALSE(panel.itemProperty(service(), "IconPixmap").isNull());

    // The menu as the panel draws it: the items of the tray's own menu, in order.
    PanelMenuEntry root = panel.layout(service());
    const QList<QAction*> actions = tray->menu().menu().actions();
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(root.children.size(), std::size_t(actions.size()));
    // -1 stands for not found. The checks after the loop ask for more than 0, which also rules out
    // the root, whose id 0 is used below to open and close the menu.
    int openUpload = -1, quit = -1;
    // Points into root's children, so root must stay alive and unchanged while it is used.
    const PanelMenuEntry* photosAtATime = nullptr;
    for (std::size_t at = 0; at < root.children.size(); ++at) {
        const PanelMenuEntry& entry = root.children[at];
        // A separator has no words or state worth comparing, so its type is checked and the rest
        // skipped.
        if (actions[int(at)]->isSeparator()) {
            EXPECT_EQ(entry.properties.value("type").toString(), "separator");
            continue;
        }
        EXPECT_EQ(entry.label(), actions[int(at)]->text());
        EXPECT_EQ(entry.properties.value("enabled").toBool(), actions[int(at)]->isEnabled())
            << entry.label().toStdString();
        if (entry.label() == "Open Upload") {
            openUpload = entry.id;
        }
        if (entry.label() == "Quit Korvane") {
            quit = entry.id;
        }
        if (entry.label() == "Photos at a Time") {
            photosAtATime = &entry;
        }
    }
    EXPECT_FALSE(root.children.front().properties.value("enabled").toBool()) << "a status line is no command";
    ASSERT_NE(photosAtATime, nullptr);
    int checked = 0;
    for (const PanelMenuEntry& option : photosAtATime->children) {
        EXPECT_EQ(option.properties.value("toggle-type").toString(), "checkmark");
        if (option.properties.value("toggle-state").toInt() == 1) {
            ++checked;
            EXPECT_EQ(option.label(), "4");
        }
    }
    // The loop checks that a ticked option reads 4; this count adds that there is one, since with
    // no tick at all the loop would pass.
    EXPECT_EQ(checked, 1);

    ASSERT_GT(openUpload, 0);
    ASSERT_GT(quit, 0);
    // A reply message means the call was accepted and not answered with an error. The command
    // itself may run later, hence the wait for both hooks.
    EXPECT_EQ(panel.event(service(), openUpload, "clicked").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(panel.event(service(), quit, "clicked").type(), QDBusMessage::ReplyMessage);
    settle([&] { return hooks.size() == 2; });
    EXPECT_EQ(hooks, (std::vector<std::string>{"openUploads", "quit"}));

    // While the panel shows the menu it stays still; the title beside the icon goes on.
    panel.event(service(), 0, "opened");
    settle([&] { return tray->menu().menuOpen(); });
    ASSERT_TRUE(tray->menu().menuOpen());
    // Taken while the menu is open. show() advances 300 ms, enough for a held rebuild yet far
    // below the 60 s open limit, so an unchanged count means the open menu was left alone.
    const int rebuilds = tray->menu().rebuilds();
    const UploadQueueState later = twoPhotosUploading(150);
    show(later);
    EXPECT_EQ(tray->menu().rebuilds(), rebuilds);
    EXPECT_EQ(panel.itemProperty(service(), "XAyatanaLabel").toString().toStdString(),
              TrayMenuModel::model(later, std::nullopt, UploadText::locale()).title);
    panel.event(service(), 0, "closed");
    settle([&] { return !tray->menu().menuOpen(); }, 200);
    // The clock moves by hand, so the catch-up after closing waits for this step however long the
    // settle before it lasted.
    clock.advance(300ms);
    settle([&] { return tray->menu().rebuilds() > rebuilds; });
    EXPECT_GT(tray->menu().rebuilds(), rebuilds) << "the menu catches up once closed";

    // Hidden by the switch: the panel drops the item, and Qt's icon stays hidden too.
    tray->setVisible(false);
    // Waits for the item's name to leave the bus, which is how the panel learns that the item is
    // gone.
    settle([&] { return !panel.bus().interface()->isServiceRegistered(QString::fromStdString(service())); });
    EXPECT_FALSE(panel.bus().interface()->isServiceRegistered(QString::fromStdString(service())));
    EXPECT_FALSE(tray->trayIcon().isVisible());
}

TEST_F(TrayPanelItemTest, AHeldUploadIsDrawnPausedOnThePanel) {
    PanelWatcher watcher(bus->address());
    tray->install();
    tray->setVisible(true);
    settle([&] { return tray->panelItem().registered(); });
    PanelReader panel(bus->address());
    show(twoPhotosUploading(84));
    EXPECT_FALSE(tray->paused());
    const auto running = panel.iconPixmaps(service());

    const UploadQueueState held = twoPhotosUploading(84, true);
    // Checks the input first: if this state did not count as held, the failure would lie in the
    // sample and not in the tray.
    ASSERT_TRUE(LauncherProgress::make(held, std::nullopt, true, UploadText::locale()).muted)
        << "not a held upload";
    show(held);
    EXPECT_TRUE(tray->paused());
    // Another picture on the bus: the published pixels changed.
    const auto heldPixmaps = panel.iconPixmaps(service());
    // Equal counts make the last pictures of both lists comparable, and the check that follows
    // makes sure there is a last one.
    ASSERT_EQ(heldPixmaps.size(), running.size());
    ASSERT_FALSE(heldPixmaps.empty());
    EXPECT_NE(heldPixmaps.back().argb, running.back().argb);

    // The held look: the arrow greyed, the pause bars in full ink beside it.
    const QImage shown =
        TrayIconController::iconImage(Qt::black, true).convertToFormat(QImage::Format_ARGB32);
    const QImage plain =
        TrayIconController::iconImage(Qt::black, false).convertToFormat(QImage::Format_ARGB32);
    // Positions are given on a grid 18 units wide and scaled to the picture. For a picture 36
    // pixels wide the scale is 2, and the pause bar is looked for at x 25, y 28.
    const double scale = shown.width() / 18.0;
    EXPECT_GT(qAlpha(shown.pixel(int(12.6 * scale), int(14 * scale))), 230) << "a pause bar";
    // The ink is black, so strength shows in the alpha alone. The highest alpha in the top 8 of
    // the 18 units must stay below 130, which no single faint edge pixel could prove.
    int strongest = 0;
    for (int y = 0; y < int(8 * scale); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            strongest = std::max(strongest, qAlpha(shown.pixel(x, y)));
        }
    }
    EXPECT_LT(strongest, 130) << "the arrow's head is greyed";
    // The same area without the pause must reach more than 230; otherwise the low value above
    // could just mean that nothing is drawn there.
    int plainStrongest = 0;
    for (int y = 0; y < int(8 * scale); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            plainStrongest = std::max(plainStrongest, qAlpha(plain.pixel(x, y)));
        }
    }
    EXPECT_GT(plainStrongest, 230);
}

TEST_F(TrayPanelItemTest, WithoutAPanelOfThatKindQtsTrayIconStandsInUntilOneComes) {
    tray->install();
    tray->setVisible(true);
    // The answer is empty until the bus has been asked, so the wait is for an answer of either
    // kind and the next line requires it to be no.
    settle([&] { return tray->panelItem().watcherRunning().has_value(); });
    ASSERT_EQ(tray->panelItem().watcherRunning(), false);
    EXPECT_TRUE(tray->trayIcon().isVisible()) << "no icon at all on a tray of the older kind";
    // The panel arrives after the tray is installed and shown. The item must register on its own,
    // with no second call to install or setVisible, and Qt's icon must then give way.
    PanelWatcher watcher(bus->address());
    settle([&] { return tray->panelItem().registered(); });
    EXPECT_TRUE(tray->panelItem().registered());
    EXPECT_FALSE(tray->trayIcon().isVisible());
}

} // namespace
