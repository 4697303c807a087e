// The photo upload manager as its own process, for the tests that kill it mid-batch:
//
//   PhotoUploadCrashHelper <home> <photos> <port> <user> <password> <slots> <pace>
//
// restores the queue of account "42" from <home>/upload-state.json (adding <photos> when the queue
// is empty), sends the batch to the SFTP server on 127.0.0.1:<port> and quits cleanly once it is
// done, printing "done". Every file the transport finished is appended, by name, to <home>/sent.log
// the moment its upload call returns, so the test can tell complete sends from cut-off ones. Each
// upload first waits <pace> milliseconds, so that a batch of small files lasts long enough to be
// killed at many points.
//
// Exit status: 0 done, 1 usage, 2 failure.

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "KorvaneTransfer/dependencies/PhotoUploadDependencies.h"
#include "KorvaneTransfer/photos/PhotoUploadManager.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

using namespace korvane;

namespace {

class NoCaptureTimes final : public UploadIdentityExtractor {
public:
    Async<UploadIdentityExtraction> extract(std::vector<UploadIdentityInput>, std::optional<int>,
                                            Progress) override {
        co_return UploadIdentityExtraction{};
    }
};

class LoggedTransport final : public UploadTransport {
public:
    LoggedTransport(std::shared_ptr<UploadTransport> inner, std::string sentLog,
                    std::chrono::milliseconds pace)
        : inner_(std::move(inner))
        , sentLog_(std::move(sentLog))
        , pace_(pace) {}
    Async<std::optional<std::string>> connect() override { return inner_->connect(); }
    using UploadTransport::upload;
    Async<void> upload(std::string file, std::string remotePath, Progress progress,
                       HandedOver handedOver) override {
        co_await ContinuousClock::shared().sleep(pace_);
        co_await inner_->upload(file, remotePath, progress, std::move(handedOver));
        POSIX::appendFile(sentLog_, remotePath.substr(1) + "\n", 0600);
    }
    Async<void> close() override { return inner_->close(); }
    Async<void> setChannelCount(int count) override { return inner_->setChannelCount(count); }
    std::uint64_t activity() const override { return inner_->activity(); }

private:
    std::shared_ptr<UploadTransport> inner_;
    std::string sentLog_;
    std::chrono::milliseconds pace_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s <home> <photos> <port> <user> <password> <slots> <pace>\n", argv[0]);
        return 1;
    }
    const std::string home = argv[1];
    const std::string photos = argv[2];
    const std::string endpoint = std::string("sftp://127.0.0.1:") + argv[3];
    const std::string user = argv[4];
    const std::string password = argv[5];
    const int slots = std::atoi(argv[6]);
    const std::chrono::milliseconds pace(std::atoi(argv[7]));
    try {
        TestLoop loop;
        auto logger = KorvaneLogger::silent();
        auto ledger = std::make_shared<UploadLedger>(home + "/upload-ledger.jsonl", *logger);
        auto factory = sftpTransportFactory();
        const std::string sentLog = home + "/sent.log";
        PhotoUploadDependencies dependencies(
            []() -> Async<std::optional<UploadAccount>> {
                co_return UploadAccount{"42", std::nullopt};
            },
            [&]() -> Async<UploadCredential> {
                co_return UploadCredential{endpoint, user, password, std::nullopt};
            },
            nullptr, std::make_shared<NoCaptureTimes>(),
            [&](SFTPConnectionOptions options) -> std::shared_ptr<UploadTransport> {
                return std::make_shared<LoggedTransport>(factory(std::move(options)), sentLog, pace);
            },
            clockSleep(ContinuousClock::shared()), nullptr,
            UploadLedgerBinding{ledger, [] { return std::string("https://api.korvane.test"); }}, nullptr,
            uploadWording());
        PhotoUploadManager::Environment environment;
        environment.executor = &loop;
        auto manager = PhotoUploadManager::make(
            UploadStateStore(home + "/upload-state.json"), std::move(dependencies),
            PhotoUploadManager::Options::make(slots, 4, std::nullopt, 16), logger, environment);
        const auto limit = std::chrono::minutes(5);
        auto restored = loop.run(manager->restore(), limit);
        if (restored.items.empty()) {
            loop.run(manager->prepare({photos}), limit);
        }
        loop.run(manager->start(), limit);
        bool completed = false;
        loop.run(manager->addListener(
            [&](const UploadQueueState& state) { completed = state.phase == UploadPhase::completed; }));
        if (!loop.runUntil([&] { return completed; }, limit)) {
            throw std::runtime_error("the batch did not complete");
        }
        loop.run(manager->close(""), limit);
        std::printf("done\n");
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "PhotoUploadCrashHelper: %s\n", failure.what());
        return 2;
    }
}
