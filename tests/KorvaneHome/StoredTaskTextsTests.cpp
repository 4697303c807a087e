#include "KorvaneHome/upload/PortableUploadState.h"
#include "KorvaneHome/upload/StoredTaskTexts.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

StoredUploadTask photo(const std::string& id) {
    return StoredUploadTask(id, "b1", "A", "/photos/" + id + ".jpg", "/photos/" + id + ".jpg",
                            1717171717123.4568, id + ".jpg", 2048, UploadItemStatus::queued, std::nullopt,
                            "2024-06-01T08:00:00.000Z", std::nullopt);
}

std::string fileOf(const PortableUploadState& state, std::span<const StoredUploadTask> leading,
                   StoredTaskTexts* texts = nullptr) {
    std::string text;
    state.writeFileData(
        leading, [&](std::string_view part) { text += part; }, texts);
    return text;
}

// The state's own tasks stand for the other program's, written after the caller's.
PortableUploadState theirs() {
    PortableUploadState state;
    state.tasks.push_back(photo("theirs-1"));
    state.tasks.back().setMember("cliAttempts", OrderedJSON(3));
    state.tasks.push_back(photo("theirs-2"));
    state.paused = true;
    state.knownHosts = {{"upload.example:22", "SHA256:abc"}};
    return state;
}

// One task changed each way a batch, a retry, the review or the other program changes a task:
// after each change the file written with the texts kept from the write before is the file
// written afresh, and the changed task is the only one written again.
TEST(StoredTaskTexts, AWriteCopyingUnchangedTasksWritesWhatAWriteAfreshWrites) {
    struct Change {
        const char* name;
        std::function<void(StoredUploadTask&)> apply;
    };
    const std::vector<Change> changes = {
        {"starts sending", [](StoredUploadTask& t) { t.setStatus(UploadItemStatus::uploading); }},
        {"progress",
         [](StoredUploadTask& t) {
             t.setProgress(42.5);
             t.setTransferredBytes(870.4);
         }},
        {"fails", [](StoredUploadTask& t) { t.setError("Connection reset — “again”\n\u0007"); }},
        {"retried: the error goes",
         [](StoredUploadTask& t) {
             t.setError(std::nullopt);
             t.setStatus(UploadItemStatus::queued);
         }},
        {"lands",
         [](StoredUploadTask& t) {
             t.setStatus(UploadItemStatus::success);
             t.setProgress(100);
             t.setTransferredBytes(2048);
             t.setFinishedAt("2024-06-01T08:01:00.000Z");
             t.setAck(UploadAcknowledgement::transfer);
         }},
        {"confirmed",
         [](StoredUploadTask& t) {
             t.setImageId(1500);
             t.setAck(UploadAcknowledgement::server);
         }},
        {"sent again",
         [](StoredUploadTask& t) {
             t.setAck(std::nullopt);
             t.setImageId(std::nullopt);
             t.setFinishedAt(std::nullopt);
             t.setStatus(UploadItemStatus::interrupted);
         }},
        {"capture time and endpoint",
         [](StoredUploadTask& t) {
             t.setCapturedAt("2024-05-31T16:08:37.000000Z");
             t.setEndpoint("upload.example:22");
         }},
        {"replaced by a newer file",
         [](StoredUploadTask& t) {
             t.setBatchId("b2");
             t.setCanonicalPath("/photos/elsewhere.jpg");
             t.setSize(4096);
             t.setMtimeMs(1717171800000);
         }},
        {"a key of the other program's",
         [](StoredUploadTask& t) { t.setMember("cliAttempts", OrderedJSON(4)); }},
        {"a known key of another type",
         [](StoredUploadTask& t) { t.setMember("progress", OrderedJSON("half")); }},
        {"the known key typed again", [](StoredUploadTask& t) { t.setMember("progress", OrderedJSON(7)); }},
        {"a key that may be an array index, written first",
         [](StoredUploadTask& t) { t.setMember("0", OrderedJSON(true)); }},
        {"keys removed",
         [](StoredUploadTask& t) {
             t.setMember("0", std::nullopt);
             t.setMember("cliAttempts", std::nullopt);
         }},
        {"set to what it holds", [](StoredUploadTask& t) { t.setStatus(t.status()); }},
    };
    PortableUploadState state = theirs();
    std::vector<StoredUploadTask> ours = {photo("ours-1"), photo("ours-2"), photo("ours-3")};
    StoredTaskTexts texts;
    ASSERT_EQ(fileOf(state, ours, &texts), fileOf(state, ours));
    EXPECT_EQ(texts.copied(), 0u);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // The caller's tasks and the other program's alike.
        for (StoredUploadTask* task : {&ours[1], &state.tasks[0]}) {
            change.apply(*task);
            const std::string afresh = fileOf(state, ours);
            EXPECT_EQ(fileOf(state, ours, &texts), afresh);
            EXPECT_EQ(texts.written(), 5u);
            EXPECT_EQ(texts.copied(), 4u);
        }
    }
    EXPECT_EQ(fileOf(state, ours, &texts), fileOf(state, ours));
    EXPECT_EQ(texts.copied(), 5u);
}

// A text kept under a revision is the text of that task whatever else happens to the tasks and
// the texts: copies changed apart, tasks moved, one task twice in a file, a budget too small for
// all, a write that ended half way.
TEST(StoredTaskTexts, KeptTextsHoldWhateverBecomesOfTheTasks) {
    const PortableUploadState state = theirs();
    struct Case {
        const char* name;
        std::size_t budget;
        // Changes the caller's tasks after the first write; may write through the texts itself.
        std::function<void(std::vector<StoredUploadTask>&, StoredTaskTexts&)> between;
        std::size_t copied; // by the second write
    };
    // Room for the texts of the first two of the caller's tasks, which are all of one length.
    std::string one;
    photo("ours-1").write(one, 2, 2);
    const std::size_t twoTexts = 2 * one.size();
    const auto failedWrite = [&state](std::vector<StoredUploadTask>& ours, StoredTaskTexts& texts) {
        ours[0].setProgress(10);
        EXPECT_THROW(state.writeFileData(
                         ours, [](std::string_view) { throw std::runtime_error("disk full"); }, &texts),
                     std::runtime_error);
    };
    for (const Case& each : {
             Case{"copies changed apart", StoredTaskTexts::defaultBudget,
                  [](std::vector<StoredUploadTask>& ours, StoredTaskTexts&) {
                      ours.push_back(ours[0]);
                      ours.push_back(ours[0]);
                      ours.back().setStatus(UploadItemStatus::skipped);
                  },
                  // the unchanged copy's text is its original's
                  6},
             Case{"moved as the queue grows", StoredTaskTexts::defaultBudget,
                  [](std::vector<StoredUploadTask>& ours, StoredTaskTexts&) {
                      std::vector<StoredUploadTask> moved;
                      for (auto& task : ours) {
                          moved.insert(moved.begin(), std::move(task));
                      }
                      ours = std::move(moved);
                      ours.push_back(photo("ours-new"));
                  },
                  5},
             Case{"one task twice", StoredTaskTexts::defaultBudget,
                  [](std::vector<StoredUploadTask>& ours, StoredTaskTexts& texts) {
                      ours[2].setError("once");
                      ours.push_back(ours[2]);
                      // Written once afresh before the write that copies both.
                      texts.begin();
                      std::string out;
                      texts.write(ours[2], out);
                      texts.end();
                  },
                  2},
             Case{"a budget for two texts", twoTexts, [](std::vector<StoredUploadTask>&, StoredTaskTexts&) {},
                  2},
             Case{"a write that ended half way", StoredTaskTexts::defaultBudget, failedWrite, 5},
         }) {
        SCOPED_TRACE(each.name);
        std::vector<StoredUploadTask> ours = {photo("ours-1"), photo("ours-2"), photo("ours-3")};
        StoredTaskTexts texts(each.budget);
        ASSERT_EQ(fileOf(state, ours, &texts), fileOf(state, ours));
        each.between(ours, texts);
        const std::string afresh = fileOf(state, ours);
        EXPECT_EQ(fileOf(state, ours, &texts), afresh);
        EXPECT_EQ(texts.copied(), each.copied);
        EXPECT_LE(texts.bytes(), each.budget);
        // And once more, every text now kept.
        EXPECT_EQ(fileOf(state, ours, &texts), afresh);
    }
}

} // namespace
} // namespace korvane
