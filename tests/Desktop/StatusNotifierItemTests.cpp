/*
 * Tests a StatusNotifierItem from the other end of the bus, as a panel would see it. Each test
 * shows an item, then uses a second connection to read its properties and menu, collect its
 * signals and send it menu events. Both ends run in this process, so after a change the tests keep
 * the event loop going with pumpUntil until the effect arrives. What the item reports back is
 * gathered by its callbacks into lists, which are compared whole, so that a repeated or misplaced
 * report fails as well as a lost one.
 */
#include "Desktop/StatusNotifierItem.h"
#include "Desktop/StatusNotifierPanel.h"
#include "testing/SessionBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;
using Desktop::StatusNotifierItem;
using Desktop::TrayMenuEntry;

namespace {

// A panel reading the item, which also hears the item's signals.
class PanelSide final : public QObject, public korvane::testing::PanelReader {
    Q_OBJECT

public:
    explicit PanelSide(const std::string& address)
        : PanelReader(address, "panel-side") {}
    using PanelReader::property;

    // Signals of one member on the item's paths, as they arrive.
    void listen(const char* interface, const char* member) {
        // The empty service and path match any sender and any object, so only the interface and
        // member select what is heard. The slot is found by its text through Qt's meta-object,
        // which is why the class has Q_OBJECT and the .moc file is included at the end.
        bus().connect(QString(), QString(), interface, member, this, SLOT(heard(QDBusMessage)));
    }
    // Signals of all members listened to share this list in order of arrival, and it is not
    // cleared, so the tests wait for a total count and then look at the newest index.
    std::vector<QDBusMessage> heardSignals;

private slots:
    // Taking the whole QDBusMessage lets one slot serve signals with different arguments.
    void heard(const QDBusMessage& message) { heardSignals.push_back(message); }
};

using korvane::testing::PanelMenuEntry;
using korvane::testing::PanelWatcher;
using korvane::testing::pumpUntil;

// The bus and the application are shared by the whole suite, while each test makes its own item
// and panel connection.
class StatusNotifierItemTest : public ::testing::Test {
protected:
    static inline korvane::testing::SessionBus* bus = nullptr;
    static inline QCoreApplication* app = nullptr;

    static void SetUpTestSuite() {
        std::string why;
        // Unlike the application, this pointer is not deleted in the teardown.
        bus = korvane::testing::SessionBus::forProcess(why);
        ASSERT_NE(bus, nullptr) << why;
        // Static because QCoreApplication refers to argc and argv throughout its life.
        static int argc = 1;
        static char name[] = "StatusNotifierItemTests";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }

    void SetUp() override {
        // Without a bus the tests would follow a null pointer at their first use of its address,
        // so they are skipped.
        if (!bus) {
            GTEST_SKIP() << "no private session bus";
        }
    }
};

// Takes one item through a watcher that comes, goes and comes back, then through hiding and
// showing while the second watcher stays. The two lists at the end hold the full history of both
// callbacks.
TEST_F(StatusNotifierItemTest, TheItemIsOfferedToEveryWatcherThatComesAndLeavesTheBusWhenHidden) {
    std::vector<bool> told;
    std::vector<bool> running;
    StatusNotifierItem item("korvane", "Korvane",
                            {.registrationChanged = [&](bool registered) { told.push_back(registered); },
                             .watcherChanged = [&](bool now) { running.push_back(now); }});
    item.setVisible(true);
    // The value is empty until the item has learned whether a watcher runs. Waiting for any value
    // first tells "none runs" apart from "not known yet".
    pumpUntil([&] { return item.watcherRunning().has_value(); });
    EXPECT_EQ(item.watcherRunning(), false);
    EXPECT_FALSE(item.registered()) << "no panel runs";
    PanelSide panel(bus->address());
    // The item owns its bus name as soon as it is visible, with or without a watcher to offer it
    // to.
    EXPECT_TRUE(panel.bus().interface()->isServiceRegistered(QString::fromStdString(item.serviceName())));

    {
        // The watcher lives as long as this block, so the closing brace is the moment the panel
        // goes away.
        PanelWatcher watcher(bus->address());
        pumpUntil([&] { return item.registered(); });
        EXPECT_TRUE(item.registered());
        EXPECT_EQ(watcher.offered(), std::vector<std::string>{item.serviceName()});
    }
    pumpUntil([&] { return !item.registered(); });
    EXPECT_FALSE(item.registered()) << "the panel went away";
    {
        // A panel that starts again takes the item again.
        PanelWatcher again(bus->address());
        pumpUntil([&] { return item.registered(); });
        EXPECT_EQ(again.offered(), std::vector<std::string>{item.serviceName()});
        item.setVisible(false);
        // Hiding changes this at once, without the event loop. The loss of the bus name is seen
        // from another connection and has to be waited for.
        EXPECT_FALSE(item.registered());
        pumpUntil([&] {
            return !panel.bus().interface()->isServiceRegistered(QString::fromStdString(item.serviceName()));
        });
        EXPECT_FALSE(panel.bus().interface()->isServiceRegistered(QString::fromStdString(item.serviceName())))
            << "a hidden item leaves the bus, and the panel drops it";
        item.setVisible(true);
        pumpUntil([&] { return item.registered(); });
        // The same watcher now has two offers, one from when it started and one from when the item
        // was shown again.
        EXPECT_EQ(again.offered().size(), 2u);
    }
    pumpUntil([&] { return !item.registered(); });
    // The pairs are the first watcher coming and going, the second one coming and the item being
    // hidden, then the item being shown and the second watcher going.
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false, true, false}));
    // It starts with the first finding that none runs. Hiding and showing add nothing here, since
    // the watcher itself kept running, so there are five entries against six above.
    EXPECT_EQ(running, (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(StatusNotifierItemTest, APanelReadsTheLabelIconAndToolTipAndHearsTheirChanges) {
    StatusNotifierItem item("korvane", "Korvane", {});
    item.setVisible(true);
    PanelSide panel(bus->address());
    // Listening starts before the first change, because a signal sent earlier would not be
    // delivered later.
    panel.listen("org.kde.StatusNotifierItem", "XAyatanaNewLabel");
    panel.listen("org.kde.StatusNotifierItem", "NewIcon");
    const std::string service = item.serviceName();
    const char* path = StatusNotifierItem::itemPath;
    const char* interface = "org.kde.StatusNotifierItem";

    EXPECT_EQ(panel.property(service, path, interface, "XAyatanaLabel").toString(), "");
    // The second text is the guide. It comes back both as the signal's second argument and as a
    // property of its own.
    item.setLabel("42%", "100%");
    pumpUntil([&] { return !panel.heardSignals.empty(); });
    ASSERT_EQ(panel.heardSignals.size(), 1u);
    EXPECT_EQ(panel.heardSignals[0].member(), "XAyatanaNewLabel");
    EXPECT_EQ(panel.heardSignals[0].arguments().value(0).toString(), "42%");
    EXPECT_EQ(panel.heardSignals[0].arguments().value(1).toString(), "100%");
    EXPECT_EQ(panel.property(service, path, interface, "XAyatanaLabel").toString(), "42%");
    EXPECT_EQ(panel.property(service, path, interface, "XAyatanaLabelGuide").toString(), "100%");
    item.setLabel("42%", "100%");
    // The condition never holds, so the loop runs until its limit is used up, which gives an
    // unwanted signal time to show itself.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(panel.heardSignals.size(), 1u) << "an equal label says nothing";

    // Two sizes of a red and a blue square.
    Desktop::TrayPixmap small{2, 2, std::vector<std::uint8_t>(16, 0)};
    // A pixel takes four bytes in the order alpha, red, green, blue, so 2 by 2 pixels make 16
    // bytes. Bytes 0 and 1 of each pixel give opaque red.
    for (std::size_t at = 0; at < 16; at += 4) {
        small.argb[at] = 255, small.argb[at + 1] = 255;
    }
    Desktop::TrayPixmap large{4, 4, std::vector<std::uint8_t>(64, 0)};
    // Here 4 by 4 pixels make 64 bytes, and bytes 0 and 3 of each give opaque blue.
    for (std::size_t at = 0; at < 64; at += 4) {
        large.argb[at] = 255, large.argb[at + 3] = 255;
    }
    item.setIcon({small, large});
    // The label's signal is still at index 0, so the icon's is the second.
    pumpUntil([&] { return panel.heardSignals.size() == 2; });
    ASSERT_EQ(panel.heardSignals.size(), 2u);
    EXPECT_EQ(panel.heardSignals[1].member(), "NewIcon");
    const auto read = panel.iconPixmaps(service);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].width, 2);
    EXPECT_EQ(read[1].width, 4);
    EXPECT_EQ(read[1].height, 4);
    // The length is given because the pixels contain zero bytes, at which a QByteArray made from a
    // bare pointer would stop.
    EXPECT_EQ(read[1].argb, QByteArray(reinterpret_cast<const char*>(large.argb.data()), 64));

    item.setToolTip("Korvane", "Korvane — Uploading 3 of 8");
    const QDBusArgument tip = panel.property(service, path, interface, "ToolTip").value<QDBusArgument>();
    QString icon, title, text;
    // A QDBusArgument is read strictly in order, so the icon name and the pixmap array have to be
    // passed before the title and text can be reached.
    tip.beginStructure();
    tip >> icon;
    tip.beginArray();
    while (!tip.atEnd()) {
        QDBusVariant skipped;
        tip >> skipped;
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    EXPECT_EQ(title, "Korvane");
    EXPECT_EQ(text, "Korvane — Uploading 3 of 8");

    EXPECT_EQ(panel.property(service, path, interface, "Menu").value<QDBusObjectPath>().path(),
              StatusNotifierItem::menuPath);
    EXPECT_TRUE(panel.property(service, path, interface, "ItemIsMenu").toBool());
    EXPECT_EQ(panel.property(service, path, interface, "Id").toString(), "korvane");
    // A name the item does not know must give an invalid variant rather than an empty value.
    EXPECT_FALSE(panel.property(service, path, interface, "NoSuchProperty").isValid());
}

// Follows a menu both ways: the entries set on the item are read back as the panel's layout, and
// the ids from that layout are sent as events, which the item turns back into positions in the
// menu.
TEST_F(StatusNotifierItemTest, ThePanelDrawsTheMenuFromItsLayoutAndItsChoicesComeBack) {
    std::vector<std::vector<int>> chosen;
    std::vector<std::string> told;
    StatusNotifierItem item("korvane", "Korvane",
                            {.chosen = [&](const std::vector<int>& path) { chosen.push_back(path); },
                             .menuOpened = [&] { told.push_back("opened"); },
                             .menuClosed = [&] { told.push_back("closed"); }});
    item.setVisible(true);
    PanelSide panel(bus->address());
    panel.listen("com.canonical.dbusmenu", "LayoutUpdated");
    const std::string service = item.serviceName();
    const char* menu = StatusNotifierItem::menuPath;
    const char* interface = "com.canonical.dbusmenu";

    TrayMenuEntry line{.label = "Uploading 3 of 8 — my_photos", .enabled = false};
    TrayMenuEntry separator{.separator = true};
    TrayMenuEntry pause{.label = "Pause"};
    TrayMenuEntry photos{
        .label = "Photos at a Time",
        .children = {{.label = "4", .toggle = TrayMenuEntry::Toggle::checkmark},
                     {.label = "8", .toggle = TrayMenuEntry::Toggle::checkmark, .checked = true}}};
    // Positions count from 0 on each level: the line is 0, the separator 1, "Pause" 2 and the
    // photos submenu 3.
    item.setMenu({line, separator, pause, photos});
    pumpUntil([&] { return !panel.heardSignals.empty(); });
    ASSERT_EQ(panel.heardSignals.size(), 1u);
    // The revision announced by the signal has to match the one GetLayout returns, which ties the
    // layout read to this change.
    const uint revision = panel.heardSignals[0].arguments().value(0).toUInt();

    // Entry 0 is the root, a depth of -1 asks for all levels, and the empty list asks for all
    // properties.
    const QDBusMessage reply = panel.call(service, menu, interface, "GetLayout", {0, -1, QStringList()});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().value(0).toUInt(), revision);
    const PanelMenuEntry root = panel.layout(service);
    EXPECT_EQ(root.properties.value("children-display").toString(), "submenu");
    ASSERT_EQ(root.children.size(), 4u);
    EXPECT_EQ(root.children[0].properties.value("label").toString(), "Uploading 3 of 8 — my__photos")
        << "an underscore of the text is no mnemonic";
    EXPECT_FALSE(root.children[0].properties.value("enabled").toBool());
    EXPECT_EQ(root.children[1].properties.value("type").toString(), "separator");
    EXPECT_TRUE(root.children[2].properties.value("enabled").toBool());
    const PanelMenuEntry& submenu = root.children[3];
    EXPECT_EQ(submenu.properties.value("children-display").toString(), "submenu");
    ASSERT_EQ(submenu.children.size(), 2u);
    EXPECT_EQ(submenu.children[1].properties.value("toggle-type").toString(), "checkmark");
    // Both entries show a checkmark, and only the state tells them apart: 0 for "4" and 1 for "8".
    EXPECT_EQ(submenu.children[0].properties.value("toggle-state").toInt(), 0);
    EXPECT_EQ(submenu.children[1].properties.value("toggle-state").toInt(), 1);

    // Only the names asked, and one level.
    const PanelMenuEntry top = panel.layout(service, 1, {"label"});
    ASSERT_EQ(top.children.size(), 4u);
    // With a depth of 1 the submenu entry itself is listed but its two children are left out.
    EXPECT_TRUE(top.children[3].children.empty());
    EXPECT_EQ(top.children[2].properties.keys(), QStringList{"label"});

    // Opened, a choice in the submenu and one at the top, a disabled line, closed.
    EXPECT_EQ(panel
                  .call(service, menu, interface, "Event",
                        {0, QString("opened"), QVariant::fromValue(QDBusVariant(0)), 0u})
                  .type(),
              QDBusMessage::ReplyMessage);
    // Events name entries by the ids just read from the layout, not by position.
    panel.call(service, menu, interface, "Event",
               {submenu.children[0].id, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    panel.call(service, menu, interface, "Event",
               {root.children[2].id, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    panel.call(service, menu, interface, "Event",
               {root.children[0].id, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    panel.call(service, menu, interface, "Event",
               {0, QString("closed"), QVariant::fromValue(QDBusVariant(0)), 0u});
    // No entry has the id 999, and the panel must get an error reply instead of silence.
    const QDBusMessage unknown =
        panel.call(service, menu, interface, "Event",
                   {999, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
    // The closing event was sent after the clicks, so waiting for both reports leaves the choices
    // time to arrive before they are compared.
    pumpUntil([&] { return told.size() == 2; });
    // {3, 0} is the first child of the fourth entry, the "4" under the photos, and {2} is "Pause".
    EXPECT_EQ(chosen, (std::vector<std::vector<int>>{{3, 0}, {2}})) << "a disabled line chooses nothing";
    EXPECT_EQ(told, (std::vector<std::string>{"opened", "closed"}));

    // A menu that changed tells the panel so, with a newer revision; an equal one says nothing.
    item.setMenu({pause});
    pumpUntil([&] { return panel.heardSignals.size() == 2; });
    ASSERT_EQ(panel.heardSignals.size(), 2u);
    // Only growth is required, not a step of one, so the item is free to raise the number by more.
    EXPECT_GT(panel.heardSignals[1].arguments().value(0).toUInt(), revision);
    item.setMenu({pause});
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(panel.heardSignals.size(), 2u);
    EXPECT_EQ(panel.property(service, menu, interface, "Version").toUInt(), 3u);
}

} // namespace

#include "StatusNotifierItemTests.moc"
