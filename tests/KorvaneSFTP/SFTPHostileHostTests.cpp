// The connection against a real sshd whose SFTP subsystem is the tests' own host, misbehaving as
// each row of the hostile table says: answers that came before the stream broke still count, and
// every misbehaviour is told as the server's fault, on a connection that is made anew.
#include "Base/FindError.h"
#include "Concurrency/IoThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneSFTP/connection/SFTPConnection.h"
#include "KorvaneSFTP/ssh/SSHError.h"
#include "SFTPTestSupport.h"
#include "testing/HostileSFTP.h"
#include "testing/SSHServer.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::sftptest::LogRecorder;
using korvane::sftptest::patternBytes;
using korvane::testing::HostileSFTPBreak;
using korvane::testing::HostileSFTPHost;
using korvane::testing::readText;
using korvane::testing::SSHServer;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;
using namespace std::chrono_literals;

namespace {

std::vector<HostileSFTPHost> rows(bool landing) {
    std::vector<HostileSFTPHost> out;
    for (auto& row : korvane::testing::hostileSFTPHosts()) {
        if (row.photosLand == landing) {
            out.push_back(row);
        }
    }
    return out;
}

std::string misbehaviourOf(const HostileSFTPHost& row) {
    return row.misbehaviour;
}

// The channel that opens "break" breaks once the file on the other channel has landed.
std::string misbehaviourOf(const HostileSFTPBreak& row) {
    return row.misbehaviour(1, "break");
}

template <class Row> class HostileHostOf : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        if (auto reason = SSHServer::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        server.emplace("127.0.0.1", "", misbehaviourOf(this->GetParam()));
    }
    std::shared_ptr<SFTPConnection> connection(int channels = 1) {
        return SFTPConnection::make(
            SFTPConnectionOptions({server->address(), server->port()}, std::string(SSHServer::username),
                                  server->password(), HostKeyPolicy::verify(std::nullopt), channels, 4, 20s,
                                  recorder.sink()),
            clock, IoThread::shared());
    }
    std::string localFile(const std::string& name, const std::string& bytes) {
        writeText(local / name, bytes);
        return local / name;
    }
    std::string remote(const std::string& name) const { return server->uploadDirectory() + "/" + name; }
    // The SSH client's failure under a failed transfer.
    static const SSHError* sshFailure(const SFTPTransportError& failure) {
        return findError<SSHError>(failure.underlying());
    }
    template <class T> SFTPTransportError failureOf(const Task<T>& task) {
        try {
            loop.run(task, 60s);
        } catch (const SFTPTransportError& e) {
            return e;
        }
        ADD_FAILURE() << "expected an SFTPTransportError";
        return SFTPTransportError::notConnected();
    }
    Task<void> uploading(const std::shared_ptr<SFTPConnection>& c, std::string file, std::string to,
                         UploadTransport::HandedOver handedOver = {}) {
        return spawn(loop, [=]() -> Async<void> { co_await c->upload(file, to, {}, handedOver); });
    }

    std::optional<SSHServer> server;
    TestLoop loop;
    ManualClock clock;
    LogRecorder recorder;
    TemporaryDirectory local;
};

using HostileHost = HostileHostOf<HostileSFTPHost>;

class BrokenAfterTheirAnswers : public HostileHost {};

// The host answers each file's close with, in the same write, bytes that break the stream: the
// file whose answers all came has landed, and only the file whose answers were still to come on
// that channel fails, as the server's fault on a channel that cannot go on.
TEST_P(BrokenAfterTheirAnswers, TheFileWhoseAnswersCameLandsAndOnlyTheNextOnTheChannelGoesAgain) {
    auto c = connection();
    loop.run(spawn(loop, [c]() -> Async<std::optional<std::string>> { co_return co_await c->connect(); }),
             30s);
    const std::string first = patternBytes(2'500'000, 1);
    const std::string second = patternBytes(300'000, 2);
    // The second file follows the first on the channel as soon as the first hands over.
    std::optional<Task<void>> next;
    auto landing = uploading(c, localFile("first", first), remote("first"),
                             [&] { next = uploading(c, localFile("second", second), remote("second")); });
    loop.run(landing, 60s);
    EXPECT_EQ(readText(remote("first")), first);
    EXPECT_EQ(server->landings(remote("first")), 1u);
    ASSERT_TRUE(loop.runUntil([&] { return next.has_value(); }, 10s));
    const auto failure = failureOf(*next);
    EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::connectionLost) << failure.what();
    // Nothing after the break is taken for an answer, its open's answer neither.
    EXPECT_EQ(std::string(failure.what()).rfind("Couldn't open ", 0), 0u) << failure.what();
    const SSHError* ssh = sshFailure(failure);
    ASSERT_NE(ssh, nullptr) << failure.what();
    EXPECT_EQ(ssh->kind(), SSHError::Kind::serverFault) << ssh->what();
    EXPECT_EQ(server->landings(remote("second")), 0u);
    // A new connection carries it.
    loop.run(spawn(loop, [c]() -> Async<std::optional<std::string>> { co_return co_await c->connect(); }),
             30s);
    loop.run(uploading(c, localFile("second", second), remote("second")), 60s);
    EXPECT_EQ(readText(remote("second")), second);
    EXPECT_EQ(server->landings(remote("second")), 1u);
    EXPECT_EQ(server->landings(remote("first")), 1u);
    loop.run(spawn(loop, [c]() -> Async<void> { co_await c->close(); }));
}

INSTANTIATE_TEST_SUITE_P(HostileSFTP, BrokenAfterTheirAnswers, ::testing::ValuesIn(rows(true)),
                         [](const auto& info) { return info.param.name; });

class BrokenBesideHeldAnswers : public HostileHostOf<HostileSFTPBreak> {};

// One channel breaks while the file on the other has landed and the answer to its close is on the
// way: that answer arrives and the file has landed, once; only the upload on the broken channel
// fails, as a channel lost on a connection that stays up, and a new channel takes its place there.
TEST_P(BrokenBesideHeldAnswers, TheAnswersOnTheOtherChannelArriveAndANewChannelTakesTheBrokenOnesPlace) {
    auto c = connection(2);
    loop.run(spawn(loop, [c]() -> Async<std::optional<std::string>> { co_return co_await c->connect(); }),
             30s);
    const std::string held = patternBytes(300'000, 1);
    const std::string broken = patternBytes(200'000, 2);
    auto landing = uploading(c, localFile("held", held), remote("held"));
    auto breaking = uploading(c, localFile("break", broken), remote("break"));
    const auto failure = failureOf(breaking);
    EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::connectionLost) << failure.what();
    EXPECT_TRUE(failure.isChannelOnly()) << failure.what();
    const SSHError* ssh = sshFailure(failure);
    ASSERT_NE(ssh, nullptr) << failure.what();
    EXPECT_EQ(ssh->kind(), SSHError::Kind::serverFault) << ssh->what();
    // The host still holds the other file's answer back.
    EXPECT_FALSE(landing.isFinished());
    server->releaseHeldAnswers();
    loop.run(landing, 60s);
    EXPECT_EQ(readText(remote("held")), held);
    EXPECT_EQ(server->landings(remote("held")), 1u);
    EXPECT_EQ(server->opens(remote("held")), 1u);

    // The same two SSH connections go on, the broken channel's with a new one in its place.
    ASSERT_TRUE(
        loop.runUntil([&] { return server->countInLog("Starting session: subsystem 'sftp'") == 3; }, 10s))
        << server->log();
    EXPECT_TRUE(c->isConnected());
    loop.run(uploading(c, localFile("break", broken), remote("break")), 60s);
    EXPECT_EQ(readText(remote("break")), broken);
    EXPECT_EQ(server->landings(remote("break")), 1u);
    EXPECT_EQ(server->countInLog("Accepted password"), 2u) << server->log();
    EXPECT_EQ(recorder.named("sftp.connection_lost").size(), 1u);
    loop.run(spawn(loop, [c]() -> Async<void> { co_await c->close(); }));
}

INSTANTIATE_TEST_SUITE_P(HostileSFTP, BrokenBesideHeldAnswers,
                         ::testing::ValuesIn(korvane::testing::hostileSFTPBreaks()),
                         [](const auto& info) { return info.param.name; });

class MisbehavingHost : public HostileHost {
protected:
    // Moves the clock by `span`, a look of the silence watch at a time (a quarter of the connect
    // limit), letting each look, and the probe of the host it may ask for, end before the next;
    // with `until`, stops as soon as it holds and answers whether it did.
    bool look(const std::shared_ptr<SFTPConnection>& c, Clock::Duration span,
              const std::function<bool()>& until = nullptr) {
        for (Clock::Duration moved{}; moved < span; moved += 5s) {
            const auto looks = c->silenceLooks();
            clock.advance(5s);
            if (!loop.runUntil([&] { return c->silenceLooks() > looks && !c->isProbing(); }, 10s)) {
                return false;
            }
            if (until && loop.runUntil(until, 20ms)) {
                return true;
            }
        }
        return !until;
    }
};

// Whatever the host does wrong, the connection reports it as the server's fault: a connection
// error, so that the caller makes a new one, with the SSH client's server fault under it.
TEST_P(MisbehavingHost, IsToldAsTheServersFaultOnAConnectionMadeAnew) {
    const HostileSFTPHost& row = GetParam();
    auto c = connection();
    auto connecting =
        spawn(loop, [c]() -> Async<std::optional<std::string>> { co_return co_await c->connect(); });
    if (row.misbehaviour == "hugeVersion") {
        const auto failure = failureOf(connecting);
        EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::connectionFailed);
        EXPECT_EQ(std::string(failure.what()), "Unable to start the SFTP session");
        const SSHError* ssh = sshFailure(failure);
        ASSERT_NE(ssh, nullptr);
        EXPECT_EQ(ssh->kind(), SSHError::Kind::serverFault) << ssh->what();
        EXPECT_NE(std::string(ssh->what()).find("SFTP packet of"), std::string::npos) << ssh->what();
        return;
    }
    loop.run(connecting, 30s);
    auto upload = uploading(c, localFile("photo", patternBytes(700'000, 3)), remote("photo"));
    if (row.silent) {
        // The host has what it needs to answer: its close, or its first open.
        ASSERT_TRUE(loop.runUntil(
            [&] {
                const auto said = server->journal();
                return std::find(said.begin(), said.end(), "unanswered " + remote("photo")) != said.end();
            },
            30s));
        // The host's SSH layer still answers, so this is no dark link: its silence is borne for
        // the whole of the answer limit, and the host is given up soon after.
        ASSERT_TRUE(look(c, row.borne));
        EXPECT_FALSE(upload.isFinished()) << "given up before the answer limit";
        EXPECT_TRUE(c->isConnected());
        ASSERT_TRUE(look(c, 15s, [&] { return upload.isFinished(); })) << "never given up";
    }
    const auto failure = failureOf(upload);
    EXPECT_EQ(failure.kind(), SFTPTransportError::Kind::connectionLost) << failure.what();
    const SSHError* ssh = sshFailure(failure);
    ASSERT_NE(ssh, nullptr) << failure.what();
    EXPECT_EQ(ssh->kind(), SSHError::Kind::serverFault) << ssh->what();
    EXPECT_EQ(server->landings(remote("photo")), 0u);
    EXPECT_EQ(recorder.named("sftp.connection_lost").size(), 1u);
    loop.run(spawn(loop, [c]() -> Async<void> { co_await c->close(); }));
}

INSTANTIATE_TEST_SUITE_P(HostileSFTP, MisbehavingHost, ::testing::ValuesIn(rows(false)),
                         [](const auto& info) { return info.param.name; });

} // namespace
