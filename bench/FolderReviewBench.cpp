// The review of one very large folder through the upload engine the
// application drives: the transfer hub's add over the real photo half (the photo queue's file and
// the ledger in a home of the bench's own, capture times read from each photo's EXIF by the
// application's own reader) and a video half that is never handed anything. From the add until
// the batch is reviewed and every file is an item, with the process's peak resident size over the
// review, the resident size 5 s and 60 s after it (and how much of it the allocator has handed
// out then, by its own count), and the size of the photo queue's file once it is saved. The service's answer
// is a stand-in that holds none of the photos and has room for all of them. Beside it, what the same walk
// costs without the review: `find DIR -type f | wc -l` and a walk of this bench's own that reads the status
// of every file.
//
// The review reads of each photo its status and its EXIF capture time, nothing of its pixels: the
// photos are hard links to a few small JPEGs with a capture time, so the folder costs a few files'
// blocks however many names it holds, and every name still reads as a photo of its own.
//
// Each round runs in a process of its own (the peak resident size is then the review's alone), the
// walks first and then the review of a fresh queue; the figures are the minimum and median of the
// rounds, and of each round's review against its own stat walk.
//
// Arguments: [files] [--rounds=N] [--after=S]; 100000 files, 5 rounds and the resident size S = 60 s
// after the review (and at 5 s, or S when shorter) by default.
#include "BenchFigures.h"
#include "BenchLogger.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/FreedMemory.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/ThreadPool.h"
#include "KorvaneApp/Uploads/ExifCaptureTimeExtractor.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "KorvaneTransfer/dependencies/PhotoUploadDependencies.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/hub/UploadHub.h"
#include "KorvaneTransfer/hub/UploadPreferencesSource.h"
#include "KorvaneTransfer/photos/PhotoUploadManager.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/ChildProcess.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/transfer/FakeTransferHalves.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ftw.h>
#include <malloc.h>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace korvane;
using namespace korvane::bench;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

// A line of /proc/self/status in MB ("VmHWM", "VmRSS").
double statusMB(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::strtod(line.c_str() + key.size() + 1, nullptr) / 1024.0;
        }
    }
    return 0;
}

// What the allocator has handed out and not had back, in MB, by its own count: of the resident
// size, what the program holds, apart from the allocator's free room and what is not the heap.
double heapInUseMB() {
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1e6;
}

// Starts the peak resident size afresh, so that it tells what the review itself needed.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::size_t statted = 0;
int statOne(const char* path, const struct stat*, int type, struct FTW*) {
    struct stat status;
    if (type == FTW_F && ::lstat(path, &status) == 0) {
        ++statted;
    }
    return 0;
}

// One round in this process: the walks of `media`, then its review over a fresh home in `scratch`.
// Prints one line of figures for the parent to read.
int runRound(const std::string& media, const std::string& scratch, int files, int afterSeconds) {
    const std::string root = scratch + "/round-" + std::to_string(::getpid());
    // The references: the same folder walked without a review.
    auto at = Steady::now();
    const auto found = korvane::testing::runCommand({"sh", "-c", "find '" + media + "' -type f | wc -l"});
    const double findSeconds = secondsSince(at);
    at = Steady::now();
    ::nftw(media.c_str(), statOne, 64, FTW_PHYS);
    const double walkSeconds = secondsSince(at);

    const std::string home = root + "/home/.korvane";
    fs::create_directories(home);
    const std::string statePath = home + "/upload-state.json";

    TestLoop loop;
    ScopedMainExecutor main{loop};
    auto& clock = ContinuousClock::shared();
    auto logger = memoryLogger();
    auto ledger = std::make_shared<UploadLedger>(home + "/upload-ledger.jsonl", *logger);
    auto unconfirmed = std::make_shared<UnconfirmedPhotosStore>(root + "/upload-unconfirmed.json", 250ms,
                                                                nullptr, clock, loop);
    unconfirmed->load();
    const UploadAccount account{"42", "ada"};
    PhotoUploadDependencies dependencies(
        [account]() -> Async<std::optional<UploadAccount>> { co_return account; },
        []() -> Async<UploadCredential> { co_return UploadCredential{}; },
        [](UploadAccount signedIn, std::vector<UploadPreflightCandidate> candidates,
           PhotoUploadDependencies::Progress progress) -> Async<UploadPreflightResult> {
            if (progress) {
                progress(int(candidates.size()), int(candidates.size()));
            }
            UploadPreflightResult answer;
            answer.accountId = signedIn.id;
            answer.storageQuotaBytes = std::int64_t(1) << 50;
            co_return answer;
        },
        std::make_shared<ExifCaptureTimeExtractor>(), sftpTransportFactory(), clockSleep(clock), nullptr,
        UploadLedgerBinding{ledger, [] { return std::string("https://api.korvane.test"); }}, unconfirmed,
        uploadWording());
    auto photos = PhotoUploadManager::make(UploadStateStore(statePath), std::move(dependencies),
                                           PhotoUploadManager::Options::make(4, 4, std::nullopt, 16), logger,
                                           PhotoUploadManager::Environment{.clock = &clock});
    auto videos = std::make_shared<korvane::testing::FakeVideoHalf>();

    TransferHubOptions options;
    options.words = uploadWording();
    options.preferences = std::make_shared<InMemoryUploadPreferences>(UploadPreferences(4, false, false));
    options.labels = std::make_shared<UploadLabelsStore>(
        root + "/upload-labels.json", 250ms, [](std::exception_ptr) {}, clock, loop);
    options.labels->load();
    options.account = [] {
        return std::optional<TransferHubAccount>(TransferHubAccount{"42", std::nullopt});
    };
    options.clock = &clock;
    // The hub runs on the shared pool, as the application runs it, and this loop stands for the
    // window's thread alone: what the hub does after an emission no longer holds up the reader.
    auto hub = UploadHub::make(photos, videos, options, ThreadPool::shared());
    // The hub's stream, read as the uploads page reads it: the merged state of every change.
    std::size_t items = 0;
    std::size_t states = 0; // merged states read during the review, each a whole list of items
    bool reviewing = true;
    // When each stage of the review was first reported, and the review's end: where the time goes.
    std::vector<std::pair<std::string, Steady::time_point>> stages;
    auto channel = loop.run(hub->events());
    auto reader = spawn(loop, [&, channel]() -> Async<void> {
        while (auto event = co_await channel.next()) {
            if (event->kind == TransferEvent::Kind::changed) {
                ++states;
                items = event->state.items.size();
                reviewing = event->state.reviewing;
            } else if (event->kind == TransferEvent::Kind::reviewProgress && event->review) {
                static const char* const names[] = {"scanning", "metadata", "preflight"};
                const std::string name = names[static_cast<int>(event->review->stage)];
                if (stages.empty() || stages.back().first != name) {
                    stages.emplace_back(name, Steady::now());
                }
            }
        }
    });
    loop.run(photos->restore(), 20s);
    loop.runUntil([] { return false; }, 300ms);
    states = 0;

    const double idleMB = statusMB("VmRSS");
    const double idleHeapMB = heapInUseMB();
    resetPeak();
    const double processorBefore = processorSeconds(RUSAGE_SELF);
    at = Steady::now();
    loop.run(hub->enqueue({media}), 600s);
    const double addSeconds = secondsSince(at);
    const bool reviewed = loop.runUntil([&] { return !reviewing && items >= std::size_t(files); }, 600s);
    const double reviewSeconds = secondsSince(at);
    const double reviewProcessor = processorSeconds(RUSAGE_SELF) - processorBefore;
    const double peakMB = statusMB("VmHWM");
    if (!reviewed) {
        fail("the review did not end with an item per file: " + std::to_string(items));
    }

    // The queue's file once the debounced save of the review's end has been written, and the
    // resident size once the settled hub has handed back what the review no longer holds.
    const auto soon = std::chrono::seconds(std::min(5, afterSeconds));
    loop.runUntil([] { return false; }, soon);
    const double afterMB = statusMB("VmRSS");
    std::error_code error;
    const double stateMB = double(fs::file_size(statePath, error)) / 1e6;
    // And a minute after the review, as the program sits once a large folder has been handed
    // over: what it then holds is what it keeps.
    loop.runUntil([] { return false; }, std::chrono::seconds(afterSeconds) - soon);
    const double minuteMB = statusMB("VmRSS");
    const double minuteHeapMB = heapInUseMB();

    std::printf(
        "round find=%.6f walk=%.6f review=%.6f add=%.6f processor=%.6f states=%zu idle=%.3f peak=%.3f "
        "after=%.3f minute=%.3f idleheap=%.3f minuteheap=%.3f state=%.3f statted=%zu found=%s",
        findSeconds, walkSeconds, reviewSeconds, addSeconds, reviewProcessor, states, idleMB, peakMB, afterMB,
        minuteMB, idleHeapMB, minuteHeapMB, stateMB, statted,
        found.output.substr(0, found.output.find('\n')).c_str());
    for (std::size_t i = 0; i < stages.size(); ++i) {
        std::printf(" %s=%.6f", stages[i].first.c_str(),
                    std::chrono::duration<double>(stages[i].second - at).count());
    }
    std::printf("\n");
    std::fflush(stdout);
    // The stack's debounced stores may still be asleep on the continuous clock; nothing of the
    // run needs tearing down in order, and the parent removes the folder.
    std::_Exit(0);
}

struct Round {
    std::map<std::string, double> figures;
    std::string found;
};

Round parseRound(const std::string& output) {
    const auto start = output.find("round ");
    if (start == std::string::npos) {
        fail("a round printed no figures:\n" + output);
    }
    Round round;
    std::istringstream fields(output.substr(start + 6, output.find('\n', start) - start - 6));
    for (std::string field; fields >> field;) {
        const auto equals = field.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = field.substr(0, equals);
        if (key == "found") {
            round.found = field.substr(equals + 1);
        } else {
            round.figures[key] = std::strtod(field.c_str() + equals + 1, nullptr);
        }
    }
    return round;
}

} // namespace

int main(int argc, char** argv) {
    // As the program's main does: the resident size measured is the program's.
    korvane::limitAllocatorRetention();
    if (argc == 6 && std::string_view(argv[1]) == "--round") {
        return runRound(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    }
    int files = 100000;
    int rounds = 5;
    int after = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.starts_with("--rounds=")) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
        } else if (arg.starts_with("--after=")) {
            after = std::max(1, std::atoi(argv[i] + 8));
        } else {
            files = std::atoi(argv[i]);
        }
    }

    korvane::testing::TemporaryDirectory folder;
    const std::string media = folder.path() + "/Pictures/Large";
    fs::create_directories(media);
    // A file takes at most 65,000 links on ext4: one original for every 50,000 names.
    std::vector<std::string> originals;
    for (int i = 0; i < files; ++i) {
        if (i % 50000 == 0) {
            originals.push_back(korvane::testing::makeNoiseJPEG(
                folder.path(), "original-" + std::to_string(originals.size()) + ".jpg", 16,
                "2024:05:01 10:00:00"));
        }
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%06d.jpg", i);
        if (::link(originals.back().c_str(), (media + name).c_str()) != 0) {
            fail("could not link " + media + name);
        }
    }

    std::vector<Round> results;
    for (int round = 0; round < rounds; ++round) {
        const auto ran = korvane::testing::runCommand(
            {"/proc/self/exe", "--round", media, folder.path(), std::to_string(files), std::to_string(after)},
            {}, std::chrono::seconds(900));
        if (ran.exitCode != 0) {
            fail("round " + std::to_string(round + 1) + " failed:\n" + ran.output);
        }
        results.push_back(parseRound(ran.output));
    }
    const auto all = [&](const std::string& key) {
        std::vector<double> values;
        for (const Round& round : results) {
            values.push_back(round.figures.at(key));
        }
        return values;
    };
    std::vector<double> ratios;
    for (const Round& round : results) {
        ratios.push_back(round.figures.at("review") / round.figures.at("walk"));
    }

    std::printf("review of a folder of %d photos, %d rounds, each in a process of its own\n", files, rounds);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& f = results[i].figures;
        std::printf(
            "  round %zu: walk %.3f s, review %.3f s (%.1f x; scanning from %.3f, metadata from %.3f, "
            "preflight from %.3f), processor %.2f s, peak %.0f MB, %.0f MB %d s after\n",
            i + 1, f.at("walk"), f.at("review"), ratios[i], f.contains("scanning") ? f.at("scanning") : 0.0,
            f.contains("metadata") ? f.at("metadata") : 0.0,
            f.contains("preflight") ? f.at("preflight") : 0.0, f.at("processor"), f.at("peak"),
            f.at("minute"), after);
    }
    const auto& first = results.front();
    std::printf("\n| | min s | median s |\n|---|---|---|\n");
    std::printf("| find DIR -type f \\| wc -l (%s files) | %.3f | %.3f |\n", first.found.c_str(),
                minimumOf(all("find")), medianOf(all("find")));
    std::printf("| nftw + lstat of every file (%.0f files) | %.3f | %.3f |\n", first.figures.at("statted"),
                minimumOf(all("walk")), medianOf(all("walk")));
    std::printf("| review (add until reviewed) | %.3f | %.3f |\n\n", minimumOf(all("review")),
                medianOf(all("review")));
    std::printf("review ÷ the same round's stat walk: median %.2f, lowest %.2f, highest %.2f (goal ≤ 3)\n",
                medianOf(ratios), minimumOf(ratios), maximumOf(ratios));
    std::printf(
        "resident size: idle %.0f MB; peak during the review %.0f MB median, %.0f MB highest (goal < 300); "
        "%d s after it %.0f MB median; %d s after it %.0f MB median, %.0f MB highest (goal ≤ 150)\n",
        medianOf(all("idle")), medianOf(all("peak")), maximumOf(all("peak")), std::min(5, after),
        medianOf(all("after")), after, medianOf(all("minute")), maximumOf(all("minute")));
    std::printf("allocated and not freed: idle %.1f MB; %d s after the review %.1f MB median\n",
                medianOf(all("idleheap")), after, medianOf(all("minuteheap")));
    std::printf("upload-state.json %.1f MB (%.0f bytes a task)\n", first.figures.at("state"),
                first.figures.at("state") * 1e6 / files);
    std::fflush(stdout);
    std::error_code error;
    fs::remove_all(folder.path(), error);
    return 0;
}
