// The photo half against a real sshd whose SFTP subsystem is the tests' own host, misbehaving as
// each row of the hostile table says: every photo the host said had landed is counted once and
// never sent again, the ledger holds exactly those, and what fails is the upload server's fault.
#include "Concurrency/IoThread.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneSFTP/connection/SFTPConnection.h"
#include "KorvaneSFTP/ssh/SSHError.h"
#include "KorvaneTransfer/connection/ConnectionWatch.h"
#include "KorvaneTransfer/connection/IntervalTimer.h"
#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "KorvaneUploadText/UploadStatusLines.h"
#include "PhotoUploadFixture.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "testing/FaultProxy.h"
#include "testing/HostileSFTP.h"
#include "testing/SSHServer.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

using namespace korvane;
using namespace korvane::phototest;
using korvane::testing::FaultProxy;
using korvane::testing::HostileSFTPBreak;
using korvane::testing::HostileSFTPHost;
using korvane::testing::ProxyFault;
using korvane::testing::readText;
using korvane::testing::SSHServer;

namespace {

// The paths the ledger file holds a record of, with how often.
std::map<std::string, int> ledgerPathsIn(const std::string& ledgerPath) {
    std::map<std::string, int> paths;
    std::istringstream lines(readText(ledgerPath));
    for (std::string line; std::getline(lines, line);) {
        const auto parsed = OrderedJSON::parse(line);
        // The file's first line names its format; every other is a record.
        if (const auto* record = parsed.objectValue(); record && !record->stringOrEmpty("path").empty()) {
            ++paths[record->stringOrEmpty("path")];
        }
    }
    return paths;
}

// The photo half over SFTP connections to the test's sshd, whose limits run on the test's clock.
class SFTPHostPhotos : public PhotoUploadFixture {
protected:
    // Serves with the tests' own host, misbehaving as told, or with OpenSSH's.
    void serve(std::optional<std::string> misbehaviour) {
        server.emplace("127.0.0.1", "", misbehaviour);
        reachAt(server->port());
        remotePrefix = server->uploadDirectory();
        // The connections' limits run on the test's clock, so that a silent host is given up on it.
        connections = [this](SFTPConnectionOptions options) -> std::shared_ptr<UploadTransport> {
            auto made = SFTPConnection::make(std::move(options), clock, IoThread::shared());
            std::lock_guard lock(madeMutex);
            connectionsMade.push_back(made);
            return made;
        };
    }
    // The photos go to the server through `port` (a proxy in front of it).
    void reachAt(int port) {
        credential = {"sftp://127.0.0.1:" + std::to_string(port), std::string(SSHServer::username),
                      server->password(), std::nullopt};
    }

    std::shared_ptr<SFTPConnection> latestConnection() {
        std::lock_guard lock(madeMutex);
        return connectionsMade.empty() ? nullptr : connectionsMade.back();
    }

    // Moves the clock a look of the connection's silence watch at a time until `done`, each look
    // (and the probe of the host it may ask for) ended before the next, and never while a
    // connection is being made, whose limit runs on the same clock: a connection counts as made
    // once it is up and `ready` holds (what the test knows of the rest of its set).
    bool lookUntil(const std::function<bool()>& done, int most = 200,
                   const std::function<bool()>& ready = nullptr) {
        for (int i = 0; i < most; ++i) {
            if (!loop.runUntil(
                    [&] {
                        auto c = latestConnection();
                        return done() || (c && c->isConnected() && (!ready || ready()));
                    },
                    30s)) {
                return false;
            }
            if (done()) {
                return true;
            }
            auto c = latestConnection();
            const auto looks = c->silenceLooks();
            clock.advance(5s);
            loop.runUntil(
                [&] {
                    return done() || latestConnection() != c || !c->isConnected() ||
                           (c->silenceLooks() > looks && !c->isProbing());
                },
                10s);
        }
        return done();
    }

    // The losses of the connection a watch that sees every published state tells of.
    std::vector<UploadFailureCause> lossesAWatchSees() {
        std::vector<UploadFailureCause> lost;
        auto watch = ConnectionWatch::make(
            {[] { return true; }, [&](const std::string&, UploadFailureCause c, bool) { lost.push_back(c); },
             [](const std::vector<std::string>&) {}, [] {}},
            defaultOnlinePollInterval, [this](Clock::Duration interval, std::function<void()> action) {
                return systemIntervalTimer(interval, std::move(action), clock, loop);
            });
        for (const auto& seen : published) {
            watch->observe(seen.items, false);
        }
        return lost;
    }

    // How many of the host's journal lines begin with `line`.
    std::size_t journalLines(const std::string& line) const {
        const auto said = server->journal();
        return std::size_t(std::count_if(said.begin(), said.end(),
                                         [&](const std::string& l) { return l.starts_with(line); }));
    }

    std::optional<SSHServer> server;
    std::mutex madeMutex;
    std::vector<std::shared_ptr<SFTPConnection>> connectionsMade;
};

class PhotoUploadHostileHost : public ::testing::TestWithParam<HostileSFTPHost>, public SFTPHostPhotos {
protected:
    void SetUp() override {
        if (auto reason = SSHServer::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        serve(GetParam().misbehaviour);
    }
    void TearDown() override { closeManager(); }
};

TEST_P(PhotoUploadHostileHost, LandedPhotosCountOnceTheLedgerIsTrueAndFaultsAreTheServers) {
    const HostileSFTPHost& row = GetParam();
    // A silent host costs minutes of the clock per attempt: one photo shows it.
    const int count = row.silent ? 1 : row.photosLand ? 6 : 3;
    const auto sizeOf = [](int i) { return 150'000 + std::size_t(i) * 40'001; };
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("p" + std::to_string(i) + ".jpg");
        photo(names.back(), sizeOf(i), unsigned(i + 1));
    }
    // One at a time: each photo is handed its channel by the one before, whose close answer
    // breaks it, and so goes again once on a new connection.
    makeManager(1);
    run(manager->prepare({photos.path()}));
    auto starting = spawn(loop, [this]() -> Async<void> { (void)co_await manager->start(); });
    const auto finished = [&] {
        return !published.empty() &&
               (published.back().phase == UploadPhase::completed ||
                (published.back().phase == UploadPhase::paused && published.back().paused));
    };
    if (row.silent) {
        ASSERT_TRUE(lookUntil(finished)) << "never given up";
    }
    ASSERT_TRUE(loop.runUntil(finished, 120s));
    if (row.misbehaviour == "hugeVersion") {
        loop.failure(starting, 10s);
    } else {
        loop.run(starting, 10s);
    }
    const UploadQueueState state = run(manager->state());
    closeManager();

    // The host's word on what landed, against the photos' rows and the ledger.
    std::map<std::string, int> landed;
    for (int i = 0; i < count; ++i) {
        const std::string& name = names[std::size_t(i)];
        const std::size_t landings = server->landings(server->uploadDirectory() + "/" + name);
        EXPECT_LE(landings, 1u) << name << " was sent again after it landed";
        const UploadItem* photoRow = item(state, name);
        ASSERT_NE(photoRow, nullptr) << name;
        if (landings == 1) {
            EXPECT_EQ(photoRow->status, UploadItemStatus::success) << name;
            EXPECT_EQ(readText(server->uploadDirectory() + "/" + name),
                      photoBytes(sizeOf(i), unsigned(i + 1)))
                << name;
            landed[std::filesystem::canonical(photos / name)] = 1;
        }
    }
    EXPECT_EQ(ledgerPathsIn(ledgerPath), landed);

    if (row.photosLand) {
        EXPECT_EQ(landed.size(), names.size());
        EXPECT_EQ(state.phase, UploadPhase::completed);
        EXPECT_EQ(state.message, std::nullopt);
        return;
    }
    EXPECT_TRUE(landed.empty());
    const auto cause = fromRawValue<UploadFailureCause>(row.cause);
    if (row.misbehaviour == "hugeVersion") {
        // No channel ever opens: the start fails, and its message tells the stop.
        EXPECT_EQ(state.phase, UploadPhase::paused);
        ASSERT_TRUE(state.messageCause);
        EXPECT_EQ(state.messageCause->failure, cause);
        EXPECT_EQ(state.messageCause->stop, fromRawValue<UploadStopReason>(row.stop));
        return;
    }
    for (const std::string& name : names) {
        const UploadItem* failed = item(state, name);
        EXPECT_EQ(failed->status, UploadItemStatus::failed) << name;
        EXPECT_EQ(failed->cause, cause) << name << ": " << failed->error.value_or("");
        EXPECT_EQ(UploadFailureText::causeOf(failed->error), cause) << failed->error.value_or("");
    }
    // Each photo was tried again twice before it failed, as after a dropped connection.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), Clock::Duration(250ms)), count);
    if (count >= ConnectionWatch::lossThreshold) {
        // So many failed photos stop the queue for the server, as a watch that sees them says.
        EXPECT_EQ(lossesAWatchSees(), std::vector<UploadFailureCause>{UploadFailureCause::server});
    }
}

INSTANTIATE_TEST_SUITE_P(HostileSFTP, PhotoUploadHostileHost,
                         ::testing::ValuesIn(korvane::testing::hostileSFTPHosts()),
                         [](const auto& info) { return info.param.name; });

// A host that takes each channel's first OPEN and then says nothing, while its SSH layer still
// answers: the kind of silence that once kept a batch at 0% for six minutes.
class SilentHost : public ::testing::Test, public SFTPHostPhotos {
protected:
    void SetUp() override {
        if (auto reason = SSHServer::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        serve("silentAfterFirstOpen");
    }
    void TearDown() override { closeManager(); }

    // The uploads page's status block for a state, as the uploads screen words it.
    static UploadPresenter::Presentation page(const UploadQueueState& state) {
        return UploadPresenter::present(state, std::nullopt,
                                        UploadPresenter::compactOptions(std::chrono::system_clock::now(),
                                                                        Text::TimeZone::current(),
                                                                        Text::Locale::named("en_US")));
    }
};

TEST_F(SilentHost, ThePageSaysItWaitsForTheServerAndTheBatchIsGivenUpWithinAMinuteAndAHalf) {
    const int count = ConnectionWatch::lossThreshold;
    for (int i = 0; i < count; ++i) {
        photo("p" + std::to_string(i) + ".jpg", 150'000, unsigned(i + 1));
    }
    makeManager(count);
    run(manager->prepare({photos.path()}));
    const auto startedAt = clock.now();
    auto starting = spawn(loop, [this]() -> Async<void> { (void)co_await manager->start(); });

    // Every photo's OPEN on each connection made is with the host, which says nothing from then on.
    const auto everyOpenIsWithTheHost = [&] {
        std::lock_guard lock(madeMutex);
        return !connectionsMade.empty() &&
               journalLines("unanswered ") == std::size_t(count) * connectionsMade.size();
    };
    // Within seconds of the last byte moved the page says the queue waits for the server, and
    // tells no time left.
    ASSERT_TRUE(loop.runUntil(everyOpenIsWithTheHost, 30s));
    // The host may hold an OPEN a moment before its channel has counted the bytes it wrote (the
    // count follows the write on the connection's own thread): the silence begins at the last
    // count the test saw change, which a look of the manager sees at the same second or the next.
    const auto bytesMoved = [&] {
        std::lock_guard lock(madeMutex);
        std::uint64_t moved = 0;
        for (const auto& connection : connectionsMade) {
            moved += connection->activity();
        }
        return moved;
    };
    auto silentFrom = clock.now();
    std::uint64_t movedBefore = bytesMoved();
    while (!published.back().sendingStalled && clock.now() - silentFrom < 20s) {
        // A second at a time, each second's looks (on the manager's own executor) taken and armed
        // again before the next: a clock moved on before them would tell the stall late.
        const std::size_t sleepers = clock.sleeperCount();
        clock.advance(1s);
        loop.runUntil(
            [&] {
                const auto next = clock.nextDeadline();
                return published.back().sendingStalled ||
                       (clock.sleeperCount() >= sleepers && next && *next > clock.now());
            },
            30s);
        if (const std::uint64_t moved = bytesMoved(); moved != movedBefore) {
            movedBefore = moved;
            silentFrom = clock.now();
        }
    }
    EXPECT_LE(clock.now() - silentFrom, 6s) << "the stall was told late";
    const UploadQueueState stalled = published.back();
    ASSERT_TRUE(stalled.sendingStalled);
    EXPECT_EQ(stalled.phase, UploadPhase::running);
    EXPECT_EQ(stalled.etaSeconds, std::nullopt);
    const auto shown = page(stalled);
    EXPECT_EQ(shown.headline, "Uploading \u00b7 0%");
    EXPECT_NE(shown.detail.find("Waiting for the upload server\u2026"), std::string::npos) << shown.detail;
    EXPECT_EQ(shown.detail.find(" left"), std::string::npos) << shown.detail;
    EXPECT_EQ(shown.bar.title, std::nullopt);

    // Each photo is tried three times, each try given up once its OPEN has waited for the connect
    // limit; the rows that wait meanwhile wait for the server, whose fault the failures are.
    const auto failedAll = [&] {
        return !published.empty() && published.back().counts.count(UploadItemStatus::failed) == count;
    };
    ASSERT_TRUE(lookUntil(failedAll, 200, everyOpenIsWithTheHost)) << "never given up";
    EXPECT_LE(clock.now() - startedAt, 90s) << "the batch was given up late";
    loop.run(starting, 10s);
    bool waitedForTheServer = false;
    for (const auto& seen : published) {
        for (const UploadItem& item : seen.items) {
            if (item.status != UploadItemStatus::uploading || !item.error) {
                continue;
            }
            EXPECT_EQ(*item.error, "Waiting for the upload server\u2026") << item.name;
            EXPECT_EQ(item.cause, UploadFailureCause::server) << item.name;
            waitedForTheServer = true;
        }
    }
    EXPECT_TRUE(waitedForTheServer) << "no row waited between its tries";
    for (const UploadItem& item : published.back().items) {
        EXPECT_EQ(item.cause, UploadFailureCause::server) << item.name << ": " << item.error.value_or("");
    }
    EXPECT_FALSE(published.back().sendingStalled) << "nothing is being sent any more";

    // So many failed photos stop the queue for the server.
    EXPECT_EQ(lossesAWatchSees(), std::vector<UploadFailureCause>{UploadFailureCause::server});
}

// A link so slow that a photo's first MiB takes a quarter of a minute reports no progress for a
// long while, but its bytes keep going out: that is no stall, and no silence of the server either.
class SlowLink : public ::testing::Test, public SFTPHostPhotos {
protected:
    void SetUp() override {
        if (auto reason = SSHServer::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        serve(std::nullopt);
        proxy.emplace("127.0.0.1", server->port(), std::vector<ProxyFault>{});
        proxy->limitUpstream(64 * 1024);
        reachAt(proxy->port());
    }
    void TearDown() override { closeManager(); }

    std::optional<FaultProxy> proxy;
};

TEST_F(SlowLink, IsNeverTakenForAStall) {
    photo("slow.jpg", 2'500'000, 7);
    makeManager(1);
    run(manager->prepare({photos.path()}));
    auto starting = spawn(loop, [this]() -> Async<void> { (void)co_await manager->start(); });
    ASSERT_TRUE(loop.runUntil(
        [&] {
            auto c = latestConnection();
            return c && c->activity() > 0;
        },
        30s));
    auto c = latestConnection();
    // Each second of the clock some more bytes have gone out: at over twice the stall limit the
    // photo still goes, with no progress told yet. (Further on, the clock would outrun the link:
    // the answers it brings take seconds of real time, and a link that brings none for the
    // connect limit is a link gone dark.)
    for (int second = 1; second <= 12; ++second) {
        const auto moved = c->activity();
        ASSERT_TRUE(loop.runUntil([&] { return c->activity() != moved; }, 10s)) << "the link stopped";
        const auto looks = c->silenceLooks();
        clock.advance(1s);
        if (second % 5 == 0) {
            ASSERT_TRUE(loop.runUntil([&] { return c->silenceLooks() > looks; }, 10s));
        }
        ASSERT_FALSE(published.back().sendingStalled) << "taken for a stall after " << second << " s";
    }
    const UploadItem* sending = item(published.back(), "slow.jpg");
    ASSERT_NE(sending, nullptr);
    EXPECT_EQ(sending->status, UploadItemStatus::uploading) << sending->error.value_or("");
    EXPECT_EQ(sending->transferredBytes, 0) << "the link went faster than the test needs";
    proxy->limitUpstream(0);
    ASSERT_TRUE(
        loop.runUntil([&] { return published.back().counts.count(UploadItemStatus::success) == 1; }, 60s));
    loop.run(starting, 10s);
}

class PhotoUploadBrokenChannel : public ::testing::TestWithParam<HostileSFTPBreak>,
                                 public PhotoUploadFixture {
protected:
    // Photos sent on the healthy channels, one each, beside the one on the channel that breaks.
    static constexpr int healthy = 3;

    void SetUp() override {
        if (auto reason = SSHServer::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        server.emplace("127.0.0.1", "", GetParam().misbehaviour(healthy, "break.jpg"));
        credential = {"sftp://127.0.0.1:" + std::to_string(server->port()), std::string(SSHServer::username),
                      server->password(), std::nullopt};
        remotePrefix = server->uploadDirectory();
    }
    void TearDown() override { closeManager(); }

    std::optional<SSHServer> server;
};

// One channel breaks while the photos on the others have landed and the answers to their closes
// are still on the way: those answers arrive, each of those photos is counted once and never sent
// again, and only the photo on the broken channel goes again.
TEST_P(PhotoUploadBrokenChannel, PhotosWhoseAnswersWereOnTheirWayLandOnceWhateverAnotherChannelDoes) {
    std::vector<std::string> names;
    for (int i = 0; i < healthy; ++i) {
        names.push_back("p" + std::to_string(i) + ".jpg");
    }
    names.push_back("break.jpg");
    const auto sizeOf = [](std::size_t i) { return 200'000 + i * 30'001; };
    for (std::size_t i = 0; i < names.size(); ++i) {
        photo(names[i], sizeOf(i), unsigned(i + 1));
    }
    // A channel for each photo, all under way at once.
    makeManager(int(names.size()));
    run(manager->prepare({photos.path()}));
    auto starting = spawn(loop, [this]() -> Async<void> { (void)co_await manager->start(); });
    // The photo on the broken channel waits to go again: the break has been dealt with by then,
    // and only now does the host let the other answers go.
    ASSERT_TRUE(loop.runUntil([&] { return !sleeps.empty(); }, 60s)) << "the channel never broke";
    server->releaseHeldAnswers();
    const UploadQueueState state = waitForCompletion();
    loop.run(starting, 10s);
    closeManager();

    EXPECT_EQ(state.phase, UploadPhase::completed);
    std::map<std::string, int> landed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::string remote = server->uploadDirectory() + "/" + name;
        EXPECT_EQ(server->landings(remote), 1u) << name;
        // Sent once, but for the photo on the broken channel, which went again once.
        EXPECT_EQ(server->opens(remote), name == "break.jpg" ? 2u : 1u) << name;
        EXPECT_EQ(readText(remote), photoBytes(sizeOf(i), unsigned(i + 1))) << name;
        const UploadItem* row = item(state, name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->status, UploadItemStatus::success) << name << ": " << row->error.value_or("");
        landed[std::filesystem::canonical(photos / name)] = 1;
    }
    EXPECT_EQ(ledgerPathsIn(ledgerPath), landed);
    // The healthy channels stayed open: the one connection carried the batch to its end.
    EXPECT_EQ(transports->made.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(HostileSFTP, PhotoUploadBrokenChannel,
                         ::testing::ValuesIn(korvane::testing::hostileSFTPBreaks()),
                         [](const auto& info) { return info.param.name; });

// A host whose channels fail in a set order, so that a photo's last try fails only because its
// connection was let go of for another photo's server fault: "first.jpg" fails its first two tries
// on connections dropped under it, then hands its channel over and waits; "second.jpg" takes the
// channel, and the server ends it; the connection let go of for that closes "first.jpg"'s.
// "second.jpg" goes again only once "first.jpg" has failed, so that its next fault is not taken
// for the one that closed the channel.
struct ScriptedHost {
    std::atomic<int> made{0};
    std::atomic<bool> firstEnded{false};
};

class ScriptedHostTransport final : public UploadTransport {
public:
    explicit ScriptedHostTransport(std::shared_ptr<ScriptedHost> host)
        : host_(std::move(host))
        , index_(++host_->made) {}

    Async<std::optional<std::string>> connect() override { co_return std::nullopt; }
    using UploadTransport::upload;
    Async<void> upload(std::string, std::string remotePath, Progress, HandedOver handedOver) override {
        if (remotePath.ends_with("/second.jpg")) {
            while (index_ > 3 && !host_->firstEnded) {
                co_await ContinuousClock::shared().sleep(2ms);
            }
            const std::string words = "the server ended the SFTP channel";
            throw SFTPTransportError::connectionLost(
                words, std::make_exception_ptr(SSHError(SSHError::Kind::serverFault, 0, words)));
        }
        if (index_ < 3) {
            throw SFTPTransportError::connectionLost("the connection was interrupted");
        }
        if (handedOver) {
            handedOver();
        }
        while (!closed_) {
            co_await ContinuousClock::shared().sleep(2ms);
        }
        host_->firstEnded = true;
        const std::string words = "the SFTP channel was closed";
        throw SFTPTransportError::connectionLost(
            words, std::make_exception_ptr(SSHError(SSHError::Kind::transport, 0, words)));
    }
    Async<void> close() override {
        closed_ = true;
        co_return;
    }
    Async<void> setChannelCount(int) override { co_return; }

private:
    std::shared_ptr<ScriptedHost> host_;
    int index_;
    std::atomic<bool> closed_{false};
};

class PhotoUploadScriptedHost : public ::testing::Test, public PhotoUploadFixture {
protected:
    void SetUp() override {
        credential = {"sftp://127.0.0.1:22", "photos", "secret", std::nullopt};
        connections = [host = std::make_shared<ScriptedHost>()](SFTPConnectionOptions) {
            return std::make_shared<ScriptedHostTransport>(host);
        };
    }
    void TearDown() override { closeManager(); }
};

// A photo that fails with its connection, let go of for the server's fault on another channel, is
// the server's fault, and its text says so: the stored queue keeps only the text, and a restart or
// the command-line tool reads the cause back from it.
TEST_F(PhotoUploadScriptedHost, APhotoWhoseConnectionWentForAnotherChannelsServerFaultReadsAsTheServers) {
    photo("first.jpg", 1000, 1);
    photo("second.jpg", 1000, 2);
    makeManager(1);
    run(manager->prepare({photos.path()}));
    auto starting = spawn(loop, [this]() -> Async<void> { (void)co_await manager->start(); });
    ASSERT_TRUE(loop.runUntil(
        [&] { return !published.empty() && published.back().counts.count(UploadItemStatus::failed) == 2; },
        30s));
    loop.run(starting, 10s);
    const UploadQueueState state = run(manager->state());
    for (const std::string name : {"first.jpg", "second.jpg"}) {
        const UploadItem* failed = item(state, name);
        ASSERT_NE(failed, nullptr) << name;
        EXPECT_EQ(failed->status, UploadItemStatus::failed) << name;
        EXPECT_EQ(failed->cause, UploadFailureCause::server) << name << ": " << failed->error.value_or("");
        EXPECT_EQ(UploadFailureText::causeOf(failed->error), UploadFailureCause::server)
            << name << ": " << failed->error.value_or("");
    }
}

} // namespace
