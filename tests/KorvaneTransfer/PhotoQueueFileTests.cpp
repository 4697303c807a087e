/*
 * Takes one queue through a series of changes, saves it after each into a state file shared with
 * another program, and compares the file with a reference rebuilt from the file's previous
 * content. The steps share the queue, the store and the file, so each one starts from what the
 * step before left and their order matters. The store's lock timing is given a manual clock and
 * the test's own loop.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneTransfer/photos/PhotoQueueFile.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using korvane::testing::readText;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;

// The other program's file: a task of its own, with a key this program does not know, its
// migration sources and its metadata.
constexpr const char* otherProgramsFile = R"({
  "version": 1,
  "tasks": [
    {
      "status": "queued",
      "id": "theirs-1",
      "batchId": "b0",
      "accountId": "A",
      "path": "~/Pictures/t.jpg",
      "canonicalPath": "/home/ana/Pictures/t.jpg",
      "mtimeMs": 1717171717123.4568,
      "name": "t.jpg",
      "size": 2048,
      "progress": 0,
      "transferredBytes": 0,
      "addedAt": "2024-06-01T08:00:00.000Z",
      "cliAttempts": 3
    }
  ],
  "paused": false,
  "knownHosts": {},
  "migratedFrom": [
    "korvane-desktop-upload-queue-v2"
  ],
  "metadata": {
    "cli": {
      "version": "2.1"
    }
  }
}
)";

// The modification time has a fraction, so its text must come out the same whether it is copied
// from the last save or written anew.
StoredUploadTask queuedPhoto(const std::string& id) {
    return StoredUploadTask(id, "b1", "A", "/photos/" + id + ".jpg", "/photos/" + id + ".jpg",
                            1717171717000.5, id + ".jpg", 8192, UploadItemStatus::queued, std::nullopt,
                            "2024-06-01T08:00:00.000Z", std::nullopt);
}

// The span only points into the text, so the string must outlive it. The loop below keeps the
// file's content in a named local for as long as it is parsed.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A running batch's saves copy the text of every task unchanged since the save before. Over a
// queue changed between saves in every way the engine changes it, each file must be, byte for
// byte, what writing every task afresh from its object writes of the same queue and file.
TEST(PhotoQueueFile, SavesCopyingUnchangedTasksWriteWhatWritingEveryTaskAfreshWrites) {
    TemporaryDirectory dir;
    const std::string path = dir / "home/.korvane/upload-state.json";
    TestLoop loop;
    ManualClock clock{loop.settler()};
    const UploadStateStore store{path, ProperLockfile::Timing{&clock, &loop}};
    // Mode 0700 leaves the directory open to its owner alone.
    POSIX::createDirectories(POSIX::deletingLastPathComponent(path), 0700);
    writeText(path, otherProgramsFile);

    PhotoTaskQueue queue;
    queue.restore({queuedPhoto("ours-1"), queuedPhoto("ours-2"), queuedPhoto("ours-3"), queuedPhoto("ours-4"),
                   queuedPhoto("ours-5")},
                  false);
    // The stamp captures these two by reference, so a step changes what the next save writes
    // simply by assigning them. The expected state goes through the same stamp, which keeps both
    // sides on the same values.
    bool paused = false;
    std::vector<KnownHost> hosts;
    const PhotoQueueFile::Stamp stamp = [&](PortableUploadState& state) {
        state.paused = paused;
        state.knownHosts = hosts;
        state.currentBatchId = "b1";
    };
    // Looks the task up at each use, so no step holds a reference across an add, a removal or a
    // restore.
    const auto task = [&](const std::string& id) -> StoredUploadTask& {
        StoredUploadTask* found = queue.find(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    };

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // Later steps build on earlier ones: "ours-1" must have landed before the ended tasks are
    // removed, and "ours-2" must have failed before it is retried.
    const std::vector<Step> steps = {
        {"the first save, of the other program's file", [] {}},
        {"nothing changed", [] {}},
        {"sending", [&] { task("ours-1").setStatus(UploadItemStatus::uploading); }},
        {"its progress",
         [&] {
             task("ours-1").setProgress(50);
             task("ours-1").setTransferredBytes(4096);
         }},
        {"landed, the next one sending",
         [&] {
             auto& landed = task("ours-1");
             landed.setStatus(UploadItemStatus::success);
             landed.setProgress(100);
             landed.setTransferredBytes(8192);
             landed.setFinishedAt("2024-06-01T08:01:00.000Z");
             landed.setAck(UploadAcknowledgement::transfer);
             task("ours-2").setStatus(UploadItemStatus::uploading);
         }},
        {"confirmed",
         [&] {
             task("ours-1").setImageId(1500);
             task("ours-1").setAck(UploadAcknowledgement::server);
             task("ours-4").setCapturedAt("2024-05-31T16:08:37.000000Z");
         }},
        {"failed with an error",
         [&] {
             task("ours-2").setStatus(UploadItemStatus::failed);
             // The dash and the curly quotes take several bytes each in UTF-8, so this also checks
             // that text beyond ASCII is written alike on both ways.
             task("ours-2").setError("Connection reset — “upload.example”");
         }},
        {"retried",
         [&] {
             task("ours-2").setError(std::nullopt);
             task("ours-2").setStatus(UploadItemStatus::queued);
             task("ours-2").setProgress(0);
         }},
        {"removed", [&] { queue.remove("ours-3"); }},
        {"added", [&] { queue.add(queuedPhoto("ours-6")); }},
        {"replaced by a newer file",
         [&] {
             task("ours-5").setBatchId("b2");
             task("ours-5").setSize(9000);
             task("ours-5").setMtimeMs(1717171800000);
         }},
        {"the ended ones removed",
         [&] {
             queue.removeIf(
                 [](const StoredUploadTask& t) { return t.status() == UploadItemStatus::success; });
         }},
        {"restored in another order, one task twice",
         [&] {
             // By now "ours-1" and "ours-3" are gone, so the list handed back reads ours-6,
             // ours-5, ours-4, ours-2 and then ours-6 again. The reference is built from the
             // queue's own contents, so whatever the queue makes of the repeated task applies to
             // both sides.
             std::vector<StoredUploadTask> stored(queue.begin(), queue.end());
             std::reverse(stored.begin(), stored.end());
             stored.push_back(stored.front());
             queue.restore(std::move(stored), true);
         }},
        {"the other program added a task",
         [&] {
             // A second store on the same path changes the file between two saves. The next save
             // has to carry "theirs-2" along, which it cannot know from its own last write.
             const UploadStateStore other{path, ProperLockfile::Timing{&clock, &loop}};
             loop.run([&] {
                 return other.update(
                     [](PortableUploadState& state) { state.tasks.push_back(queuedPhoto("theirs-2")); });
             });
         }},
        {"paused, a host pinned",
         [&] {
             paused = true;
             hosts = {{"upload.example:22", "SHA256:abc"}};
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Must be read before the save, which replaces the content that the reference is derived
        // from.
        const std::string before = readText(path);
        ASSERT_EQ(
            loop.run([&] { return PhotoQueueFile::save(store, queue, stamp, *KorvaneLogger::silent()); }),
            PhotoSaveScheduler::Outcome::saved);

        // The reference repeats the merge in plain steps: parse the old file, drop the tasks this
        // queue knows, stamp the rest, and put the queue's tasks in front. The other program's
        // tasks therefore stay behind ours, in the order they had.
        PortableUploadState expected = PortableUploadState::read(bytesOf(before), path);
        // Asks for known ids instead of searching the queue's present tasks. After its removal
        // "ours-3" is still in the old file, and if its id did not count as known it would survive
        // there as if it were the other program's.
        std::erase_if(expected.tasks,
                      [&](const StoredUploadTask& t) { return queue.inKnownIDs(t.idView()); });
        stamp(expected);
        expected.tasks.insert(expected.tasks.begin(), queue.begin(), queue.end());
        // Compares the whole file, so the order of keys, the number formats and the foreign keys
        // such as "cliAttempts" all count.
        EXPECT_EQ(readText(path), OrderedJSON::fileData(expected.json()));
    }
}

} // namespace
} // namespace korvane
