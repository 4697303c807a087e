/*
 * Tests single migration steps by laying files on disk, running the whole migration and looking at
 * one step's outcome together with what was kept, written or removed. The table tests share one
 * temporary folder across their cases, so they clear .korvane before each case. What lies in that
 * folder, such as a stored token pair or the marker in the upload state, decides whether a later
 * run imports again. The last test runs no migration and only checks how a finished report is
 * logged.
 */
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "MigrationFixture.h"

#include <unistd.h>

using namespace korvane;
using korvane::testing::readText;
using korvane::testing::writeText;
using Outcome = DesktopMigration::Outcome;
using Step = DesktopMigration::Step;

namespace {

class MigrationStepsTest : public korvane::testing::MigrationTest {
protected:
    // Seals with the same storage the fixture hands to the migration, so these files always
    // decrypt; the version is passed on as raw JSON.
    std::string sessionFile(const std::string& plain, const std::string& version = "1") {
        return envelope(storage->encrypt(plain), version);
    }
};

// The id also names both paths, so task("t1") points at /p/t1.jpg and tasks with different ids
// never share a file.
std::string task(const std::string& id) {
    return R"({"id":")" + id + R"(","batchId":"b","name":"a.jpg","accountId":"acc","canonicalPath":"/p/)" +
           id + R"(.jpg","path":"/p/)" + id +
           R"(.jpg","addedAt":"2024-01-01T00:00:00.000Z","status":"queued","size":1,"progress":0,)"
           R"("transferredBytes":0,"mtimeMs":5})";
}

TEST_F(MigrationStepsTest, SessionStepByWhatLiesOnDisk) {
    const std::string pair = R"({"accessToken":"a","refreshToken":"r"})";
    struct Case {
        std::string name;
        std::string environment;
        std::string file;
        bool storedPair;
        Outcome outcome;
        bool fileStays;
        int keyRequests;
    };
    // The order of checks shows in the last two columns. A foreign environment, a version that is
    // not the number 1 and bad base64 end in none before the key is asked for. A pair already
    // stored removes the file, again without the key. Only the last two cases ask for the key, and
    // as failures they keep the file.
    const Case cases[] = {
        {"another environment", "staging", sessionFile(pair), false, Outcome::none(), true, 0},
        {"version 2", "default", sessionFile(pair, "2"), false, Outcome::none(), true, 0},
        {"version as text", "default", sessionFile(pair, "\"1\""), false, Outcome::none(), true, 0},
        {"not base64", "default", R"({"version":1,"encrypted":"%%"})", false, Outcome::none(), true, 0},
        {"a pair stored already", "default", sessionFile(pair), true,
         Outcome::done("session.json removed: credentials.json has its own pair"), false, 0},
        {"no refresh token", "default", sessionFile(R"({"accessToken":"a"})"), false,
         Outcome::failed("the legacy session has no token pair"), true, 1},
        {"not decryptable", "default", envelope("v10" + std::string(16, 'x')), false,
         Outcome::failed("crypto(-4304)"), true, 1},
    };
    for (const auto& c : cases) {
        // Without this the pair saved for one case would still be there in the next, and "no
        // refresh token" would end as done instead of failed.
        std::filesystem::remove_all(root / "home/.korvane");
        if (c.storedPair) {
            loop.run([&]() -> Async<void> {
                co_await CredentialsStore(inputs.home.credentialsPath(), "default")
                    .save({"old", "old-refresh"});
            });
        }
        writeText(dataFile("session.json"), c.file);
        inputs.environment = c.environment;
        // The fixture counts over all runs, so each case has to start from zero.
        keyRequests = 0;
        EXPECT_EQ(run().outcome(Step::session), c.outcome) << c.name;
        EXPECT_EQ(std::filesystem::exists(dataFile("session.json")), c.fileStays) << c.name;
        EXPECT_EQ(keyRequests, c.keyRequests) << c.name;
    }
}

TEST_F(MigrationStepsTest, UploadQueueStepByItsFile) {
    struct Case {
        std::string file;
        Outcome outcome;
    };
    // null and 42 are valid JSON without tasks, which is reported differently from text that does
    // not parse. A bare array is accepted as the task list; its entries 1 and 2 are skipped and
    // count in neither number, hence 3 of 3.
    const Case cases[] = {
        {"null", Outcome::failed("upload-queue.json has no tasks")},
        {"42", Outcome::failed("upload-queue.json has no tasks")},
        {"{\"tasks\":", Outcome::failed("upload-queue.json is not JSON")},
        {"[" + task("t1") + ",1," + task("t2") + ",2," + task("t3") + "]",
         Outcome::done("3 of 3 legacy photos added to upload-state.json")},
    };
    for (const auto& c : cases) {
        // Removes the upload state along with its marker, so that each case is imported as if for
        // the first time.
        std::filesystem::remove_all(root / "home/.korvane");
        writeText(dataFile("upload-queue.json"), c.file);
        EXPECT_EQ(run().outcome(Step::uploadQueue), c.outcome) << c.file;
    }
    // The marker keeps a changed file from being imported again.
    writeText(dataFile("upload-queue.json"), "{\"tasks\":[" + task("t4") + "],\"paused\":true}");
    // The folder is not cleared here, so the marker from the last case above still stands and t4
    // is left out.
    EXPECT_EQ(run().outcome(Step::uploadQueue), Outcome::none());
    const PortableUploadState state = loop.run([&]() -> Async<PortableUploadState> {
        co_return co_await UploadStateStore(inputs.home.uploadStatePath()).read();
    });
    // Still t1 to t3 from the array case.
    EXPECT_EQ(state.tasks.size(), 3u);
    EXPECT_EQ(state.migratedFrom,
              (std::vector<std::string>{std::string(DesktopMigration::legacyQueueMarker)}));
}

TEST_F(MigrationStepsTest, KnownTasksAddNothingAndAMalformedTaskDoesNotBlockTheImport) {
    // The second entry has an id but none of the other fields. It is dropped before counting, so
    // the outcome says 1 of 1 and not 1 of 2.
    writeText(dataFile("upload-queue.json"), "{\"tasks\":[" + task("t1") + ",{\"id\":\"half a task\"}]}");
    EXPECT_EQ(run().outcome(Step::uploadQueue),
              Outcome::done("1 of 1 legacy photos added to upload-state.json"));
    // Tasks upload-state.json holds already add nothing, and the marker is still recorded.
    std::filesystem::remove_all(root / "home/.korvane");
    // Puts t1 into the state under a different marker, so the step finds the task known but its
    // own marker still missing.
    const UploadStateStore store(inputs.home.uploadStatePath());
    loop.run([&]() -> Async<void> {
        co_await store.importLegacy("other", {*StoredUploadTask::fromJSON(OrderedJSON::parse(task("t1")))},
                                    {}, false, {});
    });
    writeText(dataFile("upload-queue.json"), "[" + task("t1") + "]");
    // The first number counts tasks really added, the second the usable ones in the file.
    EXPECT_EQ(run().outcome(Step::uploadQueue),
              Outcome::done("0 of 1 legacy photos added to upload-state.json"));
    // Adding nothing still recorded the marker; otherwise this run would report 0 of 1 again.
    EXPECT_EQ(run().outcome(Step::uploadQueue), Outcome::none());
}

TEST_F(MigrationStepsTest, NativeQueuesPreferencesAndChromiumLeftovers) {
    const std::string native = root / "data/app.korvane.mac";
    std::filesystem::create_directories(native);
    writeText(native + "/video-upload-queue.a.json", "first");
    // Not valid JSON on purpose: the copy has to carry the bytes over without parsing them.
    writeText(native + "/video-upload-queue.b.json", "{ \"second\" }");
    writeText(native + "/other.json", "x");
    // A queue of the same name is already in place, so the native one must not overwrite it, and
    // the outcome names only the b file.
    writeText(dataFile("video-upload-queue.a.json"), "mine");
    std::filesystem::create_directories(root / "config/Korvane");
    // "system" needs no appearance file, so the log level is the only preference taken over.
    writeText(root / "config/Korvane/app.korvane.mac.json", R"({"appearance":"system","logLevel":"debug"})");
    ::symlink((root / "nowhere").c_str(), dataFile("Cookies").c_str());
    // A folder counts as one entry with all it holds. With the Cookies link and the updater folder
    // that makes the 3 in the outcome.
    std::filesystem::create_directories(dataFile("Cache/deep"));
    std::filesystem::create_directories(root / "cache/@korvanedesktop-updater/pending");

    const DesktopMigration::Report report = run();
    EXPECT_EQ(report.outcome(Step::nativeVideoQueue), Outcome::done("copied video-upload-queue.b.json"));
    EXPECT_EQ(readText(dataFile("video-upload-queue.a.json")), "mine");
    EXPECT_EQ(readText(dataFile("video-upload-queue.b.json")), "{ \"second\" }");
    EXPECT_EQ(report.outcome(Step::nativePreferences), Outcome::done("log level"));
    EXPECT_FALSE(std::filesystem::exists(dataFile("appearance.json")));
    EXPECT_EQ(readText(dataFile("logging.json")), "{\"level\":\"debug\"}");
    EXPECT_EQ(report.outcome(Step::chromiumLeftovers), Outcome::done("removed 3 Chromium entries"));
    // The link points nowhere, and exists follows links, so it would say false even with the link
    // still there; is_symlink looks at the link itself.
    EXPECT_FALSE(std::filesystem::is_symlink(dataFile("Cookies")));
    EXPECT_FALSE(std::filesystem::exists(dataFile("Cache")));
    EXPECT_FALSE(std::filesystem::exists(root / "cache/@korvanedesktop-updater"));

    // Without the report the next run counts as a first one again. With logging.json gone too, no
    // log level from the first half is left behind.
    std::filesystem::remove(dataFile("native-migration.json"));
    std::filesystem::remove(dataFile("logging.json"));
    writeText(root / "config/Korvane/app.korvane.mac.json", R"({"appearance":"dark","logLevel":"loud"})");
    // "loud" is no known level and is passed over without failing the step or holding back the
    // appearance.
    EXPECT_EQ(run().outcome(Step::nativePreferences), Outcome::done("appearance"));
    EXPECT_EQ(readText(dataFile("appearance.json")), "\"dark\"");
}

} // namespace

namespace {

TEST(DesktopMigrationLog, DoneAtInfoFailedAtWarnNoneNotAtAll) {
    auto memory = std::make_shared<MemoryLogDestination>();
    // The lowest level lets every line through, so a missing line means that log wrote none.
    const KorvaneLogger logger(LogLevel::trace, {}, {}, memory,
                               [] { return std::chrono::system_clock::time_point(); });
    DesktopMigration::Report report;
    // Filled in with cameras before session, yet the lines below come session first, so the order
    // of insertion does not matter.
    report.outcomes[Step::cameras] = Outcome::failed("no safeStorage key in the Secret Service");
    report.outcomes[Step::session] = Outcome::done("session imported into credentials.json");
    report.outcomes[Step::uploadQueue] = Outcome::none();
    DesktopMigration::log(report, logger);
    const auto lines = memory->lines();
    // Stops the test here if the count is wrong, since the next lines index into the list.
    ASSERT_EQ(lines.size(), 2u);
    const auto first = *OrderedJSON::parse(lines[0]).objectValue();
    const auto second = *OrderedJSON::parse(lines[1]).objectValue();
    EXPECT_EQ(first.string("msg"), "migrated from the Electron app");
    EXPECT_EQ(first.string("event"), "migration.step");
    EXPECT_EQ(first.string("step"), "session");
    EXPECT_EQ(first.string("detail"), "session imported into credentials.json");
    // A failure carries its reason under err, where a finished step uses detail.
    EXPECT_EQ(second.string("msg"), "could not migrate from the Electron app");
    EXPECT_EQ(second.string("event"), "migration.failed");
    EXPECT_EQ(second.string("step"), "cameras");
    EXPECT_EQ(second.string("err"), "no safeStorage key in the Secret Service");
}

} // namespace
