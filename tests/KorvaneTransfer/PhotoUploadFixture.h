#pragma once

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "KorvaneTransfer/dependencies/PhotoUploadDependencies.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/photos/PhotoUploadManager.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane::phototest {

using namespace std::chrono_literals;

// Capture times by file name, as a test sets them; names it does not know have none.
class CaptureTimes final : public UploadIdentityExtractor {
public:
    std::map<std::string, std::string> byName;
    // Set by a test whose reader cannot read at all.
    bool fails = false;

    Async<UploadIdentityExtraction> extract(std::vector<UploadIdentityInput> inputs, std::optional<int>,
                                            Progress progress) override {
        if (fails) {
            throw std::runtime_error("the capture-time reader is gone");
        }
        UploadIdentityExtraction out;
        for (const auto& input : inputs) {
            auto found = byName.find(input.originalFilename);
            out.capturedAt.push_back(found != byName.end() ? found->second : std::string());
        }
        if (progress) {
            progress(int(inputs.size()), int(inputs.size()));
        }
        co_return out;
    }
};

// What the transports the manager made did: the options each was made with, how many uploads ran
// at once, which remote paths were written at the same time.
struct TransportRecord {
    std::mutex mutex;
    std::vector<SFTPConnectionOptions> made;
    int inFlight = 0;
    int mostInFlight = 0;
    std::multiset<std::string> writing;
    bool overlappingPath = false;
    std::vector<std::string> uploaded;
    // Set by a test to hold uploads or connections back until it lets them go.
    std::function<Async<void>(const std::string& remote)> beforeUpload;
    std::function<Async<void>()> afterConnect;
    std::function<Async<void>()> beforeClose;
    std::atomic<int> closesBegun{0};
    std::atomic<int> closesEnded{0};
};

// The real connection, watched; `remotePrefix` places "/" + name under a folder of the host (sshd
// serves the whole file system).
class WatchedTransport final : public UploadTransport {
public:
    WatchedTransport(std::shared_ptr<UploadTransport> inner, std::shared_ptr<TransportRecord> record,
                     std::string remotePrefix)
        : inner_(std::move(inner))
        , record_(std::move(record))
        , prefix_(std::move(remotePrefix)) {}

    Async<std::optional<std::string>> connect() override {
        auto observed = co_await inner_->connect();
        if (record_->afterConnect) {
            co_await record_->afterConnect();
        }
        co_return observed;
    }
    using UploadTransport::upload;
    // A photo counts as in flight until its last bytes and its close are on their way; its remote
    // path counts as being written until the server has answered them.
    Async<void> upload(std::string file, std::string remotePath, Progress progress,
                       HandedOver handedOver) override {
        if (record_->beforeUpload) {
            co_await record_->beforeUpload(remotePath);
        }
        {
            std::lock_guard lock(record_->mutex);
            record_->inFlight += 1;
            record_->mostInFlight = std::max(record_->mostInFlight, record_->inFlight);
            if (record_->writing.contains(remotePath)) {
                record_->overlappingPath = true;
            }
            record_->writing.insert(remotePath);
        }
        auto counted = std::make_shared<std::atomic<bool>>(true);
        const auto leaveFlight = [record = record_, counted] {
            if (!counted->exchange(false)) {
                return;
            }
            std::lock_guard lock(record->mutex);
            record->inFlight -= 1;
        };
        std::exception_ptr failure;
        try {
            co_await inner_->upload(file, prefix_ + remotePath, progress, [leaveFlight, handedOver] {
                leaveFlight();
                if (handedOver) {
                    handedOver();
                }
            });
        } catch (...) {
            failure = std::current_exception();
        }
        leaveFlight();
        {
            std::lock_guard lock(record_->mutex);
            record_->writing.erase(record_->writing.find(remotePath));
            if (!failure) {
                record_->uploaded.push_back(remotePath);
            }
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    Async<void> close() override {
        record_->closesBegun += 1;
        if (record_->beforeClose) {
            co_await record_->beforeClose();
        }
        co_await inner_->close();
        record_->closesEnded += 1;
    }
    Async<void> setChannelCount(int count) override { return inner_->setChannelCount(count); }
    std::uint64_t activity() const override { return inner_->activity(); }

private:
    std::shared_ptr<UploadTransport> inner_;
    std::shared_ptr<TransportRecord> record_;
    std::string prefix_;
};

// Random bytes, different for every seed, so that a mixed-up or torn file shows.
inline std::string photoBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::mt19937 generator(seed);
    for (auto& b : bytes) {
        b = char(generator());
    }
    return bytes;
}

// One manager over a temporary home: the real state file, ledger and lease, a ManualClock for its
// timers, and test closures for the account, credential, preflight and confirmation.
class PhotoUploadFixture {
public:
    korvane::testing::TemporaryDirectory home;
    korvane::testing::TemporaryDirectory photos;
    std::string statePath = home / ".korvane/upload-state.json";
    std::string ledgerPath = home / ".korvane/upload-ledger.jsonl";
    bool homeMade = std::filesystem::create_directories(home / ".korvane");
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    std::shared_ptr<KorvaneLogger> logger = std::make_shared<KorvaneLogger>(
        LogLevel::trace, OrderedJSON::Object{}, std::vector<std::string>{}, log);
    // Every write of the ledger stamps its batch once: the count of stamps is the count of writes.
    std::shared_ptr<std::atomic<int>> ledgerWrites = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<UploadLedger> ledger = std::make_shared<UploadLedger>(
        ledgerPath, *logger, UploadLedger::Dependencies{nullptr, {}, [writes = ledgerWrites] {
                                                            writes->fetch_add(1);
                                                            return std::chrono::system_clock::now();
                                                        }});
    std::shared_ptr<CaptureTimes> captureTimes = std::make_shared<CaptureTimes>();
    std::shared_ptr<UnconfirmedPhotosStore> unconfirmed =
        std::make_shared<UnconfirmedPhotosStore>(std::nullopt, 250ms, nullptr, clock, loop);
    std::shared_ptr<TransportRecord> transports = std::make_shared<TransportRecord>();
    std::string apiHost = "https://api.korvane.test";
    std::string remotePrefix;

    std::optional<UploadAccount> account = UploadAccount{"42", "ada"};
    UploadCredential credential;
    std::function<Async<UploadPreflightResult>(UploadAccount, std::vector<UploadPreflightCandidate>)>
        preflight;
    std::function<Async<std::map<std::string, std::int64_t>>(UploadAccount,
                                                             std::vector<UploadConfirmCandidate>)>
        confirm;
    std::vector<Clock::Duration> sleeps;
    std::atomic<int> connectCalls{0};
    bool withLedger = true;
    // What the manager's transports are made of: the real connection, unless a test says otherwise.
    std::function<std::shared_ptr<UploadTransport>(SFTPConnectionOptions)> connections =
        sftpTransportFactory();

    std::shared_ptr<PhotoUploadManager> manager;
    std::vector<UploadQueueState> published;
    // A batch of thousands keeps only the newest state: every state holds the whole queue.
    bool keepEveryState = true;
    // As the application runs it: the manager's strand on the shared thread pool and its timers on
    // the continuous clock. The test then waits with `waitForCompletionFromAnyThread`.
    bool asTheApplicationRuns = false;
    std::atomic<bool> completedFromAnyThread{false};

    // A state store whose lock waits run on the test's clock.
    UploadStateStore store() const { return UploadStateStore(statePath); }

    PhotoUploadDependencies dependencies() {
        auto preflightStep = preflight ? std::function<Async<UploadPreflightResult>(
                                             UploadAccount, std::vector<UploadPreflightCandidate>,
                                             PhotoUploadDependencies::Progress)>(
                                             [this](UploadAccount a, std::vector<UploadPreflightCandidate> c,
                                                    PhotoUploadDependencies::Progress) {
                                                 return preflight(std::move(a), std::move(c));
                                             })
                                       : nullptr;
        auto confirmStep = confirm ? std::function<Async<std::map<std::string, std::int64_t>>(
                                         UploadAccount, std::vector<UploadConfirmCandidate>)>(
                                         [this](UploadAccount a, std::vector<UploadConfirmCandidate> c) {
                                             return confirm(std::move(a), std::move(c));
                                         })
                                   : nullptr;
        std::optional<UploadLedgerBinding> binding;
        if (withLedger) {
            binding = UploadLedgerBinding{ledger, [this] { return apiHost; }};
        }
        return PhotoUploadDependencies(
            [this]() -> Async<std::optional<UploadAccount>> { co_return account; },
            [this]() -> Async<UploadCredential> { co_return credential; }, preflightStep, captureTimes,
            [this, factory = connections](SFTPConnectionOptions options) -> std::shared_ptr<UploadTransport> {
                {
                    std::lock_guard lock(transports->mutex);
                    transports->made.push_back(options);
                }
                return std::make_shared<WatchedTransport>(factory(std::move(options)), transports,
                                                          remotePrefix);
            },
            [this](Clock::Duration duration) -> Async<void> {
                sleeps.push_back(duration);
                co_return;
            },
            confirmStep, binding, unconfirmed, uploadWording());
    }

    std::shared_ptr<PhotoUploadManager> makeManager(int concurrency = 1,
                                                    UploadStateStore* withStore = nullptr) {
        PhotoUploadManager::Environment environment;
        environment.clock = &clock;
        environment.executor = &loop;
        if (asTheApplicationRuns) {
            environment.clock = nullptr;
            environment.executor = nullptr;
            keepEveryState = false;
        }
        manager = PhotoUploadManager::make(
            withStore ? *withStore : store(), dependencies(),
            PhotoUploadManager::Options::make(concurrency, 4, std::nullopt, 16), logger, environment);
        loop.run(manager->addListener([this](const UploadQueueState& state) {
            if (asTheApplicationRuns) {
                // Told on the manager's strand, off the test's thread: only the flag is shared.
                completedFromAnyThread = state.phase == UploadPhase::completed;
                return;
            }
            if (!keepEveryState) {
                published.clear();
            }
            published.push_back(state);
        }));
        return manager;
    }

    // Shuts the manager down while its peers still run, and lets its last work end.
    void closeManager() {
        if (!manager) {
            return;
        }
        loop.run(manager->close(""), 30s);
        loop.runUntil([] { return false; }, 20ms);
        manager.reset();
    }

    template <class T> T run(Async<T> work, std::chrono::milliseconds limit = 60s) {
        return loop.run(std::move(work), limit);
    }

    // A photo file in the local folder.
    std::string photo(const std::string& relative, std::size_t size, unsigned seed) {
        const std::string path = photos / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        korvane::testing::writeText(path, photoBytes(size, seed));
        return path;
    }

    // Lets the debounced save run and waits for it to reach the file.
    bool settleSaves() {
        clock.advance(2100ms);
        return savesLanded();
    }

    // Runs the loop until no save of the queue is under way, however long the file work takes;
    // false when `limit` of real time passed first. A save takes the state file's lock on the
    // manager's strand as soon as it begins (when the clock reaches its time), before its file
    // work leaves for a worker, and lets go of it once the file is in place; the save next in
    // line takes it when the loop next runs. So, once the clock has moved, the lock is free just
    // when every save that came due has landed. Not for a test that holds the lock itself.
    bool savesLanded(std::chrono::milliseconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        const std::string lock = ProperLockfile::lockDirectoryPath(statePath);
        const auto free = [&] {
            std::error_code error;
            return !std::filesystem::exists(lock, error) && !error;
        };
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms || !loop.runUntil(free, left)) {
                return false;
            }
            loop.runUntilIdle();
            if (free()) {
                return true;
            }
        }
    }

    OrderedJSON stateFile() const { return OrderedJSON::parse(korvane::testing::readText(statePath)); }

    std::vector<OrderedJSON::Object> logRecords(const std::string& event) const {
        std::vector<OrderedJSON::Object> out;
        for (const auto& line : log->lines()) {
            auto parsed = OrderedJSON::parse(line);
            if (parsed.objectValue() && parsed.objectValue()->stringOrEmpty("event") == event) {
                out.push_back(*parsed.objectValue());
            }
        }
        return out;
    }

    // Holds every upload back until the test opens the gate; counts the uploads that arrived.
    struct UploadGate {
        std::atomic<bool> open{false};
        std::atomic<int> arrived{0};
    };
    std::shared_ptr<UploadGate> holdUploads() {
        auto gate = std::make_shared<UploadGate>();
        transports->beforeUpload = [gate](const std::string&) -> Async<void> {
            gate->arrived += 1;
            while (!gate->open) {
                co_await ContinuousClock::shared().sleep(2ms);
            }
        };
        return gate;
    }

    // Runs the loop until the batch has completed (or the limit passed).
    UploadQueueState waitForCompletion(std::chrono::milliseconds limit = 60s) {
        loop.runUntil([&] { return !published.empty() && published.back().phase == UploadPhase::completed; },
                      limit);
        return run(manager->state());
    }

    UploadQueueState waitForCompletionFromAnyThread(std::chrono::milliseconds limit) {
        loop.runUntil([&] { return completedFromAnyThread.load(); }, limit);
        return run(manager->state());
    }

    const UploadItem* item(const UploadQueueState& state, const std::string& name) const {
        for (const auto& item : state.items) {
            if (item.name == name) {
                return &item;
            }
        }
        return nullptr;
    }
};

} // namespace korvane::phototest
