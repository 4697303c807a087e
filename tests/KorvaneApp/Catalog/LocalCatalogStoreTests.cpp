/*
 * Checks the local photo catalog in layers: the SQLite wrapper, the helpers for error names,
 * timestamps and Exif entries, and the asynchronous store above them. The wrapper is called
 * directly, while store calls return work that the fixture's loop runs to its end, so writes
 * happen in the order of the statements. In the store, images are linked to folders under a scan
 * generation and carry presence per account. Refusals are compared by message, which failureText
 * takes from the exception.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Catalog/LocalCatalogDatabase.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "KorvaneApp/Catalog/LocalCatalogStore.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <cerrno>
#include <cmath>
#include <gtest/gtest.h>

using namespace korvane;
using Value = LocalCatalogDatabase::Value;
namespace fixtures = korvane::testing;

namespace {

// Turns a throw into its message so that a refusal can be compared like a value; "(no failure)"
// marks work that returned normally.
std::string failureText(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

// Leaves out SQLite's own objects, such as the automatic indexes behind unique keys. Sorting by
// name lets callers compare with fixed lists.
std::vector<std::string> names(LocalCatalogDatabase& db, const std::string& type) {
    std::vector<std::string> out;
    for (const auto& row :
         db.query("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name",
                  {type})) {
        out.push_back(*row.string("name"));
    }
    return out;
}

TEST(LocalCatalogDatabase, MigratesANewFileOnceAndRefusesANewerOneUntouched) {
    fixtures::TemporaryDirectory folder;
    {
        LocalCatalogDatabase db(folder / "new.sqlite");
        EXPECT_EQ(db.userVersion(), 0);
        db.migrate();
        db.migrate();
        EXPECT_EQ(db.userVersion(), 1);
        EXPECT_EQ(names(db, "table"), (std::vector<std::string>{"folder_images", "folders", "images",
                                                                "remote_presence", "settings"}));
        EXPECT_EQ(names(db, "index"),
                  (std::vector<std::string>{"local_folder_images_folder", "local_images_capture"}));
        EXPECT_EQ(db.query("PRAGMA journal_mode").front().string("journal_mode"), "wal");
        // SQLite normally leaves foreign keys off on a new connection, so this shows that they
        // were turned on here.
        EXPECT_EQ(db.query("PRAGMA foreign_keys").front().integer("foreign_keys"), 1);
    }
    {
        LocalCatalogDatabase db(folder / "newer.sqlite");
        db.exec("CREATE TABLE keep (x); PRAGMA user_version = 2;");
    }
    const std::string before = fixtures::readText(folder / "newer.sqlite");
    LocalCatalogDatabase db(folder / "newer.sqlite");
    EXPECT_EQ(
        failureText([&] { db.migrate(); }),
        "The local photo catalog was created by a newer version of Korvane. Update Korvane to browse your "
        "local photos.");
    EXPECT_EQ(db.userVersion(), 2);
    EXPECT_EQ(names(db, "table"), std::vector<std::string>{"keep"});
    // Closing the last connection moves whatever a write-ahead log still holds into the main file,
    // so a write by the refused migration would show in the comparison.
    db.close();
    EXPECT_EQ(fixtures::readText(folder / "newer.sqlite"), before);
}

TEST(LocalCatalogDatabase, AScriptFailingHalfWayLeavesTheFileAsItWas) {
    fixtures::TemporaryDirectory folder;
    LocalCatalogDatabase db(folder / "half.sqlite");
    // The script creates four tables before it reaches this one.
    db.exec("CREATE TABLE settings (key TEXT);");
    const std::string failure = failureText([&] { db.migrate(); });
    EXPECT_NE(failure.find("settings already exists"), std::string::npos) << failure;
    // The four tables made before the clash must be gone again, which takes one transaction around
    // the whole script. With the version still 0, the next migrate starts from the beginning.
    EXPECT_EQ(db.userVersion(), 0);
    EXPECT_EQ(names(db, "table"), std::vector<std::string>{"settings"});
    // The connection stays usable.
    db.exec("DROP TABLE settings;");
    db.migrate();
    EXPECT_EQ(db.userVersion(), 1);
}

TEST(LocalCatalogDatabase, ReadsValuesByColumnAsTheCatalogNeeds) {
    fixtures::TemporaryDirectory folder;
    LocalCatalogDatabase db(folder / "values.sqlite");
    const auto row =
        db.query("SELECT ? AS a, ? AS b, ? AS c, ? AS d, ? AS e, X'00FF' AS blob, CAST(X'61FF62' AS "
                 "TEXT) AS bad, 1 AS same, 2 AS same",
                 {Value(std::string("12a")), Value(std::string(" 12")), Value(3.9), Value(-3.9),
                  Value(std::string("1e3"))})
            .front();
    // A text counts as a number only when all of it reads as one: "12a" and " 12" give nothing,
    // while "1e3" is a valid real, 1000.
    EXPECT_EQ(row.integer("a"), std::nullopt);
    EXPECT_EQ(row.integer("b"), std::nullopt);
    // Reals are cut towards zero, so -3.9 gives -3 where rounding down would give -4.
    EXPECT_EQ(row.integer("c"), 3);
    EXPECT_EQ(row.integer("d"), -3);
    EXPECT_EQ(row.real("e"), 1000.0);
    EXPECT_EQ(row.real("b"), std::nullopt);
    EXPECT_EQ(row.string("c"), "3.9");
    EXPECT_EQ(row.string("blob"), std::nullopt);
    // The byte FF cannot occur in UTF-8 and becomes U+FFFD, written EF BF BD. The literal is split
    // because "b" would otherwise count as a hex digit of the escape.
    EXPECT_EQ(row.string("bad"), "a\xEF\xBF\xBD"
                                 "b");
    // Two columns share this name and the first wins; an absent name reads as no value.
    EXPECT_EQ(row.integer("same"), 1);
    EXPECT_EQ(row.string("missing"), std::nullopt);
    // A quote inside a bound value is data, never SQL.
    db.exec("CREATE TABLE t (v TEXT);");
    db.execute("INSERT INTO t (v) VALUES (?)", {Value(std::string("x'); DROP TABLE t; --"))});
    EXPECT_EQ(db.query("SELECT v FROM t").front().string("v"), "x'); DROP TABLE t; --");

    db.close();
    db.close();
    EXPECT_EQ(failureText([&] { db.query("SELECT 1"); }), "The local catalog is closed");
    EXPECT_EQ(failureText([&] { db.exec("SELECT 1"); }), "The local catalog is closed");
}

TEST(LocalCatalogDatabase, AnOpenFailureSaysWhy) {
    // SQLite creates a missing file but not a missing folder, so this open fails. Only the start
    // of the message is fixed; the reason after it may vary.
    const std::string failure =
        failureText([] { LocalCatalogDatabase db("/nonexistent-folder/x/catalog.sqlite"); });
    EXPECT_EQ(failure.rfind("The local catalog could not be opened: ", 0), 0u) << failure;
}

TEST(LocalCatalogRecords, FileSystemErrorsAreNamedByThisSystemsConstants) {
    struct Case {
        int code;
        std::string text;
    };
    const Case cases[] = {
        {ENOENT, "ENOENT: no such file or directory, scandir '/x'"},
        {ELOOP, "ELOOP: too many symbolic links encountered, scandir '/x'"},
        {ENAMETOOLONG, "ENAMETOOLONG: name too long, scandir '/x'"},
        {ETIMEDOUT, "ETIMEDOUT: connection timed out, scandir '/x'"},
        {EOVERFLOW, "EOVERFLOW: value too large for defined data type, scandir '/x'"},
        // 62 is ETIME here, not a symbolic-link loop.
        {62, "UNKNOWN: timer expired, scandir '/x'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalFileSystemError(c.code, "scandir", "/x").what(), c.text) << c.code;
    }
    // True on Linux. On macOS the number 62 means ELOOP, which is why codes have to be matched by
    // constant and not by number.
    EXPECT_EQ(ELOOP, 40);
}

TEST(LocalCatalogRecords, TimestampsAndPreviewAddresses) {
    // -1 falls on the day before the epoch, and 1.9 loses its fraction. The range is that of a
    // JavaScript Date, 100,000,000 days of 86,400,000 ms, so 8.64e15 is the last valid time and
    // one more is invalid.
    const std::pair<double, std::string> formatted[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {1.9, "1970-01-01T00:00:00.001Z"},
        {8.64e15, "275760-09-13T00:00:00.000Z"},
        {8.64e15 + 1, "Invalid Date"},
        {std::nan(""), "Invalid Date"},
        {1714571107042, "2024-05-01T13:45:07.042Z"},
    };
    for (const auto& [ms, text] : formatted) {
        EXPECT_EQ(formatISO8601Milliseconds(ms), text) << ms;
    }

    const double leap = *parseCatalogTimestamp(std::string("2024-02-29 10:00:00"));
    EXPECT_EQ(formatISO8601Milliseconds(leap), "2024-02-29T10:00:00.000Z");
    // Fractions of a second are dropped, so times within one second are equal.
    EXPECT_EQ(parseCatalogTimestamp(std::string("2024-02-29T10:00:00.123456Z")), leap);
    EXPECT_EQ(parseCatalogTimestamp(std::string("2024-02-29T10:00:00+01:00")), leap - 3600000);
    EXPECT_EQ(parseCatalogTimestamp(std::string("2024-02-29T10:00:00+0100")), leap - 3600000);
    // Refused in turn: 29 February outside a leap year, text after the Z, a one-digit offset, a
    // one-digit month and 31 April.
    for (const char* refused : {"2023-02-29T10:00:00Z", "2024-02-29T10:00:00ZZ", "2024-02-29T10:00:00+1",
                                "2024-2-29T10:00:00", "2024-04-31T10:00:00Z"}) {
        EXPECT_EQ(parseCatalogTimestamp(std::string(refused)), std::nullopt) << refused;
    }

    LocalImageSummary summary;
    summary.id = "a b";
    summary.modifiedAtMs = 1700000000000.5;
    // The half millisecond rounds up. With the modification time in the address, a changed file
    // gets a new one.
    EXPECT_EQ(summary.gridPreviewURL(), "korvane-local://preview/a%20b?size=grid&v=1700000000001");
    EXPECT_EQ(localScanPhase("checking-korvane"), LocalScanPhase::checkingKorvane);
    EXPECT_EQ(localScanPhase("CHECKING-KORVANE"), std::nullopt);
}

TEST(LocalCatalogRecords, ExifEntriesPutArrayIndexesFirst) {
    // Keys that are array indexes come first by number, 2 before 10 although "10" sorts first as
    // text; the rest keep their written order. In a list, null is left empty between the commas
    // and an object reads "[object Object]", while a null value alone shows as a dash.
    const auto entries = exifEntries(R"({"b":1,"10":true,"2":[1,null,{}],"a":null})");
    const std::vector<LocalExifEntry> expected{
        {"2", "1,,[object Object]"}, {"10", "true"}, {"b", "1"}, {"a", "\u2014"}};
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(exifEntries("not json").empty());
    EXPECT_TRUE(exifEntries("[1]").empty());
}

// Members are destroyed in reverse order, so the fixture lets go of the store while its folder and
// the loop still exist.
struct LocalCatalogStoreTest : ::testing::Test {
    TestLoop loop;
    fixtures::TemporaryDirectory folder;
    std::shared_ptr<LocalCatalogStore> store = LocalCatalogStore::openNow(folder / "catalog.sqlite");

    template <class T> T run(Async<T> work) { return loop.run(std::move(work)); }

    DiscoveredFile file(const std::string& root, const std::string& name) {
        return {root + "/" + name, name, name, "jpg", 100, 1000.5};
    }
    LocalPhotoMetadata captured(std::optional<std::string> at = "2024-05-01T10:00:00.000000Z") {
        LocalPhotoMetadata m;
        m.capturedAt = std::move(at);
        return m;
    }
    // Links under "gen-1" in every case, so a test that finishes a later scan must relink what
    // that scan has seen.
    void upsert(const std::string& id, const DiscoveredFile& f, const std::string& folderId,
                LocalPhotoMetadata m = {}) {
        run(store->upsertImage(id, f, m, std::nullopt, folderId, "gen-1"));
    }
};

TEST_F(LocalCatalogStoreTest, APhotoInTwoFoldersSurvivesForgettingOne) {
    const std::string outer = run(store->addFolder("/photos"));
    const std::string inner = run(store->addFolder("/photos/2024"));
    EXPECT_EQ(run(store->addFolder("/photos")), outer);
    const auto shared = file("/photos/2024", "shared.jpg");
    upsert("id-shared", shared, outer, captured());
    upsert("id-shared", shared, inner, captured());
    upsert("id-only", file("/photos", "only.jpg"), outer, captured());
    // A number records the photo as present under that remote id; no number records it as looked
    // up and not found.
    run(store->upsertPresence("acct", {{"id-shared", 7}, {"id-only", std::nullopt}},
                              "2024-06-01T00:00:00.000Z"));
    run(store->selectFolder(outer));

    // Only photos that no folder links any longer are removed and returned; id-shared is still
    // linked by the inner folder.
    EXPECT_EQ(run(store->forgetFolder(outer)), std::vector<std::string>{"id-only"});
    const auto listed = run(store->listFolders("acct"));
    ASSERT_EQ(listed.folders.size(), 1u);
    EXPECT_EQ(listed.folders[0].imageCount, 1);
    // The photo left is already present for this account, so it counts as an image but not as
    // eligible. The selection moves to the remaining folder.
    EXPECT_EQ(listed.folders[0].eligibleCount, 0);
    EXPECT_EQ(listed.selectedId, inner);
    const auto kept = run(store->summary("id-shared", "acct"));
    EXPECT_EQ(kept.remoteStatus, LocalRemoteStatus::present);
    EXPECT_EQ(kept.remoteImageId, 7);
    EXPECT_EQ(failureText([&] { run(store->summary("id-only", "acct")); }),
              "This local photo is no longer in the catalog");

    EXPECT_EQ(run(store->forgetFolder(inner)), std::vector<std::string>{"id-shared"});
    EXPECT_EQ(run(store->listFolders("acct")).selectedId, std::nullopt);
    EXPECT_FALSE(run(store->markPresent("acct", shared.canonicalPath, 1, "t")));
    EXPECT_EQ(failureText([&] { run(store->forgetFolder(inner)); }),
              "This local photo folder is no longer available");
}

TEST_F(LocalCatalogStoreTest, PresenceFollowsCaptureTimesAndMarks) {
    const std::string id = run(store->addFolder("/p"));
    const auto f = file("/p", "a.jpg");
    upsert("img", f, id, captured());
    run(store->upsertPresence("acct", {{"img", 5}}, "t1"));
    // Marking without a remote id keeps the 5 already known and moves the check time to t2.
    // Presence belongs to one account, so another reads unknown.
    EXPECT_TRUE(run(store->markPresent("acct", f.canonicalPath, std::nullopt, "t2")));
    EXPECT_EQ(run(store->summary("img", "acct")).remoteImageId, 5);
    EXPECT_EQ(run(store->summary("img", "acct")).remoteCheckedAt, "t2");
    EXPECT_EQ(run(store->summary("img", "other")).remoteStatus, LocalRemoteStatus::unknown);
    EXPECT_EQ(run(store->pathsNotPresent(id, "acct")), std::vector<std::string>{});
    EXPECT_EQ(run(store->pathsNotPresent(id, "")), std::vector<std::string>{f.canonicalPath});
    // Without a capture time the photo is never a candidate, and its presence goes.
    upsert("img", f, id, captured(std::nullopt));
    EXPECT_EQ(run(store->summary("img", "acct")).remoteStatus, LocalRemoteStatus::unknown);
    EXPECT_TRUE(run(store->presenceCandidates(id)).empty());
    run(store->upsertPresence("acct", {{"img", std::nullopt}}, "t3"));
    // Available means looked up and not found; unknown means that no lookup is recorded.
    EXPECT_EQ(run(store->summary("img", "acct")).remoteStatus, LocalRemoteStatus::available);
}

TEST_F(LocalCatalogStoreTest, PagesNewestFirstAndFinishingAScanDropsWhatItDidNotSee) {
    const std::string id = run(store->addFolder("/p"));
    const auto a = file("/p", "b.jpg"), b = file("/p", "A.jpg"), c = file("/p", "old.jpg");
    upsert("1", a, id, captured("2024-05-01T10:00:00.100000Z"));
    upsert("2", b, id, captured("2024-05-01T10:00:00.900000Z"));
    upsert("3", c, id);
    // Photos 1 and 2 now carry gen-2 while 3 stays at gen-1, so finishing gen-2 drops 3.
    run(store->relink(id, "1", "b.jpg", "gen-2"));
    run(store->relink(id, "2", "A.jpg", "gen-2"));
    // Arguments are pulled into range: the offset -5 becomes 0 and the limit 0 becomes 1, so one
    // image comes back while the total still counts three.
    auto page = run(store->page(id, "", -5, 0));
    EXPECT_EQ(page.total, 3);
    ASSERT_EQ(page.images.size(), 1u);
    // The same second: by name, whatever its case.
    EXPECT_EQ(page.images[0].filename, "A.jpg");
    page = run(store->page(id, "", 0, 10));
    ASSERT_EQ(page.images.size(), 3u);
    EXPECT_EQ(page.images[2].filename, "old.jpg");

    EXPECT_EQ(run(store->finishScan(id, "gen-2", "2024-06-01T00:00:00.000Z")), std::vector<std::string>{"3"});
    const auto listed = run(store->listFolders(""));
    EXPECT_EQ(listed.folders[0].imageCount, 2);
    EXPECT_EQ(listed.folders[0].lastScannedAt, "2024-06-01T00:00:00.000Z");
    EXPECT_TRUE(listed.folders[0].available);
    run(store->close());
    EXPECT_EQ(failureText([&] { run(store->listFolders("")); }), "The local catalog is closed");
}

TEST_F(LocalCatalogStoreTest, AScanWritesInTheOrderItsPagesList) {
    // The scan sorts photos with PageKey before any is written; the pages must list them so.
    struct Photo {
        std::string id, name;
        double mtimeMs;
        std::optional<std::string> capturedAt;
    };
    // The resulting order is 9, 2, 3, 8, 1, 4, 7, 5, 6. Six photos share the second 10:00:00 UTC
    // and fall to the folded name, compared as unsigned bytes, since signed ones would put C3
    // before the letters. Photos 5 and 6 take their file times, 5 s and 4 s after the epoch.
    const std::vector<Photo> photos{
        {"1", "b.jpg", 1000, "2024-05-01T10:00:00.100000Z"},
        {"2", "A.jpg", 1000, "2024-05-01T10:00:00.900000Z"},  // the same second: by name, any case
        {"3", "a.jpg", 1000, "2024-05-01T10:00:00Z"},         // the same name folded: by id
        {"4", "late.jpg", 1000, "2024-05-01T12:00:00+02:00"}, // the same instant as 10:00 UTC
        {"5", "old.jpg", 5000, std::nullopt},                 // no capture: the file's time
        {"6", "odd.jpg", 4000.5, "not a time"},               // unreadable: the file's time
        {"7", "\xc3\x84.jpg", 1000, "2024-05-01T10:00:00Z"},  // bytes above ASCII follow "b"
        {"8", "ab.jpg", 1000, "2024-05-01T10:00:00Z"},        // a longer name after its prefix "a"
        {"9", "new.jpg", 1000, "2025-01-01T00:00:00Z"},
    };
    const std::string folderId = run(store->addFolder("/p"));
    std::vector<LocalCatalogStore::ScannedFile> scanned;
    std::vector<std::pair<LocalCatalogStore::PageKey, std::string>> keys;
    for (const Photo& photo : photos) {
        DiscoveredFile f = file("/p", photo.name);
        f.mtimeMs = photo.mtimeMs;
        scanned.push_back({photo.id, f, captured(photo.capturedAt), std::nullopt});
        keys.emplace_back(
            LocalCatalogStore::PageKey::of(photo.capturedAt, photo.mtimeMs, photo.name, photo.id), photo.id);
    }
    std::sort(keys.begin(), keys.end());
    // Written in the order of the table above, not sorted, so the pages cannot owe their order to
    // the writing.
    run(store->writeScanned(folderId, "gen-1", scanned));
    std::vector<std::string> sorted, paged;
    for (const auto& [key, id] : keys) {
        sorted.push_back(id);
    }
    for (const LocalImageSummary& image : run(store->page(folderId, "", 0, 100)).images) {
        paged.push_back(image.id);
    }
    EXPECT_EQ(paged, sorted);
    EXPECT_EQ(sorted.front(), "9");

    // A file that cannot be written keeps those before it and fails the write; an unchanged file
    // is only linked again.
    const std::string other = run(store->addFolder("/q"));
    // No metadata marks a file as unchanged: 1 is linked to this folder as it stands, while
    // no-such-image has no photo to link and fails, so 11 is not written. A metadata error does
    // not stop 10 from being written.
    std::vector<LocalCatalogStore::ScannedFile> batch{
        {"1", file("/p", "b.jpg"), std::nullopt, std::nullopt},
        {"10", file("/q", "c.jpg"), LocalPhotoMetadata{},
         std::string("The photo's metadata could not be read")},
        {"no-such-image", file("/q", "gone.jpg"), std::nullopt, std::nullopt},
        {"11", file("/q", "after.jpg"), LocalPhotoMetadata{}, std::nullopt},
    };
    EXPECT_NE(failureText([&] { run(store->writeScanned(other, "gen-1", batch)); }), "(no failure)");
    std::vector<std::string> kept;
    for (const LocalImageSummary& image : run(store->page(other, "", 0, 100)).images) {
        kept.push_back(image.filename);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"b.jpg", "c.jpg"}));
    EXPECT_EQ(run(store->summary("1", "")).capturedAt, "2024-05-01T10:00:00.100000Z");
}

} // namespace
