/*
 * Checks how the service's answer about a batch is put to use: which photos are skipped, whether
 * the rest fit into the space left, what is asked beforehand and whose answer is accepted. Tasks
 * come from one small builder and the answers are filled in by hand, so each rule is tried without
 * a network or files. Skipping reaches its tasks through a lookup function, which is why its
 * changes are read back from a map the test owns.
 */
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/photos/PhotoPreflight.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace korvane {
namespace {

using enum UploadItemStatus;

// Path and filename both derive from the id: the photo "named" is called "named.jpg", and the
// filename matches below rely on that.
StoredUploadTask photo(const std::string& id, double size = 10, UploadItemStatus status = ready) {
    return StoredUploadTask(id, "b1", "42", "/p/" + id + ".jpg", "/p/" + id + ".jpg", 0, id + ".jpg", size,
                            status, std::nullopt, "2026-01-01T00:00:00.000Z", std::nullopt);
}

TEST(PhotoPreflight, WhatTheServiceHoldsIsSkippedAndTheSameFileIsRecordedAsDelivered) {
    std::map<std::string, StoredUploadTask> queue;
    // One id for each outcome: "same" is matched by its candidate id, "named" by its filename
    // alone, and "new" by neither.
    for (const char* id : {"same", "named", "new"}) {
        queue.emplace(id, photo(id));
    }
    // Returns null for an id that is no longer in the queue. The id "gone" takes that path
    // although the answer lists it as existing, and it must add nothing to the returned tasks.
    const auto find = [&](const std::string& id) -> StoredUploadTask* {
        auto at = queue.find(id);
        return at == queue.end() ? nullptr : &at->second;
    };
    UploadPreflightResult answer;
    answer.accountId = "42";
    answer.existingCandidateIds = {"same", "gone"};
    // The image id has to travel from this map to the returned task, where 9001 is read back.
    answer.existingImageIds = {{"same", 9001}};
    answer.existingFilenames = {"named.jpg"};
    const std::vector<std::string> ids{"same", "named", "new", "gone"}; // gone: removed meanwhile
    const auto held =
        PhotoPreflight::skipHeld(answer, ids, find, "2026-02-02T00:00:00.000Z", uploadWording());

    // Only the very same photo is the service's record of this file; one that merely shares a
    // name was not sent from here and must not be written to the ledger as delivered.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].id(), "same");
    EXPECT_EQ(held[0].ack(), UploadAcknowledgement::server);
    EXPECT_EQ(held[0].imageId(), std::optional<std::int64_t>(9001));
    const auto& same = queue.at("same");
    EXPECT_EQ(same.status(), skipped);
    EXPECT_EQ(same.error(), std::optional<std::string>(
                                "This photo already exists in Korvane (same filename and capture time)."));
    // The finish time is the text passed to skipHeld, not a clock reading, so it can be compared
    // exactly.
    EXPECT_EQ(same.finishedAt(), std::optional<std::string>("2026-02-02T00:00:00.000Z"));
    const auto& named = queue.at("named");
    EXPECT_EQ(named.status(), skipped);
    EXPECT_EQ(named.error(), std::optional<std::string>("This file already exists in Korvane."));
    EXPECT_NE(named.ack(), UploadAcknowledgement::server);
    EXPECT_EQ(queue.at("new").status(), ready);
    EXPECT_EQ(queue.at("new").error(), std::nullopt);
}

TEST(PhotoPreflight, TheBatchIsRefusedOnlyWhenWhatIsStillToSendExceedsTheSpaceLeft) {
    // An empty note means that the batch fits.
    struct Case {
        const char* name;
        std::int64_t quota;
        std::int64_t used;
        std::set<std::string> setAside;
        std::optional<std::string> note;
    };
    // ready 100 + failed 50 + interrupted 25 need space; the skipped and delivered ones do not.
    const std::vector<StoredUploadTask> batch{
        photo("a", 100),           photo("b", 50, failed),    photo("c", 25, interrupted),
        photo("d", 4000, skipped), photo("e", 4000, success), photo("old", 1000, failed)};
    // The space left is the quota minus what is used. With 1175 and 1000 that is 175, just what
    // the three pending photos need, so equality passes; a quota of 1174 leaves 174 and is
    // refused. With nothing set aside, the failed "old" adds its 1000 bytes and the need becomes
    // 1,175. When more is used than allowed, the remainder is reported as 0 and not as a negative
    // number.
    const std::vector<Case> cases{
        {"room to spare", 10'000, 0, {"old"}, std::nullopt},
        {"exactly enough", 1175, 1000, {"old"}, std::nullopt},
        {"one byte short", 1174, 1000, {"old"}, "This batch needs 175 bytes, but only 174 bytes remain."},
        // An entry an add replaces is sent again as the new one: counting both refused the add.
        {"the replaced entry counted",
         1175,
         1000,
         {},
         "This batch needs 1,175 bytes, but only 175 bytes remain."},
        {"more used than allowed",
         100,
         5000,
         {"old"},
         "This batch needs 175 bytes, but only 0 bytes remain."},
    };
    PhotoPreflight::Batch refs(batch.begin(), batch.end());
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        UploadPreflightResult answer;
        answer.storageQuotaBytes = row.quota;
        answer.storageUsedBytes = row.used;
        EXPECT_EQ(PhotoPreflight::storageNote(answer, refs, row.setAside, uploadWording()), row.note);
    }
}

TEST(PhotoPreflight, TheServiceIsAskedOfTheQueuedTasksAndItsAnswerMustBeTheAccounts) {
    std::vector<StoredUploadTask> queue;
    for (const char* id : {"undated", "sent", "dated"}) {
        queue.push_back(photo(id));
    }
    // The sent task lies between the two ready ones, so leaving it out must close the gap in the
    // ids and in the candidates alike.
    queue[1].setStatus(UploadItemStatus::success);
    queue[2].setCapturedAt("2025-06-01T10:00:00Z");
    const PhotoPreflight::Batch batch(queue.begin(), queue.end());
    const auto question = PhotoPreflight::question(batch);
    EXPECT_EQ(question.ids, (std::vector<std::string>{"undated", "dated"}));
    EXPECT_EQ(question.candidates,
              (std::vector<UploadPreflightCandidate>{{"undated", "undated.jpg", std::nullopt},
                                                     {"dated", "dated.jpg", "2025-06-01T10:00:00Z"}}));

    // A large batch is asked about in stretches: each photo keeps its place, across the seams.
    std::vector<StoredUploadTask> large;
    std::vector<std::string> readyIds;
    // Every index with remainder 3 modulo 7 is skipped: 2857 of the 20000 tasks, which leaves
    // 17143 to ask about. The expected ids are collected in the same pass and so are in queue
    // order.
    for (int i = 0; i < 20000; ++i) {
        large.push_back(photo("p" + std::to_string(i)));
        if (i % 7 == 3) {
            large.back().setStatus(UploadItemStatus::skipped);
        } else {
            readyIds.push_back(large.back().id());
        }
    }
    const auto asked = PhotoPreflight::question(PhotoPreflight::Batch(large.begin(), large.end()));
    EXPECT_EQ(asked.ids, readyIds);
    // Has to stop the test on a mismatch, because the loop below indexes the candidates by the
    // number of ready ids.
    ASSERT_EQ(asked.candidates.size(), readyIds.size());
    for (std::size_t at = 0; at < readyIds.size(); ++at) {
        ASSERT_EQ(asked.candidates[at].id, readyIds[at]);
        ASSERT_EQ(asked.candidates[at].name, readyIds[at] + ".jpg");
    }

    UploadPreflightResult answer;
    answer.accountId = "42";
    EXPECT_NO_THROW(PhotoPreflight::requireAccount(answer, "42", uploadWording()));
    answer.accountId = "7";
    try {
        PhotoPreflight::requireAccount(answer, "42", uploadWording());
        // Reached only if the call returns normally; a refusal jumps straight to the handler,
        // where its text and cause are checked.
        ADD_FAILURE() << "another account's answer was taken";
    } catch (const UploadFailure& failure) {
        EXPECT_STREQ(failure.what(), "The upload preflight did not return the signed-in account");
        EXPECT_EQ(failure.cause(), UploadFailureCause::other);
    }
}

} // namespace
} // namespace korvane
