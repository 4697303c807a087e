#include "Desktop/LocalFileURL.h"
#include "Desktop/SingleInstance.h"
#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace korvane::Desktop;
using Destination = InstanceRequest::Destination;

namespace {

TEST(InstanceRequestTest, ParsesDestinationLinksAndFilesMadeAbsolute) {
    const struct {
        std::vector<std::string> arguments;
        InstanceRequest expected;
    } cases[] = {
        {{}, {Destination::open, {}}},
        {{"KORVANE-DESKTOP://Upload/x", "https://example.com/a b", "photo.jpg"},
         {Destination::open,
          {"KORVANE-DESKTOP://Upload/x", "https://example.com/a b", "file:///work/here/photo.jpg"}}},
        {{"--ask-tobrin", "../up/a b.jpg", "/abs/./c.mov"},
         {Destination::askTobrin, {"file:///work/up/a%20b.jpg", "file:///abs/c.mov"}}},
        {{"--ask-tobrin", "--upload", "--something-else", "x:y"},
         {Destination::upload, {"file:///work/here/x:y"}}},
        {{"--", "--upload", "C:photo"},
         {Destination::open, {"file:///work/here/--upload", "file:///work/here/C:photo"}}},
        {{"--upload", "/pictures"}, {Destination::upload, {"file:///pictures"}}},
        // Names are bytes: a Latin-1 name keeps its byte, and a name starting with ":" is a
        // file in the launch's folder like any other.
        {{"caf\xe9.jpg", ":holiday.jpg", "/old/\xc9t\xe9 100%#.jpg", "folder/"},
         {Destination::open,
          {"file:///work/here/caf%E9.jpg", "file:///work/here/:holiday.jpg",
           "file:///old/%C9t%E9%20100%25%23.jpg", "file:///work/here/folder"}}},
    };
    for (const auto& c : cases) {
        InstanceRequest parsed = InstanceRequest::parse(c.arguments, "/work/here");
        EXPECT_EQ(parsed, c.expected)
            << ::testing::PrintToString(c.arguments) << " gave " << ::testing::PrintToString(parsed.urls);
        EXPECT_EQ(InstanceRequest::decode(parsed.encode()), parsed);
    }
    for (const char* malformed :
         {"", "[]", "{\"destination\":\"elsewhere\",\"urls\":[]}",
          "{\"destination\":\"upload\",\"urls\":[1]}", "{\"destination\":\"upload\"}"}) {
        EXPECT_FALSE(InstanceRequest::decode(malformed)) << malformed;
    }
}

TEST(LocalFileURLTest, APathGoesThroughAFileURLAndBackWithItsBytes) {
    for (const std::string path :
         {"/work/photo.jpg", "/old/caf\xe9.jpg", "/a b/\xff\x80%25?#[x]", "/h\xc3\xa9/:holiday.jpg", "/"}) {
        const std::string url = fileURL(path);
        EXPECT_EQ(localPath(QUrl(QString::fromStdString(url))), path) << url;
    }
    // Qt's own encoding of a UTF-8 name reads back the same.
    const QUrl fromQt = QUrl::fromLocalFile(QString::fromUtf8("/p/\xc3\xa9t\xc3\xa9 1.jpg"));
    EXPECT_EQ(localPath(fromQt), "/p/\xc3\xa9t\xc3\xa9 1.jpg");
    EXPECT_EQ(fileURL("/p/\xc3\xa9t\xc3\xa9 1.jpg"), fromQt.toString(QUrl::FullyEncoded).toStdString());
    EXPECT_EQ(localPath(QUrl("https://example.com/a.jpg")), std::nullopt);
}

struct SingleInstanceTest : ::testing::Test {
    korvane::testing::TemporaryDirectory folder;
    std::string path = folder / "korvane.socket";
    std::vector<InstanceRequest> received;

    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "DesktopTests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }

    std::unique_ptr<SingleInstance> listen() {
        return SingleInstance::listen(
            [this](InstanceRequest request) { received.push_back(std::move(request)); }, path);
    }

    // Runs the second launch to its end while this process's event loop answers it.
    int secondLaunch(const std::string& workingDirectory, const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{KORVANE_SINGLE_INSTANCE_FORWARD, workingDirectory, path};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        korvane::testing::ChildProcess child(argv, folder / "child.log");
        std::optional<int> status;
        const bool ended = korvane::testing::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                status = child.exited();
                return status.has_value();
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(ended);
        return status.value_or(-1);
    }
};

TEST_F(SingleInstanceTest, ASecondLaunchHandsItsRequestToTheFirstAndLeaves) {
    std::filesystem::create_directories(folder / "pictures");
    auto first = listen();
    ASSERT_TRUE(first);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << "others may not connect";

    EXPECT_EQ(secondLaunch(folder / "pictures", {"--ask-tobrin", "KORVANE-DESKTOP://Upload/x", "a.jpg"}), 0);
    // Its request is handed on after it was answered.
    ASSERT_TRUE(korvane::testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !received.empty();
        },
        std::chrono::seconds(5)));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].destination, Destination::askTobrin);
    EXPECT_EQ(received[0].urls, (std::vector<std::string>{"KORVANE-DESKTOP://Upload/x",
                                                          "file://" + folder.path() + "/pictures/a.jpg"}));

    // A launch with nothing to say is the reopen: an empty request.
    EXPECT_EQ(secondLaunch(folder.path(), {}), 0);
    ASSERT_TRUE(korvane::testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return received.size() == 2;
        },
        std::chrono::seconds(5)));
    EXPECT_TRUE(received[1].urls.empty());

    // A name that is not UTF-8, and one starting with ":", reach the first launch as the files
    // they name in the second launch's folder.
    EXPECT_EQ(secondLaunch(folder / "pictures", {"caf\xe9.jpg", ":holiday.jpg"}), 0);
    ASSERT_TRUE(korvane::testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return received.size() == 3;
        },
        std::chrono::seconds(5)));
    ASSERT_EQ(received[2].urls.size(), 2u);
    EXPECT_EQ(localPath(QUrl(QString::fromStdString(received[2].urls[0]))),
              folder.path() + "/pictures/caf\xe9.jpg");
    EXPECT_EQ(localPath(QUrl(QString::fromStdString(received[2].urls[1]))),
              folder.path() + "/pictures/:holiday.jpg");

    // While it listens, nobody else does.
    EXPECT_FALSE(listen());
    first.reset();
    EXPECT_EQ(secondLaunch(folder.path(), {"b.jpg"}), 2) << "nobody is there any more";
}

// A connection to the socket as any local program may make one, that sends `text` and no more.
int idleConnection(const std::string& path, const std::string& text) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    if (!text.empty() && ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(SingleInstanceTest, AConnectionThatDoesNotFinishItsRequestInTimeIsClosed) {
    auto first =
        SingleInstance::listen([this](InstanceRequest request) { received.push_back(std::move(request)); },
                               path, std::chrono::milliseconds(30));
    ASSERT_TRUE(first);
    // Silent ones and one that stops halfway through its line.
    std::vector<int> held;
    for (int i = 0; i < 20; ++i) {
        held.push_back(idleConnection(path, i == 0 ? R"({"destination":"upl)" : ""));
    }
    for (int fd : held) {
        ASSERT_GE(fd, 0);
    }
    // Closed by the instance: the peer reads the end of the stream.
    const auto closed = [](int fd) {
        char byte;
        return ::recv(fd, &byte, 1, 0) == 0;
    };
    EXPECT_TRUE(korvane::testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return std::all_of(held.begin(), held.end(), closed);
        },
        std::chrono::seconds(10)));
    for (int fd : held) {
        ::close(fd);
    }
    EXPECT_TRUE(received.empty());
    // A launch whose request is whole before the instance takes it is still answered. Sent from
    // here: a launch of its own may, on a busy machine, take longer than this short limit.
    const InstanceRequest request{Destination::upload, {"file:///pictures/a.jpg"}};
    const int launch = idleConnection(path, request.encode() + "\n");
    ASSERT_GE(launch, 0);
    std::string answer;
    EXPECT_TRUE(korvane::testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            char buffer[16];
            const ssize_t n = ::recv(launch, buffer, sizeof buffer, 0);
            if (n > 0) {
                answer.append(buffer, static_cast<std::size_t>(n));
            }
            return n == 0;
        },
        std::chrono::seconds(10)));
    ::close(launch);
    EXPECT_EQ(answer, "ok\n");
    EXPECT_EQ(received, std::vector<InstanceRequest>{request});
}

// However many connections stay silent, the instance keeps only its few newest ones open, and a
// launch that connects then is answered.
TEST_F(SingleInstanceTest, SilentConnectionsBeyondTheLimitCloseTheOldestAndALaunchIsStillHeard) {
    constexpr std::size_t limit = 4;
    auto first =
        SingleInstance::listen([this](InstanceRequest request) { received.push_back(std::move(request)); },
                               path, std::chrono::minutes(10), limit);
    ASSERT_TRUE(first);
    std::vector<int> held;
    // Taken in the order they arrive.
    for (int i = 0; i < 12; ++i) {
        held.push_back(idleConnection(path, ""));
        ASSERT_GE(held.back(), 0);
    }
    // 1: closed by the instance; 0: still open; -1: neither yet.
    const auto state = [](int fd) {
        char byte;
        const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        return n == 0 ? 1 : n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    };
    const auto closedUpTo = [&](std::size_t end) {
        return std::all_of(held.begin(), held.begin() + std::ptrdiff_t(end),
                           [&](int fd) { return state(fd) == 1; });
    };
    EXPECT_TRUE(korvane::testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return closedUpTo(held.size() - limit);
        },
        std::chrono::seconds(10)));
    for (std::size_t i = held.size() - limit; i < held.size(); ++i) {
        EXPECT_EQ(state(held[i]), 0) << "connection " << i << " is among the newest";
    }

    EXPECT_EQ(secondLaunch(folder.path(), {"a.jpg"}), 0);
    ASSERT_TRUE(korvane::testing::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !received.empty();
        },
        std::chrono::seconds(5)));
    EXPECT_EQ(received[0].urls, (std::vector<std::string>{"file://" + folder.path() + "/a.jpg"}));
    EXPECT_EQ(state(held[held.size() - limit]), 1) << "the launch took the oldest one's place";
    for (int fd : held) {
        ::close(fd);
    }
}

TEST_F(SingleInstanceTest, ASocketLeftBehindIsReplacedAndAForeignFileIsNot) {
    {
        // A socket bound by a launch that ended without removing it.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    EXPECT_EQ(secondLaunch(folder.path(), {"a.jpg"}), 2);
    auto first = listen();
    ASSERT_TRUE(first) << "the stale socket was not replaced";
    EXPECT_EQ(secondLaunch(folder.path(), {"a.jpg"}), 0);
    first.reset();

    // A plain file in its place is not removed.
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a socket");
    }
    EXPECT_FALSE(listen());
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(SingleInstancePathTest, ARuntimeFolderOthersMayEnterIsNotUsed) {
    korvane::testing::TemporaryDirectory runtime;
    korvane::testing::TemporaryDirectory temporary;
    korvane::testing::EnvironmentVariables environment{{"XDG_RUNTIME_DIR", runtime.path()},
                                                       {"TMPDIR", temporary.path()}};

    ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
    EXPECT_EQ(SingleInstance::socketPath(), runtime / "korvane-desktop.socket");

    ASSERT_EQ(::chmod(runtime.path().c_str(), 0755), 0);
    const std::string fallback = temporary / ("korvane-desktop-" + std::to_string(::getuid()));
    EXPECT_EQ(SingleInstance::socketPath(), fallback + "/korvane-desktop.socket");
    struct stat info {};
    ASSERT_EQ(::stat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A fallback folder that others may enter is refused, not repaired.
    ASSERT_EQ(::chmod(fallback.c_str(), 0777), 0);
    EXPECT_EQ(SingleInstance::socketPath(), "");
}

} // namespace
