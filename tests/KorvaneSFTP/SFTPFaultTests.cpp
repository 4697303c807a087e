#include "Base/FindError.h"
#include "Concurrency/IoThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/files/POSIXFailure.h"
#include "KorvaneHome/logging/SystemLog.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneSFTP/connection/SFTPConnection.h"
#include "KorvaneSFTP/ssh/SSHError.h"
#include "KorvaneSFTP/ssh/SSHSession.h"
#include "KorvaneSFTP/transport/SFTPTransport.h"
#include "SFTPTestSupport.h"
#include "testing/FaultProxy.h"
#include "testing/RcloneServer.h"
#include "testing/SSHServer.h"
#include "testing/TemporaryDirectory.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <syslog.h>
#include <thread>

using namespace korvane;
using korvane::sftptest::LogRecorder;
using korvane::sftptest::patternBytes;
using korvane::testing::FaultProxy;
using korvane::testing::ProxyFault;
using korvane::testing::RcloneServer;
using korvane::testing::readText;
using korvane::testing::SSHServer;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;
using namespace std::chrono_literals;

namespace {

const std::string beforeHandshake = " closed the connection before the SFTP handshake. The server may be "
                                    "temporarily refusing this client (for example after "
                                    "repeated failed sign-ins), restarting, or not serving SFTP. Try again "
                                    "later, and check the endpoint if it persists.";

template <class F> SFTPTransportError failureOf(TestLoop& loop, F fn) {
    try {
        loop.run(std::move(fn), 60s);
    } catch (const SFTPTransportError& e) {
        return e;
    }
    ADD_FAILURE() << "expected an SFTPTransportError";
    return SFTPTransportError::notConnected();
}

SFTPConnectionOptions optionsFor(const std::string& host, int port, std::string password,
                                 LogRecorder& recorder) {
    return SFTPConnectionOptions({host, port}, std::string(SSHServer::username), std::move(password),
                                 HostKeyPolicy::verify(std::nullopt), 1, 4, 20s, recorder.sink());
}

// Servers that hang up, ports nobody listens on: no sshd needed.
TEST(SFTPConnectionFaults, AServerThatHangsUpBeforeTheBannerIsNamedInTheLongMessage) {
    for (const std::string address : {"127.0.0.1", "::1"}) {
        FaultProxy proxy(address, 9, {ProxyFault::closeBeforeBanner()});
        TestLoop loop;
        LogRecorder recorder;
        auto connection = SFTPConnection::make(optionsFor(address, proxy.port(), "secret", recorder));
        auto failure = failureOf(loop, [&]() -> Async<void> { co_await connection->connect(); });
        const std::string endpoint = address == "::1" ? "[::1]:" + std::to_string(proxy.port())
                                                      : "127.0.0.1:" + std::to_string(proxy.port());
        EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::connectionFailed);
        EXPECT_EQ(std::string(failure.what()), endpoint + beforeHandshake);
        EXPECT_EQ(recorder.events(), (std::vector<std::string>{"sftp.connect", "sftp.connect_failed"}));
        EXPECT_EQ(recorder.named("sftp.connect_failed")[0].fields.at("host"), address);
    }
}

TEST(SFTPConnectionFaults, AClosedPortCannotBeConnectedTo) {
    const int port = korvane::testing::freeLoopbackPort();
    TestLoop loop;
    LogRecorder recorder;
    auto connection = SFTPConnection::make(optionsFor("127.0.0.1", port, "secret", recorder));
    auto failure = failureOf(loop, [&]() -> Async<void> { co_await connection->connect(); });
    EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::connectionFailed);
    EXPECT_EQ(std::string(failure.what()), "Unable to connect to 127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(connection->isConnected());
}

TEST(SFTPConnectionFaults, AServerThatNeverSpeaksIsGivenUpAtTheConnectLimit) {
    FaultProxy proxy("127.0.0.1", 9, {ProxyFault::stall()});
    TestLoop loop;
    ManualClock clock;
    LogRecorder recorder;
    auto connection = SFTPConnection::make(optionsFor("127.0.0.1", proxy.port(), "secret", recorder), clock,
                                           IoThread::shared());
    auto connect =
        spawn(loop, [&]() -> Async<std::optional<std::string>> { co_return co_await connection->connect(); });
    ASSERT_TRUE(loop.runUntil([&] { return proxy.connections() == 1 && clock.sleeperCount() == 1; }, 10s));
    clock.advance(19'999ms);
    EXPECT_EQ(clock.sleeperCount(), 1u); // still waiting for the server
    clock.advance(1ms);
    try {
        loop.run(connect, 10s);
        ADD_FAILURE() << "connected to a silent server";
    } catch (const SFTPTransportError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to connect to 127.0.0.1:" + std::to_string(proxy.port()));
    }
}

// A real sshd behind a proxy that cuts the first connection part-way through an upload.
class DroppedConnection : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = SSHServer::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        server.emplace();
    }
    std::string localFile(const std::string& name, const std::string& bytes) {
        writeText(local / name, bytes);
        return local / name;
    }
    // Enough for the handshake, the sign-in and the channel, then part of the file.
    static constexpr std::uint64_t cut = 600'000;

    std::optional<SSHServer> server;
    TestLoop loop;
    LogRecorder recorder;
    TemporaryDirectory local;
};

TEST_F(DroppedConnection, TheConnectionReportsTheDropAsALostConnection) {
    FaultProxy proxy("127.0.0.1", server->port(), {ProxyFault::dropAfter(cut)});
    auto connection =
        SFTPConnection::make(optionsFor("127.0.0.1", proxy.port(), server->password(), recorder));
    loop.run([&]() -> Async<void> { co_await connection->connect(); }, 30s);
    const std::string file = localFile("a.jpg", patternBytes(3'000'000));
    auto failure = failureOf(loop, [&]() -> Async<void> {
        co_await connection->upload(file, server->uploadDirectory() + "/a.jpg", {});
    });
    EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::connectionLost);
    // The SSH client's own failure stays under it, for a caller that asks what it was.
    const auto* ssh = findError<SSHError>(failure.underlying());
    ASSERT_NE(ssh, nullptr) << failure.what();
    EXPECT_TRUE(ssh->kind() == SSHError::Kind::transport || ssh->kind() == SSHError::Kind::peerClosed)
        << ssh->what();
    EXPECT_EQ(recorder.named("sftp.connection_lost").size(), 1u);
    EXPECT_TRUE(recorder.named("sftp.upload_failed").empty());
    EXPECT_FALSE(connection->isConnected());
    // The next connect sees the dead connection and builds a new one.
    loop.run([&]() -> Async<void> { co_await connection->connect(); }, 30s);
    EXPECT_TRUE(connection->isConnected());
    EXPECT_EQ(proxy.connections(), 2);
    loop.run([&]() -> Async<void> { co_await connection->close(); });
}

// A link that goes dark part-way through an upload closes nothing: the upload, waiting for the
// server's acknowledgements, fails as a lost connection once nothing has been heard for the
// connect limit.
TEST_F(DroppedConnection, AnUploadOverALinkGoneDarkFailsOnceNothingIsHeardForTheLimit) {
    FaultProxy proxy("127.0.0.1", server->port(), {ProxyFault::darkAfter(cut)});
    ManualClock clock;
    auto connection = SFTPConnection::make(
        optionsFor("127.0.0.1", proxy.port(), server->password(), recorder), clock, IoThread::shared());
    loop.run([&]() -> Async<void> { co_await connection->connect(); }, 30s);
    const std::string file = localFile("a.jpg", patternBytes(3'000'000));
    auto upload = spawn(loop, [&]() -> Async<void> {
        co_await connection->upload(file, server->uploadDirectory() + "/a.jpg", {});
    });
    // Counting starts once the link is dark and the client has read every byte that reached it
    // before: a byte read after the first look would count as heard and move the limit on.
    ASSERT_TRUE(loop.runUntil(
        [&] { return proxy.darkConnections() == 1 && connection->bytesHeard() == proxy.bytesToClients(); },
        30s));
    // The watch looks every quarter of the limit; each look must have gone to sleep again before
    // the clock moves on.
    const auto nextLook = [&] {
        ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() == 1; }, 10s));
        clock.advance(5s);
    };
    nextLook(); // the bytes heard before the link went dark
    for (int i = 0; i < 3; ++i) {
        nextLook();
    }
    loop.runUntil([] { return false; }, 100ms);
    EXPECT_FALSE(upload.isFinished()) << "given up before the limit";
    nextLook();
    try {
        loop.run(upload, 10s);
        ADD_FAILURE() << "the upload went through a dark link";
    } catch (const SFTPTransportError& e) {
        EXPECT_EQ(e.kind(), SFTPTransportError::Kind::connectionLost) << e.what();
    }
    EXPECT_EQ(recorder.named("sftp.connection_lost").size(), 1u);
    EXPECT_FALSE(connection->isConnected());
    loop.run([&]() -> Async<void> { co_await connection->close(); });
}

TEST_F(DroppedConnection, TheTransportReconnectsOnceAndFinishesTheFile) {
    FaultProxy proxy("127.0.0.1", server->port(), {ProxyFault::dropAfter(cut)});
    auto transport =
        SFTPTransport::make({"127.0.0.1", proxy.port()}, std::string(SSHServer::username), server->password(),
                            HostKeyPolicy::verify(std::nullopt), recorder.sink());
    const std::string bytes = patternBytes(3'000'000, 3);
    const std::string file = localFile("b.jpg", bytes);
    // The transport writes to "/" + name; the upload folder is reached by a relative climb.
    const std::string name = server->uploadDirectory().substr(1) + "/b.jpg";
    loop.run(
        [&]() -> Async<void> {
            co_await transport->connect();
            co_await transport->upload(file, name, {});
            co_await transport->disconnect();
        },
        60s);
    EXPECT_EQ(readText(server->uploadDirectory() + "/b.jpg"), bytes);
    std::vector<std::string> mine;
    for (auto& r : recorder.records()) {
        if (r.event == "sftp.connected" || r.event == "sftp.reconnect" || r.event == "sftp.uploaded") {
            mine.push_back(r.event);
        }
    }
    EXPECT_EQ(mine, (std::vector<std::string>{"sftp.connected", "sftp.reconnect", "sftp.uploaded"}));
    auto reconnect = recorder.named("sftp.reconnect")[0];
    EXPECT_EQ(reconnect.level, SFTPLogRecord::Level::warning);
    EXPECT_EQ(reconnect.message.rfind("SFTP connection dropped during " + name + "; reconnecting once: ", 0),
              0u)
        << reconnect.message;
    EXPECT_EQ(recorder.named("sftp.uploaded")[0].message, "SFTP uploaded " + name);
    EXPECT_EQ(proxy.connections(), 2);
}

TEST_F(DroppedConnection, ASecondDropFailsTheTransferWithTheSecondDropsText) {
    FaultProxy proxy("127.0.0.1", server->port(), {ProxyFault::dropAfter(cut), ProxyFault::dropAfter(cut)});
    auto transport =
        SFTPTransport::make({"127.0.0.1", proxy.port()}, std::string(SSHServer::username), server->password(),
                            HostKeyPolicy::verify(std::nullopt), recorder.sink());
    const std::string file = localFile("c.jpg", patternBytes(3'000'000, 4));
    const std::string name = server->uploadDirectory().substr(1) + "/c.jpg";
    loop.run([&]() -> Async<void> { co_await transport->connect(); }, 30s);
    auto failure = failureOf(loop, [&]() -> Async<void> { co_await transport->upload(file, name, {}); });
    EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::transferFailed);
    auto lost = recorder.named("sftp.connection_lost");
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(failure.text(), lost[1].fields.at("error")); // the drop's own text, not the logged sentence
    // What failed it, the second drop, stays under it.
    const auto* drop = findError<SFTPTransportError>(failure.underlying());
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->kind(), SFTPTransportError::Kind::connectionLost);
    auto failed = recorder.named("sftp.upload_failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].message, "SFTP upload of " + name + " failed after reconnect: " + failure.text());
    // The transfer flag is clear again: a new upload is accepted.
    loop.run([&]() -> Async<void> { co_await transport->upload(file, name, {}); }, 60s);
    EXPECT_EQ(readText(server->uploadDirectory() + "/c.jpg"), patternBytes(3'000'000, 4));
    // Closed by its owner, as the program closes its own: a session left to its destructor is
    // taken down on the I/O thread while the process may already be ending.
    loop.run([&]() -> Async<void> { co_await transport->disconnect(); }, 30s);
}

TEST_F(DroppedConnection, OtherFailuresAreNotRetried) {
    auto refused = SFTPTransport::make({"127.0.0.1", server->port()}, std::string(SSHServer::username),
                                       "wrong-" + server->password(), HostKeyPolicy::verify(std::nullopt),
                                       recorder.sink());
    EXPECT_EQ(failureOf(loop, [&]() -> Async<void> { co_await refused->connect(); }).kind(),
              SFTPTransportError::Kind::authenticationFailed);
    ASSERT_TRUE(server->waitForLog("Connection closed by"));
    EXPECT_EQ(server->countInLog("Failed password"), 1u);

    auto transport =
        SFTPTransport::make({"127.0.0.1", server->port()}, std::string(SSHServer::username),
                            server->password(), HostKeyPolicy::verify(std::nullopt), recorder.sink());
    loop.run([&]() -> Async<void> { co_await transport->connect(); }, 30s);
    const std::string file = localFile("d.jpg", "bytes");
    auto failure = failureOf(loop, [&]() -> Async<void> {
        co_await transport->upload(file, server->refusedDirectory().substr(1) + "/d.jpg", {});
    });
    EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::transferFailed);
    const auto* refusal = findError<SSHError>(failure.underlying());
    ASSERT_NE(refusal, nullptr) << failure.what();
    EXPECT_EQ(refusal->kind(), SSHError::Kind::sftpStatus);
    EXPECT_NE(refusal->sftpStatus(), std::nullopt);
    // A local file that is gone fails as such, and the file's own failure stays under it.
    const std::string gone = local / "gone.jpg";
    auto missing = failureOf(loop, [&]() -> Async<void> {
        co_await transport->upload(gone, server->uploadDirectory().substr(1) + "/gone.jpg", {});
    });
    EXPECT_EQ(missing.kind(), SFTPTransportError::Kind::transferFailed);
    const auto* goneFile = findError<POSIXFailure>(missing.underlying());
    ASSERT_NE(goneFile, nullptr) << missing.what();
    EXPECT_TRUE(goneFile->isNotFound());
    EXPECT_EQ(goneFile->path(), gone);
    EXPECT_TRUE(recorder.named("sftp.reconnect").empty());
    EXPECT_EQ(server->countInLog("Accepted password"), 1u);
    loop.run(
        [&]() -> Async<void> {
            co_await transport->disconnect();
            co_await refused->disconnect();
        },
        30s);
}

// A session let go just before the process ends is freed on its I/O thread, crypto state and all:
// that work runs before the crypto library's clean-up at exit, not beside it or after it (where it
// crashed on the library's freed locks).
TEST(SessionAtExit, WhatTheIOThreadStillHasQueuedRunsBeforeTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const SSHSession session(IoThread::shared());
            boost::asio::post(IoThread::shared().context(), [] {
                std::this_thread::sleep_for(200ms);
                std::fputs("the queued work ran\n", stderr);
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "the queued work ran");
}

TEST(SFTPSystemLog, WritesTheMessageAndTheFieldsInKeyOrder) {
    EXPECT_EQ(systemLogText({SFTPLogRecord::Level::info, "e", "done", {{"b", "2"}, {"a", "1"}}}),
              "done a=1 b=2");
    EXPECT_EQ(systemLogText({SFTPLogRecord::Level::info, "e", "done", {}}), "done");
    EXPECT_EQ(systemLogPriority(SFTPLogRecord::Level::debug), LOG_DEBUG);
    EXPECT_EQ(systemLogPriority(SFTPLogRecord::Level::info), LOG_INFO);
    EXPECT_EQ(systemLogPriority(SFTPLogRecord::Level::warning), LOG_ERR);
    EXPECT_EQ(systemLogPriority(SFTPLogRecord::Level::error), LOG_ERR);
    // Made once, and usable from any thread.
    EXPECT_EQ(&SFTPTransport::systemLog(), &SFTPTransport::systemLog());
    ASSERT_TRUE(SFTPTransport::systemLog());
}

TEST(SFTPSystemLog, GoesThroughTheSharedWriterUnderItsOwnIdentWithItsTextUnchanged) {
    SystemLog::CapturingSink sink;
    const int savedMask = ::setlogmask(LOG_UPTO(LOG_INFO));
    SFTPTransport::systemLog()({SFTPLogRecord::Level::debug, "sftp.chunk", "dropped", {}});
    SFTPTransport::systemLog()(
        {SFTPLogRecord::Level::warning, "sftp.reconnect", "reconnecting", {{"try", "2"}}});
    ::setlogmask(savedMask);
    const auto entries = sink.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0],
              (SystemLogEntry{"com.korvane.desktop", "PhotoSync", LOG_ERR, "reconnecting try=2"}));
    // syslog receives the ident and the text as before: nothing in front of the text.
    EXPECT_EQ(SystemLog::processIdent(), "com.korvane.desktop.PhotoSync");
    EXPECT_EQ(SystemLog::messageText(entries[0]), "reconnecting try=2");
}

} // namespace

// The connections after the first of a set, behind a proxy that sends them where it likes.
class ConnectionSet : public DroppedConnection {
protected:
    SFTPConnectionOptions options(int port, int channels) {
        auto o = optionsFor("127.0.0.1", port, server->password(), recorder);
        o.channelCount = channels;
        return o;
    }
};

TEST_F(ConnectionSet, ALaterConnectionThatFailsCostsItsChannelsAndNotTheFirstsUploads) {
    FaultProxy proxy("127.0.0.1", server->port(),
                     {ProxyFault::passThrough(), ProxyFault::closeBeforeBanner()});
    auto connection = SFTPConnection::make(options(proxy.port(), 1));
    loop.run([&]() -> Async<void> { co_await connection->connect(); }, 30s);
    const std::string bytes = patternBytes(40'000'000, 3);
    const std::string file = localFile("big.jpg", bytes);
    std::atomic<bool> moving{false};
    auto upload = spawn(loop, [&]() -> Async<void> {
        co_await connection->upload(file, server->uploadDirectory() + "/big.jpg",
                                    [&](std::int64_t, std::int64_t) { moving = true; });
    });
    ASSERT_TRUE(loop.runUntil([&] { return moving.load(); }, 30s));
    // The second connection is hung up on before the handshake.
    auto failure = failureOf(loop, [&]() -> Async<void> { co_await connection->setChannelCount(2); });
    EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::connectionFailed) << failure.what();
    loop.run(upload, 60s);
    EXPECT_EQ(readText(server->uploadDirectory() + "/big.jpg"), bytes);
    EXPECT_TRUE(connection->isConnected());
    EXPECT_EQ(connection->connectionCount(), 1);
    EXPECT_EQ(recorder.named("sftp.connect_failed").size(), 1u);
    // The next growth tries a new connection, which gets through.
    loop.run([&]() -> Async<void> { co_await connection->setChannelCount(2); }, 30s);
    EXPECT_EQ(connection->connectionCount(), 2);
    EXPECT_EQ(proxy.connections(), 3);
    std::vector<Task<void>> uploads;
    for (int i = 0; i < 2; ++i) {
        uploads.push_back(spawn(loop, [&, i]() -> Async<void> {
            co_await connection->upload(
                localFile("p" + std::to_string(i), patternBytes(900'000, unsigned(i + 7))),
                server->uploadDirectory() + "/p" + std::to_string(i), {});
        }));
    }
    for (auto& u : uploads) {
        loop.run(u, 60s);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(readText(server->uploadDirectory() + "/p" + std::to_string(i)),
                  patternBytes(900'000, unsigned(i + 7)));
    }
    loop.run([&]() -> Async<void> { co_await connection->close(); });
}

// Every connection of a set must show the host key the first one did, whatever the policy: one
// that reaches another host is refused before the password goes out, and the set goes on
// without it.
TEST_F(ConnectionSet, ALaterConnectionToAnotherHostKeyIsRefusedBeforeSigningIn) {
    if (auto reason = RcloneServer::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    RcloneServer elsewhere;
    FaultProxy proxy("127.0.0.1", server->port(),
                     {ProxyFault::passThrough(), ProxyFault::passThroughTo(elsewhere.port())});
    auto connection = SFTPConnection::make(options(proxy.port(), 2));
    const auto fingerprint = loop.run(
        [&]() -> Async<std::optional<std::string>> { co_return co_await connection->connect(); }, 30s);
    ASSERT_TRUE(fingerprint);
    EXPECT_EQ(*fingerprint, sftptest::printedFingerprint(server->hostPublicKeyPath()));
    auto mismatch = recorder.named("sftp.hostkey.mismatch");
    ASSERT_EQ(mismatch.size(), 1u);
    EXPECT_EQ(mismatch[0].fields.at("expected"), *fingerprint);
    EXPECT_NE(mismatch[0].fields.at("observed"), *fingerprint);
    // Had the password gone to the other host, it would have turned it down.
    EXPECT_TRUE(recorder.named("sftp.auth_rejected").empty());
    EXPECT_EQ(recorder.named("sftp.ready").at(0).fields.at("channelCount"), "1");
    EXPECT_EQ(connection->connectionCount(), 1);
    const std::string bytes = patternBytes(1'500'000, 9);
    loop.run([&]() -> Async<void> {
        co_await connection->upload(localFile("a.jpg", bytes), server->uploadDirectory() + "/a.jpg", {});
    });
    EXPECT_EQ(readText(server->uploadDirectory() + "/a.jpg"), bytes);
    loop.run([&]() -> Async<void> { co_await connection->close(); });
}
