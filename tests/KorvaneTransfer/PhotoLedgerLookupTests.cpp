/*
 * Checks how photos are compared with the ledger of earlier uploads, using a real ledger file in a
 * temporary directory. One path, ledgerLookup, asks by file for a whole list of scanned tasks and
 * changes them in place. The other, ledgerMatch, takes ids of tasks it finds through a callback
 * and recognises a photo sent from another folder. A record acknowledged by the server makes a
 * ready photo skipped; one that was only transferred does not. Records must be in the ledger
 * before either is asked, so the tests write them first.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneTransfer/photos/PhotoLedgerLookup.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

using enum UploadItemStatus;

const std::string scope = "https://api.example.com#42";
// The lookups get this as their clock, so the end time of a skipped photo can be compared exactly.
const std::string now = "2026-02-02T00:00:00.000Z";
const std::string morning = "2025-06-01T10:00:00Z";

// Time 5 and size 10 are the same values that sent writes into its records, so a task and a record
// for one path describe the same version of the file. The path also serves as the canonical path.
StoredUploadTask photo(const std::string& id, const std::string& path, const std::string& name,
                       UploadItemStatus status = ready) {
    return StoredUploadTask(id, "b1", "42", path, path, 5, name, 10, status, std::nullopt,
                            "2026-01-01T00:00:00.000Z", std::nullopt);
}

// The acknowledgement decides the outcome: server means confirmed, usually with an image id, and
// transfer means that only the bytes went over.
UploadLedgerEntry sent(const std::string& path, const std::string& name, UploadAcknowledgement ack,
                       std::optional<std::string> capturedAt, std::optional<std::int64_t> imageId) {
    UploadLedgerEntry record;
    record.scope = scope;
    record.path = path;
    record.size = 10;
    record.mtimeMs = 5;
    record.name = name;
    record.capturedAt = std::move(capturedAt);
    record.imageId = imageId;
    record.ack = ack;
    return record;
}

// Member order matters: the clock is built from the loop, the ledger uses the directory, the loop
// and the clock, and the lookup uses the ledger and the task map. Destruction runs the other way
// round, so nothing outlives what it uses.
class PhotoLedgerLookupTest : public ::testing::Test {
protected:
    testing::TemporaryDirectory dir;
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::shared_ptr<UploadLedger> ledger =
        std::make_shared<UploadLedger>(dir / "upload-ledger.jsonl", *KorvaneLogger::silent(),
                                       UploadLedger::Dependencies{&loop, {&clock, &loop}, {}});
    // A map keeps its elements in place when others are added, so the pointers handed to the
    // lookup stay valid.
    std::map<std::string, StoredUploadTask> tasks;
    PhotoLedgerLookup lookup{ledger, scope,
                             [this](const std::string& id) -> StoredUploadTask* {
                                 auto found = tasks.find(id);
                                 return found == tasks.end() ? nullptr : &found->second;
                             },
                             [] { return now; }, uploadWording()};

    void add(StoredUploadTask task) {
        // The id is copied out first, so the key does not depend on a task that is being moved.
        std::string id = task.id();
        tasks.emplace(std::move(id), std::move(task));
    }

    // The tasks of a scan, asked about before they are queued.
    std::vector<StoredUploadTask> scanned;
    const StoredUploadTask& scannedTask(const std::string& id) const {
        for (const auto& task : scanned) {
            if (task.id() == id) {
                return task;
            }
        }
        // An unknown id ends the test with an exception, as there is no task to return a reference
        // to.
        throw std::out_of_range(id);
    }
};

TEST_F(PhotoLedgerLookupTest, AFileSentFromHereIsSkippedOneOnlyTransferredLendsItsCaptureTime) {
    loop.run([&] {
        return ledger->record(
            {sent("/p/confirmed.jpg", "confirmed.jpg", UploadAcknowledgement::server, morning, 77),
             sent("/p/transferred.jpg", "transferred.jpg", UploadAcknowledgement::transfer, morning,
                  std::nullopt),
             sent("/p/failed.jpg", "failed.jpg", UploadAcknowledgement::server, morning, 78)});
    });
    // The fourth task has a confirmed record as well, but its status is failed, so it must neither
    // change nor count as skipped.
    scanned = {photo("confirmed", "/p/confirmed.jpg", "confirmed.jpg"),
               photo("transferred", "/p/transferred.jpg", "transferred.jpg"),
               photo("new", "/p/new.jpg", "new.jpg"), photo("failed", "/p/failed.jpg", "failed.jpg", failed)};

    const auto byFile = loop.run(lookup.ledgerLookup(scanned));
    EXPECT_EQ(byFile.skipped, 1);
    // The result names tasks by id, not by path, and lists only those that were lent a capture
    // time.
    EXPECT_EQ(byFile.dated, (std::set<std::string, std::less<>>{"transferred"}));

    const auto& confirmed = scannedTask("confirmed");
    EXPECT_EQ(confirmed.status(), skipped);
    EXPECT_EQ(confirmed.error(), "This photo was already uploaded from this computer.");
    EXPECT_EQ(confirmed.finishedAt(), now);
    EXPECT_EQ(confirmed.ack(), UploadAcknowledgement::server);
    EXPECT_EQ(confirmed.imageId(), 77);
    EXPECT_EQ(scannedTask("transferred").status(), ready);
    EXPECT_EQ(scannedTask("transferred").capturedAt(), morning);
    EXPECT_EQ(scannedTask("new").status(), ready);
    // Only a ready photo is the review's to skip.
    EXPECT_EQ(scannedTask("failed").status(), failed);
}

// The ledger answers only the files it knows: each answer must reach its own task, past the tasks
// that are not asked about (not ready) and the files only a delivery not yet written knows.
TEST_F(PhotoLedgerLookupTest, EachFileOfALargeAskGetsItsOwnAnswer) {
    loop.run([&] {
        return ledger->record(
            {sent("/a/IMG.jpg", "IMG.jpg", UploadAcknowledgement::server, morning, 1),
             sent("/b/IMG.jpg", "IMG.jpg", UploadAcknowledgement::server, morning, 2),
             sent("/d/IMG.jpg", "IMG.jpg", UploadAcknowledgement::server, morning, 4),
             sent("/f/IMG.jpg", "IMG.jpg", UploadAcknowledgement::transfer, morning, std::nullopt)});
    });
    // All six share one file name, so only the path tells them apart. Five are asked about, as b
    // is failed, and the ledger knows a, d and f. Pairing its three answers with the tasks by
    // position would give c the answer for d.
    scanned = {photo("a", "/a/IMG.jpg", "IMG.jpg"), photo("b", "/b/IMG.jpg", "IMG.jpg", failed),
               photo("c", "/c/IMG.jpg", "IMG.jpg"), photo("d", "/d/IMG.jpg", "IMG.jpg"),
               photo("e", "/e/IMG.jpg", "IMG.jpg"), photo("f", "/f/IMG.jpg", "IMG.jpg")};
    PhotoLedgerLookup withUnwritten{ledger,
                                    scope,
                                    [this](const std::string& id) -> StoredUploadTask* {
                                        auto found = tasks.find(id);
                                        return found == tasks.end() ? nullptr : &found->second;
                                    },
                                    [] { return now; },
                                    uploadWording(),
                                    [](const UploadLedgerFile& file) -> std::optional<UploadLedgerEntry> {
                                        // Only c is known here, as a delivery that has not reached
                                        // the ledger yet.
                                        if (file.canonicalPath != "/c/IMG.jpg") {
                                            return std::nullopt;
                                        }
                                        UploadLedgerEntry entry;
                                        entry.scope = scope;
                                        entry.path = file.canonicalPath;
                                        entry.ack = UploadAcknowledgement::server;
                                        entry.imageId = 3;
                                        return entry;
                                    }};

    const auto byFile = loop.run(withUnwritten.ledgerLookup(scanned));
    EXPECT_EQ(byFile.skipped, 3);
    EXPECT_EQ(byFile.dated, (std::set<std::string, std::less<>>{"f"}));
    // The image ids differ, so an answer that lands on the wrong task is seen. The b row stays
    // without an id although the ledger holds 2 for it, and f stays ready because its record was
    // only transferred.
    const struct {
        std::string id;
        UploadItemStatus status;
        std::optional<std::int64_t> imageId;
    } cases[] = {{"a", skipped, 1}, {"b", failed, std::nullopt}, {"c", skipped, 3},
                 {"d", skipped, 4}, {"e", ready, std::nullopt},  {"f", ready, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(scannedTask(c.id).status(), c.status) << c.id;
        EXPECT_EQ(scannedTask(c.id).imageId(), c.imageId) << c.id;
    }
    EXPECT_EQ(scannedTask("f").capturedAt(), morning);
}

// A large ask is copied in stretches side by side: each file must still be asked in its task's
// place, past the tasks left out, and the ledger's answer wins over a delivery not yet written.
TEST_F(PhotoLedgerLookupTest, AnAskOfManyFilesAnswersEachInItsPlace) {
    constexpr int count = 20000;
    const auto pathOf = [](int i) { return "/many/IMG_" + std::to_string(i) + ".jpg"; };
    std::vector<UploadLedgerEntry> records;
    // Records 21 files, from 0 to 19940. Their image ids are above zero, while those of unwritten
    // deliveries below are zero or less, so an id tells where an answer came from.
    for (int i = 0; i < count; i += 997) {
        records.push_back(sent(pathOf(i), "IMG.jpg", UploadAcknowledgement::server, morning, i + 1));
    }
    // The records are moved out inside the lambda, which therefore can be run only once.
    loop.run([&] { return ledger->record(std::move(records)); });
    for (int i = 0; i < count; ++i) {
        // One task in seven is failed and so left out of the ask, which makes the place of a file
        // in the ask differ from the place of its task.
        scanned.push_back(photo(std::to_string(i), pathOf(i), "IMG.jpg", i % 7 == 3 ? failed : ready));
    }
    // Finding a task by id yields nothing here, so the lookup by file has to work on the tasks it
    // is handed.
    PhotoLedgerLookup withUnwritten{ledger,
                                    scope,
                                    [](const std::string&) -> StoredUploadTask* { return nullptr; },
                                    [] { return now; },
                                    uploadWording(),
                                    [&](const UploadLedgerFile& file) -> std::optional<UploadLedgerEntry> {
                                        // The part before the number is ten characters long, and
                                        // stoi stops at the dot: "/many/IMG_1499.jpg" gives 1499.
                                        const int i = std::stoi(file.canonicalPath.substr(10));
                                        if (i % 1499 != 0) {
                                            return std::nullopt;
                                        }
                                        UploadLedgerEntry entry;
                                        entry.scope = scope;
                                        entry.path = file.canonicalPath;
                                        entry.ack = UploadAcknowledgement::server;
                                        entry.imageId = -i;
                                        return entry;
                                    }};

    const auto byFile = loop.run(withUnwritten.ledgerLookup(scanned));
    int skippedCount = 0;
    for (int i = 0; i < count; ++i) {
        // Tasks were added in order of their number, so the index finds the task without a search
        // through the list for each of them.
        const auto& task = scanned[std::size_t(i)];
        std::optional<std::int64_t> imageId;
        // The ledger is tested first because its answer wins. File 0 is known to both and must get
        // 1, not 0. File 997 is failed, as 997 % 7 is 3, so it gets nothing; file 1994 gets 1995,
        // and file 1499, unknown to the ledger, gets -1499.
        if (i % 7 != 3 && i % 997 == 0) {
            imageId = i + 1;
        } else if (i % 7 != 3 && i % 1499 == 0) {
            imageId = -i;
        }
        if (imageId) {
            ++skippedCount;
        }
        EXPECT_EQ(task.status(), i % 7 == 3 ? failed : imageId ? skipped : ready) << i;
        EXPECT_EQ(task.imageId(), imageId) << i;
    }
    EXPECT_EQ(byFile.skipped, skippedCount);
    // No record here is merely transferred, so no task is lent a capture time.
    EXPECT_TRUE(byFile.dated.empty());
}

TEST_F(PhotoLedgerLookupTest, TheSamePhotoSentFromAnotherFolderIsSkippedAndRecordedForThisFile) {
    loop.run([&] {
        return ledger->record(
            {sent("/old/same.jpg", "same.jpg", UploadAcknowledgement::server, morning, 77),
             sent("/old/half.jpg", "half.jpg", UploadAcknowledgement::transfer, morning, std::nullopt)});
    });
    add(photo("copy", "/new/same.jpg", "same.jpg"));
    add(photo("half", "/new/half.jpg", "half.jpg"));
    // Has the name, size and file time of the recorded photo but no capture time, and without one
    // it must not be taken for the same photo.
    add(photo("undated", "/new/undated.jpg", "same.jpg"));
    tasks.at("copy").setCapturedAt(morning);
    tasks.at("half").setCapturedAt(morning);

    // The match changes the tasks but hands the new ledger records back to the caller. Only the
    // skipped copy yields one.
    const auto records = loop.run(lookup.ledgerMatch({"copy", "half", "undated"}));
    EXPECT_EQ(tasks.at("copy").status(), skipped);
    EXPECT_EQ(tasks.at("copy").imageId(), 77);
    // Only transferred, the other copy's word is not enough: the service is asked about it.
    EXPECT_EQ(tasks.at("half").status(), ready);
    EXPECT_EQ(tasks.at("undated").status(), ready);
    // Stops the test if there is no record, since the first one is read next.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0],
              UploadLedgerChange::record(PhotoLedgerLookup::recordOf(
                  tasks.at("copy"), scope, UploadAcknowledgement::server, UploadLedgerSource::upload)));
    // The comparison above builds both sides from recordOf and would not notice a wrong path, so
    // the path is checked by itself: it must be the new file's, not the one found in the ledger.
    EXPECT_EQ(PhotoLedgerLookup::recordOf(tasks.at("copy"), scope, UploadAcknowledgement::server,
                                          UploadLedgerSource::upload)
                  .path,
              "/new/same.jpg");
}

} // namespace
} // namespace korvane
