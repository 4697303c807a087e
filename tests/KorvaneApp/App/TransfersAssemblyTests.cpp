/*
 * Checks what a session runtime does with its upload stack when that stack is wired by
 * makeTransfersModel on the test's loop and manual clock. A test writes its files first and then
 * calls start(), whose factory keeps the assembled stack so the test can reach the stores behind
 * the model through stacks.back(). The looping tests dispose each runtime before the next start,
 * because the rounds share one loop, server and data folder. The last test stands apart and turns
 * a migration report into a map keyed by step name.
 */
#include "KorvaneApp/App/FormerAppMigration.h"
#include "KorvaneApp/App/RuntimeTesting.h"
#include "KorvaneApp/App/TransfersAssembly.h"
#include "KorvaneApp/Runtime/DesktopLogging.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "KorvaneDesktop/DesktopDataPaths.h"
#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/photos/PhotoUploadManager.h"
#include "KorvaneTransfer/video/VideoQueueStore.h"

using namespace korvane;
using namespace korvane::runtimetest;

namespace {

// The runtime over the real upload stack, on the test's loop and manual clock.
struct TransfersAssemblyTest : RuntimeFixture {
    std::shared_ptr<KorvaneLogger> logger;
    // Filled by the factory inside start(), when the runtime asks for its transfers. The tests
    // rely on that having happened by the time start() returns, since they call back() straight
    // away.
    std::vector<AssembledTransfers> stacks;
    // Holds the runtimes for TearDown, including those a test has already disposed, so dispose()
    // has to bear being run twice.
    std::vector<std::shared_ptr<SessionRuntime>> runtimes;

    void SetUp() override {
        RuntimeFixture::SetUp();
        logger = makeAppLogger(LogLevel::debug, "1.0.0");
    }
    void TearDown() override {
        for (auto& runtime : runtimes) {
            loop.run(runtime->dispose());
        }
        // Drains what the disposals left queued while the loop and the base fixture's members
        // still stand.
        loop.runUntilIdle();
        RuntimeFixture::TearDown();
    }

    std::shared_ptr<SessionRuntime> start() {
        auto dependencies = this->dependencies();
        // The lambda captures the fixture, so no runtime may ask for transfers after the fixture
        // is gone; TearDown's disposals come first.
        dependencies.makeTransfers = [this](const SessionRuntime::TransfersInputs& inputs) {
            stacks.push_back(makeTransfersModel(inputs, {.clock = &clock, .executor = &loop, .now = {}}));
            return runtimeTransfers(stacks.back().model);
        };
        auto runtime = loop.run(SessionRuntime::make(logger, std::move(dependencies)));
        runtimes.push_back(runtime);
        return runtime;
    }
    static std::string dataFolder() { return DesktopDataPaths::defaultDirectory(); }
    void writeUploads(const std::string& json) {
        // An ofstream does not create missing folders: without this the write would fail silently
        // and the test would see defaults.
        std::filesystem::create_directories(dataFolder());
        std::ofstream(DesktopDataPaths().uploadsFile()) << json;
    }
    // Lets the halves and the hub run what the last step started, on the clock too.
    void settle() {
        // Twenty rounds move the clock 2 seconds in all. The loop runs before each advance so that
        // a delay armed by that work is already waiting when the time moves; the drain after the
        // loop runs what the last advance released.
        for (int step = 0; step < 20; ++step) {
            loop.runUntilIdle();
            clock.advance(100ms);
        }
        loop.runUntilIdle();
    }
    // The GraphQL requests for the account's SFTP credential, which an upload asks first.
    std::size_t credentialRequests() const { return graphQLRequests("DesktopSftpCredentials"); }
};

TEST_F(TransfersAssemblyTest, PhotoConcurrencyComesFromTheStoredPreferences) {
    struct Case {
        const char* stored;
        int expected;
    };
    // uploads.json refuses values outside 1 to 16 and falls back to its default of 8.
    const Case cases[] = {{"1", 1}, {"3", 3}, {"0", 8}, {"16", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // For "3" the file reads {"concurrency":3,"autoStart":false}. It has to be on disk before
        // start(), which is when the preferences are loaded.
        writeUploads(std::string(R"({"concurrency":)") + c.stored + R"(,"autoStart":false})");
        start();
        auto& stack = stacks.back();
        // The photo half and the model must agree on the number: a stored 0 gives 8 from both, not
        // 8 from one and 0 from the other.
        EXPECT_EQ(loop.run(stack.photos->storedSetting()), c.expected);
        EXPECT_EQ(stack.model->state().preferences.concurrency, c.expected);
        loop.run(runtimes.back()->dispose());
    }
}

// Makes the same three writes under each environment, then reads the files back by environment
// name once both runtimes are disposed.
TEST_F(TransfersAssemblyTest, EachEnvironmentKeepsItsOwnUploadFiles) {
    const std::string names[] = {"default", "staging"};
    for (const std::string& name : names) {
        // The environments section lists staging alone, pointed at the test server; "default" is
        // made current without an entry of its own.
        writeConfig("current: " + name + "\nenvironments:\n  staging:\n    apiHost: " + server.baseURL() +
                    "\n");
        start();
        auto& stack = stacks.back();
        // The environment's name goes into the label and the photo key, so an entry that landed in
        // the other environment's file can be recognised there.
        stack.labels->record(UploadLabel{.groupId = "g-" + name,
                                         .label = "Trip " + name,
                                         .source = UploadSource::files,
                                         .startedAt = "2026-01-01T00:00:00.000Z",
                                         .sources = std::nullopt,
                                         .accountId = "7"},
                             {"b-" + name});
        stack.unconfirmed->update("7", {{"photo-" + name, true}});
        // Nothing is queued, so for videos the test can look at no more than whether the file
        // exists.
        loop.run(stack.videoStore->save(false, {}));
        loop.run(runtimes.back()->dispose());
    }
    const DesktopDataPaths data;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string labels = korvane::testing::readText(data.uploadLabelsFile(name));
        EXPECT_NE(labels.find("Trip " + name), std::string::npos);
        EXPECT_NE(korvane::testing::readText(data.uploadUnconfirmedFile(name)).find("photo-" + name),
                  std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(data.videoUploadQueueFile(name)));
    }
    // Default ran first, so a file shared by both would still hold "Trip default" when staging's
    // is read. That makes staging the one to check.
    EXPECT_EQ(korvane::testing::readText(data.uploadLabelsFile("staging")).find("Trip default"),
              std::string::npos);
    EXPECT_EQ(korvane::testing::readText(data.uploadUnconfirmedFile("staging")).find("photo-default"),
              std::string::npos);
    // No labels file without an environment may appear in the folder's root either.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/.korvane/upload-labels.json"));
}

// Both cases store the same unfinished task of account "7" and differ in who is signed in when the
// runtime starts.
TEST_F(TransfersAssemblyTest, RestoredPhotosResumeOnlyForTheirOwnUser) {
    struct Case {
        const char* name;
        int signedIn;
        bool resumes;
    };
    const Case cases[] = {{"the queue's owner", 7, true}, {"another user", 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string photo = folder.path() + "/photo-" + std::to_string(c.signedIn) + ".jpg";
        std::ofstream(photo) << "jpeg";
        const UploadStateStore store(KorvaneHomePaths().uploadStatePath());
        loop.run(store.update([&](PortableUploadState& state) {
            // Clears what the previous case left, so that exactly one task is stored and the size
            // check further down holds.
            state = {};
            state.currentBatchId = "batch-1";
            state.tasks.push_back(StoredUploadTask("task-1", "batch-1", "7", photo, photo, 1000, "photo.jpg",
                                                   4, UploadItemStatus::uploading, std::nullopt,
                                                   "2026-01-01T00:00:00.000Z", std::nullopt));
        }));
        accept("token", c.signedIn);
        // The sign-in is stored before start(), so the runtime begins as this case's user.
        storePair("token");

        // The server's request count carries over from case to case, so the test compares with the
        // count before start(). Against zero, the requests of user 7's case would make user 8's
        // look resumed.
        const std::size_t before = credentialRequests();
        start();
        settle();
        // Resuming asks the service for the account's SFTP credential before anything is sent.
        EXPECT_EQ(credentialRequests() > before, c.resumes);
        if (!c.resumes) {
            const auto stored = loop.run(store.read());
            // An assertion, not an expectation, because the next check indexes the first task.
            ASSERT_EQ(stored.tasks.size(), 1u);
            EXPECT_EQ(stored.tasks[0].status(), UploadItemStatus::uploading)
                << "another user's task is left alone";
        }
        loop.run(runtimes.back()->dispose());
    }
}

TEST(FormerAppMigrationReport, KeepsWhatWasDoneOrFailedByStepName) {
    DesktopMigration::Report report;
    report.outcomes[DesktopMigration::Step::session] = DesktopMigration::Outcome::done("signed in as ann");
    report.outcomes[DesktopMigration::Step::cameras] = DesktopMigration::Outcome::failed("unreadable");
    // A step with outcome none is left out of the map, so three outcomes give two entries.
    report.outcomes[DesktopMigration::Step::uploadQueue] = DesktopMigration::Outcome::none();
    const MigrationReport converted = migrationReport(report);
    ASSERT_EQ(converted.size(), 2u) << "a step that found nothing has no entry";
    EXPECT_EQ(converted.at("session").kind, MigrationStepOutcome::Kind::done);
    EXPECT_EQ(converted.at("session").text, "signed in as ann");
    EXPECT_EQ(converted.at("cameras").kind, MigrationStepOutcome::Kind::failed);
    EXPECT_EQ(converted.at("cameras").text, "unreadable");
}

} // namespace
