/*
 * Drives the local photo catalog service end to end against a real database file and real photo
 * files in a temporary folder, while metadata reads, renders, uploads and time are replaced by
 * controllable hooks. The fixture builds one service from a set of dependency callbacks that write
 * what they see into fixture members, and the tests compare those members, the service's state and
 * its log with what should have happened. Work runs partly on the test's loop and partly on worker
 * threads, so tests hold workers back with promises and poll with a bound until a state is
 * reached. Two tests build a second service with its own database where read order or single
 * photos must be controlled, and the last test exercises the render slots alone.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/Task.h"
#include "Imaging/ImageSource.h"
#include "KorvaneApp/Catalog/LocalCatalogLive.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/Catalog/LocalPhotoMetadata.h"
#include "KorvaneApp/Catalog/LocalRenderGate.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace korvane;
namespace fixtures = korvane::testing;
using fixtures::RecordedRequest;
using fixtures::ScriptedResponse;

namespace {

// Rethrows the stored exception to get at its message, since an exception_ptr cannot be inspected
// directly. Tests compare the text with the one a user would see.
std::string failureText(const std::exception_ptr& failure) {
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    // Reached only for a null pointer, so a call that unexpectedly succeeded shows up as a
    // readable mismatch instead of a crash.
    return "(no failure)";
}

// The stream is closed when the function returns, so the bytes are in the file before a scan
// starts. An existing file of that name is replaced.
void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Takes the client keys out of the GraphQL variables in the order they were sent. The length of
// the result is therefore the size of one presence batch.
std::vector<std::string> identitiesAsked(const RecordedRequest& request) {
    std::vector<std::string> keys;
    const OrderedJSON body = OrderedJSON::parse(std::string_view(request.body));
    for (const OrderedJSON& identity : *body.member("variables")->member("identities")->arrayValue()) {
        keys.push_back(*identity.member("clientKey")->stringValue());
    }
    return keys;
}

// The service over a real catalog file in a temporary folder, on the test's GUI thread and
// manual clock, with the loopback API server of the fixture behind its duplicate check.
struct LocalCatalogServiceTest : fixtures::SignedInServiceTest {
    // Time stands still unless a test advances it, so throttles and delays fire exactly when a
    // test says. The loop belongs to the base fixture and so exists before this member is
    // initialised.
    ManualClock clock{loop.settler()};
    fixtures::TemporaryDirectory folder;
    // Built from the folder above, so it has to stay declared after it.
    std::string photos = folder / "photos";
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    std::optional<std::string> account;
    // Guards the list of reads below, because metadata is read on worker threads while the test
    // thread looks at the list.
    std::mutex readLock;
    std::vector<std::string> reads;
    // When set, every metadata read waits for it first.
    std::shared_future<void> readGate;
    fixtures::LocalRenderGate renders;
    // One inner list for each accepted enqueue call, so tests can tell two calls from one call
    // with more paths.
    std::vector<std::vector<std::string>> enqueued;
    std::vector<std::pair<std::string, std::string>> presented;
    std::vector<UploadItem> uploads;
    std::map<std::string, std::string> uploadPaths;
    // Counts look-ups of an upload's local path. It shows whether a reconcile pass handled a
    // result again or recognised it as done.
    int pathQuestions = 0;
    std::function<Async<void>(std::vector<std::string>, std::optional<std::vector<std::string>>)> enqueue;
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<LocalCatalogService> service;

    // The callbacks capture this fixture and read its members at call time, which lets a test
    // change the account, gate or uploads after the service exists. It also means the service must
    // be finished with before the fixture goes.
    void SetUp() override {
        SignedInServiceTest::SetUp();
        std::filesystem::create_directories(photos);
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        LocalCatalogService::Dependencies d;
        d.databasePath = folder / "local-catalog.sqlite";
        d.previewDirectory = folder / "local-previews";
        d.metadataConcurrency = 4;
        // Stands in for the metadata reader and picks its behaviour by file name prefix, so a test
        // chooses the outcome by naming a photo.
        d.readMetadata = [this](const std::string& path, const std::string& extension) {
            {
                // The path is recorded before the gate and before any failure. A blocked read is
                // thus already visible to the test, and a corrupt photo still counts as read.
                std::lock_guard lock(readLock);
                reads.push_back(path);
            }
            // Waits outside the lock. Waiting with it held would block the other readers and also
            // the test thread, which takes the same lock to see how far the reads have come.
            if (readGate.valid()) {
                readGate.wait();
            }
            // Photos named "t…" carry a capture time; the catalog never needs more of them here.
            LocalPhotoMetadata m;
            const std::string name = path.substr(path.rfind('/') + 1);
            if (name.starts_with("t")) {
                m.capturedAt = "2024-05-01T10:00:00.000000Z";
            }
            // These files hold genuine image data and go through the real reader, which gives the
            // preview tests true dimensions and orientation.
            if (name.starts_with("real")) {
                return readPhotoMetadata(path, extension);
            }
            if (name.starts_with("corrupt")) {
                throw LocalCatalogError("The photo's metadata could not be read");
            }
            return m;
        };
        d.renderPreview = [this](const std::string& path, bool isRaw, int maxPixelSize) {
            return renders.render(path, isRaw, maxPixelSize);
        };
        d.account = [this] { return account; };
        d.existingUploads = LocalCatalogLive::existingUploads(network);
        // The paths are copied into the hook and moved into the record only afterwards, so the
        // record is complete whether or not a hook is set.
        d.enqueue = [this](std::vector<std::string> paths,
                           std::optional<std::vector<std::string>> roots) -> Async<void> {
            if (enqueue) {
                co_await enqueue(paths, roots);
            }
            enqueued.push_back(std::move(paths));
        };
        d.uploadItems = [this] { return uploads; };
        d.localPath = [this](std::string id) -> Async<std::optional<std::string>> {
            ++pathQuestions;
            auto found = uploadPaths.find(id);
            co_return found == uploadPaths.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        d.previewTemporaryDirectory = folder / "viewer";
        d.presentPreview = [this](std::string path, std::string title) -> Async<bool> {
            presented.emplace_back(path, title);
            co_return true;
        };
        // Logs into memory as JSON lines. The child name comes back as the "component" field of
        // each record, which the presence test checks.
        d.logger = std::make_shared<KorvaneLogger>(LogLevel::info, OrderedJSON::Object{},
                                                   std::vector<std::string>{}, log)
                       ->child("local-catalog");
        d.clock = &clock;
        // Gives two render slots, the number the slot counts in the preview test start from and
        // return to.
        d.processors = 2;
        service = LocalCatalogService::make(std::move(d));
    }
    void TearDown() override {
        // A test may have replaced or disposed the service itself; disposing it again here is
        // expected to work. This runs before the base teardown because it still needs the loop.
        if (service) {
            loop.run(service->dispose());
        }
        SignedInServiceTest::TearDown();
    }

    // Returns a copy made under the lock, so the caller can compare it while workers go on adding
    // paths.
    std::vector<std::string> readsSoFar() {
        std::lock_guard lock(readLock);
        return reads;
    }
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const std::string& line : log->lines()) {
            const OrderedJSON record = OrderedJSON::parse(std::string_view(line));
            out.push_back(*record.member("event")->stringValue());
        }
        return out;
    }
    // Later matches overwrite earlier ones, so after several scans this is the newest record of
    // that event. Without a match a default value comes back.
    OrderedJSON lastRecord(const std::string& event) {
        OrderedJSON found;
        for (const std::string& line : log->lines()) {
            OrderedJSON record = OrderedJSON::parse(std::string_view(line));
            if (*record.member("event")->stringValue() == event) {
                found = record;
            }
        }
        return found;
    }
    // One byte per file is enough, since the fake reader does not open these photos and the
    // catalog goes by name, path and file times.
    std::string addPhotos(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            writeFile(photos + "/" + name, "x");
        }
        return photos;
    }
    // The expectation reports a wrong folder count, but the empty check is still needed, because a
    // failed EXPECT does not stop the test and front() on an empty list is undefined.
    std::string onlyFolderId() {
        EXPECT_EQ(service->folders().size(), 1u);
        return service->folders().empty() ? "" : service->folders().front().id;
    }
    // The limit lies well above the largest folder listed this way (470 photos), so one page holds
    // everything.
    LocalCatalogStore::Page page() { return run(service->page(onlyFolderId(), 0, 10000)); }
    // Returns an empty string for a photo the catalog does not list, which tests use to show that
    // a photo was dropped.
    std::string idOf(const std::string& name) {
        for (const auto& image : page().images) {
            if (image.filename == name) {
                return image.id;
            }
        }
        return "";
    }
};

TEST_F(LocalCatalogServiceTest, RescansReadOnlyWhatChangedAndOrphanWhatWentAway) {
    addPhotos({"a.jpg", "b.jpg", "c.jpg", "corrupt.jpg"});
    run(service->addFolder(photos));
    loop.runUntilIdle();
    // Four reads, the corrupt photo among them: its read was tried and is counted as failed while
    // the scan as a whole still completes.
    EXPECT_EQ(readsSoFar().size(), 4u);
    EXPECT_EQ(service->scan().phase, LocalScanPhase::complete);
    EXPECT_EQ(service->scan().total, 4);
    EXPECT_EQ(service->scan().failed, 1);
    const std::string folderId = onlyFolderId();
    EXPECT_EQ(service->selectedFolderId(), folderId);
    // Kept to compare after later scans: an id has to survive a change of its file, as favourites
    // of the remote state such as presence are stored by it.
    const std::string idA = idOf("a.jpg"), idC = idOf("c.jpg");
    ASSERT_FALSE(idA.empty());

    // Emptied between scans, with no scan running, so the next check sees the reads of the second
    // scan alone.
    reads.clear();
    run(service->scanFolder(folderId));
    EXPECT_TRUE(readsSoFar().empty());
    EXPECT_EQ(lastRecord("local.scan.done").member("orphaned")->numberValue(), 0);
    // The corrupt photo is unchanged as well, so it is neither read again nor counted as failed a
    // second time.
    EXPECT_EQ(lastRecord("local.scan.done").member("failed")->numberValue(), 0);

    // A change below a millisecond is a change: read again under the same id.
    struct stat status {};
    ASSERT_EQ(::stat((photos + "/a.jpg").c_str(), &status), 0);
    struct timespec times[2] = {status.st_atim, status.st_mtim};
    // Adds 0.3 ms, so 500000000 ns becomes 500300000 ns. The remainder keeps the field below one
    // second as utimensat demands: 999900000 wraps to 200000, which still differs from the old
    // time.
    times[1].tv_nsec = (times[1].tv_nsec + 300000) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, (photos + "/a.jpg").c_str(), times, 0), 0);
    std::filesystem::remove(photos + "/c.jpg");
    // Written by hand under the name pattern of a cached preview of c.jpg, so the test can see
    // that dropping a photo also removes its previews.
    const std::string previewOfC = folder / "local-previews/" + idC + "-1-512.png";
    std::filesystem::create_directories(folder / "local-previews");
    writeFile(previewOfC, "png");
    run(service->scanFolder(folderId));
    // Only the touched photo is read. The untouched b.jpg and corrupt.jpg are skipped, and c.jpg
    // is gone.
    EXPECT_EQ(readsSoFar(), std::vector<std::string>{photos + "/a.jpg"});
    EXPECT_EQ(idOf("a.jpg"), idA);
    EXPECT_EQ(idOf("c.jpg"), "");
    EXPECT_EQ(lastRecord("local.scan.done").member("orphaned")->numberValue(), 1);
    EXPECT_EQ(page().total, 3);
    // The preview may disappear some time after the scan has ended, so this polls in real time for
    // about half a second at least before giving up.
    for (int i = 0; i < 500 && std::filesystem::exists(previewOfC); ++i) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(std::filesystem::exists(previewOfC));

    // Another scan while one runs fails at once and leaves it be.
    auto first = spawn(loop, [&]() -> Async<void> { co_await service->scanFolder(folderId); });
    // The first scan was spawned and has not finished, so this second one is refused.
    EXPECT_EQ(failureText(loop.failure(service->scanFolder(folderId))),
              "Another folder is already being scanned");
    // Running the first scan to its end shows that the refused one did not disturb it. It also has
    // to end here because its coroutine refers to local variables of this test.
    loop.run(first);
}

// A missing folder is an error of the scan, not a reason to forget the folder or its photos: once
// the folder returns, the same entry becomes available again.
TEST_F(LocalCatalogServiceTest, AFolderThatWentAwayIsMarkedUnavailableUntilItIsBack) {
    addPhotos({"a.jpg"});
    run(service->addFolder(photos));
    const std::string folderId = onlyFolderId();
    // Renamed rather than deleted, so the same photo can be brought back later in the test.
    std::filesystem::rename(photos, folder / "away");
    const std::string failure = failureText(loop.failure(service->scanFolder(folderId)));
    EXPECT_EQ(failure, "ENOENT: no such file or directory, scandir '" + photos + "'");
    // folders() shows the state last loaded, so it is reloaded before the availability flag is
    // checked.
    run(service->reloadState());
    EXPECT_FALSE(service->folders().front().available);
    EXPECT_EQ(service->scan().phase, LocalScanPhase::error);
    // One text reaches the caller, the scan state and the log alike.
    EXPECT_EQ(service->scan().message, failure);
    EXPECT_EQ(*lastRecord("local.scan.failed").member("err")->stringValue(), failure);
    std::filesystem::rename(folder / "away", photos);
    run(service->scanFolder(folderId));
    run(service->reloadState());
    EXPECT_TRUE(service->folders().front().available);
    EXPECT_EQ(page().total, 1);
}

TEST_F(LocalCatalogServiceTest, UploadResultsMarkTheirPhotosPresentOncePerResult) {
    // Pairs of an upload result and whether it proves that the photo is present remotely. A
    // skipped item needs an acknowledgement or the matching error text; the failed row does not
    // count although its text says the photo exists.
    const std::pair<UploadItem, bool> qualifying[] = {
        {UploadItem{.status = UploadItemStatus::success}, true},
        {UploadItem{.status = UploadItemStatus::skipped, .ack = UploadAck::transfer}, true},
        {UploadItem{.status = UploadItemStatus::skipped, .error = "Already in KORVANE"}, true},
        {UploadItem{.status = UploadItemStatus::skipped, .error = "Unsupported file"}, false},
        {UploadItem{.status = UploadItemStatus::failed, .error = "already exists"}, false},
    };
    for (const auto& [item, qualifies] : qualifying) {
        EXPECT_EQ(LocalCatalogService::qualifiesForReconcile(item), qualifies) << item.error.value_or("");
    }
    // Status, acknowledgement and image id joined by bars. The signature identifies a result, so
    // one already applied can be recognised.
    EXPECT_EQ(LocalCatalogService::resultSignature(
                  UploadItem{.status = UploadItemStatus::success, .imageId = 42, .ack = UploadAck::transfer}),
              "success|transfer|42");

    addPhotos({"t1.jpg", "t2.jpg"});
    run(service->addFolder(photos));
    // Set only after the scan, so both photos enter the catalog without a presence check and start
    // as unknown.
    account = "acct";
    service->start();
    loop.runUntilIdle();
    const std::int64_t revision = service->revision();
    // The first result resolves to a photo in the catalog, the second to a path outside it. The
    // second must be passed over without marking anything or failing the pass.
    uploads = {UploadItem{.id = "u1", .status = UploadItemStatus::success, .imageId = 42},
               UploadItem{.id = "u2", .status = UploadItemStatus::success}};
    uploadPaths = {{"u1", photos + "/t1.jpg"}, {"u2", folder / "elsewhere.jpg"}};
    service->scheduleReconcile(uploads);
    // A change of the queue while the pass runs: one more pass, a second later.
    service->scheduleReconcile(uploads);
    loop.runUntilIdle();
    // The pass finishes partly on workers, so the test alternates real sleeps with loop turns
    // until the revision moves, and gives up after 200 rounds.
    for (int i = 0; i < 200 && service->revision() == revision; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loop.runUntilIdle();
    }
    // One step for the whole pass, not one for each result, so screens watching the revision
    // refresh once.
    EXPECT_EQ(service->revision(), revision + 1);
    const auto marked = run(service->detail(idOf("t1.jpg")));
    EXPECT_EQ(marked.image.remoteStatus, LocalRemoteStatus::present);
    EXPECT_EQ(marked.image.remoteImageId, 42);
    EXPECT_EQ(run(service->detail(idOf("t2.jpg"))).image.remoteStatus, LocalRemoteStatus::unknown);
    // One path look-up for each of the two results, even though reconciling was scheduled twice.
    EXPECT_EQ(pathQuestions, 2);
    // Releases the follow-up pass. The fifty rounds below give it real time to run, as there is no
    // change to wait for when it rightly does nothing.
    clock.advance(std::chrono::seconds(1));
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loop.runUntilIdle();
    }
    // The second pass finds both results applied already.
    EXPECT_EQ(pathQuestions, 2);
    EXPECT_EQ(service->revision(), revision + 1);
}

// The order traced: ta and tB share a capture time in 2024 and come first, by name ignoring case.
// Then come z at 3000, c and d both at 2000 by name, and e at 1000.
TEST_F(LocalCatalogServiceTest, OneReaderAtATimeReadsInTheOrderTheGridLists) {
    // Newest first, by capture time where the quick read finds one, else by the file's time;
    // the same second by name in any case. Made in yet another order.
    const std::vector<std::pair<std::string, std::time_t>> made{
        {"e.jpg", 1000}, {"d.jpg", 2000}, {"tB.jpg", 10}, {"c.png", 2000}, {"ta.jpg", 20}};
    std::filesystem::create_directories(photos + "/sub");
    for (const auto& [name, seconds] : made) {
        writeFile(photos + "/" + name, "x");
    }
    writeFile(photos + "/sub/z.jpg", "x");
    // Sets access and modification time to whole seconds. Photos meant to tie therefore really
    // tie, with no leftover nanoseconds deciding the order.
    const auto touch = [](const std::string& path, std::time_t seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    for (const auto& [name, seconds] : made) {
        touch(photos + "/" + name, seconds);
    }
    touch(photos + "/sub/z.jpg", 3000);
    auto single = [&] {
        LocalCatalogService::Dependencies deps;
        deps.databasePath = folder / "single.sqlite";
        deps.previewDirectory = folder / "single-previews";
        // With a single reader the order of the recorded reads is the order in which the scan
        // asked for them; several readers would make it depend on thread timing.
        deps.metadataConcurrency = 1;
        deps.readMetadata = [this](const std::string& path, const std::string&) {
            std::lock_guard lock(readLock);
            reads.push_back(path);
            LocalPhotoMetadata m;
            if (path.substr(path.rfind('/') + 1).starts_with("t")) {
                m.capturedAt = "2024-05-01T10:00:00.000000Z";
            }
            return m;
        };
        // The quick read that supplies capture times before the full metadata is read. Without it
        // the scan could sort only by file time and would read the "t" photos last.
        deps.readCaptureTime = [](const std::string& path) -> std::optional<std::string> {
            if (path.substr(path.rfind('/') + 1).starts_with("t")) {
                return "2024-05-01T10:00:00.000000Z";
            }
            return std::nullopt;
        };
        deps.renderPreview = renderLocalPreview;
        deps.account = [] { return std::optional<std::string>(); };
        deps.clock = &clock;
        return LocalCatalogService::make(std::move(deps));
    }();
    run(single->addFolder(photos));
    const std::vector<std::string> expected{photos + "/ta.jpg", photos + "/tB.jpg", photos + "/sub/z.jpg",
                                            photos + "/c.png",  photos + "/d.jpg",  photos + "/e.jpg"};
    EXPECT_EQ(readsSoFar(), expected);
    std::vector<std::string> listed;
    // A page gives only the file name, so the subfolder is put back by hand to make the list
    // comparable with the recorded paths.
    for (const auto& image : run(single->page(single->folders().front().id, 0, 100)).images) {
        listed.push_back(photos + "/" + (image.filename == "z.jpg" ? "sub/z.jpg" : image.filename));
    }
    EXPECT_EQ(listed, expected);
    // The teardown disposes only the fixture's own service, so this extra one must be closed here
    // while its folder and captured references still exist.
    run(single->dispose());
}

TEST_F(LocalCatalogServiceTest, PhotosAreListedAsTheScanWritesThemInTheGridsOrder) {
    // Read four at a time; the newest and the oldest wait until the test has looked.
    addPhotos({"a.jpg", "b.jpg", "old.jpg"});
    // a.jpg is newest and old.jpg oldest, so the grid's order is a, b, old. The gates below hold
    // the first and the last of them.
    const std::pair<const char*, std::time_t> times[] = {{"a.jpg", 3000}, {"b.jpg", 2000}, {"old.jpg", 1000}};
    for (const auto& [name, seconds] : times) {
        const struct timespec stamp[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (photos + "/" + name).c_str(), stamp, 0), 0);
    }
    // Separate gates for the two ends of the list let the test stop the scan at two points: before
    // anything can be written, and after the first two photos.
    std::promise<void> releaseNewest, releaseOldest;
    std::shared_future<void> newest = releaseNewest.get_future().share(),
                             oldest = releaseOldest.get_future().share();
    auto single = [&] {
        LocalCatalogService::Dependencies deps;
        deps.databasePath = folder / "single.sqlite";
        deps.previewDirectory = folder / "single-previews";
        deps.metadataConcurrency = 4;
        // The shared futures are captured by value, so each worker waits on a state that outlives
        // this setup lambda.
        deps.readMetadata = [this, newest, oldest](const std::string& path, const std::string&) {
            {
                std::lock_guard lock(readLock);
                reads.push_back(path);
            }
            if (path.ends_with("/a.jpg")) {
                newest.wait();
            }
            if (path.ends_with("/old.jpg")) {
                oldest.wait();
            }
            return LocalPhotoMetadata{};
        };
        deps.renderPreview = renderLocalPreview;
        deps.account = [] { return std::optional<std::string>(); };
        deps.clock = &clock;
        return LocalCatalogService::make(std::move(deps));
    }();
    auto scan = spawn(loop, [&]() -> Async<void> { co_await single->addFolder(photos); });
    // Reloads first because the folder is added by the running scan and may not be in the loaded
    // state yet; until it is, the listing is empty.
    const auto listed = [&] {
        std::vector<std::string> names;
        run(single->reloadState());
        if (single->folders().empty()) {
            return names;
        }
        for (const auto& image : run(single->page(single->folders().front().id, 0, 100)).images) {
            names.push_back(image.filename);
        }
        return names;
    };
    // Turns the loop between checks so that results from workers can arrive. It stops silently
    // after 4000 rounds of half a millisecond, and the expectations that follow then report the
    // missing state.
    const auto waitFor = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 4000 && !done(); ++i) {
            loop.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    };
    // All three reads have begun, which is possible only because four may run at once.
    waitFor([&] { return readsSoFar().size() == 3; });
    loop.runUntilIdle();
    // Read already, "b.jpg" still waits for the photo above it.
    EXPECT_EQ(listed(), std::vector<std::string>{});
    const std::int64_t revision = single->revision();
    // Lets a.jpg finish. With it b.jpg, already let through, can be written too, while old.jpg
    // still holds the scan open.
    releaseNewest.set_value();
    waitFor([&] { return single->scanProgress().processed == 2; });
    EXPECT_TRUE(single->scan().isActive());
    // The revision moves while the scan is still active, which tells a screen to list the new
    // photos before the end.
    EXPECT_GT(single->revision(), revision);
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    releaseOldest.set_value();
    loop.run(scan);
    EXPECT_EQ(single->scan().phase, LocalScanPhase::complete);
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.jpg", "b.jpg", "old.jpg"}));
    run(single->dispose());
}

// Disposing during a scan counts as a cancellation, not as a failure: the caller gets a
// CancellationError, the state returns to idle and neither outcome is logged.
TEST_F(LocalCatalogServiceTest, ACancelledScanEndsIdleAndUnlogged) {
    addPhotos({"a.jpg", "b.jpg", "c.jpg"});
    std::promise<void> release;
    // Set before the scan starts, so the reads block on the workers until the test lets them go.
    readGate = release.get_future().share();
    auto scan = spawn(loop, [&]() -> Async<void> { co_await service->addFolder(photos); });
    // Waits until at least one worker is inside a read; disposing earlier would test a scan that
    // had not begun reading.
    for (int i = 0; i < 2000 && readsSoFar().empty(); ++i) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_FALSE(readsSoFar().empty());
    EXPECT_EQ(service->scanProgress().phase, LocalScanPhase::extracting);
    // Spawned rather than run to its end, because the reads are still blocked and only this thread
    // can release them.
    auto disposal = spawn(loop, [&]() -> Async<void> { co_await service->dispose(); });
    // Gives the disposal its first turns so the cancellation is in place before the gate opens.
    // Opened first, the scan might simply complete.
    loop.runUntilIdle();
    release.set_value();
    EXPECT_THROW(loop.run(scan), CancellationError);
    loop.run(disposal);
    EXPECT_EQ(service->scan(), LocalScanState::idle());
    const auto logged = events();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "local.scan.failed"), 0);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "local.scan.done"), 0);
    // A closed catalog answers with its own message even for an unknown folder id.
    EXPECT_EQ(failureText(loop.failure(service->page("x", 0, 1))), "The local catalog is closed");
}

// Let go by every screen while its scan reads the photos on the workers: the service keeps
// itself until the scan it was asked for has ended, writes the whole folder, and is then freed
// (nothing it started holds it any longer; under LeakSanitizer nothing of it is left).
TEST_F(LocalCatalogServiceTest, LetGoWhileAScanReadsItFinishesTheScanThenIsFreed) {
    addPhotos({"a.jpg", "b.jpg", "c.jpg"});
    std::promise<void> release;
    readGate = release.get_future().share();
    // Asked without being held: only the service's own work keeps it.
    auto scan = spawn(loop, [catalog = service.get(), path = photos]() -> Async<void> {
        co_await catalog->addFolder(path);
    });
    for (int i = 0; i < 2000 && readsSoFar().empty(); ++i) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Watches the service without owning it, so its release can be noticed after the fixture's
    // pointer is reset.
    std::weak_ptr<LocalCatalogService> held = service;
    service.reset();
    // Opened only after the last outside owner is gone, so the rest of the scan runs on what the
    // service holds of itself.
    release.set_value();
    ASSERT_FALSE(readsSoFar().empty());
    loop.run(scan);
    // The state reload the scan's end asked for reads the catalog on a worker: the service goes
    // once that has ended too.
    EXPECT_TRUE(loop.runUntil([&] { return held.expired(); }, std::chrono::seconds(5)));

    // What the scan wrote is in the catalog file: a new service lists all three photos.
    LocalCatalogService::Dependencies d;
    // The same database file as the first service, so the photos listed below can come only from
    // what the finished scan stored.
    d.databasePath = folder / "local-catalog.sqlite";
    d.previewDirectory = folder / "local-previews";
    d.readMetadata = [](const std::string&, const std::string&) { return LocalPhotoMetadata{}; };
    d.previewTemporaryDirectory = folder / "viewer";
    d.clock = &clock;
    // Placed in the fixture's member so that the teardown disposes it like the first one.
    service = LocalCatalogService::make(std::move(d));
    run(service->reloadState());
    EXPECT_EQ(page().total, 3);
}

// Two views of one scan: scanProgress() follows each report, while scan() changes only when enough
// time has passed or the last photo is done.
TEST_F(LocalCatalogServiceTest, ProgressIsThrottledOnTheMonotonicClock) {
    service->publishScanProgress({LocalScanPhase::extracting, "f", 0, 10, 0, std::nullopt});
    service->publishScanProgress({LocalScanPhase::extracting, "f", 1, 10, 0, std::nullopt});
    // No time has passed since the first report, so the second is held back here and shows only in
    // scanProgress().
    EXPECT_EQ(service->scan().processed, 0);
    EXPECT_EQ(service->scanProgress().processed, 1);
    clock.advance(std::chrono::milliseconds(50));
    service->publishScanProgress({LocalScanPhase::extracting, "f", 2, 10, 0, std::nullopt});
    EXPECT_EQ(service->scan().processed, 0);
    // 50 ms after the published report was too soon; now 110 ms have passed and the next one goes
    // through.
    clock.advance(std::chrono::milliseconds(60));
    service->publishScanProgress({LocalScanPhase::extracting, "f", 3, 10, 0, std::nullopt});
    EXPECT_EQ(service->scan().processed, 3);
    // Published although no time has passed since the last one: 10 of 10 is the final count and
    // must not be lost to the throttle.
    service->publishScanProgress({LocalScanPhase::extracting, "f", 10, 10, 0, std::nullopt});
    EXPECT_EQ(service->scan().processed, 10);
    loop.runUntilIdle();
}

// Only photos with a capture time are asked about. Of 470 photos, the 450 named "t" go out as 200,
// 200 and 50, and the 20 named "u" stay unknown.
TEST_F(LocalCatalogServiceTest, ChecksPresenceInBatchesOf200AndKeepsWhatABrokenCheckStored) {
    std::vector<std::string> names;
    for (int i = 0; i < 450; ++i) {
        names.push_back("t" + std::to_string(1000 + i) + ".jpg");
    }
    // These get no capture time from the fake reader, so they are scanned and listed but not sent
    // to the server.
    for (int i = 0; i < 20; ++i) {
        names.push_back("u" + std::to_string(i) + ".jpg");
    }
    addPhotos(names);
    // Signed out: scanned, never checked.
    run(service->addFolder(photos));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(service->scan().phase, LocalScanPhase::complete);
    const std::string folderId = onlyFolderId();

    std::atomic<int> answered{0};
    server.route("/api/v2/graphql", [&](const RecordedRequest& request) {
        std::string list;
        for (const std::string& key : identitiesAsked(request)) {
            // About half are present, each named twice: the later image id counts.
            if (key.back() % 2 == 1) {
                // Decides by the last character of the key: '1' has the odd code 49 and is left
                // out, '2' has 50 and is reported present. The split depends on the generated ids,
                // so the test does not count on an exact half.
                continue;
            }
            list += std::string(list.empty() ? "" : ",") +
                    R"({"__typename":"ExistingUploadIdentity","clientKey":")" + key + R"(","imageId":1})";
            list += R"(,{"__typename":"ExistingUploadIdentity","clientKey":")" + key + R"(","imageId":2})";
        }
        return ScriptedResponse::json(200, R"({"data":{"existingUploadIdentities":[)" + list + "]}}");
    });
    // Signing in is what makes the check possible; the callback reads this member anew on each
    // call.
    account = "acct";
    const std::int64_t revision = service->revision();
    run(service->refreshPresence(folderId, true));
    std::vector<std::size_t> sizes;
    for (const RecordedRequest& request : server.requests("/api/v2/graphql")) {
        sizes.push_back(identitiesAsked(request).size());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{200, 200, 50}));
    // Three batches stored, yet one step of the revision for the whole check.
    EXPECT_EQ(service->revision(), revision + 1);
    EXPECT_EQ(service->scan().phase, LocalScanPhase::idle);
    // After a successful check the phase is idle but the folder id is kept, unlike the fully reset
    // state after a failed check at the end of this test.
    EXPECT_EQ(service->scan().folderId, folderId);
    int present = 0, available = 0, unknown = 0;
    for (const auto& image : page().images) {
        present += image.remoteStatus == LocalRemoteStatus::present;
        available += image.remoteStatus == LocalRemoteStatus::available;
        unknown += image.remoteStatus == LocalRemoteStatus::unknown;
        if (image.remoteStatus == LocalRemoteStatus::present) {
            EXPECT_EQ(image.remoteImageId, 2);
        }
    }
    EXPECT_EQ(unknown, 20);
    EXPECT_EQ(present + available, 450);
    EXPECT_GT(present, 0);
    // Unknown photos remain eligible for upload just like available ones; only those found present
    // are taken off the 470.
    EXPECT_EQ(service->folders().front().eligibleCount, 470 - present);

    // A second round whose second batch fails: the first batch's answers stay stored.
    server.route("/api/v2/graphql", [&](const RecordedRequest& request) {
        // Numbers the requests of this round from zero, so index 1 is the second batch.
        const int index = answered++;
        if (index == 1) {
            return ScriptedResponse::json(500, R"({"errors":[{"message":"boom"}]})");
        }
        std::string list;
        for (const std::string& key : identitiesAsked(request)) {
            list += std::string(list.empty() ? "" : ",") +
                    R"({"__typename":"ExistingUploadIdentity","clientKey":")" + key + R"(","imageId":9})";
        }
        return ScriptedResponse::json(200, R"({"data":{"existingUploadIdentities":[)" + list + "]}}");
    });
    const auto failure = loop.failure(service->refreshPresence(folderId, true));
    EXPECT_TRUE(failure);
    // The round stops at the failed batch and does not send a further one.
    EXPECT_EQ(answered.load(), 2);
    int nine = 0;
    for (const auto& image : page().images) {
        nine += image.remoteImageId == 9;
    }
    // Exactly the first batch carries the new id 9. Answers are thus stored batch by batch and not
    // rolled back when a later one fails.
    EXPECT_EQ(nine, 200);
    const OrderedJSON record = lastRecord("local.presence.failed");
    ASSERT_TRUE(record.member("folderId"));
    EXPECT_EQ(*record.member("folderId")->stringValue(), folderId);
    EXPECT_EQ(*record.member("component")->stringValue(), "local-catalog");
    EXPECT_EQ(service->scan(), LocalScanState::idle());
}

TEST_F(LocalCatalogServiceTest, QueueingSkipsPresentPhotosAndPassesOnTheQueuesRefusal) {
    addPhotos({"t1.jpg", "t2.jpg", "t3.jpg"});
    run(service->addFolder(photos));
    const std::string folderId = onlyFolderId();
    account = "acct";
    const std::string t2 = idOf("t2.jpg");
    // The client key in a presence answer is the photo's catalog id, so naming t2 marks that photo
    // and leaves the other two available.
    server.route("/api/v2/graphql", [t2](const RecordedRequest&) {
        return ScriptedResponse::json(
            200,
            R"({"data":{"existingUploadIdentities":[{"__typename":"ExistingUploadIdentity","clientKey":")" +
                t2 + R"(","imageId":5}]}})");
    });
    run(service->refreshPresence(folderId, true));

    // Asked for by itself, a present photo is refused with a reason. In a selection or folder, as
    // below, it is left out silently.
    EXPECT_EQ(failureText(loop.failure(service->queueImage(t2))), "This photo is already in Korvane");
    EXPECT_TRUE(enqueued.empty());
    run(service->queueSelection({t2, idOf("t3.jpg")}));
    run(service->queueFolder(folderId));
    ASSERT_EQ(enqueued.size(), 2u);
    EXPECT_EQ(enqueued[0], std::vector<std::string>{photos + "/t3.jpg"});
    EXPECT_EQ(enqueued[1], (std::vector<std::string>{photos + "/t1.jpg", photos + "/t3.jpg"}));
    // Removed from disk without a new scan, so the catalog still lists both photos. Queueing has
    // to notice the missing files itself.
    std::filesystem::remove(photos + "/t1.jpg");
    std::filesystem::remove(photos + "/t3.jpg");
    // t2 is present and the other two files are gone, so nothing remains. The message is the same
    // as for an empty selection.
    EXPECT_EQ(failureText(loop.failure(service->queueFolder(folderId))),
              "There are no eligible local photos to add");
    EXPECT_EQ(failureText(loop.failure(service->queueSelection({}))),
              "There are no eligible local photos to add");
    // A single photo reports its own missing file. Searching backwards from position 0 and getting
    // 0 means "starts with", which leaves the path out of the comparison.
    EXPECT_EQ(failureText(loop.failure(service->queueImage(idOf("t1.jpg"))))
                  .rfind("ENOENT: no such file or directory, access '", 0),
              0u);
}

TEST_F(LocalCatalogServiceTest, AFolderOfMoreThan5000PhotosMeetsTheTransferModelsRefusal) {
    std::vector<std::string> names;
    // One more than the 5,000 items the model takes at a time, so this is the smallest folder that
    // is refused.
    for (int i = 0; i < 5001; ++i) {
        names.push_back("p" + std::to_string(i) + ".jpg");
    }
    addPhotos(names);
    // One small transaction a photo: a few seconds on a busy machine.
    loop.run(service->addFolder(photos), std::chrono::minutes(2));
    // An engine without any callbacks is enough, since the refusal comes before the uploads would
    // need one. The local variable keeps the model alive, because the hook below gets only a weak
    // pointer.
    auto model = TransfersModel::make(TransfersModel::Engine{});
    enqueue = LocalCatalogLive::enqueue(std::weak_ptr<UploadsSource>(model));
    EXPECT_EQ(failureText(loop.failure(service->queueFolder(onlyFolderId()), std::chrono::minutes(1))),
              "Drop the folder instead — up to 5,000 items can be added at a time.");
    // The hook threw before the paths were recorded, so nothing was queued in part.
    EXPECT_TRUE(enqueued.empty());
}

TEST_F(LocalCatalogServiceTest, PreviewsAreTurnedForDisplayButStoredAsRecorded) {
    // Twice as wide as high, so a quarter turn shows in the dimensions alone. The buffer needs 64
    // x 32 x 4 = 8192 bytes for RGBA.
    Bitmap wide{64, 32, Bitmap::Layout::rgba, std::vector<std::uint8_t>(64 * 32 * 4, 200)};
    writeFile(photos + "/real.jpg", *ImageSource::encoded(wide, ImageSource::Encoding::jpeg));
    // Writes EXIF orientation 6, a quarter turn for display, into the file with the exiv2 command
    // line tool. The pixels stay 64 by 32.
    ASSERT_EQ(
        fixtures::runCommand({"exiv2", "-M", "set Exif.Image.Orientation Short 6", photos + "/real.jpg"})
            .exitCode,
        0);
    run(service->addFolder(photos));
    const auto image = page().images.front();
    EXPECT_EQ(image.orientation, 6);
    const Bitmap shown =
        run(service->previewImage(image.gridPreviewURL(), image.orientation, image.width, image.height));
    EXPECT_EQ(std::pair(shown.width, shown.height), std::pair(32, 64));
    // Rebuilds the cache's file name from the photo's id, path and time, to read the stored
    // preview directly and not through the service.
    const std::string cached =
        folder / "local-previews/" +
        LocalPreviewCache::fileName({image.id, image.canonicalPath, image.modifiedAtMs, false}, 512);
    const auto stored = ImageSource::decode(fixtures::readText(cached));
    ASSERT_TRUE(stored);
    // The stored picture is still 64 by 32, so turning happens when it is shown. Storing it turned
    // would turn it twice on the next request.
    EXPECT_EQ(std::pair(stored->width, stored->height), std::pair(64, 32));
    EXPECT_EQ(failureText(loop.failure(service->previewImage("korvane-local://preview/nope", 1, {}, {}))),
              "Unknown local photo");
    // The pair is free slots and waiting requests. Both slots are back, after the successful
    // preview as well as the failed one.
    EXPECT_EQ(run(service->renderSlots()->counts()), std::pair(2, 0));

    // A request cancelled while it waits gives its slot back once it gets one.
    const auto slots = service->renderSlots();
    // The test takes both slots itself, so the next preview request has to queue.
    run(slots->acquire());
    run(slots->acquire());
    auto waiting = spawn(loop, [&]() -> Async<void> {
        co_await service->previewImage(image.gridPreviewURL(), 1, image.width, image.height);
    });
    // Its store look-up runs on a worker first.
    for (int i = 0; i < 2000 && run(slots->counts()) != std::pair(0, 1); ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_EQ(run(slots->counts()), std::pair(0, 1));
    // Cancelled while still queued. It remains in the queue until a slot is handed to it.
    waiting.cancel();
    run(slots->release());
    EXPECT_THROW(loop.run(waiting), CancellationError);
    // The released slot went to the cancelled request, which returned it: one free, none waiting,
    // and the other still held by the test. A slot kept by that request would give 0 here.
    EXPECT_EQ(run(slots->counts()), std::pair(1, 0));
    run(slots->release());
    // With orientation 1 nothing is turned, so the width is 64. That the call completes shows the
    // slots are usable after the cancellation.
    EXPECT_EQ(run(service->previewImage(image.gridPreviewURL(), 1, image.width, image.height)).width, 64);
    EXPECT_EQ(run(slots->counts()), std::pair(2, 0));
}

TEST_F(LocalCatalogServiceTest, TakingTheServiceDownWaitsForTheRendersInFlight) {
    Bitmap picture{48, 24, Bitmap::Layout::rgba, std::vector<std::uint8_t>(48 * 24 * 4, 120)};
    writeFile(photos + "/real.jpg", *ImageSource::encoded(picture, ImageSource::Encoding::jpeg));
    run(service->addFolder(photos));
    const auto image = page().images.front();
    std::promise<void> release;
    // Set after the scan and before the requests, so both renders start and then stop inside the
    // render callback.
    renders.gate = release.get_future().share();
    auto grid = spawn(loop, [&]() -> Async<void> {
        co_await service->previewImage(image.gridPreviewURL(), 1, image.width, image.height);
    });
    auto upright = spawn(loop, [&]() -> Async<void> { co_await service->uprightPNG(image.id); });
    // Both renders must have begun before the take-down starts; one still queued for a slot would
    // test something else. Two slots let them run side by side.
    for (int i = 0; i < 2000 && renders.begun < 2; ++i) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_EQ(renders.begun, 2);

    // The catalog's own closing runs on one of the many free workers: a take-down that left the
    // renders behind ends within these few turns.
    auto disposal = spawn(loop, [&]() -> Async<void> { co_await service->dispose(); });
    // A bounded chance for the disposal to end too early. It cannot simply be run to its end, as
    // the renders it waits for are still gated by this thread.
    for (int i = 0; i < 20 && !disposal.isFinished(); ++i) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(disposal.isFinished());
    release.set_value();
    loop.run(disposal);
    // Disposal returned only after both renders had ended, so no worker is left using the
    // service's files.
    EXPECT_EQ(renders.ended, 2);
    EXPECT_TRUE(grid.isFinished());
    EXPECT_TRUE(upright.isFinished());
    (void)loop.failure(grid);
    (void)loop.failure(upright);
    // A render asked after the take-down says why instead of starting.
    EXPECT_EQ(failureText(loop.failure(service->previewImage(image.gridPreviewURL(), 1, {}, {}))),
              "The local catalog is closed");
}

TEST_F(LocalCatalogServiceTest, TheViewerShowsOnlyTheNewestRequestAndClearsAnEarlierRunsFiles) {
    Bitmap picture{40, 20, Bitmap::Layout::rgba, std::vector<std::uint8_t>(40 * 20 * 4, 90)};
    for (const char* name : {"real-a.jpg", "real-b.jpg"}) {
        writeFile(photos + "/" + name, *ImageSource::encoded(picture, ImageSource::Encoding::jpeg));
    }
    run(service->addFolder(photos));
    const std::string a = idOf("real-a.jpg"), b = idOf("real-b.jpg");
    std::filesystem::create_directories(folder / "viewer");
    // The first name fits the pattern of the viewer's own temporary files and the second does not.
    // Only the first may be cleared away.
    const std::string earlier = folder / "viewer/preview-0123abcd-1.png";
    const std::string unrelated = folder / "viewer/preview-NOT-OURS.png";
    writeFile(earlier, "old");
    writeFile(unrelated, "old");
    // Both files get the same old time, so the name alone explains why one is removed and the
    // other kept.
    struct timespec old[2] = {{946684800, 0}, {946684800, 0}};
    ::utimensat(AT_FDCWD, earlier.c_str(), old, 0);
    ::utimensat(AT_FDCWD, unrelated.c_str(), old, 0);

    const auto viewer = service->nativePreview();
    // All three are spawned before the loop turns. The request for b supersedes the one for a, and
    // the repeated request for b shares the result instead of replacing it.
    auto first = spawn(loop, [&]() -> Async<void> { co_await viewer->preview(a); });
    auto second = spawn(loop, [&]() -> Async<void> { co_await viewer->preview(b); });
    auto again = spawn(loop, [&]() -> Async<void> { co_await viewer->preview(b); });
    const auto superseded = loop.failure(first);
    EXPECT_EQ(failureText(superseded), "The photo changed. Please preview it again.");
    // Callers can recognise being superseded by a check of its own and need not compare the
    // message.
    EXPECT_TRUE(LocalNativePreviewService::isPhotoChanged(superseded));
    loop.run(second);
    loop.run(again);
    // Three requests, one presentation: a was superseded and the two for b were shown once.
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0].second, "real-b.jpg");
    EXPECT_TRUE(ImageSource::decode(fixtures::readText(presented[0].first)));
    EXPECT_FALSE(std::filesystem::exists(earlier));
    EXPECT_TRUE(std::filesystem::exists(unrelated));
    EXPECT_EQ(failureText(loop.failure(viewer->preview("not-an-id"))),
              "This local photo is no longer in the catalog");

    // A preview of this run stays for the next one.
    run(viewer->preview(a));
    EXPECT_EQ(presented.size(), 2u);
    // The clearing at the start concerns files left by an earlier run; what this run presented may
    // still be open in the viewer.
    EXPECT_TRUE(std::filesystem::exists(presented[0].first));
    run(service->dispose());
    // The viewer object is still held here after the service is disposed, and it answers with a
    // message of its own.
    EXPECT_EQ(failureText(loop.failure(viewer->preview(a))), "Preview is no longer available");
}

TEST(LocalRenderSlots, HandsSlotsOverInArrivalOrder) {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    // Three processors give two slots, as the order and counts below show.
    auto slots = std::make_shared<LocalRenderSlots>(LocalRenderSlots::slotsFor(3), loop);
    std::vector<int> order;
    // Keeps the tasks so that those still waiting for a slot stay alive to the end of the test.
    std::vector<Task<void>> holders;
    for (int i = 0; i < 4; ++i) {
        holders.push_back(spawn(loop, [&, i]() -> Async<void> {
            co_await slots->acquire();
            order.push_back(i);
        }));
        // Lets each task reach its acquire before the next is spawned, so the arrival order is
        // certain to be 0, 1, 2, 3.
        loop.runUntilIdle();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    // No slot free and two requests waiting; the order list shows only the two that got in.
    EXPECT_EQ(loop.run(slots->counts()), std::pair(0, 2));
    loop.run(slots->release());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    // The slot passed straight to waiter 2, so the free count stays 0 and only the queue gets
    // shorter.
    EXPECT_EQ(loop.run(slots->counts()), std::pair(0, 1));
    // Together with the release above this makes four, one for each acquire. The first of these
    // lets waiter 3 in and the last two bring the free count back to 2.
    loop.run(slots->release());
    loop.run(slots->release());
    loop.run(slots->release());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(loop.run(slots->counts()), std::pair(2, 0));
    EXPECT_EQ(LocalRenderSlots::slotsFor(8), 4);
    EXPECT_EQ(LocalRenderSlots::slotsFor(16), 6);
}

} // namespace
