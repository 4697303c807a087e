#include "Concurrency/MainActor.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "KorvaneMacApp/App/MacRuntime.h"
#include "KorvaneMacApp/App/TransfersAssembly.h"
#include "KorvaneMacApp/Runtime/MacLogging.h"
#include "KorvaneMacApp/SignIn/MacAuthService.h"
#include "KorvaneMacApp/Uploads/TransfersModel.h"
#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalService.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
using korvane::testing::LocalService;
using korvane::testing::LocalServiceEntry;
using Kind = korvane::testing::LocalServiceEntry::Kind;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A JPEG of noise, so that its size is about what is asked and a transfer of it takes a moment,
// with its capture time in EXIF.
std::string makeNoiseJPEG(const std::string& folder, const std::string& name, int side,
                          const std::string& taken) {
    fs::create_directories(folder);
    const std::string path = folder + "/" + name;
    const auto made = korvane::testing::runCommand(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         "nullsrc=s=" + std::to_string(side) + "x" + std::to_string(side) + ",geq=random(1)*255:128:128",
         "-frames:v", "1", "-q:v", "3", path});
    if (made.exitCode != 0)
        throw std::runtime_error("ffmpeg failed: " + made.output);
    korvane::testing::setExifTexts(path, {{"Exif.Photo.DateTimeOriginal", taken}});
    return path;
}

// The application's run against the local service, on a fresh home and fresh data folders: the
// real service graph and upload stack, on the real clock and thread pool, with this test's loop as
// the main executor.
struct UploadRoadTest : ::testing::Test {
    korvane::testing::TemporaryDirectory folder;
    std::unique_ptr<LocalService> service;
    std::unique_ptr<korvane::testing::EnvironmentVariables> environment;
    TestLoop loop;
    ScopedMainExecutor main{loop};
    std::shared_ptr<KorvaneLogger> logger;
    std::shared_ptr<MacRuntime> runtime;
    std::optional<AssembledTransfers> stack;

    std::string media() const { return folder.path() + "/Pictures"; }

    void SetUp() override {
        if (auto reason = LocalService::unavailableReason())
            GTEST_SKIP() << *reason;
        service = std::make_unique<LocalService>(
            LocalService::Options{.folder = folder.path() + "/service", .videoPartSize = 4096});
        const auto variables = service->environment();
        environment = std::make_unique<korvane::testing::EnvironmentVariables>(
            std::initializer_list<std::pair<std::string, korvane::testing::EnvironmentVariables::Value>>{
                {"HOME", folder.path() + "/home"},
                {"XDG_DATA_HOME", folder.path() + "/home/data"},
                {"XDG_CONFIG_HOME", folder.path() + "/home/config"},
                {"XDG_CACHE_HOME", folder.path() + "/home/cache"},
                {"XDG_RUNTIME_DIR", folder.path() + "/home/run"},
                // No desktop notification or secret store of the machine's own session is reached.
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.path() + "/no-bus"},
                {"KORVANE_API_HOST", variables.at("KORVANE_API_HOST")},
                {"KORVANE_WEB_HOST", variables.at("KORVANE_WEB_HOST")},
                {"KORVANE_SFTP_ENDPOINT", variables.at("KORVANE_SFTP_ENDPOINT")},
                {"KORVANE_LOG_DIR", std::nullopt},
                {"KORVANE_LOG_FILE", std::nullopt},
                {"KORVANE_LOG_LEVEL", std::string("debug")},
                {"KORVANE_LOG_STDERR", std::nullopt},
            });
        fs::create_directories(folder.path() + "/home/run");
        ::chmod((folder.path() + "/home/run").c_str(), 0700);
        KorvaneClient::configure({});
        logger = makeAppLogger(LogLevel::debug, "1.0.0");
    }
    void TearDown() override {
        stop();
        KorvaneClient::configure({});
    }

    void start() {
        MacRuntime::Dependencies dependencies;
        dependencies.makeTransfers = [this](const MacRuntime::TransfersInputs& inputs) {
            stack = makeTransfersModel(inputs);
            return runtimeTransfers(stack->model);
        };
        dependencies.openURL = [](const std::string&) {};
        dependencies.observeActivation = [](std::function<void()>) { return std::function<void()>([] {}); };
        dependencies.scanMemoryCards = [] { return std::vector<MemoryCards::Card>{}; };
        runtime = loop.run(MacRuntime::make(logger, std::move(dependencies)), 20s);
    }
    void stop() {
        if (runtime)
            loop.run(runtime->dispose(), 20s);
        runtime.reset();
        stack.reset();
        loop.runUntilIdle();
    }
    TransfersModel& model() { return *stack->model; }
    const UploadQueueState& state() { return model().state(); }

    void signIn() {
        loop.run(runtime->auth()->signIn(service->email(), service->password()), 20s);
        ASSERT_EQ(runtime->auth()->status(), MacAuthService::Status::authenticated)
            << runtime->auth()->message().value_or("");
    }
    // Every file has landed whole at least once.
    bool landed(const std::vector<std::string>& photos) const {
        return std::all_of(photos.begin(), photos.end(),
                           [&](const std::string& photo) { return landingsOf(photo, Kind::photo) > 0; });
    }
    // Adds the paths, waits for their review and starts the batch.
    void addAndStart(std::vector<std::string> paths) {
        loop.run(model().add(std::move(paths)), 60s);
        ASSERT_TRUE(loop.runUntil([&] { return !state().reviewing; }, 60s));
        loop.run(model().startUpload(), 60s);
    }
    bool settled() {
        const auto& s = state();
        return !s.reviewing && !s.active &&
               std::none_of(s.items.begin(), s.items.end(), [](const UploadItem& item) {
                   return item.status == UploadItemStatus::queued ||
                          item.status == UploadItemStatus::uploading;
               });
    }
    void waitUntilSettled() {
        ASSERT_TRUE(loop.runUntil([&] { return settled(); }, 120s))
            << "phase " << static_cast<int>(state().phase);
        // What is still being written (ledger, queue files) reaches the disk.
        loop.runUntil([] { return false; }, 200ms);
    }

    std::size_t count(Kind kind) const { return service->entries(kind).size(); }
    // The complete landings whose bytes are those of the file.
    std::size_t landingsOf(const std::string& path, Kind kind) const {
        const std::string bytes = korvane::testing::readText(path);
        std::size_t found = 0;
        for (const LocalServiceEntry& entry : service->entries(kind))
            if (entry.name == fs::path(path).filename().string() && (kind != Kind::photo || entry.complete) &&
                korvane::testing::readText(entry.storedPath) == bytes)
                ++found;
        return found;
    }
    void expectNothingUnexpected() const {
        for (const LocalServiceEntry& entry : service->entries(Kind::unexpected))
            ADD_FAILURE() << "unexpected request " << entry.method << " " << entry.path << " "
                          << entry.operation;
    }
};

TEST_F(UploadRoadTest, AFolderLandsWholeOnceAndAddingItAgainSendsNothing) {
    // Names that repeat across subfolders, each photo taken at its own time.
    std::vector<std::string> photos;
    int minute = 0;
    for (const std::string sub : {"Trip", "Trip/Day 2", "Home"})
        for (const std::string name : {"IMG_0001.jpg", "IMG_0002.jpg"}) {
            photos.push_back(makeNoiseJPEG(media() + "/" + sub, name, 48,
                                           "2024:05:01 10:" + std::to_string(10 + minute++) + ":30"));
        }
    const std::string preview =
        makeNoiseJPEG(folder.path() + "/previews", "preview.jpg", 32, "2024:05:01 09:00:00");
    photos.push_back(korvane::testing::makeDNG(media() + "/Home", "RAW_0001.dng", preview, 1));
    // Unreadable: a photo named beside the folder whose file is gone by the time it is read and,
    // where permissions hold (not for root), one inside the folder nobody may read.
    const std::string unreadable = folder.path() + "/IMG_0099.jpg";
    std::vector<std::string> unreadables{"IMG_0099.jpg"};
    if (::geteuid() != 0) {
        const std::string locked =
            makeNoiseJPEG(media() + "/Home", "IMG_0098.jpg", 16, "2024:05:01 09:30:00");
        ::chmod(locked.c_str(), 0);
        unreadables.push_back("IMG_0098.jpg");
    }
    std::vector<std::string> videos;
    for (const std::string name : {"clip-one.mp4", "clip-two.mov"})
        fs::create_directories(media() + "/Videos"),
            videos.push_back(korvane::testing::makeClip(media() + "/Videos", name,
                                                        {.seconds = 1,
                                                         .container = name.ends_with(".mov") ? "mov" : "mp4",
                                                         .creationTime = "2024-05-01T10:00:00Z"}));

    start();
    signIn();
    addAndStart({media(), unreadable});
    waitUntilSettled();
    service->waitFor([&](const auto&) { return landed(photos); }, 10s);

    for (const std::string& photo : photos)
        EXPECT_EQ(landingsOf(photo, Kind::photo), 1u) << photo;
    for (const std::string& video : videos)
        EXPECT_EQ(landingsOf(video, Kind::video), 1u) << video;
    for (const std::string& video : videos) {
        std::set<int> parts;
        for (const LocalServiceEntry& entry : service->entries(Kind::part))
            if (entry.name == fs::path(video).filename().string())
                parts.insert(entry.partNumber);
        EXPECT_GT(parts.size(), 1u) << video << " went in several parts";
    }
    std::set<std::string> named;
    for (const UploadItem& item : state().items) {
        if (std::find(unreadables.begin(), unreadables.end(), item.name) != unreadables.end()) {
            named.insert(item.name);
            EXPECT_EQ(item.skipReason, UploadSkipReason::unreadable) << item.name;
            EXPECT_TRUE(item.error && !item.error->empty()) << "the unreadable file says why";
        } else {
            EXPECT_EQ(item.status, UploadItemStatus::success) << item.name << " " << item.error.value_or("");
        }
    }
    EXPECT_EQ(named.size(), unreadables.size());
    for (const LocalServiceEntry& entry : service->entries(Kind::photo))
        EXPECT_EQ(std::find(unreadables.begin(), unreadables.end(), entry.name), unreadables.end())
            << entry.name;
    expectNothingUnexpected();

    // The same folder again: nothing new reaches the service.
    const std::size_t photosBefore = count(Kind::photo);
    const std::size_t partsBefore = count(Kind::part);
    const std::size_t videosBefore = count(Kind::video);
    addAndStart({media(), unreadable});
    waitUntilSettled();
    EXPECT_EQ(count(Kind::photo), photosBefore);
    EXPECT_EQ(count(Kind::part), partsBefore);
    EXPECT_EQ(count(Kind::video), videosBefore);
    expectNothingUnexpected();
}

TEST_F(UploadRoadTest, ARunStoppedMidBatchIsFinishedByTheNextWithNothingLostOrSentTwice) {
    // One file at a time, so that the stop falls inside the batch.
    fs::create_directories(folder.path() + "/home/data/Korvane");
    korvane::testing::writeText(folder.path() + "/home/data/Korvane/uploads.json",
                                R"({"concurrency":1,"autoStart":false})");
    std::vector<std::string> photos;
    for (int i = 0; i < 24; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        photos.push_back(
            makeNoiseJPEG(media(), "IMG_00" + number + ".jpg", 640, "2024:06:01 08:00:" + number));
    }

    start();
    signIn();
    addAndStart({media()});
    ASSERT_TRUE(loop.runUntil([&] { return count(Kind::photo) >= 3; }, 60s));
    stop();
    const auto landedBeforeRestart = service->entries(Kind::photo);
    // The photo being sent when the run stopped is kept as such in the stored queue; it may have
    // reached the host whole without its sender hearing so, and that one alone may land twice.
    std::set<std::string> inFlight;
    for (const StoredUploadTask& task :
         loop.run(UploadStateStore(KorvaneHomePaths().uploadStatePath()).read()).tasks)
        if (task.status() == UploadItemStatus::uploading)
            inFlight.insert(task.name());
    EXPECT_LE(inFlight.size(), 1u) << "one file is sent at a time";
    EXPECT_LT(landedBeforeRestart.size(), photos.size()) << "the stop fell after the batch";

    // The next run signs in with the stored pair and resumes the stored queue by itself.
    start();
    EXPECT_EQ(runtime->auth()->status(), MacAuthService::Status::authenticated);
    ASSERT_TRUE(loop.runUntil([&] { return !stack->model->state().items.empty() && settled(); }, 120s));
    // The host may take in the last file a moment after its sender heard it was written.
    service->waitFor([&](const auto&) { return landed(photos); }, 10s);

    for (const std::string& photo : photos) {
        const std::size_t landings = landingsOf(photo, Kind::photo);
        EXPECT_GE(landings, 1u) << photo << " was lost";
        if (!inFlight.contains(fs::path(photo).filename().string()))
            EXPECT_EQ(landings, 1u) << photo
                                    << " was sent twice; in flight: " << ::testing::PrintToString(inFlight);
        else
            EXPECT_LE(landings, 2u) << photo;
    }
    for (const UploadItem& item : state().items)
        EXPECT_EQ(item.status, UploadItemStatus::success) << item.name << " " << item.error.value_or("");
    expectNothingUnexpected();
}

} // namespace
