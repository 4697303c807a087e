#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "GoldenFiles.h"
#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::golden;
using korvane::testing::readText;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;

namespace {

UploadLabel trip() {
    return UploadLabel{
        "g", "Trip", UploadSource::card, "2026-03-01T08:00:00Z", std::vector<std::string>{"Trip", "Beach"},
        "u1"};
}

class UploadLabelsStoreTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    std::string path = dir / "Korvane/upload-labels.production.json";
    TestLoop loop;
    ManualClock clock{loop.settler()};
    int failures = 0;
    std::unique_ptr<UploadLabelsStore> store = make();

    std::unique_ptr<UploadLabelsStore> make() {
        auto made = std::make_unique<UploadLabelsStore>(
            path, 250ms, [this](std::exception_ptr) { ++failures; }, clock, loop);
        made->load();
        return made;
    }
    void flush() {
        loop.run([&] { return store->flush(); });
    }
    void writeFile(std::string_view text) {
        POSIX::createDirectories(dir / "Korvane", 0700);
        writeText(path, text);
    }
    std::uint64_t inode() { return POSIX::fileStatus(path, true).inode; }
};

TEST_F(UploadLabelsStoreTest, OneRunIsRecordedForEachBatchAndReadBack) {
    store->record(trip(), {"b1", "b2"});
    clock.advance(250ms);
    flush();
    EXPECT_EQ(readText(path), golden("upload-labels-one-run.json"));
    const auto written = inode();
    store->record(trip(), {"b1", "b2"});
    EXPECT_EQ(clock.sleeperCount(), 0u) << "the same label again writes nothing";
    flush();
    EXPECT_EQ(inode(), written);

    auto reread = make();
    EXPECT_EQ(reread->label("b2"), trip());
    EXPECT_EQ(reread->label("b3"), std::nullopt);
    EXPECT_EQ(reread->batchIds("g"), (std::vector<std::string>{"b1", "b2"}));
    EXPECT_TRUE(reread->batchIds("other").empty());
}

TEST_F(UploadLabelsStoreTest, UnknownKeysSurviveUntilTheBatchIsRecordedAgain) {
    writeFile("{\"version\":1,\"batches\":{"
              "\"b1\":{\"groupId\":\"g\",\"label\":\"Trip\",\"source\":\"card\",\"startedAt\":\"2026-03-"
              "01T08:00:00Z\","
              "\"sources\":[\"Trip\",\"Beach\"],\"accountId\":\"u1\",\"colour\":\"red\"},"
              "\"bad\":{\"groupId\":\"g\",\"label\":\"x\",\"source\":\"disk\",\"startedAt\":\"t\"},"
              "\"worse\":[1],"
              "\"b2\":{\"groupId\":\"h\",\"label\":\"Old\",\"source\":\"files\",\"startedAt\":\"t\"}}}");
    store = make();
    EXPECT_EQ(store->label("bad"), std::nullopt);
    EXPECT_EQ(store->label("b1"), trip());
    store->remove({"b2", "missing"});
    flush();
    const std::string kept = readText(path);
    EXPECT_NE(kept.find("\"accountId\":\"u1\",\"colour\":\"red\"}"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("b2"), std::string::npos) << kept;

    UploadLabel changed = trip();
    changed.sources = std::vector<std::string>{"Trip", "Dunes"};
    store->record(changed, {"b1"});
    flush();
    EXPECT_EQ(readText(path),
              "{\"version\":1,\"batches\":{\"b1\":{\"groupId\":\"g\",\"label\":\"Trip\",\"source\":"
              "\"card\",\"startedAt\":\"2026-03-01T08:00:00Z\",\"sources\":[\"Trip\",\"Dunes\"],"
              "\"accountId\":\"u1\"}}}");
}

TEST_F(UploadLabelsStoreTest, LabelsReadOnlyFromTheirWholeShape) {
    struct Case {
        const char* json;
        bool reads;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"groupId":"g","label":"l","source":"files","startedAt":"s"})", true},
             {R"({"groupId":"g","label":"l","source":"files","startedAt":"s","sources":[]})", true},
             {R"({"label":"l","source":"files","startedAt":"s"})", false},
             {R"({"groupId":"g","label":1,"source":"files","startedAt":"s"})", false},
             {R"({"groupId":"g","label":"l","source":"Files","startedAt":"s"})", false},
             {R"({"groupId":"g","label":"l","source":"files","startedAt":"s","sources":"a"})", false},
             {R"({"groupId":"g","label":"l","source":"files","startedAt":"s","sources":["a",2]})", false},
             {R"({"groupId":"g","label":"l","source":"files","startedAt":"s","accountId":null})", false},
         }) {
        EXPECT_EQ(UploadLabel::fromJSON(OrderedJSON::parse(std::string_view(c.json))).has_value(), c.reads)
            << c.json;
    }
    UploadLabel a = trip();
    UploadLabel b = trip();
    b.sources.reset();
    a.sources = std::vector<std::string>{};
    EXPECT_TRUE(a.sameLabel(b)) << "absent sources count as none";
    EXPECT_FALSE(a == b);
    b.accountId.reset();
    EXPECT_FALSE(a.sameLabel(b));
}

double milliseconds(const char* iso) {
    return std::chrono::duration<double, std::milli>(parseISO8601Date(iso)->time_since_epoch()).count();
}

TEST_F(UploadLabelsStoreTest, PruneAsksKeepOnlyAboutLabelsThirtyDaysOldOrUnreadable) {
    UploadLabel old = trip();
    store->record(old, {"exact"});
    UploadLabel young = trip();
    young.startedAt = "2026-03-01T08:00:00.001Z";
    store->record(young, {"young"});
    UploadLabel broken = trip();
    broken.startedAt = "whenever";
    store->record(broken, {"broken", "held"});
    const double now = milliseconds("2026-03-01T08:00:00Z") + 2'592'000'000.0;
    std::vector<std::string> asked;
    store->prune(now, [&](const std::string& id, const UploadLabel&) {
        asked.push_back(id);
        return id == "held";
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"exact", "broken", "held"}));
    EXPECT_EQ(store->label("exact"), std::nullopt);
    EXPECT_TRUE(store->label("young"));
    EXPECT_TRUE(store->label("held"));
}

UploadItem item(std::string id, std::string batch, UploadItemStatus status, std::string addedAt,
                std::optional<std::string> finishedAt = std::nullopt) {
    UploadItem i;
    i.id = std::move(id);
    i.batchId = std::move(batch);
    i.status = status;
    i.addedAt = std::move(addedAt);
    i.finishedAt = std::move(finishedAt);
    return i;
}

TEST(EarlierUploads, GroupsItemsByRunOrBatchAndCountsThemByOutcome) {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    UploadLabelsStore labels(std::nullopt, 250ms, nullptr, clock, loop);
    labels.record(trip(), {"photos", "videos"});

    UploadItem unconfirmed =
        item("u", "photos", UploadItemStatus::success, "2026-03-01T08:00:01Z", "2026-03-01T09:00:00Z");
    unconfirmed.unconfirmed = true;
    UploadItem duplicate = item("d", "videos", UploadItemStatus::skipped, "2026-03-01T08:00:02Z");
    duplicate.skipReason = UploadSkipReason::duplicate;
    UploadItem tooLarge = item("t", "videos", UploadItemStatus::skipped, "2026-03-01T08:00:03Z");
    tooLarge.skipReason = UploadSkipReason::tooLarge;
    const UploadItems items{
        item("a", "photos", UploadItemStatus::success, "2026-03-01T08:00:00Z", "2026-03-01T08:30:00Z"),
        unconfirmed,
        duplicate,
        tooLarge,
        item("c", "videos", UploadItemStatus::cancelled, "2026-03-01T08:00:04Z", ""),
        item("f", "videos", UploadItemStatus::failed, "2026-03-01T08:00:05Z"),
        item("x2", "loose", UploadItemStatus::success, "2026-04-02T10:00:00Z", "2026-04-02T10:05:00Z"),
        item("x1", "loose", UploadItemStatus::queued, "2026-04-02T09:00:00Z", "2026-04-02T11:00:00Z"),
        item("y", "nodate", UploadItemStatus::success, "soon"),
    };
    std::vector<EarlierUpload> groups = earlierUploads(items, Text::TimeZone::utc(), labels);
    ASSERT_EQ(groups.size(), 3u);
    // "soon" sorts after every date text, so the undated group comes first.
    EXPECT_EQ(groups[0].group.label, "Earlier upload");
    EXPECT_EQ(groups[1].group.id, "loose");
    EXPECT_EQ(groups[1].group.label, "Upload on 2 Apr");
    EXPECT_EQ(groups[1].group.startedAt, "2026-04-02T09:00:00Z");
    EXPECT_EQ(groups[1].group.source, UploadSource::files);
    EXPECT_EQ(groups[1].group.finishedAt, std::nullopt) << "an item is still queued";

    const EarlierUpload& run = groups[2];
    EXPECT_EQ(run.batchIds, (std::vector<std::string>{"photos", "videos"}));
    EXPECT_EQ(run.items.size(), 6u);
    EXPECT_TRUE(run.items.holds(0, &items[0])) << "a group shares the items it was made of";
    UploadHistoryGroup expected;
    expected.id = "g";
    expected.label = "Trip";
    expected.source = UploadSource::card;
    expected.startedAt = "2026-03-01T08:00:00Z";
    expected.finishedAt = "2026-03-01T09:00:00Z";
    expected.uploaded = 1;
    expected.attention = 2;
    expected.alreadyInKorvane = 1;
    expected.notUploaded = 2;
    expected.cancelled = 1;
    EXPECT_EQ(run.group, expected);
}

TEST(EarlierUploads, GroupsStartingTogetherKeepTheOrderOfTheirFirstItems) {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    UploadLabelsStore labels(std::nullopt, 250ms, nullptr, clock, loop);
    std::vector<UploadItem> items{item("1", "b", UploadItemStatus::success, "2026-03-01T08:00:00Z"),
                                  item("2", "a", UploadItemStatus::success, "2026-03-01T08:00:00Z")};
    std::vector<EarlierUpload> groups = earlierUploads(items, Text::TimeZone::utc(), labels);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].group.id, "b");
    EXPECT_EQ(groups[1].group.id, "a");
}

} // namespace
