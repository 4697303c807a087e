// The built program killed with SIGKILL at many moments of a long photo batch and started again
// each time as a user starts it: at the end every photo is on the server with its bytes, none was
// lost, a photo went twice only where a kill fell after its last byte reached the server and before
// the ledger named it, and no kill left a file the next start could not read.
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/upload/PortableUploadState.h"
#include "KorvaneHome/upload/UploadLedgerLine.h"
#include "ProgramRoadTesting.h"

#include <csignal>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

namespace korvane::endtoend {
namespace {

constexpr int photoCount = 500;
constexpr int leastKills = 32;
constexpr std::uint64_t upstreamBytesPerSecond = 2'000'000;

// What one kill left behind, noted once the program was dead and the service had taken in
// whatever the broken connection still delivered.
struct KillMoment {
    std::string when;
    std::map<std::string, int> landings; // whole landings by file name
    std::set<std::string> ledgerNames;   // the files the ledger names
    bool inBatch = true;                 // photos were still to be sent or to be marked done
};

// What the ledger file says: the names it holds and whether every byte of it is whole lines that
// parse. A kill in the middle of an append must never leave a line the next start trips on.
struct LedgerReading {
    std::set<std::string> names;
    std::vector<std::string> faults;
};

LedgerReading readLedger(const std::string& path) {
    LedgerReading reading;
    const std::string bytes = ProgramDriving::readIfAny(path);
    const auto run = korvane::UploadLedgerLine::parseRun(bytes);
    if (run.consumed != bytes.size()) {
        reading.faults.push_back("the ledger ends inside a line: " + bytes.substr(run.consumed));
    }
    std::map<std::string, std::string> byPath;
    for (const auto& line : run.lines) {
        if (!line) {
            reading.faults.push_back("a ledger line does not parse");
            continue;
        }
        if (const auto* entry = std::get_if<korvane::UploadLedgerEntry>(&line->value)) {
            byPath[entry->path] = entry->name;
        } else if (const auto* removed = std::get_if<korvane::UploadLedgerLine::Removed>(&line->value)) {
            byPath.erase(removed->path);
        }
    }
    for (const auto& [path, name] : byPath) {
        reading.names.insert(name);
    }
    return reading;
}

// The photo queue's file as the next start reads it; an error text when it cannot be read.
std::optional<std::string> unreadableState(const std::string& path, korvane::PortableUploadState* state) {
    if (!fs::exists(path)) {
        return std::nullopt;
    }
    try {
        auto decoded = korvane::PortableUploadState::decode(
            korvane::OrderedJSON::parse(korvane::testing::readText(path)), path);
        if (state) {
            *state = std::move(decoded);
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

struct KillRestartTest : ProgramRoad {
    std::string photos;
    std::vector<std::string> paths;
    std::mt19937 random;

    // 500 photos of some tens of KB, each with a capture time and a name of its own: one picture
    // of noise (which does not compress) copied with a different EXIF capture time.
    void makePhotos() {
        photos = folder / "Pictures/Trip";
        fs::create_directories(photos);
        const std::string seed = folder / "noise.jpg";
        const auto made = runCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "nullsrc=s=192x192,geq=random(1)*255:random(1)*255:128", "-frames:v",
                                      "1", "-q:v", "2", seed});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        for (int i = 0; i < photoCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "trip-%03d.jpg", i);
            const std::string path = photos + "/" + name;
            fs::copy_file(seed, path);
            char taken[32];
            std::snprintf(taken, sizeof taken, "2023:%02d:%02d %02d:%02d:%02d", 1 + i / 168, 1 + i % 28,
                          i % 24, i % 60, (i * 7) % 60);
            korvane::testing::setExifTexts(path, {{"Exif.Photo.DateTimeOriginal", taken}});
            paths.push_back(path);
        }
    }

    std::size_t landedNames() const { return service->landingsByName(Kind::photo).size(); }

    // A lease the killed program held stays until it is 30 s old, as with any upload process
    // that vanished. A user restarting later finds it stale; here its age is set rather than
    // waited out.
    void ageLeftLeases() {
        const fs::path home = folder / ".korvane";
        if (!fs::exists(home)) {
            return;
        }
        for (const auto& entry : fs::directory_iterator(home)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory() && name.ends_with(".lease.lock")) {
                fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - 60s);
            }
        }
    }

    // The state file's tasks by status, for the printed account of each kill.
    static std::string statusCounts(const korvane::PortableUploadState& state) {
        std::map<std::string, int> counts;
        for (const auto& task : state.tasks) {
            ++counts[std::string(korvane::rawValue(task.status()))];
        }
        std::ostringstream text;
        for (const auto& [status, count] : counts) {
            text << status << "=" << count << " ";
        }
        return text.str();
    }

    // Kills the program at once and notes what the service, the ledger and the queue's file then
    // held; both files must read as the next start reads them.
    KillMoment killNow(ChildProcess& program, const std::string& when) {
        ::kill(program.pid(), SIGKILL);
        EXPECT_TRUE(waitForExit(program, 10s).has_value()) << "a killed program did not end";
        settleAfterKill();
        KillMoment moment{.when = when, .landings = service->landingsByName(Kind::photo)};
        const LedgerReading ledger = readLedger(home("upload-ledger.jsonl"));
        for (const std::string& fault : ledger.faults) {
            ADD_FAILURE() << "after the kill " << when << ": " << fault;
        }
        moment.ledgerNames = ledger.names;
        korvane::PortableUploadState state;
        if (auto failed = unreadableState(home("upload-state.json"), &state)) {
            ADD_FAILURE() << "after the kill " << when << " the queue's file reads as: " << *failed;
        }
        moment.inBatch = moment.landings.size() < photoCount || !finished(state);
        for (const char* lock : {"upload-state.json.lock", "upload-ledger.jsonl.lock"}) {
            if (fs::exists(home(lock))) {
                std::cout << "the kill " << when << " left " << lock << std::endl;
            }
        }
        std::cout << "kill " << when << ": " << moment.landings.size() << " landed, ledger names "
                  << moment.ledgerNames.size() << ", queue " << statusCounts(state) << std::endl;
        return moment;
    }

    // Every task sent, or skipped on the ledger's word that this computer sent its file: a hand-over
    // after the ledger recorded deliveries the stored queue lost skips those files, rightly.
    static bool finished(const korvane::PortableUploadState& state) {
        return state.tasks.size() >= photoCount &&
               std::all_of(state.tasks.begin(), state.tasks.end(), [](const korvane::StoredUploadTask& task) {
                   return task.status() == korvane::UploadItemStatus::success ||
                          (task.status() == korvane::UploadItemStatus::skipped && task.ack().has_value());
               });
    }

    // Whether the stored queue holds photos still waiting for the user's start after their review.
    bool queueAwaitsStart() {
        korvane::PortableUploadState state;
        if (unreadableState(home("upload-state.json"), &state)) {
            return false;
        }
        for (const auto& task : state.tasks) {
            if (task.status() == korvane::UploadItemStatus::ready) {
                return true;
            }
        }
        return false;
    }

    // The uploads screen (Ctrl+6, the sidebar's Upload: a restart may open on another screen) and
    // Ctrl+U, as a user presses it once the review has finished, until photos start landing or
    // the stored queue holds none waiting for a start.
    bool startBatch(std::size_t landedBefore, std::chrono::milliseconds limit = 60s) {
        const bool started = waitUntil(
            [&] {
                if (!session.hasTitle("Upload")) {
                    focus("");
                    press("ctrl+6");
                    waitForTitle("Upload", 2s);
                }
                focus("Upload");
                press("ctrl+u");
                const bool landing = service->waitFor(
                    [&](const auto&) { return landedNames() > landedBefore || landedNames() == photoCount; },
                    500ms);
                return landing || !queueAwaitsStart();
            },
            limit);
        if (!started) {
            screenshot("korvane-kill-restart-not-started");
        }
        return started;
    }

    // The folder given to a second `korvane`, as a user drops it on the program, unless the
    // stored queue already holds all of it.
    bool handOver() {
        korvane::PortableUploadState state;
        if (!unreadableState(home("upload-state.json"), &state) && state.tasks.size() >= photoCount) {
            return false;
        }
        ChildProcess& forward = launch({photos});
        EXPECT_EQ(waitForExit(forward), 0) << session.launchLog(session.launchCount() - 1);
        std::cout << "the folder handed over again: the stored queue held " << state.tasks.size() << " photos"
                  << std::endl;
        return true;
    }

    // Just `korvane`, as a user starts it again; its window is up once its start is logged.
    ChildProcess& restart() {
        const std::size_t before = session.starts();
        ChildProcess& program = launch();
        EXPECT_TRUE(session.waitForStart(30s, before)) << "a restart never came up";
        return program;
    }
};

TEST_F(KillRestartTest, KilledAtRandomMomentsOfABatchItLosesNothingAndSendsAgainOnlyWhatTheLedgerMissed) {
    const char* given = std::getenv("KORVANE_KILL_SEED");
    const unsigned seed =
        given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::cout << "kill seed " << seed << " (replay with KORVANE_KILL_SEED=" << seed << ")" << std::endl;
    random.seed(seed);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    // Over loopback a batch of these photos is done in a moment, long before a restart's first
    // ledger write, and kills could only fall before it; on a link of a home connection's speed
    // the batch runs long enough for kills to fall before, between and after the program's writes.
    serve({.sftpUpstreamBytesPerSecond = upstreamBytesPerSecond});
    makePhotos();
    if (HasFatalFailure()) {
        return;
    }
    signInThroughSharedFile();
    ChildProcess* program = &launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << session.programLog();

    std::vector<KillMoment> kills;
    // The first kills fall inside the review of the handed-over folder, at a random moment of it.
    for (int round = 0; round < 2; ++round) {
        handOver();
        const int delay = between(0, 400);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kills.push_back(killNow(*program, "in review after " + std::to_string(delay) + " ms"));
        ageLeftLeases();
        program = &restart();
    }
    // What the restart did not restore of the folder is handed over again, and the batch starts.
    handOver();
    ASSERT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(startBatch(landedNames())) << "never started: " << session.programLog();

    // Then kills at a random count of further landings and a random moment after it, spread so
    // that some fall right after the restart, most in the middle and the last near the end.
    int presses = 0;
    auto killsInBatch = [&] {
        return static_cast<int>(
            std::count_if(kills.begin(), kills.end(), [](const KillMoment& kill) { return kill.inBatch; }));
    };
    while (killsInBatch() < leastKills && (kills.empty() || kills.back().inBatch)) {
        const std::size_t landed = landedNames();
        const int killsLeft = std::max(1, leastKills - killsInBatch());
        const int remaining = photoCount - static_cast<int>(landed);
        const int further = between(0, std::max(1, remaining / killsLeft));
        const int delay = between(0, 40);
        service->waitFor(
            [&](const auto&) { return landedNames() >= std::min<std::size_t>(photoCount, landed + further); },
            10s);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kills.push_back(killNow(*program, "#" + std::to_string(kills.size()) + " after " +
                                              std::to_string(further) + " more landings and " +
                                              std::to_string(delay) + " ms"));
        ageLeftLeases();
        program = &restart();
        // What the restart did not restore is added again, as a user would who finds it missing;
        // a batch that comes back reviewed waits for the user's start.
        const bool handedOver = handOver();
        if (handedOver) {
            waitUntil([&] { return queueAwaitsStart(); }, 5s); // the review's end, saved
        }
        if (handedOver || queueAwaitsStart()) {
            ++presses;
            ASSERT_TRUE(startBatch(landedNames())) << "a restored batch never started again";
        }
        ASSERT_FALSE(HasFatalFailure());
    }

    // The last start finishes the batch by itself.
    ASSERT_TRUE(service->waitFor([&](const auto&) { return landedNames() == photoCount; }, 120s))
        << landedNames() << " of " << photoCount << " landed; " << session.programLog().substr(0, 100000);
    ASSERT_TRUE(waitUntil(
        [&] {
            if (queueAwaitsStart()) {
                startBatch(landedNames(), 1s);
            }
            korvane::PortableUploadState state;
            return !unreadableState(home("upload-state.json"), &state) && finished(state);
        },
        60s))
        << "the queue never finished: " << readIfAny(home("upload-state.json")).substr(0, 20000);
    settleJournal();

    // Every photo is on the server with its bytes, and so is every whole landing of it.
    EXPECT_TRUE(service->landedIdentical(paths, Kind::photo));
    for (const LocalServiceEntry& entry : service->entries(Kind::photo)) {
        if (entry.complete) {
            EXPECT_EQ(korvane::testing::readText(entry.storedPath),
                      korvane::testing::readText(photos + "/" + entry.name))
                << entry.name << " landed with other bytes";
        }
    }

    // The n-th whole landing of a photo needs a kill that found n-1 landings of it and a ledger
    // that did not name it: the one window in which a restart cannot know that it was sent.
    int resends = 0;
    for (const auto& [name, count] : service->landingsByName(Kind::photo)) {
        for (int n = 2; n <= count; ++n) {
            ++resends;
            const bool accounted = std::any_of(kills.begin(), kills.end(), [&](const KillMoment& kill) {
                const auto found = kill.landings.find(name);
                return found != kill.landings.end() && found->second == n - 1 &&
                       !kill.ledgerNames.contains(name);
            });
            std::string seen;
            for (const KillMoment& kill : kills) {
                const auto found = kill.landings.find(name);
                seen += "\n  kill " + kill.when + ": " +
                        std::to_string(found == kill.landings.end() ? 0 : found->second) + " landings, " +
                        (kill.ledgerNames.contains(name) ? "in the ledger" : "not in the ledger");
            }
            EXPECT_TRUE(accounted) << name << " landed " << n << " times, outside a kill's window:" << seen;
        }
    }

    const LedgerReading ledger = readLedger(home("upload-ledger.jsonl"));
    EXPECT_TRUE(ledger.faults.empty()) << ::testing::PrintToString(ledger.faults);
    EXPECT_FALSE(unreadableState(home("upload-state.json"), nullptr).has_value());
    std::cout << "re-sends " << resends << " over " << kills.size() << " kills, " << killsInBatch()
              << " of them inside the batch (Ctrl+U pressed again after " << presses
              << " restarts); the ledger names " << ledger.names.size() << " of " << photoCount << " photos"
              << std::endl;
    EXPECT_GE(killsInBatch(), 30) << "the batch ended before enough kills fell inside it";
}

} // namespace
} // namespace korvane::endtoend
