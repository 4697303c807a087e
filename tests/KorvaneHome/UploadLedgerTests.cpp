#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "GoldenFiles.h"
#include "HelperProcess.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "KorvaneHome/upload/UploadLedgerIndex.h"
#include "testing/FileContents.h"
#include "testing/PeakMemory.h"
#include "testing/TemporaryDirectory.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

using namespace korvane;
using korvane::testing::golden;
using namespace std::chrono_literals;
using korvane::testing::HelperProcess;
using korvane::testing::permissions;
using korvane::testing::readText;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;

namespace {

const std::string scopeA = "https://api.example.com#7";
const std::string scopeB = "https://api.example.com#8";
// 2024-06-01T08:00:00.250Z
const auto batchTime = std::chrono::system_clock::time_point(std::chrono::milliseconds(1717228800250));

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

UploadLedgerEntry photo(const std::string& scope, const std::string& path, double size = 10,
                        std::optional<std::string> capturedAt = std::nullopt,
                        UploadAcknowledgement ack = UploadAcknowledgement::transfer) {
    return {scope,
            path,
            size,
            1717171717123.4568,
            path.substr(path.rfind('/') + 1),
            std::move(capturedAt),
            std::nullopt,
            ack,
            UploadLedgerSource::upload,
            {}};
}

std::string entryLineOf(UploadLedgerEntry record) {
    if (record.at.empty()) {
        record.at = "2024-06-01T08:00:00.250Z";
    }
    return UploadLedgerLine::entryLine(record);
}

class UploadLedgerTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    std::string folder = dir / "home/.korvane";
    std::string path = folder + "/upload-ledger.jsonl";
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::trace, {}, {}, log};
    std::shared_ptr<UploadLedger> ledger = makeLedger();

    std::shared_ptr<UploadLedger> makeLedger() {
        return std::make_shared<UploadLedger>(
            path, logger, UploadLedger::Dependencies{&loop, {&clock, &loop}, [] { return batchTime; }});
    }

    // Some ledgers here run to many megabytes, read under the sanitizers on a loaded machine: the
    // limit only stops a hung read.
    static constexpr std::chrono::minutes hangGuard{1};

    void load() {
        loop.run([&] { return ledger->load(); }, hangGuard);
    }
    void apply(std::vector<UploadLedgerChange> changes) {
        loop.run([&] { return ledger->apply(std::move(changes)); }, hangGuard);
    }
    void record(std::vector<UploadLedgerEntry> records) {
        loop.run([&] { return ledger->record(std::move(records)); }, hangGuard);
    }
    void compact() {
        loop.run([&] { return ledger->compact(); }, hangGuard);
    }
    std::size_t size() {
        return loop.run([&] { return ledger->size(); }, hangGuard);
    }
    std::optional<UploadLedgerEntry> byFile(const std::string& scope, const std::string& file,
                                            double size = 10, double mtimeMs = 1717171717123.4568) {
        return loop.run([&] { return ledger->findByFile(scope, {file, size, mtimeMs}); }, hangGuard);
    }
    std::optional<UploadLedgerEntry> byIdentity(const std::string& scope, const std::string& name,
                                                const std::string& capturedAt) {
        return loop.run([&] { return ledger->findByIdentity(scope, name, capturedAt); }, hangGuard);
    }
    void writeLedger(const std::string& text) {
        POSIX::createDirectories(folder, 0700);
        writeText(path, text);
    }
    // The file's lines after its header.
    std::vector<std::string> dataLines() {
        auto lines = linesOf(readText(path));
        EXPECT_FALSE(lines.empty());
        EXPECT_TRUE(lines.empty() || lines.front().starts_with("{\"v\":1,\"ledger\":\"")) << lines.front();
        if (!lines.empty()) {
            lines.erase(lines.begin());
        }
        return lines;
    }
    std::vector<std::string> warnings() {
        std::vector<std::string> found;
        for (const auto& line : log->lines()) {
            if (line.find("upload.ledger.invalid_lines") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
    // Lets a task run until it waits for the next retry of the file lock.
    void runUntilSleeping(std::size_t sleepers) {
        ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() >= sleepers; }));
    }
};

TEST_F(UploadLedgerTest, FindsExactlyTheFileThatWasRecorded) {
    auto entry = photo(scopeA, "/photos/a.jpg");
    entry.imageId = 42;
    record({entry});
    ASSERT_EQ(size(), 1u);
    const auto found = byFile(scopeA, "/photos/a.jpg");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->at, "2024-06-01T08:00:00.250Z") << "the batch time";
    EXPECT_EQ(found->imageId, 42);
    EXPECT_FALSE(byFile(scopeA, "/photos/a.jpg", 11));
    EXPECT_FALSE(byFile(scopeA, "/photos/a.jpg", 10, std::nextafter(1717171717123.4568, 2e12)))
        << "a fraction of a millisecond";
    EXPECT_FALSE(byFile(scopeB, "/photos/a.jpg")) << "another account";

    // A new reader of the same file finds the same entry.
    ledger = makeLedger();
    EXPECT_FALSE(byFile(scopeA, "/photos/a.jpg")) << "nothing is known before the first load";
    load();
    EXPECT_EQ(byFile(scopeA, "/photos/a.jpg"), found);
    EXPECT_EQ(dataLines(), std::vector<std::string>{linesOf(entryLineOf(entry)).front()});
    EXPECT_EQ(permissions(path), 0600u);
    EXPECT_EQ(permissions(folder), 0700u);
}

TEST_F(UploadLedgerTest, WithinOneBatchTheLastChangeOfAFileWinsAtItsPosition) {
    const auto a = photo(scopeA, "/a.jpg");
    const auto b = photo(scopeA, "/b.jpg");
    const auto removal = [](const std::string& p) {
        return linesOf(UploadLedgerLine::removalLine(scopeA, p, "2024-06-01T08:00:00.250Z")).front();
    };
    const auto entry = [](const UploadLedgerEntry& r) { return linesOf(entryLineOf(r)).front(); };
    auto bigger = a;
    bigger.size = 20;

    apply({UploadLedgerChange::record(a), UploadLedgerChange::forget(scopeA, "/a.jpg")});
    EXPECT_EQ(dataLines(), std::vector<std::string>{removal("/a.jpg")}) << "record then forget";

    apply({UploadLedgerChange::forget(scopeA, "/b.jpg"), UploadLedgerChange::record(b)});
    EXPECT_EQ(dataLines(), (std::vector<std::string>{removal("/a.jpg"), entry(b)})) << "forget then record";

    apply({UploadLedgerChange::record(a), UploadLedgerChange::record(b), UploadLedgerChange::record(bigger)});
    EXPECT_EQ(dataLines(), (std::vector<std::string>{removal("/a.jpg"), entry(b), entry(b), entry(bigger)}));
    EXPECT_EQ(size(), 2u);
    EXPECT_TRUE(byFile(scopeA, "/a.jpg", 20));
}

TEST_F(UploadLedgerTest, ABatchWithOneInvalidChangeWritesNothing) {
    const std::string unnamed = "Invalid upload ledger record for an unnamed file";
    const std::vector<std::pair<std::function<void(UploadLedgerEntry&)>, std::string>> cases{
        {[](auto& r) { r.scope = ""; }, "Invalid upload ledger record for /bad.jpg"},
        {[](auto& r) { r.path = ""; }, unnamed},
        {[](auto& r) { r.name = ""; }, "Invalid upload ledger record for /bad.jpg"},
        {[](auto& r) { r.size = -1; }, "Invalid upload ledger record for /bad.jpg"},
        {[](auto& r) { r.size = std::numeric_limits<double>::infinity(); },
         "Invalid upload ledger record for /bad.jpg"},
        {[](auto& r) { r.mtimeMs = std::numeric_limits<double>::quiet_NaN(); },
         "Invalid upload ledger record for /bad.jpg"},
        {[](auto& r) { r.imageId = 0; }, "Invalid upload ledger record for /bad.jpg"},
        {[](auto& r) { r.imageId = 9007199254740992; }, "Invalid upload ledger record for /bad.jpg"},
    };
    for (const auto& [breakIt, message] : cases) {
        auto bad = photo(scopeA, "/bad.jpg");
        breakIt(bad);
        try {
            record({photo(scopeA, "/good.jpg"), bad, photo(scopeA, "/good2.jpg")});
            ADD_FAILURE() << message << ": recorded";
        } catch (const UploadLedgerInvalidInput& error) {
            EXPECT_EQ(error.message(), message);
        }
    }
    try {
        apply({UploadLedgerChange::record(photo(scopeA, "/good.jpg")), UploadLedgerChange::forget("", "/x")});
        ADD_FAILURE() << "forgot without a scope";
    } catch (const UploadLedgerInvalidInput& error) {
        EXPECT_EQ(error.message(), "An upload ledger removal needs a scope and path");
    }
    // Not even the folder or the lock directory was made, and neither is for an empty batch.
    apply({});
    EXPECT_FALSE(std::filesystem::exists(folder));

    // The ledger stays usable.
    record({photo(scopeA, "/good.jpg")});
    EXPECT_EQ(size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
}

TEST_F(UploadLedgerTest, ConfirmedPhotosWinTheIdentityLookup) {
    const std::string taken = "2024-05-31T16:08:37";
    record({photo(scopeA, "/one/IMG.JPG", 10, taken), photo(scopeA, "/two/IMG.JPG", 10, taken)});
    EXPECT_EQ(byIdentity(scopeA, "IMG.JPG", taken)->path, "/one/IMG.JPG") << "the first linked";
    EXPECT_FALSE(byIdentity(scopeB, "IMG.JPG", taken));
    EXPECT_FALSE(byIdentity(scopeA, "IMG.JPG", "2024-05-31T16:08:38"));

    record({photo(scopeA, "/two/IMG.JPG", 10, taken, UploadAcknowledgement::server)});
    EXPECT_EQ(byIdentity(scopeA, "IMG.JPG", taken)->path, "/two/IMG.JPG") << "confirmed by the service";

    record({photo(scopeA, "/two/IMG.JPG", 10, taken), photo(scopeA, "/one/IMG.JPG", 10, taken)});
    EXPECT_EQ(byIdentity(scopeA, "IMG.JPG", taken)->path, "/two/IMG.JPG")
        << "recording again moves to the end";

    loop.run([&] { return ledger->forget(scopeA, {"/two/IMG.JPG", "/one/IMG.JPG"}); });
    EXPECT_FALSE(byIdentity(scopeA, "IMG.JPG", taken));
}

// Asked about many files at once, the ledger answers each as it answers it alone, in order, and
// names only the questions it has an entry for.
TEST_F(UploadLedgerTest, ManyLookupsAtOnceAnswerEachAsItsOwnLookupDoes) {
    const std::string taken = "2024-05-31T16:08:37";
    record({photo(scopeA, "/one/IMG.JPG", 10, taken), photo(scopeA, "/two/IMG.JPG", 10, taken),
            photo(scopeA, "/three/OTHER.JPG", 20, taken, UploadAcknowledgement::server)});
    record({photo(scopeA, "/two/IMG.JPG", 10, taken, UploadAcknowledgement::server)});
    // The same file twice, and a name shared by files of different folders.
    const std::vector<UploadLedgerFile> files{{"/one/IMG.JPG", 10, 1717171717123.4568},
                                              {"/nowhere.JPG", 10, 1717171717123.4568},
                                              {"/three/OTHER.JPG", 21, 1717171717123.4568},
                                              {"/two/IMG.JPG", 10, 1717171717123.4568},
                                              {"/one/IMG.JPG", 10, 1717171717123.4568}};
    // Each answer laid out at the place of its question.
    const auto dense = [](const std::vector<UploadLedger::Match>& matches, std::size_t asked) {
        std::vector<std::optional<UploadLedgerEntry>> out(asked);
        for (std::size_t i = 0; i < matches.size(); ++i) {
            EXPECT_LT(matches[i].at, asked);
            EXPECT_TRUE(i == 0 || matches[i - 1].at < matches[i].at) << "in the order asked";
            if (matches[i].at < asked) {
                out[matches[i].at] = matches[i].entry;
            }
        }
        return out;
    };
    const auto byFilesFound = loop.run([&] { return ledger->findByFiles(scopeA, files); });
    EXPECT_EQ(byFilesFound.size(), 3u);
    const auto byFiles = dense(byFilesFound, files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(byFiles[i], byFile(scopeA, files[i].canonicalPath, files[i].size, files[i].mtimeMs)) << i;
    }
    EXPECT_TRUE(byFiles[0] && byFiles[3] && byFiles[4]);
    EXPECT_FALSE(byFiles[1] || byFiles[2]);

    const std::vector<std::pair<std::string, std::string>> identities{{"IMG.JPG", taken},
                                                                      {"OTHER.JPG", taken},
                                                                      {"IMG.JPG", "2024-05-31T16:08:38"},
                                                                      {"NEW.JPG", taken},
                                                                      {"IMG.JPG", taken}};
    const auto byIdentitiesFound = loop.run([&] { return ledger->findByIdentities(scopeA, identities); });
    EXPECT_EQ(byIdentitiesFound.size(), 3u);
    const auto byIdentities = dense(byIdentitiesFound, identities.size());
    for (std::size_t i = 0; i < identities.size(); ++i) {
        EXPECT_EQ(byIdentities[i], byIdentity(scopeA, identities[i].first, identities[i].second)) << i;
    }
    EXPECT_EQ(byIdentities[0]->path, "/two/IMG.JPG");
    EXPECT_EQ(byIdentities[1]->path, "/three/OTHER.JPG");
    EXPECT_EQ(byIdentities[4]->path, "/two/IMG.JPG");
    EXPECT_FALSE(byIdentities[2] || byIdentities[3]);
    EXPECT_TRUE(loop.run([&] { return ledger->findByFiles(scopeB, files); }).empty());
    EXPECT_TRUE(loop.run([&] { return ledger->findByFiles(scopeA, {}); }).empty());
}

TEST_F(UploadLedgerTest, RewritesKeepForeignLinesAfterTheHeaderAndLiveEntriesOldestFirst) {
    const std::string entryA = linesOf(entryLineOf(photo(scopeA, "/a.jpg"))).front();
    const std::string entryB = linesOf(entryLineOf(photo(scopeB, "/b.jpg"))).front();
    const std::string entryC = linesOf(entryLineOf(photo(scopeA, "/c.jpg"))).front();
    writeLedger("{\"v\":1,\"ledger\":\"old\"}\n" + entryA + "\n" +
                " {\"v\":2,\"kind\":\"album\",\"id\":\"x\"} \n" + entryB + "\n" + "{\"v\":1,\"scope\":\"" +
                scopeA + "\",\"path\":\"/a.jpg\",\"removed\":true}\n" + "not json\n" + entryC + "\n" +
                "{\"v\":1.5,\"note\":\"\\u00e9\"}\n" + entryA + "\n");
    load();
    compact();
    const auto compacted = readText(path);
    EXPECT_EQ(compacted.substr(compacted.find('\n') + 1), golden("upload-ledger.compacted.jsonl"));
    EXPECT_EQ(compacted.find("\"old\""), std::string::npos) << "a new generation";
    EXPECT_EQ(size(), 3u);

    loop.run([&] { return ledger->clear(scopeA); });
    EXPECT_EQ(dataLines(), (std::vector<std::string>{"{\"v\":2,\"kind\":\"album\",\"id\":\"x\"}",
                                                     "{\"v\":1.5,\"note\":\"\\u00e9\"}", entryB}));
    EXPECT_EQ(size(), 1u);

    loop.run([&] { return ledger->clear(std::nullopt); });
    EXPECT_TRUE(dataLines().empty());
    EXPECT_EQ(size(), 0u);
    EXPECT_EQ(permissions(path), 0600u);
}

// A file of `lines` data lines of which `live` are live entries (the rest remove files never
// recorded); then one more record, which makes both one more.
struct CompactionCase {
    int linesBefore;
    int liveBefore;
    bool compacts;
};

TEST_F(UploadLedgerTest, CompactsAfterAnAppendOnlyPastTenThousandLinesWithFewerThanHalfLive) {
    for (const auto& c : {CompactionCase{10000, 4999, true}, CompactionCase{9999, 1, false},
                          CompactionCase{10001, 5000, false}, CompactionCase{12000, 5998, true}}) {
        std::string text = "{\"v\":1,\"ledger\":\"g\"}\n";
        for (int i = 0; i < c.linesBefore; ++i) {
            const std::string file = "/f/" + std::to_string(i);
            text += i < c.liveBefore ? entryLineOf(photo(scopeA, file))
                                     : UploadLedgerLine::removalLine(scopeA, file + "-gone", "t");
        }
        writeLedger(text);
        ledger = makeLedger();
        load();
        record({photo(scopeA, "/new")});
        const auto lines = dataLines();
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.compacts ? c.liveBefore + 1 : c.linesBefore + 1))
            << c.linesBefore << " lines, " << c.liveBefore << " live";
        EXPECT_EQ(size(), static_cast<std::size_t>(c.liveBefore + 1));
        if (c.compacts) {
            EXPECT_EQ(lines.back(), linesOf(entryLineOf(photo(scopeA, "/new"))).front()) << "newest last";
            // Counting starts again from what the rewrite holds: the next append does not compact.
            const std::string header = linesOf(readText(path)).front();
            record({photo(scopeA, "/newer")});
            EXPECT_EQ(dataLines().size(), static_cast<std::size_t>(c.liveBefore + 2));
            EXPECT_EQ(linesOf(readText(path)).front(), header) << "compacted again";
        }
    }
}

TEST_F(UploadLedgerTest, ReadsOnlyWhatAnotherWriterAppendedSinceTheLastRead) {
    record({photo(scopeA, "/ours.jpg")});

    // The other program appends a file, changes it and removes another, in that order.
    auto cliA = photo(scopeA, "/cli/a.jpg");
    auto cliB = photo(scopeA, "/cli/b.jpg");
    auto cliA2 = cliA;
    cliA2.size = 99;
    ASSERT_EQ(HelperProcess({"ledger-append", path,
                             entryLineOf(cliA) + entryLineOf(cliB) + entryLineOf(cliA2) +
                                 UploadLedgerLine::removalLine(scopeA, "/cli/b.jpg", "t")})
                  .wait(),
              0);
    // Bytes already read are not read again: spoiling our own line in place (nobody does that)
    // goes unnoticed by the index, where a reader that starts from the beginning would count an
    // invalid line and lose our entry.
    std::string changed = readText(path);
    changed.replace(changed.find("{\"v\":1,\"scope\""), 6, "{\"v\":0");
    writeText(path, changed);

    load();
    EXPECT_EQ(size(), 2u) << "our line was read again";
    EXPECT_TRUE(warnings().empty()) << "our line was read again";
    // A lookup reads its line back and answers only what the line says now.
    EXPECT_FALSE(byFile(scopeA, "/ours.jpg"));
    EXPECT_TRUE(byFile(scopeA, "/cli/a.jpg", 99)) << "the later line wins";
    EXPECT_FALSE(byFile(scopeA, "/cli/a.jpg", 10));
    EXPECT_FALSE(byFile(scopeA, "/cli/b.jpg"));
    EXPECT_EQ(size(), 2u);
}

TEST_F(UploadLedgerTest, ATornLastLineWaitsForItsLineFeedAndOurNextAppendStartsWithOne) {
    record({photo(scopeA, "/ours.jpg")});
    const std::string cli = entryLineOf(photo(scopeA, "/cli.jpg"));
    const std::size_t half = cli.size() / 2;
    ASSERT_EQ(HelperProcess({"ledger-append", path, cli.substr(0, half)}).wait(), 0);
    load();
    EXPECT_FALSE(byFile(scopeA, "/cli.jpg"));
    EXPECT_TRUE(warnings().empty()) << "half a line is not yet an invalid line";

    ASSERT_EQ(HelperProcess({"ledger-append", path, cli.substr(half)}).wait(), 0);
    load();
    EXPECT_TRUE(byFile(scopeA, "/cli.jpg")) << "completed by the other writer";

    // Interrupted for good: our own lines start on a line of their own.
    ASSERT_EQ(HelperProcess({"ledger-append", path, cli.substr(0, half)}).wait(), 0);
    record({photo(scopeA, "/after.jpg")});
    const auto text = readText(path);
    EXPECT_TRUE(text.ends_with(cli.substr(0, half) + "\n" + entryLineOf(photo(scopeA, "/after.jpg"))));
    EXPECT_TRUE(byFile(scopeA, "/after.jpg"));
    EXPECT_EQ(warnings().size(), 1u) << "the torn text became one invalid line";

    // Once per ledger object, even after more invalid lines and a full reload.
    ASSERT_EQ(HelperProcess({"ledger-append", path, "garbage\n"}).wait(), 0);
    load();
    compact();
    ASSERT_EQ(HelperProcess({"ledger-append", path, "garbage\n"}).wait(), 0);
    load();
    EXPECT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings().front().find("\"level\":\"warn\""), std::string::npos);
    EXPECT_NE(warnings().front().find("\"component\":\"upload-ledger\""), std::string::npos);
    EXPECT_NE(warnings().front().find("\"ledger\":{\"invalidLines\":1}"), std::string::npos);
    EXPECT_NE(warnings().front().find("\"msg\":\"skipped unreadable upload ledger lines\""),
              std::string::npos);
}

TEST_F(UploadLedgerTest, AFileReplacedByAnotherWriterIsReadAgainWhole) {
    record({photo(scopeA, "/ours.jpg"), photo(scopeA, "/both.jpg")});
    const std::string kept = entryLineOf(photo(scopeA, "/both.jpg"));
    const std::string added = entryLineOf(photo(scopeB, "/cli.jpg"));

    // A new generation and a new inode; the new file is even longer than the old one.
    ASSERT_EQ(HelperProcess({"ledger-rewrite", path, "cli-generation", kept + added + added}).wait(), 0);
    load();
    EXPECT_FALSE(byFile(scopeA, "/ours.jpg"));
    EXPECT_TRUE(byFile(scopeA, "/both.jpg"));
    EXPECT_TRUE(byFile(scopeB, "/cli.jpg"));
    EXPECT_EQ(size(), 2u);

    // The same generation again but another inode: still another file.
    ASSERT_EQ(HelperProcess({"ledger-rewrite", path, "cli-generation", added + added + added}).wait(), 0);
    load();
    EXPECT_FALSE(byFile(scopeA, "/both.jpg"));
    EXPECT_EQ(size(), 1u);
}

TEST_F(UploadLedgerTest, AHeaderBeyondTheFirst256BytesStillAllowsIncrementalReads) {
    const std::string longGeneration(300, 'g');
    writeLedger(UploadLedgerLine::headerLine(longGeneration) + entryLineOf(photo(scopeA, "/a.jpg")));
    load();
    std::string text = readText(path);
    text.replace(text.find("{\"v\":1,\"scope\""), 6, "{\"v\":0");
    writeText(path, text + entryLineOf(photo(scopeA, "/b.jpg")));
    load();
    EXPECT_EQ(size(), 2u) << "the same inode and no shrinking: not read again";
    EXPECT_TRUE(warnings().empty()) << "the same inode and no shrinking: not read again";
    EXPECT_TRUE(byFile(scopeA, "/b.jpg"));
    writeText(path, entryLineOf(photo(scopeA, "/c.jpg")));
    load();
    EXPECT_FALSE(byFile(scopeA, "/a.jpg")) << "shrunk below what was read";
    EXPECT_TRUE(byFile(scopeA, "/c.jpg"));
}

TEST_F(UploadLedgerTest, TwoProcessesAppendingAtOnceLoseNoLine) {
    constexpr int batches = 500;
    ledger = std::make_shared<UploadLedger>(path, logger,
                                            UploadLedger::Dependencies{&loop, {}, [] { return batchTime; }});
    HelperProcess cli({"ledger-batches", path, scopeB, std::to_string(batches)});
    for (int i = 0; i < batches; ++i) {
        const std::string prefix = "/ours/" + std::to_string(i);
        record({photo(scopeA, prefix + "/a"), photo(scopeA, prefix + "/b")});
    }
    ASSERT_EQ(cli.wait(), 0);
    load();
    EXPECT_EQ(size(), 4u * batches);
    const auto lines = linesOf(readText(path));
    ASSERT_EQ(lines.size(), 1 + 4u * batches);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto line = UploadLedgerLine::parse(lines[i]);
        ASSERT_TRUE(line && std::holds_alternative<UploadLedgerEntry>(line->value)) << i << ": " << lines[i];
    }
    EXPECT_TRUE(warnings().empty());
}

TEST_F(UploadLedgerTest, LookupsGoOnWhileAWriteWaitsForTheLockAndWritesTakeTurns) {
    record({photo(scopeA, "/known.jpg")});
    HelperProcess holder({"hold-lock", path}, HelperProcess::Talk::pipes);
    ASSERT_EQ(holder.readLine(), "held");

    auto first = spawn(loop, [&] { return ledger->record({photo(scopeA, "/first.jpg")}); });
    auto second = spawn(loop, [&] { return ledger->record({photo(scopeA, "/second.jpg")}); });
    runUntilSleeping(1);
    EXPECT_TRUE(byFile(scopeA, "/known.jpg")) << "a lookup while the write waits";
    clock.advance(60ms); // three failed attempts of the first write
    EXPECT_FALSE(first.isFinished());
    EXPECT_EQ(clock.sleeperCount(), 1u) << "the second write waits its turn, not for the lock";

    holder.closeInput();
    ASSERT_EQ(holder.wait(), 0);
    while (!second.isFinished()) {
        ASSERT_TRUE(loop.runUntil([&] { return second.isFinished() || clock.sleeperCount() > 0; }));
        if (!second.isFinished()) {
            clock.advanceTo(*clock.nextDeadline());
        }
    }
    loop.run(first);
    loop.run(second);
    const auto lines = dataLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("/first.jpg"), std::string::npos);
    EXPECT_NE(lines[2].find("/second.jpg"), std::string::npos);
}

TEST_F(UploadLedgerTest, FailuresNameTheLedgerAndLeaveItUsable) {
    record({photo(scopeA, "/a.jpg")});
    {
        HelperProcess holder({"hold-lock", path}, HelperProcess::Talk::pipes);
        ASSERT_EQ(holder.readLine(), "held");
        auto blocked = spawn(loop, [&] { return ledger->record({photo(scopeA, "/b.jpg")}); });
        // Eight retries after the first attempt, then the lock's own error as the cause.
        for (int wait = 0; wait < 8; ++wait) {
            runUntilSleeping(1);
            clock.advanceTo(*clock.nextDeadline());
        }
        try {
            loop.run(blocked);
            ADD_FAILURE() << "written while the lock was held";
        } catch (const UploadLedgerError& error) {
            EXPECT_EQ(error.message(), "Unable to update the upload ledger at " + path);
            EXPECT_EQ(error.path(), path);
            EXPECT_EQ(error.cause(), "Lock file is already being held: " + path);
        }
    }
    EXPECT_EQ(size(), 1u);

    // A directory where the file should be: it cannot be read, nor replaced.
    POSIX::removeFile(path);
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    try {
        load();
        ADD_FAILURE() << "read a directory";
    } catch (const UploadLedgerError& error) {
        EXPECT_EQ(error.message(), "Unable to read the upload ledger at " + path);
        ASSERT_TRUE(error.cause());
        EXPECT_NE(error.cause()->find("open " + path), std::string::npos) << *error.cause();
    }
    try {
        loop.run([&] { return ledger->clear(std::nullopt); });
        ADD_FAILURE() << "replaced a directory";
    } catch (const UploadLedgerError& error) {
        EXPECT_EQ(error.message(), "Unable to write the upload ledger at " + path);
        ASSERT_TRUE(error.cause());
        EXPECT_NE(error.cause()->find("rename"), std::string::npos) << *error.cause();
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".lock")) << "released after the failure";

    ASSERT_EQ(::rmdir(path.c_str()), 0);
    load();
    EXPECT_EQ(size(), 0u) << "a missing file is an empty ledger";
    record({photo(scopeA, "/c.jpg")});
    EXPECT_EQ(size(), 1u);
}

// Every other state file is replaced by a rename, which replaces a link too; the ledger is
// appended to, and an append through a link would write into whatever file the link names.
TEST_F(UploadLedgerTest, OnlyTheRegularFileItselfIsReadOrAppendedTo) {
    POSIX::createDirectories(folder, 0700);
    const std::string elsewhere = dir / "elsewhere.txt";
    writeText(elsewhere, "not the ledger\n");
    struct Case {
        std::string name;
        std::function<void()> make;
    };
    for (const Case& c : {
             Case{"a link to another file",
                  [&] { ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0); }},
             Case{"a link to nothing",
                  [&] { ASSERT_EQ(::symlink((dir / "none").c_str(), path.c_str()), 0); }},
             // Opening a FIFO for reading would wait for a writer forever.
             Case{"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
         }) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        c.make();
        ledger = makeLedger();
        try {
            load();
            ADD_FAILURE() << "read";
        } catch (const UploadLedgerError& error) {
            EXPECT_EQ(error.message(), "Unable to read the upload ledger at " + path);
        }
        try {
            record({photo(scopeA, "/a.jpg")});
            ADD_FAILURE() << "appended";
        } catch (const UploadLedgerError& error) {
            EXPECT_EQ(error.message(), "Unable to update the upload ledger at " + path);
            EXPECT_EQ(error.path(), path);
        }
        EXPECT_EQ(readText(elsewhere), "not the ledger\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "none"));
        EXPECT_EQ(size(), 0u);
    }
    // A compaction replaces the link by a file of its own, as every other state file does.
    std::filesystem::remove(path);
    ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
    loop.run([&] { return ledger->clear(std::nullopt); });
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(readText(elsewhere), "not the ledger\n");
    record({photo(scopeA, "/a.jpg")});
    EXPECT_EQ(dataLines().size(), 1u);
}

// The command-line tool's ledger of another user, or one made read-only: every write fails with
// the ledger's update error and leaves the file as it was; once it may be written, it is.
TEST_F(UploadLedgerTest, AReadOnlyLedgerFailsEveryWriteAndIsWrittenOnceItMayBe) {
    record({photo(scopeA, "/a.jpg")});
    const std::string before = readText(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Root writes whatever the mode says; as another user, this process may not.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod((dir / "home").c_str(), 0755), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0); // the lock directory may still be made
        ASSERT_EQ(::setegid(65534), 0);
        ASSERT_EQ(::seteuid(65534), 0);
    }
    std::optional<std::string> failure;
    try {
        record({photo(scopeA, "/b.jpg")});
    } catch (const UploadLedgerError& error) {
        failure = error.message() + " (" + error.cause().value_or("") + ")";
    }
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
        ASSERT_EQ(::setegid(0), 0);
    }
    ASSERT_TRUE(failure) << "written";
    EXPECT_TRUE(failure->starts_with("Unable to update the upload ledger at " + path)) << *failure;
    EXPECT_NE(failure->find(std::strerror(EACCES)), std::string::npos) << *failure;
    EXPECT_EQ(readText(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + ".lock")) << "released after the failure";
    EXPECT_EQ(size(), 1u);

    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    record({photo(scopeA, "/b.jpg")});
    EXPECT_EQ(dataLines().size(), 2u);
    EXPECT_TRUE(byFile(scopeA, "/b.jpg"));
}

// A disk that fills up after the review loaded the ledger (the home folder on a small partition
// while photos land) still takes the lines of the room kept past the ledger's end, and the file
// holds nothing but its lines; past that room an append fails, and what was written stays.
TEST_F(UploadLedgerTest, AFullDiskStillTakesAppendsUpToTheRoomKeptPastTheEnd) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system for the ledger needs root (a test process with "
                        "threads cannot enter a user namespace of its own)";
    }
    POSIX::createDirectories(folder, 0700);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=2m,mode=0700") != 0) {
        GTEST_SKIP() << "this system refuses mounts (" << std::strerror(errno) << ")";
    }
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{folder};
    // The command-line tool's ledger, with nothing recorded yet; a review loads it before sending.
    writeText(path, UploadLedgerLine::headerLine("7c0d2b9e-5f41-4a83-b6e2-19d4c8a0f375"));
    load();
    {
        std::ofstream filler(folder + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    // The disk is full: a new file does not fit.
    EXPECT_NE(::access(folder.c_str(), W_OK), -1);
    {
        std::ofstream probe(folder + "/probe", std::ios::binary);
        probe << std::string(8192, 'y');
        probe.flush();
        EXPECT_FALSE(probe.good()) << "the disk was not full";
    }
    std::filesystem::remove(folder + "/probe");

    // 150 photos' transfers and confirmations, in batches as the photo half writes them.
    for (int batch = 0; batch < 30; ++batch) {
        std::vector<UploadLedgerEntry> records;
        for (int i = 0; i < 5; ++i) {
            const std::string file = "/Pictures/Trip/shot-" + std::to_string(batch * 5 + i) + ".png";
            records.push_back(photo(scopeA, file));
            records.push_back(photo(scopeA, file, 10, std::nullopt, UploadAcknowledgement::server));
        }
        record(std::move(records));
    }
    EXPECT_EQ(size(), 150u);
    const auto lines = dataLines();
    EXPECT_EQ(lines.size(), 150u);
    EXPECT_EQ(std::filesystem::file_size(path), readText(path).size());
    EXPECT_EQ(readText(path).back(), '\n');

    // Far more than the room kept: the append fails, and the lines before it are still read.
    std::vector<UploadLedgerEntry> many;
    for (int i = 0; i < 4000; ++i) {
        many.push_back(photo(scopeA, "/Pictures/Big/" + std::string(200, 'n') + std::to_string(i) + ".png"));
    }
    try {
        record(std::move(many));
        ADD_FAILURE() << "a megabyte fitted on a full disk";
    } catch (const UploadLedgerError& error) {
        EXPECT_EQ(error.message(), "Unable to update the upload ledger at " + path);
    }
    ledger = makeLedger();
    load();
    EXPECT_GE(size(), 150u);
    EXPECT_TRUE(byFile(scopeA, "/Pictures/Trip/shot-149.png"));
}

// The index keeps where each entry's line is, not the entry: a lookup reads the line back from
// the file the index was built from, and that stays so after another writer replaced the file
// until the next read finds the new one.
TEST_F(UploadLedgerTest, LookupsAnswerFromTheFileTheIndexWasBuiltFrom) {
    record({photo(scopeA, "/a.jpg", 10, "2024:01:01 10:00:00"), photo(scopeA, "/b.jpg")});
    const auto before = byFile(scopeA, "/a.jpg");
    ASSERT_TRUE(before);
    // Another writer compacts the file away under a new generation, without a.jpg.
    const std::string replacement = dir / "replacement";
    writeText(replacement, UploadLedgerLine::headerLine("11111111-2222-3333-4444-555555555555") +
                               entryLineOf(photo(scopeA, "/c.jpg")));
    std::filesystem::rename(replacement, path);
    EXPECT_EQ(byFile(scopeA, "/a.jpg"), before) << "the old file is still what the index says";
    EXPECT_EQ(byIdentity(scopeA, "a.jpg", "2024:01:01 10:00:00"), before);
    load();
    EXPECT_EQ(byFile(scopeA, "/a.jpg"), std::nullopt);
    EXPECT_EQ(byIdentity(scopeA, "a.jpg", "2024:01:01 10:00:00"), std::nullopt);
    EXPECT_TRUE(byFile(scopeA, "/c.jpg"));
    EXPECT_EQ(size(), 1u);
}

// Lines in the form both programs write are indexed by a reading of that form alone; every line
// must come out of it as the full reading of the line says, whatever form it has.
TEST_F(UploadLedgerTest, EveryLineIsIndexedAsTheFullReadingReadsIt) {
    auto withId = photo(scopeA, "/p/IMG_1.JPG", 2048, "2024:05:01 10:00:00", UploadAcknowledgement::server);
    withId.imageId = 9007199254740991;
    const std::string plain = entryLineOf(withId);
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string line = plain;
        line.replace(line.find(from), from.size(), to);
        return line;
    };
    const std::vector<std::string> lines{
        plain,
        entryLineOf(photo(scopeA, "/Fotos/Åsa/öl.jpg", 10, "2024:05:01 10:00:00")),
        entryLineOf(photo(scopeA, "/p/say \"cheese\".jpg", 10, "2024:05:01 10:00:00")),
        entryLineOf(photo(scopeA, "/p/tab\t.jpg")),
        edited("\"size\":2048", "\"size\":-1"),
        edited("\"size\":2048", "\"size\":2.048e3"),
        edited("\"size\":2048", "\"size\":\"2048\""),
        edited("\"imageId\":9007199254740991", "\"imageId\":0"),
        edited("\"imageId\":9007199254740991", "\"imageId\":1.5"),
        edited("\"imageId\":9007199254740991", "\"imageId\":9007199254740992"),
        edited("\"ack\":\"server\"", "\"ack\":\"other\""),
        edited("\"source\":\"upload\"", "\"source\":\"remote\""),
        edited("\"source\":\"upload\"", "\"source\":\"cloud\""),
        edited("\"capturedAt\":\"2024:05:01 10:00:00\"", "\"capturedAt\":\"\""),
        edited("\"name\":\"IMG_1.JPG\"", "\"name\":\"\""),
        edited("\"scope\":\"" + scopeA + "\"", "\"scope\":\"\""),
        edited("{\"v\":1,", "{\"v\":1.0,"),
        edited("{\"v\":1,", "{\"v\":2,"),
        edited("\"mtimeMs\":", "\"mtimeMs\": "),
        edited(",\"at\":\"2024-06-01T08:00:00.250Z\"}", "}"),
        edited(",\"at\":\"2024-06-01T08:00:00.250Z\"}", ",\"at\":\"t\",\"extra\":1}"),
        edited("\"/p/IMG_1.JPG\"", "\"/p/\xff.JPG\""),
        edited("\"name\":\"IMG_1.JPG\"", "\"name\":\"IMG_1.JPG\",\"name\":\"other.JPG\""),
        "  " + plain.substr(0, plain.size() - 1) + " \r\n",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        std::string text = line.ends_with('\n') ? line : line + "\n";
        writeLedger(UploadLedgerLine::headerLine("9b0c7e52-3f4a-4d1e-8a6b-5c2d1e0f9a87") + text);
        ledger = makeLedger();
        const std::size_t warned = warnings().size();
        load();
        const auto run = UploadLedgerLine::parseRun(text);
        ASSERT_EQ(run.lines.size(), 1u);
        const auto& read = run.lines.front();
        const auto* entry = read ? std::get_if<UploadLedgerEntry>(&read->value) : nullptr;
        EXPECT_EQ(size(), entry ? 1u : 0u);
        EXPECT_EQ(warnings().size() - warned, read ? 0u : 1u) << "an invalid line is counted";
        if (entry) {
            EXPECT_EQ(byFile(entry->scope, entry->path, entry->size, entry->mtimeMs), *entry);
            if (entry->capturedAt) {
                EXPECT_EQ(byIdentity(entry->scope, entry->name, *entry->capturedAt), *entry);
            }
        }
        // A removal of the same file in that form takes the entry away again.
        if (entry) {
            POSIX::appendFile(path, UploadLedgerLine::removalLine(entry->scope, entry->path, "t"), 0600);
            load();
            EXPECT_EQ(size(), 0u);
        }
    }
}

// A large ledger is read a few parts at a time; its lines still take effect in file order, across
// the parts and the rounds.
TEST_F(UploadLedgerTest, ALargeLedgerTakesEffectInFileOrder) {
    const int files = 6000;
    std::string text = UploadLedgerLine::headerLine("c1d2e3f4-0a1b-4c2d-9e3f-405162738495");
    const auto named = [](int i) {
        return "/library/" + std::string(200, 'x') + "/IMG_" + std::to_string(i) + ".JPG";
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < files; ++i) {
            text += entryLineOf(photo(scopeA, named(i), 10 + round, "2024:05:01 10:00:" + std::to_string(i)));
        }
    }
    for (int i = 0; i < files; i += 3) {
        text += UploadLedgerLine::removalLine(scopeA, named(i), "t");
    }
    ASSERT_GT(text.size(), std::size_t(8) << 20) << "large enough to be read in parts";
    writeLedger(text);
    load();
    EXPECT_EQ(size(), std::size_t(files - (files + 2) / 3));
    for (int i = 0; i < files; ++i) {
        const bool removed = i % 3 == 0;
        EXPECT_EQ(byFile(scopeA, named(i), 12).has_value(), !removed) << i;
        EXPECT_FALSE(byFile(scopeA, named(i), 11)) << i;
        EXPECT_EQ(
            byIdentity(scopeA, "IMG_" + std::to_string(i) + ".JPG", "2024:05:01 10:00:" + std::to_string(i))
                .has_value(),
            !removed)
            << i;
    }
}

// Copies of one photo in several folders share its identity; the lookup answers with the earliest
// live copy as the lines linked them, however a large read spreads the copies over its threads.
TEST_F(UploadLedgerTest, ALargeLedgerKeepsTheOrderCopiesWereLinkedToTheirIdentity) {
    const int photos = 6000;
    const int copies = 6;
    std::string text = UploadLedgerLine::headerLine("d2e3f405-1a2b-4c3d-8e4f-506172839405");
    const auto named = [](int copy, int i) {
        return "/library/" + std::string(150, 'a' + copy) + "/IMG_" + std::to_string(i) + ".JPG";
    };
    const auto takenAt = [](int i) { return "2024:05:01 10:" + std::to_string(i); };
    for (int copy = 0; copy < copies; ++copy) {
        for (int i = 0; i < photos; ++i) {
            text += entryLineOf(photo(scopeA, named(copy, i), 10, takenAt(i)));
        }
    }
    for (int i = 0; i < photos; i += 2) {
        text += entryLineOf(photo(scopeA, named(0, i), 10, takenAt(i))); // linked again, now last
    }
    for (int i = 0; i < photos; i += 3) {
        text += UploadLedgerLine::removalLine(scopeA, named(1, i), "t");
    }
    ASSERT_GT(text.size(), std::size_t(8) << 20) << "large enough to be read in parts";
    writeLedger(text);
    load();
    EXPECT_EQ(size(), std::size_t(photos * copies - (photos + 2) / 3));
    for (int i = 0; i < photos; ++i) {
        const int first = i % 2 != 0 ? 0 : i % 3 != 0 ? 1 : 2;
        const auto found = byIdentity(scopeA, "IMG_" + std::to_string(i) + ".JPG", takenAt(i));
        ASSERT_TRUE(found) << i;
        EXPECT_EQ(found->path, named(first, i)) << i;
    }
}

// Two keys whose hashes give the index the same compact key, found by trying names: the first
// pair of `made(i)` for i from 0 on.
std::pair<int, int> sharingTheCompactKey(const std::function<std::uint64_t(int)>& hashOf) {
    std::unordered_map<std::uint32_t, int> seen;
    for (int i = 0;; ++i) {
        const auto [at, added] = seen.emplace(UploadLedgerIndex::compactKeyOf(hashOf(i)), i);
        if (!added) {
            return {at->second, i};
        }
    }
}

// The index keeps a part of each key's hash; two files, or two photos, that share it are each
// answered as themselves from their own lines, whether their lines were read as they were
// written, after a full read or after a rewrite.
TEST_F(UploadLedgerTest, KeysSharingTheIndexsCompactKeyAreToldApartByTheirLines) {
    const auto pathOf = [](int i) { return "/photos/IMG_" + std::to_string(i) + ".JPG"; };
    const auto [first, second] =
        sharingTheCompactKey([&](int i) { return UploadLedgerIndex::hashOfEntry(scopeA, pathOf(i)); });
    const std::string taken = "2024:05:01 10:00:00";
    const auto nameOf = [](int i) { return "DSC_" + std::to_string(i) + ".ARW"; };
    const auto [firstName, secondName] = sharingTheCompactKey(
        [&](int i) { return UploadLedgerIndex::hashOfIdentity(scopeA, nameOf(i), taken); });
    const std::string a = pathOf(first), b = pathOf(second);
    const std::string c = "/raw/" + nameOf(firstName), d = "/raw/" + nameOf(secondName);
    ASSERT_NE(UploadLedgerIndex::hashOfEntry(scopeA, a), UploadLedgerIndex::hashOfEntry(scopeA, b));

    const auto answersEachAsItself = [&](const char* when, double sizeOfB) {
        SCOPED_TRACE(when);
        EXPECT_EQ(size(), 4u);
        EXPECT_EQ(byFile(scopeA, a, 10).value_or(UploadLedgerEntry{}).path, a);
        EXPECT_EQ(byFile(scopeA, b, sizeOfB).value_or(UploadLedgerEntry{}).path, b);
        EXPECT_FALSE(byFile(scopeA, b, 30 - sizeOfB)) << "the earlier line of b";
        EXPECT_EQ(byIdentity(scopeA, nameOf(firstName), taken).value_or(UploadLedgerEntry{}).path, c);
        EXPECT_EQ(byIdentity(scopeA, nameOf(secondName), taken).value_or(UploadLedgerEntry{}).path, d);
    };
    // Each in a batch of its own, so that the later line meets the earlier one in the index.
    record({photo(scopeA, a)});
    record({photo(scopeA, b, 20)});
    record({photo(scopeA, c, 10, taken)});
    record({photo(scopeA, d, 10, taken)});
    answersEachAsItself("as written", 20);
    record({photo(scopeA, b, 10)});
    answersEachAsItself("b changed", 10);

    ledger = makeLedger();
    load();
    answersEachAsItself("read whole", 10);

    loop.run([&] { return ledger->forget(scopeA, {a, c}); });
    EXPECT_EQ(size(), 2u);
    EXPECT_FALSE(byFile(scopeA, a));
    EXPECT_TRUE(byFile(scopeA, b));
    EXPECT_FALSE(byIdentity(scopeA, nameOf(firstName), taken));
    EXPECT_TRUE(byIdentity(scopeA, nameOf(secondName), taken));
    record({photo(scopeA, a), photo(scopeA, c, 10, taken)});
    compact();
    answersEachAsItself("rewritten", 10);
    EXPECT_EQ(dataLines().size(), 4u);
}

// One file recorded again and again, far apart in a large ledger, and changed or removed at
// times: only its latest line counts, however many earlier ones the index met, and whether
// those lay in the part of the file being read or had to be read back.
TEST_F(UploadLedgerTest, TheLatestOfManyLinesOfOneFileWins) {
    const std::string taken = "2024:05:01 10:00:00";
    const auto fillerOf = [](int round, int i) {
        return "/library/" + std::string(200, 'f') + "/" + std::to_string(round) + "/IMG_" +
               std::to_string(i) + ".JPG";
    };
    const int rounds = 40, fillers = 1000;
    std::string text = UploadLedgerLine::headerLine("a7b8c9d0-1e2f-4a3b-8c4d-5e6f7a8b9c0d");
    for (int round = 0; round < rounds; ++round) {
        auto same = photo(scopeA, "/same/IMG.JPG", 100 + round, taken,
                          round % 2 == 0 ? UploadAcknowledgement::transfer : UploadAcknowledgement::server);
        text += entryLineOf(same);
        if (round % 10 == 5) {
            text += UploadLedgerLine::removalLine(scopeA, "/same/IMG.JPG", "t");
        }
        for (int i = 0; i < fillers; ++i) {
            text += entryLineOf(photo(scopeA, fillerOf(round, i)));
        }
    }
    ASSERT_GT(text.size(), std::size_t(8) << 20) << "large enough to be read in rounds";
    writeLedger(text);

    const auto latestWins = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(size(), std::size_t(1 + rounds * fillers));
        for (int round = 0; round < rounds - 1; ++round) {
            EXPECT_FALSE(byFile(scopeA, "/same/IMG.JPG", 100 + round)) << round;
        }
        const auto latest = byFile(scopeA, "/same/IMG.JPG", 100 + rounds - 1);
        ASSERT_TRUE(latest);
        EXPECT_EQ(latest->ack, UploadAcknowledgement::server);
        EXPECT_EQ(byIdentity(scopeA, "IMG.JPG", taken), latest);
        EXPECT_TRUE(byFile(scopeA, fillerOf(0, 0)));
        EXPECT_TRUE(byFile(scopeA, fillerOf(rounds - 1, fillers - 1)));
    };
    load();
    latestWins("read whole");
    compact();
    latestWins("compacted");
    const auto lines = dataLines();
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& line) { return line.find("/same/IMG.JPG") != std::string::npos; }),
              1);
}

// After a full read the index's room was made for what the file held; what is written later, by
// us or by the other program, goes in beside it, and a later line of an entry read at the start
// replaces that entry.
TEST_F(UploadLedgerTest, EntriesWrittenAfterTheLoadAreFoundBesideThoseReadAtTheStart) {
    const auto named = [](int i) {
        return "/library/" + std::string(200, 's') + "/IMG_" + std::to_string(i) + ".JPG";
    };
    const auto takenAt = [](int i) { return "2024:05:01 10:" + std::to_string(i); };
    const int atStart = 6000, later = 6000;
    std::string text = UploadLedgerLine::headerLine("b8c9d0e1-2f3a-4b4c-9d5e-6f7a8b9c0d1e");
    for (int i = 0; i < atStart; ++i) {
        text += entryLineOf(photo(scopeA, named(i), 10, takenAt(i)));
    }
    writeLedger(text);
    load();
    ASSERT_EQ(size(), std::size_t(atStart));

    for (int from = atStart; from < atStart + later; from += 500) {
        std::vector<UploadLedgerEntry> batch;
        for (int i = from; i < from + 500; ++i) {
            batch.push_back(photo(scopeA, named(i), 10, takenAt(i)));
        }
        // Each batch confirms some photos read at the start.
        for (int i = from - atStart; i < from - atStart + 500; i += 5) {
            batch.push_back(photo(scopeA, named(i), 11, takenAt(i), UploadAcknowledgement::server));
        }
        record(std::move(batch));
    }
    POSIX::appendFile(path, entryLineOf(photo(scopeA, "/cli/after.jpg")), 0600);
    load();

    EXPECT_EQ(size(), std::size_t(atStart + later + 1));
    EXPECT_TRUE(byFile(scopeA, "/cli/after.jpg"));
    for (int i = 0; i < atStart + later; ++i) {
        const bool confirmed = i < atStart && i % 5 == 0;
        const auto found = byFile(scopeA, named(i), confirmed ? 11 : 10);
        ASSERT_TRUE(found) << i;
        EXPECT_EQ(found->ack, confirmed ? UploadAcknowledgement::server : UploadAcknowledgement::transfer)
            << i;
        EXPECT_EQ(byIdentity(scopeA, "IMG_" + std::to_string(i) + ".JPG", takenAt(i)), found) << i;
        if (confirmed) {
            EXPECT_FALSE(byFile(scopeA, named(i), 10)) << i;
        }
    }
}

} // namespace

namespace {

std::vector<std::string> overlongWarnings(const MemoryLogDestination& log) {
    std::vector<std::string> found;
    for (const auto& line : log.lines()) {
        if (line.find("upload.ledger.overlong_lines") != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

// A file of `holeBytes` zeros after the header, made as a hole so that it costs no disk, with
// `after` written behind them.
void writeSparseLedger(const std::string& path, std::int64_t holeBytes, const std::string& after) {
    {
        std::ofstream out(path, std::ios::binary);
        out << UploadLedgerLine::headerLine("e3f40516-2b3c-4d4e-9f50-617283940516");
    }
    ASSERT_EQ(::truncate(path.c_str(), std::filesystem::file_size(path) + holeBytes), 0)
        << std::strerror(errno);
    std::ofstream(path, std::ios::binary | std::ios::app) << after;
}

} // namespace

// The limit made small here, so that a few kilobytes show what a gigabyte would: a line held whole
// until its end would cost its whole length in memory.
TEST_F(UploadLedgerTest, LinesOverTheLengthLimitArePassedOverAndTheLinesAroundThemAreRead) {
    ledger = std::make_shared<UploadLedger>(
        path, logger, UploadLedger::Dependencies{&loop, {&clock, &loop}, [] { return batchTime; }, 512});
    const auto longEntry = photo(scopeA, "/" + std::string(1000, 'l') + ".jpg");
    std::string text = UploadLedgerLine::headerLine("f4051627-3c4d-4e5f-a061-728394a51627");
    text += entryLineOf(photo(scopeA, "/a.jpg"));
    text += std::string(3000, ' ') + "\t\r\n"; // blank, however long
    text += std::string(2000, '\0') + "\n";    // never a line to any reader
    text += entryLineOf(photo(scopeA, "/b.jpg"));
    text += entryLineOf(longEntry);           // a line to a reader without the limit
    text += std::string(3 << 20, 'x') + "\n"; // longer than one read of the file
    text += entryLineOf(photo(scopeA, "/c.jpg"));
    text += std::string(5000, 'y'); // torn: not a line until its line feed
    writeLedger(text);

    load();
    EXPECT_TRUE(byFile(scopeA, "/a.jpg"));
    EXPECT_TRUE(byFile(scopeA, "/b.jpg"));
    EXPECT_TRUE(byFile(scopeA, "/c.jpg"));
    EXPECT_FALSE(byFile(scopeA, longEntry.path));
    EXPECT_EQ(size(), 3u);
    EXPECT_TRUE(warnings().empty()) << "named by their own warning alone";
    auto overlong = overlongWarnings(*log);
    ASSERT_EQ(overlong.size(), 1u) << "one line for the whole read";
    EXPECT_NE(overlong.front().find("\"ledger\":{\"overlongLines\":3,\"limitBytes\":512}"), std::string::npos)
        << overlong.front();

    load();
    EXPECT_EQ(overlongWarnings(*log).size(), 1u) << "nothing new read, nothing new told";

    // Our append ends the torn line, which the next read then passes over.
    record({photo(scopeA, "/d.jpg")});
    EXPECT_TRUE(byFile(scopeA, "/d.jpg"));
    EXPECT_TRUE(byFile(scopeA, "/c.jpg"));
    overlong = overlongWarnings(*log);
    ASSERT_EQ(overlong.size(), 2u);
    EXPECT_NE(overlong.back().find("\"overlongLines\":1,"), std::string::npos) << overlong.back();

    // The command-line tool may read the long entry: no rewrite of ours drops it.
    const std::string before = readText(path);
    try {
        compact();
        ADD_FAILURE() << "the compaction dropped a line it could not read";
    } catch (const UploadLedgerError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write the upload ledger at " + path);
        EXPECT_EQ(error.cause(),
                  "a line longer than 512 bytes could not be read, so a rewrite would lose it");
    }
    EXPECT_EQ(readText(path), before);
    EXPECT_TRUE(byFile(scopeA, "/a.jpg")) << "still usable";
}

TEST_F(UploadLedgerTest, ARewriteDropsOnlyTheOverlongLinesThatNoReaderTakesForLines) {
    ledger = std::make_shared<UploadLedger>(
        path, logger, UploadLedger::Dependencies{&loop, {&clock, &loop}, [] { return batchTime; }, 512});
    const std::string a = entryLineOf(photo(scopeA, "/a.jpg"));
    const std::string b = entryLineOf(photo(scopeA, "/b.jpg"));
    writeLedger(UploadLedgerLine::headerLine("05162738-4d5e-4f60-b172-8394a5b62738") + a +
                std::string(4000, ' ') + "\n" + "{\"v\":1," + std::string(4000, '\0') + "}\n" + b);
    compact();
    EXPECT_EQ(dataLines(), (std::vector<std::string>{a.substr(0, a.size() - 1), b.substr(0, b.size() - 1)}));
    EXPECT_EQ(size(), 2u);
}

// Memory must not grow with the file: a sparse gigabyte of zeros, one line or none, was once read
// whole into memory, and a gigabyte of spaces twice.
TEST_F(UploadLedgerTest, AHugeLineOrAFileWithoutLineFeedsIsReadInBoundedMemory) {
    constexpr std::int64_t hole = std::int64_t(256) << 20;
    constexpr std::uint64_t bound = std::uint64_t(64) << 20;
    const std::string after = entryLineOf(photo(scopeA, "/after.jpg"));
    POSIX::createDirectories(folder, 0700);

    // Zeros up to the end: the header alone is a line, the rest is not complete yet.
    writeSparseLedger(path, hole, "");
    {
        korvane::testing::PeakMemoryWatch watch;
        load();
        EXPECT_EQ(size(), 0u);
        if (korvane::testing::PeakMemoryWatch::isMeaningful) {
            EXPECT_LT(watch.grownBytes(), bound);
        }
    }
    EXPECT_TRUE(overlongWarnings(*log).empty()) << "a torn line is no line yet";
    // Our append ends the line of zeros, and our own line after it is read.
    record({photo(scopeA, "/ours.jpg")});
    EXPECT_TRUE(byFile(scopeA, "/ours.jpg"));
    EXPECT_EQ(overlongWarnings(*log).size(), 1u);

    // Zeros with a line after them, read by a new ledger from the start.
    std::filesystem::remove(path);
    writeSparseLedger(path, hole, "\n" + after);
    ledger = makeLedger();
    {
        korvane::testing::PeakMemoryWatch watch;
        load();
        if (korvane::testing::PeakMemoryWatch::isMeaningful) {
            EXPECT_LT(watch.grownBytes(), bound);
        }
    }
    EXPECT_TRUE(byFile(scopeA, "/after.jpg"));
    EXPECT_EQ(size(), 1u);
}
