#include "Desktop/FileManager.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/SessionBus.h"
#include "testing/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

using namespace korvane;
using korvane::testing::readText;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;

namespace {

// Answers ShowItems as a file manager would, and remembers what it was asked.
class FakeFileManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "ShowItems") {
            return false;
        }
        {
            // Messages are handled on the worker thread while the test reads these fields on its
            // own, hence the lock.
            std::lock_guard guard(lock);
            const QList<QVariant> arguments = message.arguments();
            uris = arguments.value(0).toStringList();
            startupId = arguments.value(1).toString();
            ++calls;
        }
        // The reply goes out after everything is recorded, so a caller that has the reply can
        // count on the fields being filled in.
        connection.send(message.createReply());
        return true;
    }

    std::mutex lock;
    QStringList uris;
    // Starts as a text the test does not expect, so that an empty id that was sent can be told
    // from one that never came.
    QString startupId = "unset";
    int calls = 0;
};

// One private session bus for the suite: the process's session connection is made once, on first
// use, from the address in the environment.
class FileManagerTest : public ::testing::Test {
protected:
    static inline TemporaryDirectory* dir = nullptr;
    static inline korvane::testing::SessionBus* bus = nullptr;
    static inline QCoreApplication* app = nullptr;
    static inline std::string address;

    static void SetUpTestSuite() {
        dir = new TemporaryDirectory;
        std::string why;
        // The bus must be up before the first use of the session connection, since a connection
        // made earlier would stay with another address.
        bus = korvane::testing::SessionBus::start(why).release();
        ASSERT_NE(bus, nullptr) << why;
        address = bus->address();
        static int argc = 1;
        static char name[] = "FileManagerTests";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app;
        delete bus;
        delete dir;
    }
};

TEST_F(FileManagerTest, WithoutAFileManagerOnTheBusXdgOpenGetsTheFolder) {
    const std::string bin = *dir / "bin";
    std::filesystem::create_directories(bin);
    const std::string record = *dir / "xdg-open.args";
    // The script writes one argument per line to a ".part" file and renames it when done. The test
    // waits for the final name to appear, so it cannot read a half-written record.
    writeText(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record +
                                     ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\n");
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    // The old value is kept to be put back after the check. PATH may be unset, and building a
    // std::string from a null pointer is not allowed.
    const std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "");
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);

    // The name holds a space, a semicolon and a command substitution. Passed through a shell, it
    // would be split, or would run touch and leave a file named gotcha in the current folder.
    const std::string folder = *dir / "a folder; $(touch gotcha)";
    // Two files in one folder must lead to a single argument, the folder itself, with neither file
    // name in it.
    EXPECT_TRUE(Desktop::showInFileManager({folder + "/a b.jpg", folder + "/c.jpg"}));
    // The script may still be running when the call returns, so its record is waited for, up to
    // ten seconds.
    ASSERT_TRUE(korvane::testing::waitUntil([&] { return std::filesystem::exists(record); },
                                            std::chrono::seconds(10)));
    EXPECT_EQ(readText(record), folder + "\n") << "one argument, passed as it is";
    EXPECT_FALSE(std::filesystem::exists("gotcha"));
    ::setenv("PATH", path.c_str(), 1);
    // With no files there is nothing to show, and the call says so by returning false.
    EXPECT_FALSE(Desktop::showInFileManager({}));
}

TEST_F(FileManagerTest, AFileManagerOnTheBusIsAskedToShowTheExactFileAddresses) {
    FakeFileManager fake;
    QThread thread;
    thread.start();
    fake.moveToThread(&thread);
    {
        QDBusConnection service =
            QDBusConnection::connectToBus(QString::fromStdString(address), "fake-file-manager");
        ASSERT_TRUE(service.isConnected());
        // Object first, then name: once the name is visible, a call to it must find the object.
        ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/FileManager1", &fake));
        ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));

        EXPECT_TRUE(Desktop::showInFileManager({"/tmp/a b/ü.jpg", "/tmp/c#d.jpg"}));
        std::lock_guard guard(fake.lock);
        EXPECT_EQ(fake.calls, 1);
        // Paths become file addresses: the space turns into %20, the ü into its two UTF-8 bytes
        // %C3%BC, and # into %23, as it would otherwise start a fragment and cut the name short.
        // Slashes stay as they are.
        EXPECT_EQ(fake.uris, (QStringList{"file:///tmp/a%20b/%C3%BC.jpg", "file:///tmp/c%23d.jpg"}));
        EXPECT_EQ(fake.startupId, "");
        service.unregisterService("org.freedesktop.FileManager1");
        service.unregisterObject("/org/freedesktop/FileManager1");
    }
    // The handle went out of scope with the block above, so the named connection can be closed
    // here; the thread is then stopped before its object is destroyed.
    QDBusConnection::disconnectFromBus("fake-file-manager");
    thread.quit();
    thread.wait();
}

} // namespace
