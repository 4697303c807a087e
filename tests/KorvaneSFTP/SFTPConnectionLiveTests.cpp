#include "Concurrency/IoThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneSFTP/connection/SFTPConnection.h"
#include "KorvaneSFTP/connection/WritePlan.h"
#include "SFTPTestSupport.h"
#include "Text/ASCIICase.h"
#include "testing/SSHServer.h"
#include "testing/TemporaryDirectory.h"

#include <atomic>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>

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
        if (auto reason = SSHServer::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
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

using Reports = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The server's processes for the signed-in user (its sessions), to hold their answers back.
std::vector<pid_t> sessionProcesses() {
    std::vector<pid_t> found;
    const passwd* user = ::getpwnam(std::string(SSHServer::username).c_str());
    if (!user) {
        return found;
    }
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) {
            continue;
        }
        struct stat status {};
        if (::stat(entry.path().c_str(), &status) == 0 && status.st_uid == user->pw_uid) {
            found.push_back(pid_t(std::stoi(name)));
        }
    }
    return found;
}

template <class T> SFTPTransportError failureOf(TestLoop& loop, const Task<T>& task) {
    try {
        loop.run(task, std::chrono::seconds(60));
    } catch (const SFTPTransportError& e) {
        return e;
    }
    ADD_FAILURE() << "expected an SFTPTransportError";
    return SFTPTransportError::notConnected();
}

Task<std::optional<std::string>> connecting(TestLoop& loop,
                                            const std::shared_ptr<SFTPConnection>& connection) {
    return spawn(loop, [connection]() -> Async<std::optional<std::string>> {
        co_return co_await connection->connect();
    });
}

// The upload runs on the I/O threads; it comes back to the caller's executor however it ends.
Task<void> uploading(TestLoop& loop, const std::shared_ptr<SFTPConnection>& connection, std::string file,
                     std::string remote, UploadTransport::Progress progress = {}) {
    return spawn(loop, [=, &loop]() -> Async<void> {
        co_await withCleanup([&] { return connection->upload(file, remote, progress); },
                             [&loop] { EXPECT_TRUE(loop.isCurrent()); });
    });
}

// Spellings of the server's own fingerprint that must match it, and one that must not.
TEST_F(LiveConnection, APinnedKeyMatchesInEverySpellingButNotInAnotherCase) {
    const std::string printed = sftptest::printedFingerprint(server->hostPublicKeyPath());
    const std::string bare = printed.substr(7);
    for (const std::string& pin : {printed, "  " + printed + " \n", printed + "==", bare, bare + "="}) {
        auto connection = SFTPConnection::make(options(HostKeyPolicy::verify(pin)));
        EXPECT_EQ(loop.run(connecting(loop, connection), 30s), printed) << pin;
        EXPECT_EQ(recorder.named("sftp.connect").back().fields.at("pinned"), "true");
        run([&]() -> Async<void> { co_await connection->close(); });
    }
    EXPECT_EQ(server->countInLog("Accepted password"), 5u);

    std::string otherCase = printed;
    for (auto& c : otherCase) {
        if (Text::isASCIILetter(c) && c != 'S' && c != 'H' && c != 'A') {
            c = Text::isASCIIUppercase(c) ? Text::asciiLowercased(c) : Text::asciiUppercased(c);
            break;
        }
    }
    auto refused = SFTPConnection::make(options(HostKeyPolicy::verify(otherCase)));
    auto failure = failureOf(loop, connecting(loop, refused));
    ASSERT_EQ(failure.kind(), SFTPTransportError::Kind::hostKeyMismatch);
    const std::string endpoint = "127.0.0.1:" + std::to_string(server->port());
    EXPECT_EQ(failure.endpoint(), endpoint);
    EXPECT_EQ(failure.expected(), otherCase);
    EXPECT_EQ(failure.received(), printed);
    EXPECT_EQ(std::string(failure.what()),
              "SFTP host key mismatch for " + endpoint + ": expected " + otherCase + ", received " + printed);
    auto mismatch = recorder.named("sftp.hostkey.mismatch");
    ASSERT_EQ(mismatch.size(), 1u);
    EXPECT_EQ(mismatch[0].fields.at("observed"), printed);
    EXPECT_FALSE(refused->isConnected());
    // The refused attempt ends before authentication: the password never went out.
    ASSERT_TRUE(server->waitForLog("[preauth]"));
    EXPECT_EQ(server->countInLog("Accepted password"), 5u);
    EXPECT_EQ(server->countInLog("Failed password"), 0u);
    EXPECT_EQ(server->countInLog("password for"), 5u);
}

TEST_F(LiveConnection, WithoutAPinAnyKeyPassesAndItsFingerprintIsAnswered) {
    const std::string printed = sftptest::printedFingerprint(server->hostPublicKeyPath());
    for (auto policy : {HostKeyPolicy::verify(std::nullopt), HostKeyPolicy::acceptAny()}) {
        LogRecorder records;
        auto o = options(policy);
        o.log = records.sink();
        auto connection = SFTPConnection::make(o);
        EXPECT_EQ(loop.run(connecting(loop, connection), 30s), printed);
        EXPECT_EQ(connection->observedHostKey(), printed);
        auto connect = records.named("sftp.connect");
        ASSERT_EQ(connect.size(), 1u);
        EXPECT_EQ(connect[0].fields,
                  (std::map<std::string, std::string>{{"host", "127.0.0.1"},
                                                      {"port", std::to_string(server->port())},
                                                      {"channelCount", "1"},
                                                      {"pinned", "false"}}));
        // Connected already: the same answer, nothing sent, nothing logged.
        const auto before = server->countInLog("Connection from");
        EXPECT_EQ(loop.run(connecting(loop, connection), 30s), printed);
        EXPECT_EQ(records.named("sftp.connect").size(), 1u);
        run([&]() -> Async<void> { co_await connection->close(); });
        EXPECT_EQ(server->countInLog("Connection from"), before);
        EXPECT_EQ(connection->observedHostKey(), printed); // kept across close
    }
}

// The first choice the host shares wins: AES-GCM where it offers it, ChaCha20-Poly1305 where that
// is the only AEAD cipher, and where it has none, encrypt-then-MAC with SHA-2 before any other MAC.
// Each carries files whose packets end mid-block and files of many packets, byte for byte (the
// host drops the connection at the first packet that does not decrypt or authenticate).
TEST_F(LiveConnection, AnAEADCipherFirstAndEncryptThenMACWhereTheHostHasNone) {
    struct Case {
        std::string hostConfig, cipher, mac;
    };
    const std::vector<Case> cases = {
        {"", "aes128-gcm@openssh.com", ""},
        {"Ciphers aes256-ctr,chacha20-poly1305@openssh.com,aes256-gcm@openssh.com\n",
         "aes256-gcm@openssh.com", ""},
        {"Ciphers aes256-ctr,chacha20-poly1305@openssh.com\n", "chacha20-poly1305@openssh.com", ""},
        {"Ciphers aes128-ctr\n", "aes128-ctr", "hmac-sha2-256-etm@openssh.com"},
        {"Ciphers aes128-ctr\nMACs hmac-sha1,hmac-sha2-512-etm@openssh.com,hmac-sha2-256\n", "aes128-ctr",
         "hmac-sha2-512-etm@openssh.com"},
        {"Ciphers aes128-ctr\nMACs hmac-sha1,hmac-sha2-256\n", "aes128-ctr", "hmac-sha2-256"},
    };
    server.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostConfig);
        server.emplace("127.0.0.1", c.hostConfig);
        auto connection = SFTPConnection::make(options());
        loop.run(connecting(loop, connection), 30s);
        const auto [cipher, mac] = run([&]() -> Async<std::pair<std::string, std::string>> {
            co_return co_await connection->negotiatedAlgorithms();
        });
        EXPECT_EQ(cipher, c.cipher);
        if (!c.mac.empty()) {
            EXPECT_EQ(mac, c.mac);
        }
        for (const std::size_t size : {std::size_t(1), std::size_t(4'093), std::size_t(262'147)}) {
            const std::string name = "c" + std::to_string(size) + ".jpg";
            const std::string content = patternBytes(size, unsigned(size));
            loop.run(uploading(loop, connection, localFile(name, content), remote(name)), 30s);
            EXPECT_EQ(readText(remote(name)), content) << size;
        }
        run([&]() -> Async<void> { co_await connection->close(); });
        server.reset();
    }
}

TEST_F(LiveConnection, AWrongPasswordIsTriedOnceAndReportedAsRejected) {
    auto o = options();
    o.password = "not-" + o.password;
    auto connection = SFTPConnection::make(o);
    auto failure = failureOf(loop, connecting(loop, connection));
    EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::authenticationFailed);
    EXPECT_EQ(std::string(failure.what()), "The upload server rejected these credentials.");
    EXPECT_EQ(recorder.events(), (std::vector<std::string>{"sftp.connect", "sftp.auth_rejected"}));
    ASSERT_TRUE(server->waitForLog("Connection closed by"));
    EXPECT_EQ(server->countInLog("Failed password"), 1u);
    EXPECT_FALSE(connection->isConnected());
}

TEST_F(LiveConnection, SixteenChannelsOpenAtOnceAndCarrySixteenUploads) {
    auto connection = SFTPConnection::make(options(HostKeyPolicy::verify(std::nullopt), 16));
    loop.run(connecting(loop, connection), 30s);
    auto ready = recorder.named("sftp.ready");
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].fields.at("channelCount"), "16");
    EXPECT_EQ(server->countInLog("subsystem 'sftp'"), 16u);
    // Spread over eight connections, each signed in once.
    EXPECT_EQ(connection->connectionCount(), 8);
    EXPECT_EQ(server->countInLog("Accepted password"), 8u);
    std::vector<Task<void>> uploads;
    std::vector<std::string> contents;
    for (int i = 0; i < 16; ++i) {
        contents.push_back(patternBytes(300'000 + std::size_t(i) * 70'001, unsigned(i + 1)));
        const std::string name = "p" + std::to_string(i) + ".jpg";
        uploads.push_back(uploading(loop, connection, localFile(name, contents.back()), remote(name)));
    }
    for (auto& u : uploads) {
        loop.run(u, 60s);
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(readText(remote("p" + std::to_string(i) + ".jpg")), contents[std::size_t(i)]) << i;
    }
    EXPECT_EQ(server->countInLog("subsystem 'sftp'"), 16u); // channels are reused
    run([&]() -> Async<void> { co_await connection->close(); });
}

// However many connections carry them, no more files hold a channel at once than there are
// channels, also after the count goes down. A file holds its channel from taking it until its last
// writes and its close are handed over; its answers may still come while the next file already
// sends on the same channel, so the files whose upload has not returned may be more. The hold is
// seen from the first progress (or the hand-over, whichever comes first) to the hand-over, both
// told on the channel's own thread, on which the next file can report nothing before the
// hand-over's call has returned: the count is never above the channels lent.
TEST_F(LiveConnection, NoMoreUploadsHoldAChannelAtOnceThanTheChannelCount) {
    auto connection = SFTPConnection::make(options(HostKeyPolicy::verify(std::nullopt), 4, 4));
    loop.run(connecting(loop, connection), 30s);
    EXPECT_EQ(connection->connectionCount(), 4);
    std::mutex mutex;
    int holding = 0;
    int most = 0;
    const auto batch = [&](int count, unsigned seed) {
        struct Hold {
            bool seen = false;
            bool given = false;
        };
        std::vector<Hold> holds(static_cast<std::size_t>(count));
        std::vector<Task<void>> uploads;
        for (int i = 0; i < count; ++i) {
            const std::string name = "b" + std::to_string(seed) + "_" + std::to_string(i);
            const std::string file =
                localFile(name, patternBytes(2'200'000 + std::size_t(i) * 1'001, seed + unsigned(i)));
            Hold& hold = holds[std::size_t(i)];
            uploads.push_back(spawn(loop, [&, file, name]() -> Async<void> {
                co_await connection->upload(
                    file, remote(name),
                    [&](std::int64_t, std::int64_t) {
                        std::lock_guard lock(mutex);
                        if (!hold.seen && !hold.given) {
                            hold.seen = true;
                            most = std::max(most, ++holding);
                        }
                    },
                    [&] {
                        std::lock_guard lock(mutex);
                        if (!hold.seen) {
                            most = std::max(most, holding + 1);
                        } else {
                            --holding;
                        }
                        hold.given = true;
                    });
            }));
        }
        for (auto& u : uploads) {
            loop.run(u, 60s);
        }
        for (int i = 0; i < count; ++i) {
            const std::string name = "b" + std::to_string(seed) + "_" + std::to_string(i);
            EXPECT_EQ(readText(remote(name)),
                      patternBytes(2'200'000 + std::size_t(i) * 1'001, seed + unsigned(i)))
                << name;
            EXPECT_TRUE(holds[std::size_t(i)].given) << name;
        }
        EXPECT_EQ(holding, 0);
    };
    batch(12, 100);
    EXPECT_LE(most, 4);
    EXPECT_GE(most, 1);
    run([&]() -> Async<void> { co_await connection->setChannelCount(2); });
    most = 0;
    batch(6, 200);
    EXPECT_LE(most, 2);
    EXPECT_GE(most, 1);
    EXPECT_EQ(server->countInLog("Accepted password"), 4u);
    run([&]() -> Async<void> { co_await connection->close(); });
}

TEST_F(LiveConnection, UploadsBeyondTheChannelsWaitAndStartOldestFirst) {
    auto connection = SFTPConnection::make(options(HostKeyPolicy::verify(std::nullopt), 3));
    loop.run(connecting(loop, connection), 30s);
    // Progress comes from the uploads' own threads.
    std::mutex mutex;
    std::vector<std::string> order;
    auto started = [&](const std::string& name) {
        return [&mutex, &order, name](std::int64_t, std::int64_t) {
            std::lock_guard lock(mutex);
            if (std::find(order.begin(), order.end(), name) == order.end()) {
                order.push_back(name);
            }
        };
    };
    // The three holders keep their channels until both later uploads wait (their first progress
    // report, on their connections' threads, waits to be let go). Then the first holder alone is
    // let go: the one channel it gives back goes to the older waiting upload, and the others are
    // let go only once that one has started, so what starts first tells which took the channel,
    // whatever the threads' timing.
    std::vector<Task<void>> uploads;
    struct LetGo {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        bool done = false;
        void operator()() {
            if (!done) {
                release.set_value();
            }
            done = true;
        }
        ~LetGo() { (*this)(); }
    };
    LetGo first;
    LetGo others;
    const std::size_t sizes[] = {12'000'000, 30'000'000, 48'000'000};
    std::set<std::string> holding;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "hold" + std::to_string(i);
        uploads.push_back(uploading(loop, connection, localFile(name, patternBytes(sizes[i])), remote(name),
                                    [&mutex, &holding, released = (i == 0 ? first : others).released,
                                     name](std::int64_t, std::int64_t) {
                                        {
                                            std::lock_guard lock(mutex);
                                            holding.insert(name);
                                        }
                                        released.wait();
                                    }));
    }
    ASSERT_TRUE(loop.runUntil(
        [&] {
            std::lock_guard lock(mutex);
            return holding.size() == 3;
        },
        30s));
    uploads.push_back(uploading(loop, connection, localFile("fourth", patternBytes(5000, 4)),
                                remote("fourth"), started("fourth")));
    ASSERT_TRUE(loop.runUntil([&] { return connection->waitingUploadCount() == 1; }, 30s));
    uploads.push_back(uploading(loop, connection, localFile("fifth", patternBytes(5000, 5)), remote("fifth"),
                                started("fifth")));
    ASSERT_TRUE(loop.runUntil([&] { return connection->waitingUploadCount() == 2; }, 30s));
    first();
    ASSERT_TRUE(loop.runUntil(
        [&] {
            std::lock_guard lock(mutex);
            return !order.empty();
        },
        60s));
    others();
    for (auto& u : uploads) {
        loop.run(u, 60s);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"fourth", "fifth"}));
    EXPECT_EQ(readText(remote("fifth")), patternBytes(5000, 5));
    run([&]() -> Async<void> { co_await connection->close(); });
}

TEST_F(LiveConnection, AChannelCountChangedWhileConnectingIsMadeUpAfterwards) {
    auto connection = SFTPConnection::make(options(HostKeyPolicy::verify(std::nullopt), 2));
    auto connect = connecting(loop, connection);
    // Once the server starts the first channel, the connect has settled on two.
    ASSERT_TRUE(loop.runUntil([&] { return server->countInLog("subsystem 'sftp'") > 0; }, 30s));
    auto grow = spawn(loop, [&]() -> Async<void> { co_await connection->setChannelCount(4); });
    loop.run(connect, 30s);
    loop.run(grow, 30s);
    ASSERT_TRUE(loop.runUntil([&] { return !recorder.named("sftp.channels.resized").empty(); }, 30s));
    auto events = recorder.events();
    EXPECT_EQ(events, (std::vector<std::string>{"sftp.connect", "sftp.ready", "sftp.channels.resized"}));
    EXPECT_EQ(recorder.named("sftp.ready")[0].fields.at("channelCount"), "2");
    EXPECT_EQ(recorder.named("sftp.channels.resized")[0].fields.at("channelCount"), "4");
    EXPECT_EQ(connection->channelCount(), 4);
    EXPECT_TRUE(connection->isConnected());
    run([&]() -> Async<void> { co_await connection->close(); });
}

TEST_F(LiveConnection, ChannelCountsWhileDisconnectedAreKeptForTheNextConnect) {
    auto connection = SFTPConnection::make(options(HostKeyPolicy::verify(std::nullopt), 0));
    EXPECT_EQ(connection->channelCount(), 1);
    run([&]() -> Async<void> { co_await connection->setChannelCount(3); });
    EXPECT_TRUE(recorder.records().empty());
    loop.run(connecting(loop, connection), 30s);
    EXPECT_EQ(recorder.named("sftp.ready")[0].fields.at("channelCount"), "3");
    // The same target while connected opens nothing and still says so.
    run([&]() -> Async<void> { co_await connection->setChannelCount(3); });
    EXPECT_EQ(recorder.named("sftp.channels.resized").back().fields.at("channelCount"), "3");
    run([&]() -> Async<void> { co_await connection->setChannelCount(0); });
    EXPECT_EQ(recorder.named("sftp.channels.resized").back().fields.at("channelCount"), "1");
    EXPECT_EQ(connection->channelCount(), 1);
    EXPECT_EQ(server->countInLog("subsystem 'sftp'"), 3u);
    run([&]() -> Async<void> { co_await connection->close(); });
}

TEST_F(LiveConnection, CloseFailsTheUploadsWaitingForAChannel) {
    auto connection = SFTPConnection::make(options(HostKeyPolicy::verify(std::nullopt), 1));
    loop.run(connecting(loop, connection), 30s);
    // Once the big file moves the server takes nothing more, so it is still under way at the close.
    const auto sessions = sessionProcesses();
    ASSERT_FALSE(sessions.empty());
    std::atomic<bool> moving{false};
    auto holder = uploading(loop, connection, localFile("big", patternBytes(40'000'000)), remote("big"),
                            [&](std::int64_t, std::int64_t) {
                                if (!moving.exchange(true)) {
                                    for (pid_t pid : sessions) {
                                        ::kill(pid, SIGSTOP);
                                    }
                                }
                            });
    ASSERT_TRUE(loop.runUntil([&] { return moving.load(); }, 30s));
    auto first = uploading(loop, connection, localFile("w1", "one"), remote("w1"));
    auto second = uploading(loop, connection, localFile("w2", "two"), remote("w2"));
    ASSERT_TRUE(loop.runUntil([&] { return connection->waitingUploadCount() == 2; }, 30s));
    run([&]() -> Async<void> { co_await connection->close(); });
    for (pid_t pid : sessions) {
        ::kill(pid, SIGCONT);
    }
    EXPECT_EQ(failureOf(loop, first).kind(), SFTPTransportError::Kind::notConnected);
    EXPECT_EQ(failureOf(loop, second).kind(), SFTPTransportError::Kind::notConnected);
    // The upload on the closed channel fails as a dropped connection.
    EXPECT_EQ(failureOf(loop, holder).kind(), SFTPTransportError::Kind::connectionLost);
    EXPECT_EQ(failureOf(loop, uploading(loop, connection, localFile("w3", "three"), remote("w3"))).kind(),
              SFTPTransportError::Kind::notConnected);
}

TEST_F(LiveConnection, ARefusedRemotePathIsATransferFailureNotALostConnection) {
    auto connection = SFTPConnection::make(options());
    loop.run(connecting(loop, connection), 30s);
    auto failure = failureOf(loop, uploading(loop, connection, localFile("x.jpg", "bytes"),
                                             server->refusedDirectory() + "/x.jpg"));
    EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::transferFailed);
    EXPECT_NE(std::string(failure.what()).find("Permission denied"), std::string::npos) << failure.what();
    EXPECT_EQ(recorder.named("sftp.upload_failed").size(), 1u);
    EXPECT_TRUE(recorder.named("sftp.connection_lost").empty());
    // A local file that is not there is the upload's failure too, and the channel stays usable.
    auto missing = failureOf(loop, uploading(loop, connection, local / "absent.jpg", remote("absent.jpg")));
    EXPECT_EQ(missing.kind(), SFTPTransportError::Kind::transferFailed);
    EXPECT_EQ(std::string(missing.what()),
              "ENOENT: no such file or directory, stat '" + (local / "absent.jpg") + "'");
    loop.run(uploading(loop, connection, localFile("ok.jpg", "fine"), remote("ok.jpg")), 30s);
    EXPECT_EQ(readText(remote("ok.jpg")), "fine");
    run([&]() -> Async<void> { co_await connection->close(); });
}

TEST_F(LiveConnection, AnUploadWithoutAConnectionFailsAtOnce) {
    auto connection = SFTPConnection::make(options());
    EXPECT_EQ(failureOf(loop, uploading(loop, connection, localFile("a", "a"), remote("a"))).kind(),
              SFTPTransportError::Kind::notConnected);
}

TEST_F(LiveConnection, ACancelledUploadGivesItsChannelBackForTheNext) {
    auto connection = SFTPConnection::make(options(HostKeyPolicy::verify(std::nullopt), 1));
    loop.run(connecting(loop, connection), 30s);
    std::atomic<bool> moving{false};
    auto big = uploading(loop, connection, localFile("big", patternBytes(50'000'000)), remote("big"),
                         [&](std::int64_t, std::int64_t) { moving = true; });
    ASSERT_TRUE(loop.runUntil([&] { return moving.load(); }, 30s));
    big.cancel();
    EXPECT_THROW(loop.run(big, 30s), CancellationError);
    EXPECT_TRUE(recorder.named("sftp.upload_failed").empty());
    const std::string bytes = patternBytes(3'000'000, 9);
    loop.run(uploading(loop, connection, localFile("next", bytes), remote("next")), 30s);
    EXPECT_EQ(readText(remote("next")), bytes);
    EXPECT_EQ(server->countInLog("subsystem 'sftp'"), 1u);
    run([&]() -> Async<void> { co_await connection->close(); });
}

TEST_F(LiveConnection, UploadsAFileAfterSigningIn) {
    auto connection = SFTPConnection::make(options());
    auto fingerprint =
        run([&]() -> Async<std::optional<std::string>> { co_return co_await connection->connect(); });
    EXPECT_EQ(fingerprint, sftptest::printedFingerprint(server->hostPublicKeyPath()));
    EXPECT_TRUE(connection->isConnected());
    const std::string bytes = patternBytes(2'500'000);
    Reports reports;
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

// A file smaller than one read is read whole before the remote file is opened; one of a read's
// length or more takes further reads. Either way every byte arrives, and nothing of an empty file.
TEST_F(LiveConnection, FilesAroundOneReadArriveWhole) {
    auto connection = SFTPConnection::make(options());
    loop.run(connecting(loop, connection), 30s);
    const std::size_t read = WriteWindow::forWriteWindow(options().writeWindow, 1 << 30).readLength();
    for (const std::size_t size :
         std::vector<std::size_t>{0, 1, 8'000, read - 1, read, read + 1, 2 * read + 7}) {
        const std::string name = "s" + std::to_string(size);
        const std::string bytes = patternBytes(size, unsigned(size));
        Reports reports;
        loop.run(uploading(
                     loop, connection, localFile(name, bytes), remote(name),
                     [&](std::int64_t written, std::int64_t total) { reports.emplace_back(written, total); }),
                 30s);
        EXPECT_EQ(readText(remote(name)), bytes) << size;
        ASSERT_FALSE(reports.empty()) << size;
        EXPECT_EQ(reports.back(), (std::pair{std::int64_t(size), std::int64_t(size)})) << size;
    }
    run([&]() -> Async<void> { co_await connection->close(); });
}

// The size read at the start is only the total reported: a file that grows while it travels is
// sent to its end, and its last reports go past that total. The first report comes at 1 MiB
// acknowledged, when the reads are at most about two windows further: far from the end.
TEST_F(LiveConnection, AFileThatGrowsWhileItTravelsIsSentWhole) {
    auto connection = SFTPConnection::make(options());
    run([&]() -> Async<void> { co_await connection->connect(); });
    const std::string start = patternBytes(6'000'000, 5);
    const std::string more = patternBytes(1'700'000, 6);
    const std::string file = localFile("growing.jpg", start);
    Reports reports;
    run([&]() -> Async<void> {
        co_await connection->upload(file, remote("growing.jpg"),
                                    [&](std::int64_t written, std::int64_t total) {
                                        if (reports.empty()) {
                                            std::ofstream out(file, std::ios::binary | std::ios::app);
                                            out << more;
                                        }
                                        reports.emplace_back(written, total);
                                    });
    });
    EXPECT_EQ(readText(remote("growing.jpg")), start + more);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (std::pair<std::int64_t, std::int64_t>{7'700'000, 6'000'000}));
    run([&]() -> Async<void> { co_await connection->close(); });
}

} // namespace

// On one channel each photo is started as the one before it hands over its last writes and its
// close: its open follows them on the wire while their answers are still to come, and every file
// lands whole (sizes around the writes' length, an empty one, and one of several windows).
TEST_F(LiveConnection, PhotosStartedAsTheOneBeforeHandsOverLandWholeOnOneChannel) {
    auto connection = SFTPConnection::make(options(HostKeyPolicy::verify(std::nullopt), 1));
    loop.run(connecting(loop, connection), 30s);
    const std::vector<std::size_t> sizes = {8'200,  0,         1,     32'768, 32'769,
                                            65'537, 2'500'000, 8'200, 300,    12'000};
    std::vector<std::string> files;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        files.push_back(localFile("p" + std::to_string(i), patternBytes(sizes[i], unsigned(i + 1))));
    }
    std::mutex mutex;
    std::vector<Task<void>> uploads;
    std::vector<int> handedOver(sizes.size(), 0);
    int travelling = 0;
    int most = 0;
    std::function<void(std::size_t)> start = [&](std::size_t i) {
        std::lock_guard lock(mutex);
        most = std::max(most, ++travelling);
        uploads.push_back(spawn(loop, [&, i]() -> Async<void> {
            co_await connection->upload(files[i], remote("p" + std::to_string(i)), {}, [&, i] {
                {
                    std::lock_guard lock(mutex);
                    ++handedOver[i];
                }
                if (i + 1 < sizes.size()) {
                    start(i + 1);
                }
            });
            std::lock_guard lock(mutex);
            --travelling;
        }));
    };
    start(0);
    ASSERT_TRUE(loop.runUntil(
        [&] {
            std::lock_guard lock(mutex);
            return uploads.size() == sizes.size();
        },
        60s));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        Task<void> upload;
        {
            std::lock_guard lock(mutex);
            upload = uploads[i];
        }
        loop.run(upload, 60s);
        EXPECT_EQ(readText(remote("p" + std::to_string(i))), patternBytes(sizes[i], unsigned(i + 1))) << i;
        EXPECT_EQ(handedOver[i], 1) << i;
    }
    EXPECT_GE(most, 2) << "each photo's open should go out while the one before awaits its answers";
    EXPECT_EQ(server->countInLog("subsystem 'sftp'"), 1u);
    run([&]() -> Async<void> { co_await connection->close(); });
}

// A write the server refuses fails the upload, in the file's last writes sent with its close as
// in the windows before them; the channel goes on with the next file.
TEST_F(LiveConnection, AWriteTheServerRefusesFailsTheUploadWhereverItFalls) {
    auto connection = SFTPConnection::make(options());
    loop.run(connecting(loop, connection), 30s);
    for (std::size_t size : {std::size_t(10'000), std::size_t(3'000'000)}) {
        auto failure = failureOf(loop, uploading(loop, connection,
                                                 localFile("full" + std::to_string(size), patternBytes(size)),
                                                 "/dev/full"));
        EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::transferFailed) << size;
        EXPECT_NE(std::string(failure.what()).find("Couldn't write to /dev/full"), std::string::npos)
            << failure.what();
    }
    EXPECT_TRUE(recorder.named("sftp.connection_lost").empty());
    loop.run(uploading(loop, connection, localFile("after", "after"), remote("after")), 30s);
    EXPECT_EQ(readText(remote("after")), "after");
    run([&]() -> Async<void> { co_await connection->close(); });
}

// The pool may retire a channel as soon as a photo hands it back with its answers still to come:
// those answers are still awaited on it, and the photo lands.
TEST_F(LiveConnection, AChannelRetiredWhileAPhotosAnswersAreAwaitedStillCarriesThem) {
    auto connection = SFTPConnection::make(options(HostKeyPolicy::verify(std::nullopt), 2, 4));
    loop.run(connecting(loop, connection), 30s);
    const auto sessions = sessionProcesses();
    ASSERT_FALSE(sessions.empty());
    const std::string bytes = patternBytes(3'000'000, 4);
    std::atomic<bool> handedOver{false};
    auto upload = spawn(loop, [&]() -> Async<void> {
        co_await connection->upload(localFile("kept", bytes), remote("kept"), {}, [&] {
            // The server answers nothing until the channel is retired.
            for (pid_t pid : sessions) {
                ::kill(pid, SIGSTOP);
            }
            handedOver = true;
        });
    });
    ASSERT_TRUE(loop.runUntil([&] { return handedOver.load(); }, 30s));
    run([&]() -> Async<void> { co_await connection->setChannelCount(1); });
    for (pid_t pid : sessions) {
        ::kill(pid, SIGCONT);
    }
    loop.run(upload, 30s);
    EXPECT_EQ(readText(remote("kept")), bytes);
    EXPECT_EQ(connection->channelCount(), 1);
    EXPECT_TRUE(recorder.named("sftp.upload_failed").empty());
    EXPECT_TRUE(recorder.named("sftp.connection_lost").empty());
    loop.run(uploading(loop, connection, localFile("after", "after"), remote("after")), 30s);
    EXPECT_EQ(readText(remote("after")), "after");
    run([&]() -> Async<void> { co_await connection->close(); });
}
