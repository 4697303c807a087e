#include "Concurrency/IoThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneSFTP/connection/SFTPConnection.h"
#include "SFTPTestSupport.h"
#include "testing/SSHServer.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::sftptest::LogRecorder;
using korvane::sftptest::patternBytes;
using korvane::testing::readText;
using korvane::testing::SSHServer;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;
using namespace std::chrono_literals;

namespace {

// A real sshd per test, a test loop as the caller's executor, and the connection's records.
class LiveConnection : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = SSHServer::unavailableReason())
            GTEST_SKIP() << *reason;
        server.emplace();
    }
    SFTPConnectionOptions options(HostKeyPolicy policy = HostKeyPolicy::verify(std::nullopt),
                                  int channels = 1, int window = 4) {
        return SFTPConnectionOptions({server->address(), server->port()}, std::string(SSHServer::username),
                                     server->password(), policy, channels, window, 20s, recorder.sink());
    }
    template <class T> T run(const Task<T>& task, std::chrono::milliseconds limit = 60s) {
        return loop.run(task, limit);
    }
    template <class F> auto run(F fn, std::chrono::milliseconds limit = 60s) {
        return loop.run(std::move(fn), limit);
    }
    std::string localFile(const std::string& name, const std::string& bytes) {
        const std::string path = local / name;
        writeText(path, bytes);
        return path;
    }
    std::string remote(const std::string& name) const { return server->uploadDirectory() + "/" + name; }

    std::optional<SSHServer> server;
    TestLoop loop;
    LogRecorder recorder;
    TemporaryDirectory local;
};

TEST_F(LiveConnection, UploadsAFileAfterSigningIn) {
    auto connection = SFTPConnection::make(options());
    auto fingerprint =
        run([&]() -> Async<std::optional<std::string>> { co_return co_await connection->connect(); });
    EXPECT_EQ(fingerprint, sftptest::printedFingerprint(server->hostPublicKeyPath()));
    EXPECT_TRUE(connection->isConnected());
    const std::string bytes = patternBytes(2'500'000);
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    run([&]() -> Async<void> {
        co_await connection->upload(
            localFile("a.jpg", bytes), remote("a.jpg"),
            [&](std::int64_t written, std::int64_t total) { reports.emplace_back(written, total); });
        co_await connection->close();
    });
    EXPECT_EQ(readText(remote("a.jpg")), bytes);
    EXPECT_EQ(reports, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                           {1048576, 2500000}, {2097152, 2500000}, {2500000, 2500000}}));
    EXPECT_FALSE(connection->isConnected());
}

} // namespace
