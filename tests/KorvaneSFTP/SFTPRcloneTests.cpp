/*
 * Uploads files to a real rclone SFTP server and compares what lands in its directory with what
 * was sent. The fixture starts the server, writes the local files and records what the connection
 * logs; the test loop runs the coroutines to their end under a time limit. Because rclone puts a
 * file into place some time after the upload has ended, the tests wait for its size before they
 * read its contents. Two tests drive SFTPConnection directly, and the last goes through
 * SFTPTransport.
 */
#include "Concurrency/TaskGroup.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneSFTP/connection/SFTPConnection.h"
#include "KorvaneSFTP/transport/SFTPTransport.h"
#include "SFTPTestSupport.h"
#include "testing/RcloneServer.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace korvane;
using korvane::sftptest::LogRecorder;
using korvane::sftptest::patternBytes;
using korvane::testing::RcloneServer;
using korvane::testing::readText;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;
using namespace std::chrono_literals;

namespace {

using Reports = std::vector<std::pair<std::int64_t, std::int64_t>>;

// rclone's SFTP server takes smaller requests than OpenSSH's; the same uploads must land whole.
class RcloneUploads : public ::testing::Test {
protected:
    // A skip here also keeps the test body from running, so the bodies can use `server` without
    // checking that it is set.
    void SetUp() override {
        if (auto reason = RcloneServer::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        server.emplace();
    }
    // The sink holds a pointer to `recorder`, so a connection made from these options must not
    // report after the fixture is gone.
    SFTPConnectionOptions options(int channels = 4) {
        return SFTPConnectionOptions({server->address(), server->port()}, server->username(),
                                     server->password(), HostKeyPolicy::verify(std::nullopt), channels, 4,
                                     20s, recorder.sink());
    }
    std::string localFile(const std::string& name, const std::string& bytes) {
        writeText(local / name, bytes);
        return local / name;
    }
    // rclone writes through its cache and moves the file into place once it is closed.
    bool landed(const std::string& name, std::size_t size) {
        // Compares the size alone; a caller that cares about the contents has to read them
        // afterwards.
        return korvane::testing::waitUntil(
            [&] { return readText(server->directory() + "/" + name).size() == size; }, 10s);
    }

    std::optional<RcloneServer> server;
    TestLoop loop;
    LogRecorder recorder;
    TemporaryDirectory local;
};

// Eight uploads share four channels, so files have to follow one another on a channel as well as
// run side by side.
TEST_F(RcloneUploads, FilesOfEverySizeLandByteForByte) {
    auto connection = SFTPConnection::make(options());
    loop.run([&]() -> Async<void> { co_await connection->connect(); }, 30s);
    // The service's host offers AES-GCM: it costs the host the least per byte.
    const auto algorithms = loop.run(
        [&]() -> Async<std::pair<std::string, std::string>> {
            co_return co_await connection->negotiatedAlgorithms();
        },
        30s);
    EXPECT_EQ(algorithms.first, "aes128-gcm@openssh.com");
    // Around the reads and the window of outstanding writes too (512 KiB and 2 MiB).
    const std::size_t sizes[] = {0, 1, 32'001, 524'289, 2'097'152, 2'500'000, 5'000'000, 50'000'000};
    // Guards the map, which the progress callbacks of all the uploads write to. It is read without
    // the lock further down, once the group has been waited for.
    std::mutex mutex;
    std::map<std::size_t, Reports> reports;
    // One group: a refused file ends the others before the test goes on or ends, so no write is
    // left to come back to the test's loop and reports once they are gone.
    loop.run(
        [&]() -> Async<void> {
            TaskGroup<void> uploads;
            for (std::size_t size : sizes) {
                const std::string name = "f" + std::to_string(size) + ".cr3";
                // The seed comes from the size, so the check after the uploads can make the same
                // bytes again without keeping them: 32'001 gives seed 2. Both places must use the
                // same formula.
                const std::string file = localFile(name, patternBytes(size, unsigned(size % 1000 + 1)));
                // The file, name and size are copied because they belong to one turn of the loop,
                // while the upload may run on after it. What is captured by reference outlives the
                // wait below.
                uploads.spawn([&, file, name, size]() -> Async<void> {
                    co_await connection->upload(file, "/" + name,
                                                [&, size](std::int64_t written, std::int64_t total) {
                                                    std::lock_guard lock(mutex);
                                                    reports[size].emplace_back(written, total);
                                                });
                });
            }
            (void)co_await uploads.waitAll();
        },
        240s);
    for (std::size_t size : sizes) {
        const std::string name = "f" + std::to_string(size) + ".cr3";
        ASSERT_TRUE(landed(name, size)) << name;
        EXPECT_EQ(readText(server->directory() + "/" + name), patternBytes(size, unsigned(size % 1000 + 1)))
            << name;
    }
    // Progress comes at each full MiB written and once more at the end. An empty file still gets
    // one report, of 0 out of 0.
    EXPECT_EQ(reports[2'500'000], (Reports{{1048576, 2500000}, {2097152, 2500000}, {2500000, 2500000}}));
    EXPECT_EQ(reports[0], (Reports{{0, 0}}));
    EXPECT_EQ(reports[1], (Reports{{1, 1}}));
    // 50'000'000 bytes hold 47 full MiB and a remainder, hence 47 reports and a last one.
    EXPECT_EQ(reports[50'000'000].size(), 48u);
    EXPECT_TRUE(recorder.named("sftp.upload_failed").empty());
    loop.run([&]() -> Async<void> { co_await connection->close(); });
}

// With no bytes to write, the old contents can only go through the open and close of the file.
// They are 12 bytes long, so the wait for size 0 cannot be met by the old file left as it was.
TEST_F(RcloneUploads, AnEmptyFileReplacesWhatWasThere) {
    writeText(server->directory() + "/empty.jpg", "old contents");
    auto connection = SFTPConnection::make(options(1));
    Reports reports;
    loop.run(
        [&]() -> Async<void> {
            co_await connection->connect();
            co_await connection->upload(
                localFile("empty.jpg", ""), "/empty.jpg",
                [&](std::int64_t written, std::int64_t total) { reports.emplace_back(written, total); });
            co_await connection->close();
        },
        30s);
    EXPECT_EQ(reports, (Reports{{0, 0}}));
    EXPECT_TRUE(landed("empty.jpg", 0));
}

// Names are given without a leading slash here and land directly in the server's directory.
TEST_F(RcloneUploads, TheTransportWritesUnderTheRootAndOneTransferAtATime) {
    auto transport =
        SFTPTransport::make({server->address(), server->port()}, server->username(), server->password(),
                            HostKeyPolicy::verify(std::nullopt), recorder.sink());
    const std::string big = patternBytes(20'000'000, 7);
    const std::string file = localFile("IMG_1.CR3", big);
    loop.run([&]() -> Async<void> { co_await transport->connect(); }, 30s);
    // Reads the first record straight away, so connecting must have reported it by the time
    // connect() ends.
    EXPECT_EQ(recorder.named("sftp.connected")[0].message,
              "SFTP connected to 127.0.0.1:" + std::to_string(server->port()));
    // The first upload is large so that it is still under way when the second asks for the
    // transport.
    auto first = spawn(loop, [&]() -> Async<void> { co_await transport->upload(file, "IMG_1.CR3", {}); });
    auto second = spawn(loop, [&]() -> Async<void> { co_await transport->upload(file, "IMG_2.CR3", {}); });
    try {
        // Running the refused task rethrows its error here. The refusal is a transferFailed, not a
        // connection error.
        loop.run(second, 30s);
        ADD_FAILURE() << "two transfers shared the channel";
    } catch (const SFTPTransportError& e) {
        EXPECT_EQ(e.kind(), SFTPTransportError::Kind::transferFailed);
        EXPECT_EQ(std::string(e.what()), "A transfer is already in flight on this transport.");
    }
    // The refusal must not disturb the transfer that was already running: it still lands whole.
    loop.run(first, 60s);
    ASSERT_TRUE(landed("IMG_1.CR3", big.size()));
    EXPECT_EQ(readText(server->directory() + "/IMG_1.CR3"), big);
    // The name refused before goes through now, so the first transfer gave the transport back when
    // it ended.
    loop.run([&]() -> Async<void> { co_await transport->upload(file, "IMG_2.CR3", {}); }, 60s);
    EXPECT_TRUE(landed("IMG_2.CR3", big.size()));
    loop.run([&]() -> Async<void> { co_await transport->disconnect(); });
}

} // namespace
