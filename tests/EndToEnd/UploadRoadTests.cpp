#include "EndToEndTesting.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneHome/config/ConfigStore.h"
#include "Observation/Observable.h"

using namespace korvane;
using namespace korvane::endtoend;

namespace {

using UploadRoadTest = RunFixture;

TEST_F(UploadRoadTest, AFolderLandsWholeOnceAndAddingItAgainSendsNothing) {
    // Names that repeat across subfolders, each photo taken at its own time.
    std::vector<std::string> photos;
    int minute = 0;
    for (const std::string sub : {"Trip", "Trip/Day 2", "Home"}) {
        for (const std::string name : {"IMG_0001.jpg", "IMG_0002.jpg"}) {
            photos.push_back(makeNoiseJPEG(media() + "/" + sub, name, 48,
                                           "2024:05:01 10:" + std::to_string(10 + minute++) + ":30"));
        }
    }
    const std::string preview =
        makeNoiseJPEG(folder.path() + "/previews", "preview.jpg", 32, "2024:05:01 09:00:00");
    photos.push_back(korvane::testing::makeDNG(media() + "/Home", "RAW_0001.dng", preview, 1));
    // Photos of the ISO media kind carry their capture time too, which confirms them.
    const std::vector<std::string> isoMedia{
        korvane::testing::makeEncodedPhoto(media() + "/Trip", "IMG_0003.heic", 48, 32),
        korvane::testing::makeEncodedPhoto(media() + "/Trip", "IMG_0004.avif", 48, 32)};
    for (const std::string& photo : isoMedia) {
        korvane::testing::setExifTexts(photo, {{"Exif.Photo.DateTimeOriginal", "2024:05:01 11:00:00"}});
        photos.push_back(photo);
    }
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
    fs::create_directories(media() + "/Videos");
    for (const std::string name : {"clip-one.mp4", "clip-two.mov"}) {
        korvane::testing::ClipOptions clip{.seconds = 1, .creationTime = "2024-05-01T10:00:00Z"};
        clip.container = name.ends_with(".mov") ? "mov" : "mp4";
        videos.push_back(korvane::testing::makeClip(media() + "/Videos", name, clip));
    }

    start();
    signIn();
    addAndStart({media(), unreadable}, photos.size() + videos.size() + unreadables.size());
    waitUntilSettled();
    service->waitFor([&](const auto&) { return service->landedIdentical(photos, Kind::photo); }, 10s);

    for (const std::string& photo : photos) {
        EXPECT_EQ(service->landingsOf(photo, Kind::photo), 1u) << photo;
    }
    for (const std::string& video : videos) {
        EXPECT_EQ(service->landingsOf(video, Kind::video), 1u) << video;
    }
    for (const std::string& video : videos) {
        std::set<int> parts;
        for (const LocalServiceEntry& entry : service->entries(Kind::part)) {
            if (entry.name == fs::path(video).filename().string()) {
                parts.insert(entry.partNumber);
            }
        }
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
    for (const UploadItem& item : state().items) {
        if (item.name == "IMG_0003.heic" || item.name == "IMG_0004.avif") {
            EXPECT_EQ(item.ack, UploadAck::server) << item.name << " was confirmed by the service";
            EXPECT_TRUE(item.imageId) << item.name;
            EXPECT_FALSE(item.unconfirmed) << item.name;
        }
    }
    for (const LocalServiceEntry& entry : service->entries(Kind::photo)) {
        EXPECT_EQ(std::find(unreadables.begin(), unreadables.end(), entry.name), unreadables.end())
            << entry.name;
    }
    expectNothingUnexpected();

    // The same folder again: nothing new reaches the service.
    const std::size_t photosBefore = count(Kind::photo);
    const std::size_t partsBefore = count(Kind::part);
    const std::size_t videosBefore = count(Kind::video);
    const std::optional<std::string> firstBatch = state().currentBatchId;
    addAndStart({media(), unreadable}, photos.size() + videos.size() + unreadables.size());
    waitUntilSettled();
    // The screen names each file as sent before.
    for (const UploadItem& item : newItems(firstBatch)) {
        if (std::find(unreadables.begin(), unreadables.end(), item.name) == unreadables.end()) {
            EXPECT_EQ(item.skipReason, UploadSkipReason::duplicate)
                << item.name << " " << item.error.value_or("");
        }
    }
    EXPECT_EQ(count(Kind::photo), photosBefore);
    EXPECT_EQ(count(Kind::part), partsBefore);
    EXPECT_EQ(count(Kind::video), videosBefore);
    expectNothingUnexpected();
}

// A finished batch shows what it stored: the account is read again, for the account menu and for
// the uploads' storage line, and the assistant's home takes the batch's photos as the newest.
TEST_F(UploadRoadTest, AFinishedBatchShowsWhatTheAccountStoresNowAndTheHomesNewestPhotos) {
    serve({.videoPartSize = 4096, .seeded = true});
    std::vector<std::string> photos;
    for (int i = 1; i <= 3; ++i) {
        photos.push_back(makeNoiseJPEG(media() + "/Trip", "IMG_700" + std::to_string(i) + ".jpg", 64,
                                       "2024:05:01 10:1" + std::to_string(i) + ":30"));
    }
    std::int64_t sent = 0;
    for (const std::string& photo : photos) {
        sent += static_cast<std::int64_t>(fs::file_size(photo));
    }

    start();
    signIn();
    Observable<std::optional<TobrinHandoff>> handoff;
    auto store = runtime->tobrinStore([&] { return handoff.get(); }, [&] { handoff.set(std::nullopt); });
    ASSERT_TRUE(loop.runUntil([&] { return store->home().hasLoaded(); }, 20s));
    ASSERT_FALSE(store->home().photos().empty()) << "the seeded library";
    const std::string seededNewest = store->home().photos().front().name;
    const std::int64_t usedBefore = runtime->auth()->user()->storageUsedBytes;
    const auto askedForTheAccount = [&] { return service->variablesSent("DesktopCurrentUser").size(); };
    const std::size_t accountAsks = askedForTheAccount();

    addAndStart({media()}, photos.size());
    waitUntilSettled();
    ASSERT_TRUE(loop.runUntil([&] { return runtime->auth()->user()->storageUsedBytes > usedBefore; }, 20s))
        << "the account was not read again after the batch";
    EXPECT_EQ(runtime->auth()->user()->storageUsedBytes, usedBefore + sent);
    EXPECT_EQ(askedForTheAccount(), accountAsks + 1) << "once for the one batch";
    ASSERT_TRUE(loop.runUntil(
        [&] { return state().storage && state().storage->usedBytes == usedBefore + sent; }, 20s))
        << "the storage line kept what the check answered before the photos landed";
    ASSERT_TRUE(loop.runUntil(
        [&] {
            const auto& shown = store->home().photos();
            return !shown.empty() && shown.front().name != seededNewest;
        },
        20s))
        << "the home still offers " << seededNewest;
    const std::string newest = store->home().photos().front().name;
    EXPECT_TRUE(newest.starts_with("IMG_700")) << newest;
    loop.run(store->waitForTasks(), 20s);
    expectNothingUnexpected();
}

// Every camera names its first photo the same: a photo of one name from each of many folders is
// written to one remote path, one after another, and each must reach the service whole with its
// own bytes, none taking the place of the one sent before it.
TEST_F(UploadRoadTest, PhotosOfOneNameFromManyFoldersEachLandOnceWithTheirOwnBytes) {
    fs::create_directories(folder.path() + "/home/data/Korvane");
    korvane::testing::writeText(folder.path() + "/home/data/Korvane/uploads.json",
                                R"({"concurrency":8,"autoStart":false})");
    std::vector<std::string> photos;
    for (int day = 10; day < 34; ++day) {
        photos.push_back(makeNoiseJPEG(media() + "/Day " + std::to_string(day), "IMG_0001.jpg", 48,
                                       "2024:05:01 10:" + std::to_string(day) + ":00"));
    }

    start();
    signIn();
    addAndStart({media()}, photos.size());
    waitUntilSettled();
    service->waitFor([&](const auto&) { return service->landedIdentical(photos, Kind::photo); }, 10s);

    for (const std::string& photo : photos) {
        EXPECT_EQ(service->landingsOf(photo, Kind::photo), 1u) << photo;
    }
    EXPECT_EQ(service->landingsByName(Kind::photo)["IMG_0001.jpg"], int(photos.size()));
    for (const UploadItem& item : state().items) {
        EXPECT_EQ(item.status, UploadItemStatus::success) << item.name << " " << item.error.value_or("");
    }
    expectNothingUnexpected();
}

TEST_F(UploadRoadTest, APhotoSentButNeverConfirmedKeepsItsRowWhenItsFolderIsAddedAgain) {
    // A photo with no capture time: the service has nothing to confirm it by, and the ledger names
    // it as sent from this computer with only its transfer acknowledged.
    const std::string photo = media() + "/IMG_0100.jpg";
    fs::create_directories(media());
    const auto made = korvane::testing::runCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                    "nullsrc=s=48x48,geq=random(1)*255:128:128", "-frames:v",
                                                    "1", "-q:v", "3", photo});
    ASSERT_EQ(made.exitCode, 0) << made.output;

    start();
    signIn();
    addAndStart({media()}, 1);
    waitUntilSettled();
    service->waitFor([&](const auto&) { return service->landedIdentical({photo}, Kind::photo); }, 10s);
    ASSERT_EQ(state().items.size(), 1u);
    EXPECT_EQ(state().items[0].status, UploadItemStatus::success);
    EXPECT_EQ(state().items[0].ack, UploadAck::transfer);
    const std::optional<std::string> firstBatch = state().currentBatchId;

    // The folder again: the ledger skips the file, which is not sent again, and the history still
    // holds the row of the batch that sent it.
    loop.run(model().add({media()}), 60s);
    ASSERT_TRUE(loop.runUntil([&] { return !state().reviewing && !newItems(firstBatch).empty(); }, 60s));
    waitUntilSettled();
    const auto added = newItems(firstBatch);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].status, UploadItemStatus::skipped) << added[0].error.value_or("");
    EXPECT_EQ(service->landingsOf(photo, Kind::photo), 1u);
    int uploaded = 0;
    for (const UploadHistoryGroup& group : state().earlier) {
        uploaded += group.uploaded;
    }
    EXPECT_EQ(uploaded, 1) << "the earlier batch keeps its row of the photo";
    expectNothingUnexpected();
}

// The account's credential revoked on the web: the host refuses the password config.yml holds.
// The program asks the service for a new credential once, stores it in place of the refused one
// (for the command-line tool as well) and the photo lands. When the host refuses the new one too,
// the start ends with the refusal, and nothing more is asked or sent.
TEST_F(UploadRoadTest, ARefusedStoredPasswordIsReplacedOnceAndThePhotoLands) {
    const std::string configPath = folder.path() + "/home/.korvane/config.yml";
    const auto creations = [&] { return service->variablesSent("DesktopCreateSftpCredential").size(); };
    const auto photoIn = [&](const std::string& sub) {
        fs::create_directories(media() + "/" + sub);
        return korvane::testing::makeWhitePNG(media() + "/" + sub, sub + ".png", 0.5);
    };
    const std::string first = photoIn("first");
    const std::string second = photoIn("second");
    const std::string third = photoIn("third");
    start();
    signIn();
    addAndStart({media() + "/first"}, 1);
    waitUntilSettled();
    ASSERT_EQ(service->landingsOf(first, Kind::photo), 1u);
    ASSERT_EQ(creations(), 1u);
    const std::string configBefore = korvane::testing::readText(configPath);
    const auto storedPassword = [&] {
        return ConfigStore(configPath).resolvedEnvironment("default").sftp.value_or(SftpSettings{}).password;
    };
    const std::optional<std::string> refused = storedPassword();
    ASSERT_TRUE(refused && !refused->empty());

    service->changeSFTPPassword();
    addAndStart({media() + "/second"}, 1);
    waitUntilSettled();
    service->waitFor([&](const auto&) { return service->landingsOf(second, Kind::photo) == 1; }, 10s);
    EXPECT_EQ(service->landingsOf(second, Kind::photo), 1u);
    EXPECT_EQ(creations(), 2u);
    const std::optional<std::string> renewed = storedPassword();
    ASSERT_TRUE(renewed && *renewed != *refused);
    // Only the password changed, in its place, as the command-line tool writes it.
    std::string expected = configBefore;
    expected.replace(expected.find(*refused), refused->size(), *renewed);
    EXPECT_EQ(korvane::testing::readText(configPath), expected);

    service->changeSFTPPassword(false);
    addAndStart({media() + "/third"}, 1);
    // The start ends paused, its photo still queued for a later try.
    ASSERT_TRUE(loop.runUntil([&] { return !state().active && state().phase == UploadPhase::paused; }, 60s));
    loop.runUntil([] { return false; }, 200ms);
    EXPECT_EQ(service->landingsOf(third, Kind::photo), 0u);
    EXPECT_EQ(creations(), 3u) << "a new credential was asked for more than once";
    EXPECT_EQ(state().message, "Unable to connect to 127.0.0.1:" + std::to_string(service->sftpPort()));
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
    addAndStart({media()}, photos.size());
    ASSERT_TRUE(loop.runUntil([&] { return count(Kind::photo) >= 3; }, 60s));
    stop();
    const auto landedBeforeRestart = service->entries(Kind::photo);
    // The photos being sent when the run stopped are kept as such in the stored queue: the one
    // sending its bytes, the one before it whose last writes and close were out but not yet
    // answered, and at times the one before that, answered already: the connection reads its
    // answers and the next one's open in one read and carries on with the next one first, so the
    // uploads may hear of the next one's hand-over before they hear of those answers. Any of them
    // may have reached the host whole without its sender hearing so, and those alone may land
    // twice.
    std::set<std::string> inFlight;
    for (const StoredUploadTask& task :
         loop.run(UploadStateStore(KorvaneHomePaths().uploadStatePath()).read()).tasks) {
        if (task.status() == UploadItemStatus::uploading) {
            inFlight.insert(task.name());
        }
    }
    EXPECT_LE(inFlight.size(), 3u) << "one file is sent at a time, and those before it await their answers: "
                                   << ::testing::PrintToString(inFlight);
    EXPECT_LT(landedBeforeRestart.size(), photos.size()) << "the stop fell after the batch";

    // The next run signs in with the stored pair and resumes the stored queue by itself.
    start();
    EXPECT_EQ(runtime->auth()->status(), SignInService::Status::authenticated);
    ASSERT_TRUE(loop.runUntil([&] { return !stack->model->state().items.empty() && settled(); }, 120s));
    // The host may take in the last file a moment after its sender heard it was written.
    service->waitFor([&](const auto&) { return service->landedIdentical(photos, Kind::photo); }, 10s);

    for (const std::string& photo : photos) {
        const std::size_t landings = service->landingsOf(photo, Kind::photo);
        EXPECT_GE(landings, 1u) << photo << " was lost";
        if (!inFlight.contains(fs::path(photo).filename().string())) {
            EXPECT_EQ(landings, 1u) << photo
                                    << " was sent twice; in flight: " << ::testing::PrintToString(inFlight);
        } else {
            EXPECT_LE(landings, 2u) << photo;
        }
    }
    for (const UploadItem& item : state().items) {
        EXPECT_EQ(item.status, UploadItemStatus::success) << item.name << " " << item.error.value_or("");
    }
    expectNothingUnexpected();
}

} // namespace
