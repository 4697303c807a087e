#include "Desktop/FileChooserPortal.h"
#include "testing/SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The portal service's properties: a file-chooser version when it has a back end for it.
class FakePortal final : public QDBusVirtualObject {
public:
    explicit FakePortal(bool hasFileChooser)
        : hasFileChooser_(hasFileChooser) {}
    QString introspect(const QString&) const override { return {}; }
    // Returning false leaves a message unhandled, so Qt answers it with an error; true means a
    // reply was sent here.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.DBus.Properties" || message.member() != "Get") {
            return false;
        }
        const QList<QVariant> arguments = message.arguments();
        // value() gives an empty QVariant when an argument is missing, so a short call ends in the
        // error branch instead of reading past the list.
        if (hasFileChooser_ && arguments.value(0).toString() == "org.freedesktop.portal.FileChooser" &&
            arguments.value(1).toString() == "version") {
            // A reply to Get must carry a D-Bus variant. The QDBusVariant keeps that wrapper round
            // the number, where a plain QVariant would send a bare unsigned integer.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant(3u)))));
        } else {
            connection.send(
                message.createErrorReply("org.freedesktop.DBus.Error.InvalidArgs", "No such interface"));
        }
        return true;
    }

private:
    bool hasFileChooser_;
};

class FileChooserPortalTest : public ::testing::Test {
protected:
    static inline korvane::testing::SessionBus* bus = nullptr;
    static inline QCoreApplication* app = nullptr;

    static void SetUpTestSuite() {
        std::string why;
        // release() hands ownership to the plain pointer, which TearDownTestSuite deletes. The bus
        // is started before the application object and before the first question is asked.
        bus = korvane::testing::SessionBus::start(why).release();
        ASSERT_NE(bus, nullptr) << why;
        // QCoreApplication keeps referring to argc and argv for as long as it lives, so they must
        // outlast this function.
        static int argc = 1;
        static char name[] = "FileChooserPortalTests";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        // The application goes first, while the bus is still running.
        delete app;
        delete bus;
    }
};

TEST_F(FileChooserPortalTest, APortalLessSessionAnswersAtOnceThatThereIsNone) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Desktop::fileChooserPortalAvailable());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900))
        << "no wait for a portal that is not there";
}

TEST_F(FileChooserPortalTest, OnlyAPortalWithAFileChooserIsTheDesktopsChooser) {
    // Both passes run in one process and expect different answers, so a result remembered from the
    // first pass would fail the second.
    for (bool hasFileChooser : {false, true}) {
        FakePortal fake(hasFileChooser);
        QThread thread;
        thread.start();
        fake.moveToThread(&thread);
        {
            // The inner block ends the life of this handle before the connection is closed by name
            // below.
            QDBusConnection service =
                QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "fake-portal");
            ASSERT_TRUE(service.isConnected());
            // The object is registered before the name, so whoever sees the name on the bus finds
            // something to answer there.
            ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/portal/desktop", &fake));
            ASSERT_TRUE(service.registerService("org.freedesktop.portal.Desktop"));
            EXPECT_EQ(Desktop::fileChooserPortalAvailable(), hasFileChooser);
            service.unregisterService("org.freedesktop.portal.Desktop");
            service.unregisterObject("/org/freedesktop/portal/desktop");
        }
        QDBusConnection::disconnectFromBus("fake-portal");
        thread.quit();
        thread.wait();
    }
}

} // namespace
