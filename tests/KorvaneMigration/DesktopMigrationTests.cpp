/*
 * Runs the whole desktop migration over files in a temporary home and compares its report, what it
 * writes and what it removes. Each test lays out the former application's data, runs the migration
 * and reads the result back as raw text or through the stores. The timestamps can be compared
 * exactly because the fixture's time moves one second with each reading. Two tests involve other
 * processes: a shell child that holds the credentials lock, and a Secret Service that supplies the
 * key.
 */
#include "KorvaneHome/cameras/CameraConnectionsStore.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "MigrationFixture.h"
#include "testing/ChildProcess.h"
#include "testing/SessionBus.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
using korvane::testing::readText;
using korvane::testing::writeText;
using Outcome = DesktopMigration::Outcome;
using Step = DesktopMigration::Step;

namespace {

class DesktopMigrationTest : public korvane::testing::MigrationTest {};

std::string cameraList(int count, int from = 1) {
    std::string list = "[";
    for (int i = from; i < from + count; ++i) {
        list += (i == from ? "" : ",") + std::string("{\"id\":\"cam") + std::to_string(i) +
                "\",\"host\":\"10.0.0." + std::to_string(i) + "\",\"port\":8080,\"useTLS\":false}";
    }
    return list + "]";
}

TEST_F(DesktopMigrationTest, AFreshInstallEndsAllNoneWritesItsReportAndARerunRewritesNothing) {
    const DesktopMigration::Report first = run();
    EXPECT_TRUE(first.firstRun);
    for (Step step : DesktopMigration::allSteps) {
        EXPECT_EQ(first.outcome(step), Outcome::none()) << DesktopMigration::rawValue(step);
    }
    // With no encrypted file on disk the key is not asked for at all.
    EXPECT_EQ(keyRequests, 0);
    const std::string report = readText(dataFile("native-migration.json"));
    // A first run reads the time twice, so firstRunAt and lastRunAt lie one second apart.
    EXPECT_EQ(report, "{\"version\":1,\"firstRunAt\":\"2025-12-29T09:20:00.000Z\","
                      "\"lastRunAt\":\"2025-12-29T09:20:01.000Z\",\"steps\":{\"session\":\"none\","
                      "\"uploadQueue\":\"none\",\"cameras\":\"none\",\"nativeVideoQueue\":\"none\","
                      "\"nativePreferences\":\"none\",\"chromiumLeftovers\":\"none\"}}");

    // Chromium's entries appearing later are not the first run's business any more.
    writeText(dataFile("Cookies"), "x");
    const DesktopMigration::Report second = run();
    EXPECT_FALSE(second.firstRun);
    EXPECT_EQ(second.outcome(Step::chromiumLeftovers), Outcome::none());
    // A run whose steps all end in none leaves the file alone. A rewrite would show here, since
    // lastRunAt would have moved on.
    EXPECT_EQ(readText(dataFile("native-migration.json")), report);
    EXPECT_TRUE(std::filesystem::exists(dataFile("Cookies")));
}

TEST_F(DesktopMigrationTest, AReportKeepsItsFirstRunAndForeignKeysWhenALaterRunDoesSomething) {
    writeText(dataFile("native-migration.json"),
              "{\"note\":\"kept\",\"firstRunAt\":\"2020-01-01T00:00:00.000Z\",\"version\":7}");
    writeText(dataFile("session.json"),
              envelope(storage->encrypt(R"({"accessToken":"access","refreshToken":"refresh"})")));
    const DesktopMigration::Report report = run();
    // A report already on disk makes this a later run, even though it lists no steps.
    EXPECT_FALSE(report.firstRun);
    EXPECT_EQ(report.outcome(Step::session), Outcome::done("session imported into credentials.json"));
    // Keys present before keep their places and version is overwritten where it stands, while
    // lastRunAt and steps are added at the end. Since firstRunAt is kept, the time is read just
    // once, and lastRunAt gets the first tick, 09:20:00.
    EXPECT_EQ(
        readText(dataFile("native-migration.json")),
        "{\"note\":\"kept\",\"firstRunAt\":\"2020-01-01T00:00:00.000Z\",\"version\":1,"
        "\"lastRunAt\":\"2025-12-29T09:20:00.000Z\",\"steps\":{\"session\":\"done: session imported into "
        "credentials.json\",\"uploadQueue\":\"none\",\"cameras\":\"none\",\"nativeVideoQueue\":\"none\","
        "\"nativePreferences\":\"none\",\"chromiumLeftovers\":\"none\"}}");
}

TEST_F(DesktopMigrationTest, TwentyFiveCamerasImportTheFirstTwentyInTheirOrder) {
    writeText(dataFile("camera-connections.json"), envelope(storage->encrypt(cameraList(25))));
    const DesktopMigration::Report report = run();
    EXPECT_EQ(report.outcome(Step::cameras), Outcome::done("20 saved cameras imported into cameras.json"));
    const auto saved = CameraConnectionsStore(inputs.home.camerasPath()).load();
    ASSERT_EQ(saved.size(), 20u);
    // Index 0 must be cam1 and index 19 cam20; cam21 to cam25 are dropped without failing the
    // step.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(saved[static_cast<std::size_t>(i)].id(), "cam" + std::to_string(i + 1));
    }
    // The source goes away after the import, including the five cameras that were not taken over.
    EXPECT_FALSE(std::filesystem::exists(dataFile("camera-connections.json")));
    EXPECT_EQ(keyRequests, 1);
}

// The lock is a directory beside the credentials file. The child owns it in real time while the
// migration waits in manual time, so the test decides when each side moves.
TEST_F(DesktopMigrationTest, ALockHeldByASecondProcessMakesTheSessionStepWait) {
    writeText(dataFile("session.json"),
              envelope(storage->encrypt(R"({"accessToken":"access","refreshToken":"refresh"})")));
    // The child's mkdir creates no parent directories, so without this it would exit at once and
    // never hold the lock.
    std::filesystem::create_directories(root / "home/.korvane");
    const std::string lock = inputs.home.credentialsPath() + ".lock";
    const std::string release = root / "release";
    // After sh -c the first argument becomes $0 and the second $1, so $0 is the lock and $1 the
    // release file. The child polls every 10 ms for the release file and then removes the lock
    // itself.
    korvane::testing::ChildProcess holder(
        {"sh", "-c", "mkdir \"$0\" || exit 1; while [ ! -e \"$1\" ]; do sleep 0.01; done; rmdir \"$0\"", lock,
         release},
        root / "holder.log");
    // The migration may start only once the child has the lock; otherwise it could take the lock
    // first and finish without waiting.
    ASSERT_TRUE(
        korvane::testing::waitUntil([&] { return std::filesystem::exists(lock); }, std::chrono::seconds(5)));

    // Spawned instead of going through the fixture's run, which would return only when the
    // migration has ended.
    auto task = spawn(loop, [this]() -> Async<DesktopMigration::Report> {
        co_return co_await DesktopMigration{inputs}.run();
    });
    loop.runUntilIdle();
    // A sleeper on the manual clock shows that the migration is waiting, not finished or stuck
    // before the lock.
    ASSERT_GT(clock.sleeperCount(), 0u) << "waiting for the lock";
    // Time passes with the lock still held, so waking up must not let the step go ahead or write
    // credentials.
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(task.isFinished());
    EXPECT_FALSE(std::filesystem::exists(inputs.home.credentialsPath()));

    writeText(release, "");
    // The child exits after its rmdir, so its exit means the lock is gone before the clock moves
    // again.
    ASSERT_TRUE(
        korvane::testing::waitUntil([&] { return holder.exited().has_value(); }, std::chrono::seconds(5)));
    // Wakes the waiting step, which can now take the lock; without this it would sleep on, as real
    // time does not move the manual clock.
    clock.advance(std::chrono::seconds(1));
    const DesktopMigration::Report report = loop.run(task);
    EXPECT_EQ(report.outcome(Step::session), Outcome::done("session imported into credentials.json"));
    EXPECT_EQ(CredentialsStore(inputs.home.credentialsPath(), "default").load(),
              (StoredCredentials{"access", "refresh"}));
}

TEST_F(DesktopMigrationTest, TheFormerSessionAndCamerasOpenWithTheKeyFromTheSecretServiceAndWaitWithoutIt) {
    std::string why;
    const auto secrets = korvane::testing::SecretService::start(why);
    if (!secrets) {
        GTEST_SKIP() << "no Secret Service for the test: " << why;
    }
    ASSERT_TRUE(secrets->store("Korvane Safe Storage", "Korvane Key", "former password"));
    // Replaces the fixture's ready-made storage with the lookup the application uses, so the key
    // really comes from the item stored above.
    inputs.safeStorage = DesktopMigration::Inputs::defaultSafeStorage();
    // Sealed by openssl rather than by encrypt, so an error shared by encrypt and decrypt cannot
    // hide. Both calls reuse the same scratch files, which is fine because each returns its result
    // as a string.
    const std::string session = envelope(korvane::testing::opensslSealed(
        root.path(), "former password",
        R"({"accessToken":"access","refreshToken":"refresh","expiresAt":1})"));
    const std::string cameras =
        envelope(korvane::testing::opensslSealed(root.path(), "former password", cameraList(2)));
    writeText(dataFile("session.json"), session);
    writeText(dataFile("camera-connections.json"), cameras);

    DesktopMigration::Report report = run();
    EXPECT_EQ(report.outcome(Step::session), Outcome::done("session imported into credentials.json"));
    EXPECT_EQ(report.outcome(Step::cameras), Outcome::done("2 saved cameras imported into cameras.json"));
    EXPECT_EQ(CredentialsStore(inputs.home.credentialsPath(), "default").load(),
              (StoredCredentials{"access", "refresh"}));
    EXPECT_EQ(CameraConnectionsStore(inputs.home.camerasPath()).load().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dataFile("session.json")));
    EXPECT_FALSE(std::filesystem::exists(dataFile("camera-connections.json")));

    // Without the item both files stay for a later start.
    ASSERT_TRUE(secrets->remove("Korvane Safe Storage", "Korvane Key"));
    // A stored pair would make the session step drop session.json without needing a key, so the
    // results of the first run have to go before the second.
    std::filesystem::remove(inputs.home.credentialsPath());
    std::filesystem::remove(inputs.home.camerasPath());
    writeText(dataFile("session.json"), session);
    writeText(dataFile("camera-connections.json"), cameras);
    report = run();
    EXPECT_EQ(report.outcome(Step::session), Outcome::failed("no safeStorage key in the Secret Service"));
    EXPECT_EQ(report.outcome(Step::cameras), Outcome::failed("no safeStorage key in the Secret Service"));
    // A failed step leaves its source byte for byte, so a start that finds the key again can still
    // import it.
    EXPECT_EQ(readText(dataFile("session.json")), session);
    EXPECT_EQ(readText(dataFile("camera-connections.json")), cameras);
    EXPECT_FALSE(std::filesystem::exists(inputs.home.credentialsPath()));
}

} // namespace
