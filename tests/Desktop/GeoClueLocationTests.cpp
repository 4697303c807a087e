/*
 * Checks what Desktop::locateWithGeoClue answers on a session bus started for this suite:
 * unavailable without a service or a bus, denied on a refusal, and located once a fix is there.
 * For the last two a fake service joins the bus on its own connection and thread, since the test's
 * thread is held inside the call until the answer comes. The fake notes the calls it gets, and the
 * test reads those notes afterwards. It is registered before the call and taken off the bus before
 * its thread ends.
 */
#include "Desktop/GeoClueLocation.h"
#include "testing/SessionBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

using namespace korvane;

namespace {

const QString root = "/org/freedesktop/GeoClue2";
const QString clientPath = root + "/Client/1";
const QString locationPath = root + "/Location/1";

// GeoClue as far as one fix goes: a client that refuses the application, or whose Location
// property names a fix after a few looks.
class FakeGeoClue final : public QDBusVirtualObject {
public:
    explicit FakeGeoClue(bool refuses)
        : refuses_(refuses) {}
    QString introspect(const QString&) const override { return {}; }
    // Notes the call's name, then picks the reply by that name and, for a property read, by the
    // second argument, which is the property's name. A missing argument reads as an empty variant
    // and so matches no property.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        const QList<QVariant> arguments = message.arguments();
        {
            // This lock ends with its block because the "Set" branch takes the same mutex again,
            // and a std::mutex locked twice by one thread would hang.
            std::lock_guard lock(mutex_);
            calls.push_back(member.toStdString());
        }
        // A property read answers with a D-Bus variant, so the value is wrapped once more before
        // it is sent.
        const auto reply = [&](const QVariant& value) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        };
        if (member == "GetClient") {
            if (refuses_) {
                connection.send(message.createErrorReply("org.freedesktop.DBus.Error.AccessDenied", "no"));
            } else {
                connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(clientPath))));
            }
        } else if (member == "Set") {
            std::lock_guard lock(mutex_);
            // The arguments of "Set" are interface, property name and wrapped value. Other
            // properties are acknowledged too, but their values are not kept.
            if (arguments.value(1).toString() == "DesktopId") {
                desktopId = arguments.value(2).value<QDBusVariant>().variant().toString().toStdString();
            }
            connection.send(message.createReply());
        } else if (member == "Start" || member == "Stop") {
            connection.send(message.createReply());
        } else if (member == "Get" && arguments.value(1).toString() == "Location") {
            // The count goes up before the comparison: the first look makes it 1 and gets "/",
            // which names no fix, and the second makes it 2 and gets the real path. The caller
            // therefore has to look again.
            reply(QVariant::fromValue(QDBusObjectPath(++looks_ < 2 ? "/" : locationPath)));
        } else if (member == "Get" && arguments.value(1).toString() == "Latitude") {
            reply(52.52);
        } else if (member == "Get" && arguments.value(1).toString() == "Longitude") {
            reply(13.405);
        } else if (member == "Get" && arguments.value(1).toString() == "Accuracy") {
            reply(25.0);
        } else if (member == "Get" && arguments.value(1).toString() == "Timestamp") {
            // The time travels as one structure of two 64-bit numbers, whole seconds and then
            // microseconds, here half a second past 1'700'000'000.
            QDBusArgument stamp;
            stamp.beginStructure();
            stamp << quint64(1'700'000'000) << quint64(500'000);
            stamp.endStructure();
            reply(QVariant::fromValue(stamp));
        } else {
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", member));
        }
        // True tells Qt that the message was dealt with, error replies included, so Qt sends no
        // reply of its own.
        return true;
    }

    // Returns a copy made under the lock, so the caller can go through it while the fake's thread
    // adds more.
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex_);
        return calls;
    }
    std::string desktopId;

private:
    bool refuses_;
    // Starts at zero for each fake, so every fake withholds its fix once.
    std::atomic<int> looks_ = 0;
    std::mutex mutex_;
    std::vector<std::string> calls;
};

class GeoClueLocationTest : public ::testing::Test {
protected:
    static inline korvane::testing::SessionBus* bus = nullptr;
    static inline QCoreApplication* app = nullptr;

    static void SetUpTestSuite() {
        std::string why;
        bus = korvane::testing::SessionBus::start(why).release();
        ASSERT_NE(bus, nullptr) << why;
        // QCoreApplication keeps references to argc and argv for as long as it lives, so they are
        // static rather than local to this call.
        static int argc = 1;
        static char name[] = "GeoClueLocationTests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) {
            app = new QCoreApplication(argc, argv);
        }
    }
    static void TearDownTestSuite() {
        // Null when the application already existed, and then the delete does nothing.
        delete app;
        delete bus;
    }
};

TEST_F(GeoClueLocationTest, ABusWithoutTheServiceAnswersUnavailableAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    // The limit passed is 12 seconds and the test allows 2, so an answer that came from waiting
    // out the limit would fail.
    const auto answer = Desktop::locateWithGeoClue(
        "korvane", std::chrono::seconds(12), [] { return false; }, bus->address());
    EXPECT_EQ(answer, Desktop::LocationAnswer{});
    EXPECT_EQ(answer.answer, Desktop::LocationAnswer::Case::unavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
        << "no wait for a missing service";
}

TEST_F(GeoClueLocationTest, NoBusAnswersUnavailable) {
    // The address is well formed but names a socket that nothing here creates, so the failure is
    // in connecting and not in finding the service.
    const auto answer = Desktop::locateWithGeoClue("korvane", std::chrono::seconds(12), {},
                                                   "unix:path=" + bus->folder().path() + "/no-such-socket");
    EXPECT_EQ(answer.answer, Desktop::LocationAnswer::Case::unavailable);
}

TEST_F(GeoClueLocationTest, ARefusalIsDeniedAndAFixIsLocated) {
    for (bool refuses : {true, false}) {
        SCOPED_TRACE(refuses);
        FakeGeoClue fake(refuses);
        QThread thread;
        thread.start();
        // An object can be moved only from the thread it lives in, so this happens here, before
        // the bus can deliver calls to it.
        fake.moveToThread(&thread);
        {
            // The handle lives in an inner block so that it is gone before disconnectFromBus: a
            // connection stays open while a handle to it remains.
            QDBusConnection service =
                QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "fake-geoclue");
            ASSERT_TRUE(service.isConnected());
            // One registration per object the stand-in holds: a registration over a whole subtree
            // keeps some of Qt's own bookkeeping after it is undone.
            for (const QString& path : {root + "/Manager", clientPath, locationPath}) {
                ASSERT_TRUE(service.registerVirtualObject(path, &fake));
            }
            // The name is claimed after the objects are in place, so a client that finds the
            // service also finds its paths.
            ASSERT_TRUE(service.registerService("org.freedesktop.GeoClue2"));
            const auto answer =
                Desktop::locateWithGeoClue("korvane", std::chrono::seconds(5), {}, bus->address());
            if (refuses) {
                EXPECT_EQ(answer.answer, Desktop::LocationAnswer::Case::denied);
            } else {
                // The doubles cross the bus unchanged, so exact equality with the same literals
                // holds.
                const Desktop::LocationAnswer located{
                    Desktop::LocationAnswer::Case::located, 52.52, 13.405, 25.0,
                    std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000) +
                                                          std::chrono::microseconds(500'000))};
                EXPECT_EQ(answer, located);
                EXPECT_EQ(fake.desktopId, "korvane");
                const auto calls = fake.seen();
                ASSERT_FALSE(calls.empty());
                EXPECT_EQ(calls.back(), "Stop");
            }
            service.unregisterService("org.freedesktop.GeoClue2");
            for (const QString& path : {root + "/Manager", clientPath, locationPath}) {
                service.unregisterObject(path);
            }
        }
        // The second pass uses the same connection name, and connectToBus would hand back the old
        // connection if the name were still taken.
        QDBusConnection::disconnectFromBus("fake-geoclue");
        thread.quit();
        // A QThread must have finished before it is destroyed, and the fake, declared earlier,
        // outlives it.
        thread.wait();
    }
}

} // namespace
