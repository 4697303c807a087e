// The built program on the road a person takes: signed in at its window, handed a folder by a
// second launch, sending it, and honouring what the command-line tool changes in `~/.korvane`
// meanwhile. Judged from the service's journal, the shared files and pictures of the screen.
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "ProgramRoadTesting.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

using namespace korvane::endtoend;
using korvane::UploadItemStatus;

// What the user hands over: photos of every kind the service takes, videos, and a path handed
// over beside the folder whose file is gone by the time the program reads it.
struct Handed {
    std::string root;
    std::vector<std::string> photos;
    std::vector<std::string> videos;
    std::string gone;
};

// `count` distinct noise JPEGs named IMG_0001.jpg onwards in `folder`, of `side` pixels a side,
// made by one ffmpeg run; each taken at its own time on `day`.
std::vector<std::string> noisePhotos(const std::string& folder, int count, int side, int day) {
    fs::create_directories(folder);
    const auto made = runCommand(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         "nullsrc=s=" + std::to_string(side) + "x" + std::to_string(side) + ",geq=random(1)*255:128:128",
         "-frames:v", std::to_string(count), "-q:v", "3", folder + "/IMG_%04d.jpg"});
    if (made.exitCode != 0) {
        throw std::runtime_error("ffmpeg failed: " + made.output);
    }
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
        char taken[32];
        std::snprintf(taken, sizeof taken, "2024:05:%02d 10:%02d:%02d", day, i / 60, i % 60);
        paths.push_back(folder + "/" + name);
        korvane::testing::setExifTexts(paths.back(), {{"Exif.Photo.DateTimeOriginal", taken}});
    }
    return paths;
}

// A HEIC photo through the imaging wrapper, with its capture time in EXIF as a phone writes it.
std::string heicPhoto(const std::string& folder, const std::string& name) {
    const std::string path = korvane::testing::makeEncodedPhoto(folder, name, 48, 32);
    korvane::testing::setExifTexts(path, {{"Exif.Photo.DateTimeOriginal", "2024:05:02 12:00:00"}});
    return path;
}

struct UserRoad : ProgramRoad {

    // 198 JPEGs in four subfolders whose names repeat from one to the next, a RAW and a HEIC:
    // 200 photos; three short videos; and the gone path.
    Handed handedBatch() {
        Handed handed{.root = folder / "Pictures/Trip"};
        for (int day = 1; day <= 4; ++day) {
            auto made = noisePhotos(handed.root + "/Day " + std::to_string(day), day <= 2 ? 50 : 49,
                                    40 + 60 * day, day);
            handed.photos.insert(handed.photos.end(), made.begin(), made.end());
        }
        const auto preview = noisePhotos(folder / "previews", 1, 64, 9).front();
        handed.photos.push_back(
            korvane::testing::makeDNG(handed.root + "/Day 1", "DSC_0001.dng", preview, 1));
        handed.photos.push_back(heicPhoto(handed.root + "/Day 2", "IMG_0050.heic"));
        fs::create_directories(handed.root + "/Clips");
        // Each of its own width, so that no two have the same bytes.
        int width = 144;
        for (const std::string name : {"clip-1.mp4", "clip-2.mp4", "clip-3.mov"}) {
            korvane::testing::ClipOptions clip{
                .seconds = 2, .width = width += 16, .height = 96, .creationTime = "2024-05-01T10:00:00Z"};
            clip.container = name.ends_with(".mov") ? "mov" : "mp4";
            handed.videos.push_back(korvane::testing::makeClip(handed.root + "/Clips", name, clip));
        }
        handed.gone = folder / "Pictures/IMG_0404.jpg";
        return handed;
    }

    korvane::PortableUploadState uploadState() {
        korvane::TestLoop loop;
        korvane::ScopedMainExecutor main(loop);
        return loop.run(korvane::UploadStateStore(home("upload-state.json")).read());
    }

    // The stored photo queue holds `count` tasks of the batch named last, each sent or set aside.
    bool waitForStoredBatch(std::size_t count, std::chrono::milliseconds limit) {
        return waitUntil(
            [&] {
                const auto state = uploadState();
                std::size_t ofBatch = 0;
                for (const auto& task : state.tasks) {
                    if (task.batchId() != state.currentBatchId.value_or("")) {
                        continue;
                    }
                    ++ofBatch;
                    if (task.status() != UploadItemStatus::success &&
                        task.status() != UploadItemStatus::skipped) {
                        return false;
                    }
                }
                return ofBatch == count;
            },
            limit);
    }

    // Ctrl+U starts the batch once its review has ended (until then it does nothing): pressed
    // until a photo lands.
    bool startBatch() {
        return waitUntil(
            [&] {
                press("ctrl+u");
                return service->waitFor(
                    [](const auto& journal) {
                        return std::any_of(
                            journal.begin(), journal.end(),
                            [](const LocalServiceEntry& entry) { return entry.kind == Kind::photo; });
                    },
                    500ms);
            },
            60s);
    }

    // The command-line tool signs out, as a program of its own; true once the one window shows
    // the sign-in again.
    bool toolSignsOut() {
        const auto cleared =
            runCommand({KORVANE_CREDENTIALS_TOOL, "clear", home("credentials.json"), "default"});
        EXPECT_EQ(cleared.exitCode, 0) << cleared.output;
        if (cleared.exitCode != 0) {
            return false;
        }
        return waitUntil(
            [&] {
                const auto titles = windowTitles();
                return titles.size() == 1 && titles.front().starts_with("Korvane");
            },
            30s);
    }

    // Started signed in as the command-line tool left it, at the main screen.
    void launchSignedIn() {
        signInThroughSharedFile();
        launch();
        ASSERT_TRUE(waitForStart());
        ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    }

    // How often the service took in each file whole, by its bytes.
    std::map<std::string, int> landingsByBytes(Kind kind) const {
        std::map<std::string, int> landed;
        for (const LocalServiceEntry& entry : service->landings(kind)) {
            ++landed[korvane::testing::readText(entry.storedPath)];
        }
        return landed;
    }

    std::size_t count(Kind kind) const { return service->entries(kind).size(); }

    // The display's top-level windows that are shown, by id, those that bypass the window manager
    // (tips, menus) too.
    static std::set<std::string> viewableTopLevels() {
        std::set<std::string> ids;
        std::istringstream lines(runCommand({"xwininfo", "-root", "-children"}).output);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find_first_not_of(' ');
            if (at == std::string::npos || at == 0 || line.compare(at, 2, "0x") != 0) {
                continue;
            }
            const std::string id = line.substr(at, line.find(' ', at) - at);
            if (runCommand({"xwininfo", "-id", id}).output.find("IsViewable") != std::string::npos) {
                ids.insert(id);
            }
        }
        return ids;
    }

    // The counts the program logged when the batch ended (sent, confirmed, unconfirmed, failed,
    // skipped), once it has.
    std::optional<korvane::OrderedJSON> batchEnd(const std::string& batchId) {
        const std::string text = session.programLog();
        std::optional<korvane::OrderedJSON> found;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            const std::string_view line(text.data() + at, end - at);
            at = end + 1;
            if (line.find("\"upload.batch.done\"") == std::string_view::npos) {
                continue;
            }
            try {
                const auto entry = korvane::OrderedJSON::parse(line);
                const auto* upload = entry.member("upload");
                const auto* id = upload ? upload->member("batchId") : nullptr;
                if (id && id->stringValue() && *id->stringValue() == batchId) {
                    found = *upload;
                }
            } catch (const std::exception&) {
            }
        }
        return found;
    }
};

double number(const korvane::OrderedJSON& object, const char* key) {
    const auto* member = object.member(key);
    return member && member->numberValue() ? *member->numberValue() : -1;
}

struct NewUserRoad : UserRoad, ::testing::WithParamInterface<const char*> {};

TEST_P(NewUserRoad, SignsInSendsEveryFileOnceNamesTheUnreadableOneAndSendsNothingTheSecondTime) {
    const std::string appearance = GetParam();
    // Small video parts, so that each short video goes in several.
    serve({.videoPartSize = 16 * 1024});
    setAppearance(appearance);
    const Handed handed = handedBatch();

    signInAtTheWindow([&] { settledScreenshot("korvane-road-sign-in-" + appearance); });
    handOver({handed.root, handed.gone});
    settledScreenshot("korvane-road-review-" + appearance);

    ASSERT_TRUE(startBatch()) << "never started: " << log();
    // Taken while it moves, once a good part of the photos is there.
    service->waitFor([&](const auto&) { return count(Kind::photo) >= 60; }, 30s);
    screenshot("korvane-road-sending-" + appearance);
    const std::size_t landedWhenShot = count(Kind::photo);

    ASSERT_TRUE(service->waitFor(
        [&](const auto&) {
            return count(Kind::video) >= handed.videos.size() &&
                   service->landedIdentical(handed.videos, Kind::video) &&
                   landingsByBytes(Kind::photo).size() >= handed.photos.size();
        },
        240s))
        << landingsByBytes(Kind::photo).size() << " photos and " << count(Kind::video) << " videos landed";
    // The gone path stays in the queue as a task of its own beside the photos.
    ASSERT_TRUE(waitForStoredBatch(handed.photos.size() + 1, 60s)) << readIfAny(home("upload-state.json"));
    // Done means the service confirmed every photo it can: all but the RAW, which carries no
    // capture time to confirm it by.
    std::optional<korvane::OrderedJSON> ended;
    ASSERT_TRUE(waitUntil(
        [&] { return (ended = batchEnd(uploadState().currentBatchId.value_or(""))).has_value(); }, 30s));
    EXPECT_EQ(number(*ended, "succeeded"), double(handed.photos.size()));
    EXPECT_EQ(number(*ended, "confirmed"), double(handed.photos.size() - 1));
    EXPECT_EQ(number(*ended, "unconfirmed"), 0);
    EXPECT_EQ(number(*ended, "failed"), 0);
    EXPECT_EQ(number(*ended, "skipped"), 1);
    const QImage done = settledScreenshot("korvane-road-done-" + appearance);
    // Clicks on the group of files not uploaded and on its group of those that cannot be open
    // them: the gone file, named with its reason.
    const auto shown = shownWindows();
    ASSERT_EQ(shown.size(), 1u);
    for (const auto& [x, y] : {std::pair{"381", "331"}, std::pair{"411", "369"}}) {
        EXPECT_EQ(runCommand({"xdotool", "mousemove", "--window", shown.front().first, x, y, "click", "1"})
                      .exitCode,
                  0);
        settledScreenshot("korvane-road-not-uploaded-" + appearance);
    }
    // Its row says why in its tip, shown when the pointer rests on it. The tip is a window of its
    // own, which a picture of the whole display shows black here, so it is taken by itself.
    const auto before = viewableTopLevels();
    EXPECT_EQ(runCommand({"xdotool", "mousemove", "--window", shown.front().first, "600", "413"}).exitCode,
              0);
    std::string tip;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const std::string& id : viewableTopLevels()) {
                if (!before.contains(id)) {
                    tip = id;
                }
            }
            return !tip.empty();
        },
        10s))
        << "no tip came up";
    settledScreenshot("korvane-road-unreadable-" + appearance);
    if (!tip.empty()) {
        const QImage shot = screenshot("korvane-road-unreadable-tip-" + appearance, tip);
        std::set<QRgb> colours;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                colours.insert(shot.pixel(x, y));
            }
        }
        EXPECT_GT(colours.size(), 4u) << "the tip shows no text";
    }
    std::cerr << "photos landed when the sending picture was taken: " << landedWhenShot << " of "
              << handed.photos.size() << "\n";

    const auto photos = landingsByBytes(Kind::photo);
    for (const std::string& path : handed.photos) {
        const auto found = photos.find(korvane::testing::readText(path));
        EXPECT_EQ(found == photos.end() ? 0 : found->second, 1) << path;
    }
    EXPECT_EQ(count(Kind::photo), handed.photos.size()) << "a photo was sent again or cut off";
    const auto videos = landingsByBytes(Kind::video);
    for (const std::string& path : handed.videos) {
        const auto found = videos.find(korvane::testing::readText(path));
        EXPECT_EQ(found == videos.end() ? 0 : found->second, 1) << path;
        std::set<int> parts;
        for (const LocalServiceEntry& entry : service->entries(Kind::part)) {
            if (entry.name == fs::path(path).filename().string()) {
                parts.insert(entry.partNumber);
            }
        }
        EXPECT_GT(parts.size(), 1u) << path << " went in one part";
    }
    bool goneNamed = false;
    for (const auto& task : uploadState().tasks) {
        if (task.name() == "IMG_0404.jpg") {
            goneNamed = true;
            EXPECT_EQ(task.status(), UploadItemStatus::skipped);
            EXPECT_EQ(task.error().value_or(""), "The selected path no longer exists");
        } else {
            EXPECT_EQ(task.status(), UploadItemStatus::success)
                << task.name() << " " << task.error().value_or("");
        }
    }
    EXPECT_TRUE(goneNamed) << "the gone path has no task";
    // Dark windows are mostly dark, light ones mostly light.
    const QColor middle = done.pixelColor(done.width() / 2, done.height() / 2);
    if (appearance == "dark") {
        EXPECT_LT(middle.lightness(), 128);
    } else {
        EXPECT_GT(middle.lightness(), 128);
    }

    // The same folder again: reviewed, it is all already there, and nothing reaches the service.
    const std::size_t photosBefore = count(Kind::photo);
    const std::size_t partsBefore = count(Kind::part);
    const std::size_t videosBefore = count(Kind::video);
    const std::string firstBatch = uploadState().currentBatchId.value_or("");
    handOver({handed.root});
    ASSERT_TRUE(waitUntil([&] { return uploadState().currentBatchId.value_or("") != firstBatch; }, 30s));
    ASSERT_TRUE(waitForStoredBatch(handed.photos.size(), 60s)) << readIfAny(home("upload-state.json"));
    press("ctrl+u");
    settledScreenshot("korvane-road-again-" + appearance);
    // The photo queue sets each file aside as sent before (a file of the finished batch counts as
    // one of its queue there; the screen shows both kinds as already in Korvane).
    for (const auto& task : uploadState().tasks) {
        if (task.batchId() != firstBatch) {
            EXPECT_EQ(task.status(), UploadItemStatus::skipped) << task.name();
            EXPECT_NE(task.error().value_or("").find("already"), std::string::npos)
                << task.name() << ": " << task.error().value_or("");
        }
    }
    EXPECT_EQ(count(Kind::photo), photosBefore);
    EXPECT_EQ(count(Kind::part), partsBefore);
    EXPECT_EQ(count(Kind::video), videosBefore);
}

INSTANTIATE_TEST_SUITE_P(Appearances, NewUserRoad, ::testing::Values("light", "dark"));

TEST_F(UserRoad, PhotosTheToolsLedgerNamesAreNotSentAndItsSignOutSignsTheWindowOut) {
    launchSignedIn();
    if (HasFatalFailure()) {
        return;
    }

    // The tool delivered half of the folder while the program was running.
    const std::string root = folder / "Pictures/Garden";
    const auto photos = noisePhotos(root, 8, 64, 3);
    std::vector<std::string> record{KORVANE_LEDGER_TOOL, "record", home("upload-ledger.jsonl"),
                                    service->apiURL(), "1"};
    record.insert(record.end(), photos.begin(), photos.begin() + 4);
    const auto recorded = runCommand(record);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;

    handOver({root});
    ASSERT_TRUE(startBatch()) << log();
    ASSERT_TRUE(waitForStoredBatch(photos.size(), 60s)) << readIfAny(home("upload-state.json"));
    settledScreenshot("korvane-road-ledger");
    EXPECT_TRUE(service->landedIdentical({photos.begin() + 4, photos.end()}, Kind::photo));
    const auto landed = service->landingsByName(Kind::photo);
    EXPECT_EQ(count(Kind::photo), 4u) << ::testing::PrintToString(landed);
    for (auto at = photos.begin(); at != photos.begin() + 4; ++at) {
        EXPECT_FALSE(landed.contains(fs::path(*at).filename().string())) << *at << " was sent again";
    }

    // The tool signs out: the window goes back to its sign-in.
    EXPECT_TRUE(toolSignsOut()) << ::testing::PrintToString(windowTitles()) << log();
    settledScreenshot("korvane-road-signed-out");
}

// Once the command-line tool has signed out, nothing goes to the service in the account's name:
// no screen's load reaches its API as nobody's, with no bearer. The sign-in's own requests do not
// count (they are how a session starts), nor the map's tiles, which are nobody's.
TEST_F(UserRoad, AfterTheToolSignsOutNothingIsAskedWithoutAToken) {
    launchSignedIn();
    if (HasFatalFailure()) {
        return;
    }
    // The screens that load from the service, each shown once, and the assistant's library open.
    focus(windowTitles().front());
    for (const std::string keys : {"ctrl+2", "ctrl+3", "ctrl+4", "ctrl+5", "ctrl+1", "ctrl+i"}) {
        press(keys);
    }
    settleJournal();
    const std::size_t before = service->journal().size();

    ASSERT_TRUE(toolSignsOut()) << ::testing::PrintToString(windowTitles()) << log();
    // What was under way when the tool signed out, and what the sign-out itself sets off.
    settleJournal();
    const auto journal = service->journal();
    for (std::size_t at = before; at < journal.size(); ++at) {
        const LocalServiceEntry& entry = journal[at];
        if ((entry.kind == Kind::request || entry.kind == Kind::unexpected) && !entry.bearer &&
            entry.path.starts_with("/api/") && !entry.path.starts_with("/api/v1/auth/")) {
            ADD_FAILURE() << "asked without a token after the sign-out: " << entry;
        }
    }
}

TEST_F(UserRoad, AFileWhoseNameIsNotUTF8LandsUnderItsOwnNameWithItsBytes) {
    launchSignedIn();
    if (HasFatalFailure()) {
        return;
    }
    // A Latin-1 name from an old archive: "café.jpg" with its "é" as the one byte E9.
    const std::string made = noisePhotos(folder / "Archive", 1, 64, 3).front();
    const std::string latin1 = folder / "Archive/caf\xe9.jpg";
    fs::rename(made, latin1);
    handOver({latin1});
    ASSERT_TRUE(startBatch()) << log();
    EXPECT_TRUE(waitUntil([&] { return service->landedIdentical({latin1}, Kind::photo); }, 60s))
        << ::testing::PrintToString(service->landingsByName(Kind::photo)) << log();
}

// Small and odd-sized videos: their upload list thumbnails and posters are frames of sizes whose
// rows the scaler does not fill in whole vector blocks, which once broke the program's heap.
TEST_F(UserRoad, SmallVideosOfEveryShapeLandWhole) {
    serve({.videoPartSize = 16 * 1024});
    signInThroughSharedFile();
    ChildProcess& program = launch();
    ASSERT_TRUE(waitForStart());
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    const std::string root = folder / "Movies/Small";
    fs::create_directories(root);
    const korvane::testing::ClipShape shapes[] = {{360, 640, {}, "yuv420p"},
                                                  {300, 200, {}, "yuv420p"},
                                                  {200, 300, {}, "yuv420p"},
                                                  {300, 200, 90, "yuv420p"},
                                                  {201, 301, {}, "yuv444p"}};
    std::vector<std::string> videos;
    for (const auto& shape : shapes) {
        videos.push_back(korvane::testing::makeShapedClip(root, shape, 1));
    }
    handOver({root});
    // Ctrl+U starts the batch once its review has ended: pressed until a part arrives.
    ASSERT_TRUE(waitUntil(
        [&] {
            press("ctrl+u");
            return service->waitFor(
                [](const auto& journal) {
                    return std::any_of(journal.begin(), journal.end(), [](const LocalServiceEntry& entry) {
                        return entry.kind == Kind::part || entry.kind == Kind::video;
                    });
                },
                500ms);
        },
        60s))
        << log();
    ASSERT_TRUE(service->waitFor(
        [&](const auto&) {
            return count(Kind::video) >= videos.size() && service->landedIdentical(videos, Kind::video);
        },
        120s))
        << count(Kind::video) << " videos landed; " << log();
    EXPECT_EQ(landingsByBytes(Kind::video).size(), videos.size());
    // Still running, its one window up, after every thumbnail and poster was made.
    EXPECT_FALSE(program.exited()) << log();
    EXPECT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
    settledScreenshot("korvane-road-small-videos");
}

TEST_F(UserRoad, ASecondProgramWithARuntimeFolderOfItsOwnSendsNothingTheFirstSent) {
    launchSignedIn();
    if (HasFatalFailure()) {
        return;
    }
    const std::string root = folder / "Pictures/Park";
    const auto photos = noisePhotos(root, 6, 64, 7);
    handOver({root});
    ASSERT_TRUE(startBatch()) << log();
    // The queue file names the batch once its start is saved, a moment after the start itself.
    ASSERT_TRUE(
        waitUntil([&] { return batchEnd(uploadState().currentBatchId.value_or("")).has_value(); }, 60s))
        << log();
    EXPECT_TRUE(service->landedIdentical(photos, Kind::photo));

    // Another program on the same home, answering on a runtime folder of its own: a second
    // instance rather than a forwarder to the first.
    const std::string runtime = folder / "run-second";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    environment.set("XDG_RUNTIME_DIR", runtime);
    launch();
    ASSERT_TRUE(session.waitForStart(20s, 1)) << "the second program did not start";
    ASSERT_TRUE(waitForWindowCount(2)) << ::testing::PrintToString(windowTitles());
    const std::size_t sent = count(Kind::photo);
    ChildProcess& forwarder = launch({root});
    ASSERT_EQ(waitForExit(forwarder), 0) << readIfAny(session.launchLog(session.launchCount() - 1));
    // Its review sets every photo aside (the queue both share names them all): its batch ends,
    // with Ctrl+U or without, having sent nothing.
    const auto batchEnds = [&] {
        const std::string text = session.programLog();
        std::size_t found = 0;
        for (std::size_t at = text.find("\"upload.batch.done\""); at != std::string::npos;
             at = text.find("\"upload.batch.done\"", at + 1)) {
            ++found;
        }
        return found;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            press("ctrl+u");
            return batchEnds() >= 2;
        },
        30s))
        << log();
    // The queue both share still holds what the first one sent as sent.
    std::set<std::string> sentInQueue;
    for (const auto& task : uploadState().tasks) {
        EXPECT_TRUE(task.status() == UploadItemStatus::success || task.status() == UploadItemStatus::skipped)
            << task.name() << " " << korvane::rawValue(task.status());
        if (task.status() == UploadItemStatus::success) {
            sentInQueue.insert(task.name());
        }
    }
    EXPECT_EQ(sentInQueue.size(), photos.size());
    EXPECT_FALSE(service->waitFor([&](const auto&) { return count(Kind::photo) > sent; }, 2s))
        << "the second program sent again what the first sent";
    settledScreenshot("korvane-road-second-instance");
}

} // namespace
