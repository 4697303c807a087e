/*
 * Runs postUploadNotification against a fake notification server on a session bus and compares the
 * Notify calls received with the presenter's words. A post travels over Qt's session bus
 * connection to the fake server, which lives on its own thread and its own named connection,
 * records the call under a lock and replies with an id. The tests read the recorded calls under
 * that same lock. In the second test signals go the other way, from the fake server's connection
 * back to the posting code, to exercise clicks and closing. The bus has to exist before a test
 * starts, and the tests are skipped without one.
 */
#include "KorvaneApp/Uploads/PostUploadNotification.h"
#include "KorvaneUploadText/UploadText.h"
#include "testing/SessionBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

using namespace korvane;

namespace {

// A notification server that records each Notify call and answers it with a new id.
class FakeNotificationServer final : public QDBusVirtualObject {
public:
    struct Call {
        QString appName;
        uint replacesId = 1;
        QString summary;
        QString body;
        QStringList actions;
        QString category;
    };

    QString introspect(const QString&) const override { return {}; }
    // Answers only Notify; false tells Qt the message was not handled here. It runs on the thread
    // the server was moved to, not on the test's thread.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "Notify") {
            return false;
        }
        const QList<QVariant> arguments = message.arguments();
        // The positions follow the desktop notification interface: 0 application name, 1 replaced
        // id, 3 summary, 4 body, 5 actions, 6 hints. Index 2, the icon, is passed over. value(i)
        // yields an empty variant when an argument is missing, so a short message gives empty
        // fields instead of a crash.
        Call call;
        call.appName = arguments.value(0).toString();
        call.replacesId = arguments.value(1).toUInt();
        call.summary = arguments.value(3).toString();
        call.body = arguments.value(4).toString();
        call.actions = arguments.value(5).toStringList();
        // A D-Bus map arrives as a packed QDBusArgument inside the variant, which has to be
        // demarshalled with qdbus_cast before its keys can be looked up.
        const QVariantMap hints = qdbus_cast<QVariantMap>(arguments.value(6));
        call.category = hints.value("category").toString();
        std::lock_guard guard(lock);
        calls.push_back(call);
        // The id is the number of calls so far, so the first Notify gets 1 and the second 2; the
        // click test relies on that. The reply goes out while the lock is held, so once count()
        // sees a call, its reply has been sent ahead of any signal the test sends afterwards.
        connection.send(message.createReply(QVariant::fromValue(uint(calls.size()))));
        return true;
    }

    std::size_t count() {
        std::lock_guard guard(lock);
        return calls.size();
    }

    // Guards calls, which the server's thread appends to while the test's thread reads. Keep it
    // held while using a reference into calls, since push_back may move the elements.
    std::mutex lock;
    std::vector<Call> calls;
};

// The fake server on a connection and a thread of its own: the test's thread may wait for its
// calls without running an event loop. Everything is taken down here, also when a test stops at
// a failed assertion: a running QThread destroyed aborts the process, and a connection left with
// the server registered would hand the next message to a destroyed object.
class ServedNotifications {
public:
    explicit ServedNotifications(const std::string& address) {
        thread_.start();
        // Qt delivers messages for a virtual object on the object's thread, so the running event
        // loop of thread_ handles them even while the test's thread is blocked.
        server.moveToThread(&thread_);
        connection = QDBusConnection::connectToBus(QString::fromStdString(address), name);
    }
    ~ServedNotifications() {
        if (connection.isConnected()) {
            connection.unregisterService("org.freedesktop.Notifications");
            connection.unregisterObject("/org/freedesktop/Notifications");
        }
        // Dropping this handle first matters: a named connection closes only when the last
        // QDBusConnection referring to it is gone, so disconnectFromBus alone would leave it open.
        connection = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name);
        thread_.quit();
        thread_.wait();
    }

    // Registers the object before the service name, so a client that sees the name finds something
    // behind it. Each step runs only if the one before succeeded. The tests assert the result,
    // because a post to a bus without the server is silent.
    bool serving() {
        return connection.isConnected() &&
               connection.registerVirtualObject("/org/freedesktop/Notifications", &server) &&
               connection.registerService("org.freedesktop.Notifications");
    }

    FakeNotificationServer server;
    QDBusConnection connection{QString()};

private:
    const QString name = QStringLiteral("fake-notifications");
    QThread thread_;
};

// Shares one session bus among the tests of the suite. When none can be had, bus stays null and
// SetUp skips each test with the reason in busFailure.
class PostUploadNotificationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus = korvane::testing::SessionBus::forProcess(busFailure); }

    void SetUp() override {
        if (!bus) {
            GTEST_SKIP() << "no session bus for the test: " << busFailure;
        }
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }
    // The handling's callbacks refer to the test's locals; a click or an answer arriving after
    // the test must not reach them.
    void TearDown() override { setUploadNotificationHandling({}); }

    static inline korvane::testing::SessionBus* bus = nullptr;
    static inline std::string busFailure;
};

// The expected title or body, or an empty string for an event without words. It comes from the
// same presenter and locale as the application's words, so the tests check what is sent and not
// the wording itself.
std::string words(UploadNotificationEvent event, const UploadQueueState& state, bool title) {
    const auto notification = UploadPresenter::notification(event, state, UploadText::locale());
    return notification ? (title ? notification->title : notification->body) : "";
}

TEST_F(PostUploadNotificationTest, EachEventWithWordsIsANotifyCallOfItsOwnAndOneWithoutWordsIsNone) {
    // Without a server on the bus a post is silent.
    UploadQueueState ready;
    // Nothing is recorded for this post: the exact count of 3 further down would be 4 if it were
    // delivered late.
    postUploadNotification(UploadNotificationEvent::needsDecision, ready);

    ServedNotifications served(bus->address());
    FakeNotificationServer& server = served.server;
    {
        ASSERT_TRUE(served.serving());

        UploadQueueState labelled;
        labelled.label = "Card EOS_DIGITAL";
        postUploadNotification(UploadNotificationEvent::needsDecision, labelled);
        postUploadNotification(UploadNotificationEvent::blocked, labelled);
        ASSERT_TRUE(
            korvane::testing::waitUntil([&] { return server.count() >= 2; }, std::chrono::seconds(20)));

        // Stopped without a stop has no words; the next post shows nothing came before it.
        postUploadNotification(UploadNotificationEvent::stopped, labelled);
        postUploadNotification(UploadNotificationEvent::needsDecision, ready);
        ASSERT_TRUE(
            korvane::testing::waitUntil([&] { return server.count() >= 3; }, std::chrono::seconds(20)));

        // Held until the block ends, so it is released before served, and the mutex inside it, is
        // destroyed.
        std::lock_guard guard(server.lock);
        ASSERT_EQ(server.calls.size(), 3u);
        const std::pair<UploadNotificationEvent, UploadQueueState> expected[] = {
            {UploadNotificationEvent::needsDecision, labelled},
            {UploadNotificationEvent::blocked, labelled},
            {UploadNotificationEvent::needsDecision, ready},
        };
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& call = server.calls[i];
            EXPECT_EQ(call.appName, "Korvane");
            EXPECT_EQ(call.replacesId, 0u) << "a new entry each time";
            EXPECT_EQ(call.summary.toStdString(), words(expected[i].first, expected[i].second, true));
            EXPECT_EQ(call.body.toStdString(), words(expected[i].first, expected[i].second, false));
            EXPECT_EQ(call.actions.value(0), "default");
            EXPECT_EQ(call.category, "upload.batch");
        }
        // Guards the comparison above against being empty of meaning: if both events gave the same
        // title, a mix-up between them would go unnoticed.
        EXPECT_NE(server.calls[0].summary, server.calls[1].summary);
    }
}

TEST_F(PostUploadNotificationTest, TheFilterHoldsNotificationsBackAndAClickRunsTheActivation) {
    ServedNotifications served(bus->address());
    FakeNotificationServer& server = served.server;
    QDBusConnection& connection = served.connection;
    bool post = false;
    int activated = 0;
    // Both callbacks capture by reference, so setting post to true later changes the filter's
    // answer without installing the handling again.
    setUploadNotificationHandling({.shouldPost = [&] { return post; }, .activated = [&] { ++activated; }});
    UploadQueueState labelled;
    labelled.label = "Card EOS_DIGITAL";
    {
        ASSERT_TRUE(served.serving());

        postUploadNotification(UploadNotificationEvent::needsDecision, labelled); // held back
        post = true;
        postUploadNotification(UploadNotificationEvent::blocked, labelled);       // id 1
        postUploadNotification(UploadNotificationEvent::needsDecision, labelled); // id 2
        // qWaitFor processes this thread's events while it waits, unlike a plain blocking wait, so
        // replies and signals due on this thread can be handled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.count() >= 2; }, 20000));
        {
            std::lock_guard guard(server.lock);
            EXPECT_EQ(server.calls.size(), 2u) << "the filtered one was not posted";
            EXPECT_EQ(server.calls[0].summary.toStdString(),
                      words(UploadNotificationEvent::blocked, labelled, true));
        }
        // Sends a signal as the notification server would, from the connection that owns the
        // service name. The ASSERT inside leaves only the lambda, not the test.
        auto signal = [&](const char* name, uint id, const QVariant& second) {
            QDBusMessage message = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                              "org.freedesktop.Notifications", name);
            message << id << second;
            ASSERT_TRUE(connection.send(message));
        };
        signal("ActionInvoked", 2, QStringLiteral("other"));   // not the default action
        signal("ActionInvoked", 7, QStringLiteral("default")); // not ours
        signal("ActionInvoked", 2, QStringLiteral("default"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return activated >= 1; }, 20000));
        // The second value is wrapped as uint because the D-Bus type is taken from the variant; a
        // plain 2 would travel as a signed integer and change the signal's signature.
        signal("NotificationClosed", 2, QVariant::fromValue(uint(2)));
        signal("ActionInvoked", 2, QStringLiteral("default")); // closed: forgotten
        signal("ActionInvoked", 1, QStringLiteral("default"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return activated >= 2; }, 20000));
        EXPECT_EQ(activated, 2) << "signals arrive in order: the closed one came before";
    }
}

} // namespace
