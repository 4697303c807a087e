// How the photo upload manager's cost grows with the batch: batches of 100, 500, 2,000 and 5,000
// small photos (8 KB each) sent by the manager as the application runs it (its strand on the
// shared thread pool, its timers on the continuous clock, the real state file, ledger and lease
// in a home of the bench's own), over a transport that takes every file at once and reports its
// progress twice, as a fast host would. What is left is the manager's own work per photo: the
// start of each transfer, its progress, its landing, the ledger, the saves and a snapshot for a
// listener at every change. Reported as processor time per photo beside the 100-photo batch's
// figure, which is the reference: the goal is at most 1.3 x at every size.
//
// The review of the added files is timed apart; it is not what this bench is about.
//
// Arguments: [sizes...]; 100 500 2000 5000 by default.
#include "BenchFigures.h"
#include "BenchLogger.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "KorvaneTransfer/dependencies/PhotoUploadDependencies.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/photos/PhotoUploadManager.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/TemporaryDirectory.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

// No capture times: the files are plain bytes, and nothing here confirms them.
class NoCaptureTimes final : public UploadIdentityExtractor {
public:
    Async<UploadIdentityExtraction> extract(std::vector<UploadIdentityInput> inputs, std::optional<int>,
                                            Progress progress) override {
        if (progress) {
            progress(int(inputs.size()), int(inputs.size()));
        }
        co_return UploadIdentityExtraction{};
    }
};

// A host that takes every file at once: half of it, then the rest.
class InstantTransport final : public UploadTransport {
public:
    explicit InstantTransport(std::shared_ptr<std::atomic<int>> uploads)
        : uploads_(std::move(uploads)) {}

    Async<std::optional<std::string>> connect() override {
        co_return std::string("SHA256:n4bQgYhMfWWaL+qgxVrQFaO/TxsrC4Is0V1sFbDwCgg");
    }
    using UploadTransport::upload;
    Async<void> upload(std::string file, std::string, Progress progress, HandedOver) override {
        const auto size = std::int64_t(fs::file_size(file));
        if (progress) {
            progress(size / 2, size);
            progress(size, size);
        }
        uploads_->fetch_add(1);
        co_return;
    }
    Async<void> close() override { co_return; }
    Async<void> setChannelCount(int) override { co_return; }

private:
    std::shared_ptr<std::atomic<int>> uploads_;
};

struct Figures {
    int photos = 0;
    double reviewSeconds = 0;
    double sendSeconds = 0;
    double sendProcessor = 0;
    long events = 0;
};

Figures runBatch(int photos) {
    korvane::testing::TemporaryDirectory folder;
    const std::string media = folder.path() + "/Pictures";
    fs::create_directories(media);
    std::vector<std::string> paths;
    const std::string bytes(8 * 1024, 'k');
    for (int i = 0; i < photos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%05d.jpg", i);
        std::ofstream(media + name, std::ios::binary) << bytes << i;
        paths.push_back(media + name);
    }
    const std::string home = folder.path() + "/home/.korvane";
    fs::create_directories(home);

    TestLoop loop;
    ScopedMainExecutor main{loop};
    auto& clock = ContinuousClock::shared();
    auto logger = bench::memoryLogger();
    auto ledger = std::make_shared<UploadLedger>(home + "/upload-ledger.jsonl", *logger);
    auto unconfirmed = std::make_shared<UnconfirmedPhotosStore>(folder.path() + "/upload-unconfirmed.json",
                                                                250ms, nullptr, clock, loop);
    unconfirmed->load();
    auto uploads = std::make_shared<std::atomic<int>>(0);
    const UploadAccount account{"42", "ada"};
    PhotoUploadDependencies dependencies(
        [account]() -> Async<std::optional<UploadAccount>> { co_return account; },
        []() -> Async<UploadCredential> {
            co_return UploadCredential{"sftp://127.0.0.1:2222", "ada", "secret", std::nullopt};
        },
        nullptr, std::make_shared<NoCaptureTimes>(),
        [uploads](SFTPConnectionOptions) -> std::shared_ptr<UploadTransport> {
            return std::make_shared<InstantTransport>(uploads);
        },
        clockSleep(clock), nullptr,
        UploadLedgerBinding{ledger, [] { return std::string("https://api.korvane.test"); }}, unconfirmed,
        uploadWording());
    auto manager =
        PhotoUploadManager::make(UploadStateStore(home + "/upload-state.json"), std::move(dependencies),
                                 PhotoUploadManager::Options::make(8, 4, std::nullopt, 16), logger,
                                 PhotoUploadManager::Environment{.clock = &clock});
    // A listener as the hub is one: told every state, keeping what it needs of it.
    std::atomic<long> events{0};
    std::atomic<bool> completed{false};
    std::atomic<std::size_t> items{0};
    loop.run(manager->addListener([&](const UploadQueueState& state) {
        events.fetch_add(1);
        items = state.items.size();
        completed = state.phase == UploadPhase::completed;
    }));
    loop.run(manager->restore(), 20s);

    Figures figures;
    figures.photos = photos;
    auto at = Steady::now();
    loop.run(manager->prepare(paths), 600s);
    figures.reviewSeconds = bench::secondsSince(at);
    if (items.load() != std::size_t(photos)) {
        bench::fail("the review did not make an item of every photo");
    }

    events = 0;
    const double before = bench::processorSeconds(RUSAGE_SELF);
    at = Steady::now();
    loop.run(manager->start(), 600s);
    if (!loop.runUntil([&] { return completed.load(); }, 1200s)) {
        bench::fail("the batch of " + std::to_string(photos) + " did not complete");
    }
    figures.sendSeconds = bench::secondsSince(at);
    figures.sendProcessor = bench::processorSeconds(RUSAGE_SELF) - before;
    figures.events = events.load();
    if (uploads->load() != photos) {
        bench::fail("sent " + std::to_string(uploads->load()) + " of " + std::to_string(photos) + " photos");
    }
    loop.run(manager->close(""), 60s);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) {
        sizes = {100, 500, 2000, 5000};
    }

    std::printf("a batch of small photos through the photo upload manager, over an instant host\n");
    std::printf("  %6s  %9s  %9s  %12s  %8s  %s\n", "photos", "review s", "send s", "CPU ms/photo", "events",
                "x the first size");
    std::fflush(stdout);
    double reference = 0;
    for (int photos : sizes) {
        const auto figures = runBatch(photos);
        const double perPhoto = figures.sendProcessor * 1000.0 / photos;
        if (reference == 0) {
            reference = perPhoto;
        }
        std::printf("  %6d  %9.3f  %9.3f  %12.3f  %8ld  %.2f\n", photos, figures.reviewSeconds,
                    figures.sendSeconds, perPhoto, figures.events, perPhoto / reference);
        std::fflush(stdout);
    }
    std::printf("  goal: processor time per photo within 1.3 x that of the first size at every size\n");
    return 0;
}
