/*
 * Checks that widgets, windows and popovers are drawn in the light or dark appearance that applies
 * to them. One test serves a fake settings portal on a session bus and follows the desktop's
 * colour scheme from there to a menu's palette. Others set the appearance of the application or of
 * a single window and measure colours in palettes and grabbed pictures. Two switch window blending
 * on and off and look at corners and masks. The appearance is shared by the whole process, so the
 * fixture puts it back around each test.
 */
#include "KorvaneApp/Runtime/AppearanceApplier.h"
#include "KorvaneApp/Surfaces/UploadIslandPanel.h"
#include "KorvaneApp/Surfaces/UploadIslandView.h"
#include "KorvaneApp/UploadsScreen/UploadListHeader.h"
#include "KorvaneApp/UploadsScreen/UploadTitleRow.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "UI/Appearance.h"
#include "UI/Translucency.h"
#include "testing/SessionBus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The settings portal as a desktop runs it, answering the appearance namespace only.
class FakeSettingsPortal final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Returning true tells Qt that the message has been dealt with, so each such path sends a
    // reply first, be it a value or an error. False leaves the message to Qt.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != settingsInterface) {
            return false;
        }
        const QList<QVariant> arguments = message.arguments();
        if (message.member() == "Read") {
            if (arguments.value(0).toString() != "org.freedesktop.appearance" ||
                arguments.value(1).toString() != "color-scheme") {
                connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound",
                                                         "Requested setting not found"));
                return true;
            }
            // Read wraps the value's variant in one more.
            const QVariant value = QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme.load())));
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        if (message.member() == "ReadAll") {
            // The scheme is not wrapped by hand here, unlike in Read: a QVariantMap goes out as a
            // map from string to variant, which already adds the one layer.
            QVariantMap appearance{{"color-scheme", QVariant::fromValue(scheme.load())}};
            // The reply is a map of maps, written by hand. The outer map has to be opened with its
            // key and value types, and its entry closed before the map is.
            QDBusArgument all;
            all.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QVariantMap>());
            all.beginMapEntry();
            all << QStringLiteral("org.freedesktop.appearance") << appearance;
            all.endMapEntry();
            all.endMap();
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        return false;
    }

    // Atomic because the test's thread sets it while the portal may be answering on its own
    // thread.
    std::atomic<uint> scheme{0};
};

// The portal on a connection and a thread of its own, taken down also after a failed assertion.
class ServedPortal {
public:
    explicit ServedPortal(const std::string& address) {
        thread_.start();
        // The portal has no parent and still belongs to the creating thread, which moveToThread
        // requires. On its own thread it can answer even while the test's thread is blocked in a
        // call to it.
        portal.moveToThread(&thread_);
        connection = QDBusConnection::connectToBus(QString::fromStdString(address), name);
    }
    // The order matters. The service and the object go first, while the connection is still there.
    // The member then lets go of the connection before its name is disconnected. Last the thread
    // is stopped and waited for, because a QThread must not be destroyed while it runs; the portal
    // itself is destroyed after that.
    ~ServedPortal() {
        if (connection.isConnected()) {
            connection.unregisterService(portalService);
            connection.unregisterObject(portalPath);
        }
        connection = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name);
        thread_.quit();
        thread_.wait();
    }
    // More than a question: this does the registering and is meant to be called once. The object
    // is registered before the service name, so a client that sees the name also finds the object.
    bool serving() {
        return connection.isConnected() && connection.registerVirtualObject(portalPath, &portal) &&
               connection.registerService(portalService);
    }
    // The desktop switching its colour scheme.
    void change(uint scheme) {
        // Stored before the signal is sent, so a listener that answers the signal with a new Read
        // gets the new value.
        portal.scheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, "SettingChanged");
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        connection.send(signal);
    }

    FakeSettingsPortal portal;
    QDBusConnection connection{QString()};

private:
    const QString name = QStringLiteral("fake-settings-portal");
    QThread thread_;
};

// WCAG's contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    // Each channel is turned from its sRGB value into linear light before the weighted sum,
    // because the weights hold for linear light only.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Puts the process-wide settings back, so that a test that ends in the dark does not colour the
// next one. TearDown clears the overrides and then uses SetUp for the light starting state.
struct DarkAppearanceTest : ::testing::Test {
    void SetUp() override {
        Appearance::setSystem(AppearanceName::light);
        Appearance::setApplication(std::nullopt);
    }
    void TearDown() override {
        Appearance::setPaletteMaker(nullptr);
        Appearance::setDesktopPreference(std::nullopt);
        Translucency::overrideWindowsBlend(std::nullopt);
        SetUp();
    }
};

} // namespace

TEST_F(DarkAppearanceTest, SystemFollowsTheDesktopsColourSchemeThroughTheSettingsPortalAndChangesLive) {
    std::string why;
    korvane::testing::SessionBus* bus = korvane::testing::SessionBus::forProcess(why);
    if (!bus) {
        // Without a session bus there is nothing to follow, so the test is skipped with the reason
        // and does not fail.
        GTEST_SKIP() << "no session bus for the test: " << why;
    }
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    ServedPortal served(bus->address());
    // Set before the portal is served, so the very first answer already says 1, dark.
    served.portal.scheme = 1;
    ASSERT_TRUE(served.serving());

    installApplicationPalette();
    followDesktopAppearance();
    // The scheme arrives over the bus, so the test runs events until it is there. It goes on as
    // soon as the condition holds; 10 seconds is only the upper bound.
    ASSERT_TRUE(QTest::qWaitFor([] { return Appearance::system() == AppearanceName::dark; }, 10000))
        << "the desktop prefers dark";
    // The stock widgets follow: a menu made now is dark.
    QMenu menu;
    EXPECT_LT(menu.palette().color(QPalette::Window).lightness(), 80);

    served.change(2);
    ASSERT_TRUE(QTest::qWaitFor([] { return Appearance::system() == AppearanceName::light; }, 10000));
    // The menu is the one made in the dark. Running the pending events lets the change reach it
    // before its palette is read.
    QCoreApplication::processEvents();
    EXPECT_GT(menu.palette().color(QPalette::Window).lightness(), 200);
    served.change(1);
    ASSERT_TRUE(QTest::qWaitFor([] { return Appearance::system() == AppearanceName::dark; }, 10000));
    // No preference leaves it to the platform's palette, which is light here.
    served.change(0);
    ASSERT_TRUE(QTest::qWaitFor([] { return Appearance::system() == AppearanceName::light; }, 10000));
    EXPECT_EQ(Appearance::fromPalette(QApplication::style()->standardPalette()), AppearanceName::light);
}

TEST_F(DarkAppearanceTest, MessageBoxesAndMenusReadInTheApplicationsAppearance) {
    installApplicationPalette();
    for (AppearanceName appearance : {AppearanceName::light, AppearanceName::dark}) {
        Appearance::setApplication(appearance);
        const bool dark = appearance == AppearanceName::dark;
        QMessageBox box(QMessageBox::Warning, "Sign out of Korvane?", "Sign out of Korvane?");
        QMenu menu;
        // The casts give both entries the type QWidget*, without which the loop could not deduce
        // one type for the list.
        for (QWidget* widget : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&menu)}) {
            const QPalette palette = widget->palette();
            EXPECT_EQ(palette.color(QPalette::Window).lightness() < 128, dark);
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
                // 7 is WCAG's enhanced level for normal text. Disabled text, which WCAG exempts,
                // only has to reach 2 here.
                EXPECT_GE(contrast(palette.color(QPalette::Window), palette.color(role)), 7.0);
            }
            EXPECT_GE(contrast(palette.color(QPalette::Button), palette.color(QPalette::ButtonText)), 7.0);
            EXPECT_GE(contrast(palette.color(QPalette::Disabled, QPalette::Window),
                               palette.color(QPalette::Disabled, QPalette::WindowText)),
                      2.0);
        }
    }
}

// The uploads screen may be dark in a light application (and the other way round): its search
// field and its header seen on their own take the screen's appearance, not the application's.
TEST_F(DarkAppearanceTest, TheUploadsHeaderAndItsSearchFieldFollowTheScreensAppearance) {
    installApplicationPalette();
    for (auto [application, screen] : {std::pair{AppearanceName::light, AppearanceName::dark},
                                       std::pair{AppearanceName::dark, AppearanceName::light}}) {
        // The application and the screen are opposites in both rounds, so a widget that takes its
        // colours from the application fails in each.
        Appearance::setApplication(application);
        QWidget window;
        Appearance::set(&window, screen);
        auto* header = new UploadListHeader(&window);
        window.resize(900, 80);
        header->resize(900, 68);
        QCoreApplication::processEvents();
        const bool dark = screen == AppearanceName::dark;
        const QColor background = Brand::background().resolve(&window);
        const QColor field = header->searchField()->palette().color(QPalette::Base);
        EXPECT_EQ(field.lightness() < 128, dark) << field.name().toStdString();
        EXPECT_GE(contrast(field, header->searchField()->palette().color(QPalette::Text)), 7.0);
        const QImage picture = header->grab().toImage();
        // A pixel just inside the lower right corner stands for the header's own ground, which
        // must match the window's background exactly.
        EXPECT_EQ(picture.pixelColor(picture.width() - 2, picture.height() - 2).rgb(), background.rgb());
        // A change of the screen's appearance reaches them as well.
        Appearance::set(&window, application);
        // The window now has the application's appearance, the opposite of before, so the expected
        // answer is turned round.
        EXPECT_EQ(header->searchField()->palette().color(QPalette::Base).lightness() < 128, !dark);
    }
}

TEST_F(DarkAppearanceTest, APopoverWithoutBlendingHasNoClearCorners) {
    for (bool blend : {true, false}) {
        // Set before the popover is made, so that it is built for this kind of screen.
        Translucency::overrideWindowsBlend(blend);
        ConcurrencyPopover popover;
        popover.show(4, "Four photos upload at a time.");
        popover.adjustSize();
        // Converted so that each pixel carries eight bits of alpha, which the corner checks below
        // read.
        const QImage image = popover.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(popover.testAttribute(Qt::WA_TranslucentBackground), blend);
        // Where nothing blends, a clear corner comes out black on the screen.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), blend ? 0 : 255);
        EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), blend ? 0 : 255);
        popover.hide();
    }
}

TEST_F(DarkAppearanceTest, TheIslandsPanelWithoutBlendingIsCutToTheIsland) {
    for (bool blend : {true, false}) {
        Translucency::overrideWindowsBlend(blend);
        UploadIslandPanel panel;
        panel.resize(240, 60);
        auto* island = new IslandShapeView(true, &panel);
        island->setGeometry(20, 0, 200, 40);
        island->setCornerRadius(12, false);
        panel.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.testAttribute(Qt::WA_TranslucentBackground), blend);
        // With blending the area around the island can simply be clear, so the window is not cut
        // and the rest does not apply.
        if (blend) {
            EXPECT_TRUE(panel.mask().isEmpty());
            continue;
        }
        // Opaque, and nothing of the window shows outside the island's rounded shape.
        const QRegion shape = panel.mask();
        EXPECT_TRUE(shape.contains(QPoint(120, 20)));
        // The island covers x 20 to 219 and y 0 to 39. (5, 5) and (120, 50) lie outside that
        // rectangle. (21, 1) and (218, 38) lie inside it but beyond the rounding of 12, so a plain
        // rectangular mask would fail on them.
        for (QPoint outside : {QPoint(5, 5), QPoint(21, 1), QPoint(218, 38), QPoint(120, 50)}) {
            EXPECT_FALSE(shape.contains(outside)) << outside.x() << "," << outside.y();
        }
        // It follows the island as the island changes.
        island->setGeometry(40, 0, 160, 30);
        // The island now starts at x 40, so x 30 is outside, though it was inside before. No
        // events are run in between: the mask has to be right as soon as the geometry is set.
        EXPECT_FALSE(panel.mask().contains(QPoint(30, 10)));
        EXPECT_TRUE(panel.mask().contains(QPoint(120, 15)));
    }
}

TEST_F(DarkAppearanceTest, PicturesOfTheFilterPopUpLightAndDark) {
    // The pictures are kept in the working folder for looking at afterwards; a later run writes
    // over them.
    const std::filesystem::path folder = std::filesystem::current_path() / "dark-pictures";
    std::filesystem::create_directories(folder);
    installApplicationPalette();
    for (auto [appearance, name] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::setApplication(appearance);
        QWidget window;
        window.resize(300, 80);
        auto* chip = new ChipPopUpButton(false, &window);
        chip->addItems({"All", "Uploading", "Needs Attention", "Done"});
        chip->move(20, 20);
        window.show();
        chip->showPopup();
        QCoreApplication::processEvents();
        // The list opens in a window of its own, so it is reached through the view; a grab of the
        // chip would not contain it.
        QWidget* popup = chip->view()->window();
        ASSERT_TRUE(popup->isVisible());
        const QImage picture = popup->grab().toImage();
        // The sample is taken in the middle, three pixels above the lower edge, and only tells
        // light from dark.
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() - 3).lightness() < 128,
                  appearance == AppearanceName::dark);
        EXPECT_TRUE(picture.save(
            QString::fromStdString((folder / ("filter-pop-up-" + std::string(name) + ".png")).string())));
        chip->hidePopup();
    }
}
