#include "Base/FindError.h"
#include "Concurrency/Actor.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneTransfer/errors/UploadConnectionError.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/photos/PhotoConnection.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;

// What the transports made for one connection did, and how the next ones behave.
struct Wire {
    explicit Wire(ManualClock& clock)
        : clock(clock) {}
    ManualClock& clock;
    // The failure of each next connect, taken in turn; none: the connect gets through.
    std::vector<SFTPTransportError::Kind> failures;
    std::string fingerprint = "SHA256:first";
    Clock::Duration connectTakes = Clock::Duration::zero();
    Clock::Duration closeTakes = Clock::Duration::zero();
    std::vector<std::optional<std::string>> expected; // each transport's expected host key
    std::vector<int> openedWith;                      // each transport's channels
    std::vector<int> channelCounts;                   // each setChannelCount
    std::vector<Clock::Duration> sleeps;
    int closesBegun = 0;
    int closesEnded = 0;
    int admitted = 0;
    int admitFailed = 0;
    int trusted = 0;
    int channels = 1;
    bool wanted = true;
    std::vector<std::string> passwords; // each transport's password
    // Whether a refused credential may be renewed, and how the renewal answers.
    bool renews = false;
    std::optional<std::string> renewalFailure;
    int renewals = 0;
};

class FakeTransport final : public UploadTransport {
public:
    explicit FakeTransport(std::shared_ptr<Wire> wire)
        : wire_(std::move(wire)) {}
    Async<std::optional<std::string>> connect() override {
        if (wire_->connectTakes > Clock::Duration::zero()) {
            co_await wire_->clock.sleep(wire_->connectTakes);
        }
        if (!wire_->failures.empty()) {
            const auto kind = wire_->failures.front();
            wire_->failures.erase(wire_->failures.begin());
            switch (kind) {
            case SFTPTransportError::Kind::authenticationFailed:
                throw SFTPTransportError::authenticationFailed();
            case SFTPTransportError::Kind::connectionLost:
                throw SFTPTransportError::connectionLost("Connection reset by peer");
            default:
                throw SFTPTransportError::connectionFailed("Unable to connect to 127.0.0.1:2222");
            }
        }
        co_return wire_->fingerprint;
    }
    using UploadTransport::upload;
    Async<void> upload(std::string, std::string, Progress, HandedOver) override { co_return; }
    Async<void> close() override {
        ++wire_->closesBegun;
        if (wire_->closeTakes > Clock::Duration::zero()) {
            co_await wire_->clock.sleep(wire_->closeTakes);
        }
        ++wire_->closesEnded;
    }
    Async<void> setChannelCount(int count) override {
        wire_->channelCounts.push_back(count);
        co_return;
    }

private:
    std::shared_ptr<Wire> wire_;
};

PhotoConnection::Steps stepsFor(std::shared_ptr<Wire> wire, std::optional<std::string> pinned) {
    PhotoConnection::Steps steps;
    steps.credential = [pinned]() -> Async<UploadCredential> {
        co_return UploadCredential{"sftp://127.0.0.1:2222", "photos", "secret", pinned};
    };
    steps.transport = [wire](SFTPConnectionOptions options) -> std::shared_ptr<UploadTransport> {
        wire->expected.push_back(options.hostKeyPolicy.expected());
        wire->openedWith.push_back(options.channelCount);
        wire->passwords.push_back(options.password);
        return std::make_shared<FakeTransport>(wire);
    };
    if (wire->renews) {
        steps.renewCredential = [wire](UploadCredential refused) -> Async<UploadCredential> {
            ++wire->renewals;
            if (wire->renewalFailure) {
                throw UploadFailure(*wire->renewalFailure);
            }
            co_return UploadCredential{refused.endpoint, refused.username, "renewed-secret",
                                       refused.hostFingerprint};
        };
    }
    steps.words = uploadWording();
    steps.sleep = [wire](Clock::Duration duration) -> Async<void> {
        wire->sleeps.push_back(duration);
        co_return;
    };
    return steps;
}

// What the connection asks of its owner, recorded on the wire.
class WireOwner : public PhotoConnection::Owner {
public:
    explicit WireOwner(std::shared_ptr<Wire> wire)
        : wire_(std::move(wire)) {}

    Async<void> admitConnect(std::string) override {
        ++wire_->admitted;
        co_return;
    }
    void connectFailed() override { ++wire_->admitFailed; }
    bool wantsConnection() const override { return wire_->wanted; }
    int channelsWanted() const override { return wire_->channels; }
    void hostTrusted() override { ++wire_->trusted; }

private:
    std::shared_ptr<Wire> wire_;
};

class Owner final : public Actor, public std::enable_shared_from_this<Owner> {
public:
    Owner(TestLoop& loop, std::shared_ptr<Wire> wire, std::optional<std::string> pinned)
        : Actor(loop)
        , asked(wire)
        , connection(executor(), stepsFor(std::move(wire), std::move(pinned)), asked, 4, nullptr) {}

    static std::shared_ptr<Owner> make(TestLoop& loop, std::shared_ptr<Wire> wire,
                                       std::optional<std::string> pinned = std::nullopt) {
        auto owner = std::make_shared<Owner>(loop, std::move(wire), std::move(pinned));
        owner->connection.attach(owner);
        return owner;
    }
    // `fn` on the strand, awaited there.
    template <class F> Async<void> on(F fn) {
        return isolated([self = shared_from_this(), fn = std::move(fn)]() mutable -> Async<void> {
            co_await fn(self->connection);
        });
    }
    Async<void> connect() {
        return on([](PhotoConnection& connection) { return connection.ensureConnected(); });
    }
    Async<void> release() {
        return on([](PhotoConnection& connection) { return connection.release(); });
    }
    Async<void> shutdown() {
        return on([](PhotoConnection& connection) { return connection.shutdown(); });
    }
    bool connected(TestLoop& loop) {
        bool out = false;
        loop.run(on([&out](PhotoConnection& connection) -> Async<void> {
            out = connection.isConnected();
            co_return;
        }));
        return out;
    }

    WireOwner asked;
    PhotoConnection connection;
};

class PhotoConnectionTest : public ::testing::Test {
protected:
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::shared_ptr<Wire> wire = std::make_shared<Wire>(clock);
};

TEST_F(PhotoConnectionTest, TransfersThatNeedTheConnectionAtOnceShareOneConnect) {
    auto owner = Owner::make(loop, wire);
    wire->connectTakes = 1s;
    auto first = spawn(loop, [&]() -> Async<void> { co_await owner->connect(); });
    auto second = spawn(loop, [&]() -> Async<void> { co_await owner->connect(); });
    loop.runUntilIdle();
    clock.advance(1s);
    loop.run(first);
    loop.run(second);
    // A session per waiting transfer opened as many SSH logins as the batch had slots.
    EXPECT_EQ(wire->openedWith.size(), 1u);
    EXPECT_EQ(wire->admitted, 1);
    EXPECT_TRUE(owner->connected(loop));
    loop.run(owner->shutdown());
}

// Each row: how the connects fail, how many transports are tried, and how the last failure reads.
struct FailureCase {
    const char* name;
    std::vector<SFTPTransportError::Kind> failures;
    std::size_t attempts;
    std::vector<Clock::Duration> sleeps;
    bool refusedLogin;
};

TEST_F(PhotoConnectionTest, AFailedConnectIsTriedAgainOnlyWhenAnotherAttemptCanHelp) {
    using Kind = SFTPTransportError::Kind;
    const std::vector<FailureCase> cases{
        {"a connection that fails each time",
         {Kind::connectionFailed, Kind::connectionFailed, Kind::connectionFailed},
         3,
         {250ms, 1s},
         false},
        {"a connection that fails once", {Kind::connectionLost}, 2, {250ms}, false},
        // Every retry sends the password again and brings the account closer to a lock-out.
        {"a refused password", {Kind::authenticationFailed}, 1, {}, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto rowWire = std::make_shared<Wire>(clock);
        rowWire->failures = row.failures;
        auto owner = Owner::make(loop, rowWire);
        const auto failure = loop.failure(owner->connect());
        const bool gotThrough = row.failures.size() < 3 && !row.refusedLogin;
        EXPECT_EQ(failure == nullptr, gotThrough);
        EXPECT_EQ(rowWire->openedWith.size(), row.attempts);
        EXPECT_EQ(rowWire->sleeps, row.sleeps);
        // Every failed attempt closes its own session.
        EXPECT_EQ(rowWire->closesEnded, int(row.failures.size()));
        if (!gotThrough) {
            EXPECT_EQ(rowWire->admitFailed, 1) << "the lease stayed held after the connect failed";
            const auto* connectionError = findError<UploadConnectionError>(failure);
            EXPECT_EQ(connectionError && connectionError->isRejectedCredentials(), row.refusedLogin);
            EXPECT_EQ(PhotoConnection::isRetryable(failure), !row.refusedLogin);
        }
        loop.run(owner->shutdown());
    }
}

// A password the host refuses is stale (revoked on the web, replaced elsewhere): the connect asks
// once for a new credential and tries it once; what refuses that too, or a renewal that fails,
// ends the connect. Nothing loops.
TEST_F(PhotoConnectionTest, ARefusedPasswordIsRenewedOnceAndTriedOnce) {
    using Kind = SFTPTransportError::Kind;
    const struct {
        const char* name;
        std::vector<Kind> failures;
        std::optional<std::string> renewalFailure;
        std::vector<std::string> passwords; // sent, in order
        int renewals;
        std::optional<std::string> failure; // the connect's, when it fails
    } cases[] = {
        {"refused once",
         {Kind::authenticationFailed},
         std::nullopt,
         {"secret", "renewed-secret"},
         1,
         std::nullopt},
        {"refused twice",
         {Kind::authenticationFailed, Kind::authenticationFailed},
         std::nullopt,
         {"secret", "renewed-secret"},
         1,
         "Unable to connect to 127.0.0.1:2222"},
        {"no new credential to be had",
         {Kind::authenticationFailed},
         "Confirm your email address before uploading",
         {"secret"},
         1,
         "Confirm your email address before uploading"},
        {"a dropped connection is no refusal",
         {Kind::connectionLost},
         std::nullopt,
         {"secret", "secret"},
         0,
         std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto rowWire = std::make_shared<Wire>(clock);
        rowWire->failures = row.failures;
        rowWire->renews = true;
        rowWire->renewalFailure = row.renewalFailure;
        auto owner = Owner::make(loop, rowWire);
        const auto failure = loop.failure(owner->connect());
        EXPECT_EQ(rowWire->passwords, row.passwords);
        EXPECT_EQ(rowWire->renewals, row.renewals);
        EXPECT_EQ(owner->connected(loop), !row.failure);
        if (row.failure) {
            ASSERT_NE(failure, nullptr);
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                EXPECT_EQ(std::string(error.what()), *row.failure);
            }
            EXPECT_EQ(rowWire->admitFailed, 1) << "the lease stayed held after the connect failed";
        } else {
            EXPECT_EQ(failure, nullptr);
            EXPECT_EQ(rowWire->admitFailed, 0);
        }
        loop.run(owner->shutdown());
    }
}

TEST_F(PhotoConnectionTest, AHostKeyIsTrustedOnFirstUseAndExpectedFromThenOn) {
    auto owner = Owner::make(loop, wire);
    loop.run(owner->connect());
    EXPECT_EQ(wire->expected, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_EQ(wire->trusted, 1) << "the trusted key was not saved with the queue";
    loop.run(owner->release());
    loop.run(owner->connect());
    // A later server with another key is refused during the handshake, before the password goes.
    EXPECT_EQ(wire->expected.back(), std::optional<std::string>("SHA256:first"));
    EXPECT_EQ(wire->trusted, 1);
    loop.run(owner->on([](PhotoConnection& connection) -> Async<void> {
        EXPECT_EQ(connection.knownHosts().size(), 1u);
        EXPECT_EQ(connection.knownHosts().front().host, "127.0.0.1:2222");
        co_return;
    }));
    loop.run(owner->shutdown());

    // A key the service pins is the one expected, and nothing is trusted on first use.
    auto pinnedWire = std::make_shared<Wire>(clock);
    auto pinned = Owner::make(loop, pinnedWire, "SHA256:pinned");
    loop.run(pinned->connect());
    EXPECT_EQ(pinnedWire->expected.back(), std::optional<std::string>("SHA256:pinned"));
    EXPECT_EQ(pinnedWire->trusted, 0);
    loop.run(pinned->shutdown());
}

TEST_F(PhotoConnectionTest, AConnectUnderWayIsGivenUpWhenReleasedOrNoLongerWanted) {
    for (const bool byRelease : {true, false}) {
        SCOPED_TRACE(byRelease ? "released" : "paused");
        auto rowWire = std::make_shared<Wire>(clock);
        rowWire->connectTakes = 1s;
        auto owner = Owner::make(loop, rowWire);
        auto connecting = spawn(loop, [&]() -> Async<void> { co_await owner->connect(); });
        loop.runUntilIdle();
        if (byRelease) {
            loop.run(owner->release());
        } else {
            rowWire->wanted = false;
        }
        clock.advance(1s);
        const auto failure = loop.failure(connecting);
        // A connect that got through after the batch ended kept an SSH session open for nobody.
        const auto* interrupted = findError<UploadFailure>(failure);
        ASSERT_NE(interrupted, nullptr);
        EXPECT_EQ(interrupted->kind(), UploadFailure::Kind::interruptedConnection);
        // What a row shows of it is a dropped connection, as its words have always been read.
        EXPECT_EQ(interrupted->cause(), UploadFailureCause::network);
        EXPECT_STREQ(interrupted->what(), "Upload connection was interrupted");
        EXPECT_FALSE(owner->connected(loop));
        EXPECT_EQ(rowWire->closesEnded, 1);
        loop.run(owner->shutdown());
    }
}

TEST_F(PhotoConnectionTest, ReleaseAndShutdownAwaitEveryCloseBegun) {
    auto owner = Owner::make(loop, wire);
    loop.run(owner->connect());
    wire->closeTakes = 1s;
    auto releasing = spawn(loop, [&]() -> Async<void> { co_await owner->release(); });
    loop.runUntilIdle();
    ASSERT_EQ(wire->closesBegun, 1);
    EXPECT_FALSE(owner->connected(loop));
    // The program may end once shutdown returns, and an SSH session still shutting down then
    // used a crypto library already torn down.
    auto shuttingDown = spawn(loop, [&]() -> Async<void> { co_await owner->shutdown(); });
    loop.runUntilIdle();
    EXPECT_FALSE(shuttingDown.isFinished()) << "shutdown returned before the close ended";
    EXPECT_FALSE(releasing.isFinished());
    clock.advance(1s);
    loop.run(releasing);
    loop.run(shuttingDown);
    EXPECT_EQ(wire->closesEnded, 1);
    // After the take-down nothing connects again.
    EXPECT_NE(loop.failure(owner->connect()), nullptr);
    EXPECT_EQ(wire->openedWith.size(), 1u);
}

TEST_F(PhotoConnectionTest, ADroppedTransportIsClosedOnlyWhenStillTheOneInUse) {
    auto owner = Owner::make(loop, wire);
    loop.run(owner->connect());
    std::shared_ptr<UploadTransport> used;
    loop.run(owner->on([&used](PhotoConnection& connection) -> Async<void> {
        used = connection.transport();
        co_return;
    }));
    // A transfer whose transport failed after another had reconnected dropped the new one.
    loop.run(owner->on(
        [&](PhotoConnection& connection) { return connection.drop(std::make_shared<FakeTransport>(wire)); }));
    EXPECT_TRUE(owner->connected(loop));
    EXPECT_EQ(wire->closesBegun, 0);
    loop.run(owner->on([&](PhotoConnection& connection) { return connection.drop(used); }));
    EXPECT_FALSE(owner->connected(loop));
    EXPECT_EQ(wire->closesEnded, 1);
    loop.run(owner->connect());
    EXPECT_EQ(wire->openedWith.size(), 2u);
    loop.run(owner->shutdown());
}

TEST_F(PhotoConnectionTest, TheChannelsFollowTheWantedCountOnceEach) {
    auto owner = Owner::make(loop, wire);
    wire->connectTakes = 1s;
    auto connecting = spawn(loop, [&]() -> Async<void> { co_await owner->connect(); });
    loop.runUntilIdle();
    wire->channels = 3; // raised while the connect was under way
    clock.advance(1s);
    loop.run(connecting);
    loop.runUntilIdle();
    EXPECT_EQ(wire->openedWith, std::vector<int>{1});
    EXPECT_EQ(wire->channelCounts, std::vector<int>{3}) << "a change during the connect was lost";
    // Asked again with nothing changed, the transport is left alone.
    loop.run(owner->on([](PhotoConnection& connection) -> Async<void> {
        connection.resize();
        co_return;
    }));
    loop.runUntilIdle();
    EXPECT_EQ(wire->channelCounts, std::vector<int>{3});
    loop.run(owner->shutdown());
}

} // namespace
} // namespace korvane
