/*
 * Tests saving files from a camera into a chosen folder, from the request to what is left on disk.
 * A fixture builds the service, connects it, and then calls downloadContents, which asks for a
 * folder and fetches the files one after another. The outcome is judged by the count returned, the
 * states published, the folder's contents and the log. Test and service share one loop and one
 * manual clock, so a waiting transfer moves on when the test runs the loop or advances the clock.
 * Most cases use a camera held in memory; the last fixture talks to the camera emulator.
 */
#include "CameraTestSupport.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "FakeCameraClient.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraContentPaths.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneHome/text/RawValues.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/FileContents.h"
#include "testing/MountedFileSystem.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// These sentences are compared word for word with errors and log records, so a change of wording
// in the service has to be made here too.
constexpr const char* downloadRunning = "A download from the camera is already running.";
constexpr const char* stoppedSending = "The camera stopped sending the file.";
constexpr const char* noRoom = "There is not enough free space in the chosen folder for this file.";

using testing::idOf;
using testing::messageOf;

// A published state in short: "running 1/0", with the file being received "… IMG.JPG 0/4"
// (received and total bytes, "?" when the total is unknown).
std::string summary(const CameraTransferState& state) {
    // The total number of files is left out, so a test that cares about it reads state.total
    // itself.
    std::string text = std::string(rawValue(state.status)) + " " + std::to_string(state.completed) + "/" +
                       std::to_string(state.failed);
    if (state.current) {
        text += " " + state.current->name + " " + std::to_string(state.current->receivedBytes) + "/" +
                (state.current->totalBytes ? std::to_string(*state.current->totalBytes) : "?");
    }
    return text;
}

// The names in a folder with their contents.
std::map<std::string, std::string> folderContents(const std::string& folder) {
    // Keyed by name, so the order in which the folder is listed does not matter, and one
    // comparison also catches files that should not be there.
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Nested folders are not opened; only their presence is compared.
        found[entry.path().filename().string()] =
            entry.is_directory() ? std::string("<folder>") : testing::readText(entry.path().string());
    }
    return found;
}

// The log records of files not saved.
std::vector<std::string> failureRecords(const MemoryLogDestination& log) {
    std::vector<std::string> records;
    // The whole line is kept, so the caller can look for the reason and the file name in the same
    // record.
    for (const auto& line : log.lines()) {
        if (line.find("camera.download_failed") != std::string::npos) {
            records.push_back(line);
        }
    }
    return records;
}

// Writes the bytes to the destination as the camera client does: a regular file there is replaced.
void writeInPlace(const fs::path& destination, const std::string& bytes) {
    // symlink_status looks at the entry itself without following it, so a symbolic link does not
    // count as a regular file and is not removed here.
    if (fs::is_regular_file(fs::symlink_status(destination))) {
        fs::remove(destination);
    }
    testing::writeText(destination.string(), bytes);
}

// A camera whose files, by name, are held in memory and written out at once, unless the test
// gives a file a transfer of its own.
class DownloadCamera final : public testing::FakeCameraClient {
public:
    // contentInfo takes the size from here, so a file with a transfer of its own needs an entry
    // too. The key is the bare file name: the same name in two camera folders yields the same
    // bytes.
    std::map<std::string, std::string> files;
    // A transfer is a coroutine that reads its captures from the function object stored here, so
    // an entry must stay in place until its transfer has ended.
    std::map<std::string, std::function<Async<void>(fs::path)>> transfers;
    std::vector<std::string> downloaded;              // names asked for, in order (on the test's thread)
    std::vector<std::optional<std::uint64_t>> limits; // the most bytes each was allowed

    Async<CCAPIContentInfo> contentInfo(CameraContentLocation content) override {
        const auto file = files.find(content.file);
        if (file == files.end()) {
            throw CCAPIError::notActivated("no such file");
        }
        CCAPIContentInfo info;
        // This size becomes the published total and the limit passed to download: jpeg1 has 5
        // bytes, hence 0/5 in the summaries.
        info.fileSize = static_cast<std::int64_t>(file->second.size());
        co_return info;
    }
    Async<void> download(CameraContentLocation content, fs::path destination,
                         std::optional<std::uint64_t> maximumSize) override {
        // Recorded before anything can fail, so the lists hold refused, cut and repeated requests
        // as well as those that succeed.
        downloaded.push_back(content.file);
        limits.push_back(maximumSize);
        if (const auto transfer = transfers.find(content.file); transfer != transfers.end()) {
            co_await transfer->second(destination);
            co_return;
        }
        const auto file = files.find(content.file);
        if (file == files.end()) {
            throw CCAPIError::notActivated("no such file");
        }
        // The limit is only recorded above; the bytes are written in full whatever it says.
        writeInPlace(destination, file->second);
    }
};

// The session with its test loop and clock, the folder chosen for it, and what it publishes.
class DownloadsFixture : public ::testing::Test {
protected:
    // Called from SetUp before connecting. The dependencies get the manual clock, so the service's
    // waits end when a test advances it. An empty optional from chooseDirectory means the folder
    // question was cancelled.
    void makeService(std::function<std::shared_ptr<CameraClient>(const CameraClientOptions&)> makeClient,
                     std::function<Async<std::optional<std::string>>()> chooseDirectory) {
        CameraService::Dependencies dependencies = testing::sessionDependencies(std::move(makeClient), clock);
        dependencies.chooseDirectory = std::move(chooseDirectory);
        service = CameraService::make(CameraConnectionsStore(home / "cameras.json"), logger,
                                      std::move(dependencies), output, loop);
    }
    // Shutdown is driven to its end while the loop, the clock and the folders still exist. The
    // pointer is used unchecked, so a derived fixture has to call makeService in its SetUp.
    void TearDown() override { loop.run(service->shutdown(), 20s); }

    std::vector<std::string> summaries() const {
        std::vector<std::string> out;
        for (const auto& state : published) {
            out.push_back(summary(state));
        }
        return out;
    }

    // Declared first and so destroyed last: the clock is built from it and the service runs on it.
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    testing::TemporaryDirectory home;
    testing::TemporaryDirectory chosen;
    std::shared_ptr<testing::RecordingCameraOutput> output =
        std::make_shared<testing::RecordingCameraOutput>();
    // Refers into output, which must therefore be declared above it and not be replaced by another
    // object later.
    std::vector<CameraTransferState>& published = output->transfers;
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::debug, {}, {}, log};
    std::shared_ptr<CameraService> service;
};

class CameraDownloadsTest : public DownloadsFixture {
protected:
    // The contents run from jpeg1 to jpeg5, so a saved file's text tells which camera file it came
    // from.
    void SetUp() override {
        for (int n = 1; n <= 5; ++n) {
            camera->files["IMG_000" + std::to_string(n) + ".JPG"] = "jpeg" + std::to_string(n);
        }
        // Each client the service asks for is this same camera, so its files and records last
        // across a disconnect and a new connection.
        makeService([this](const CameraClientOptions&) { return camera; },
                    [this]() -> Async<std::optional<std::string>> {
                        // Counted before the gate, so a test can see how many questions are open
                        // while none has been answered.
                        ++questions;
                        if (answerGate) {
                            co_await answerGate->wait();
                        }
                        // Read after the wait, so the value at the moment of answering counts, and
                        // a test can change it between runs.
                        co_return answer;
                    });
        connect();
    }

    void connect() {
        // A failed assertion leaves this function only; when it happens during SetUp, the test
        // body is not run either.
        ASSERT_EQ(loop.run(service->session().connect({.host = "camera.local"})).phase,
                  CameraPhase::connected);
    }
    Task<int> start(std::vector<std::string> ids) {
        // Spawned rather than run to its end, so that a test can look at the download and disturb
        // it halfway. The closure owns its copies of service and ids.
        return spawn(loop, [service = service, ids]() -> Async<int> {
            co_return co_await service->cards().downloadContents(ids);
        });
    }

    std::optional<std::string> answer = chosen.path();
    std::shared_ptr<TurnSignal> answerGate;
    int questions = 0;
    std::shared_ptr<DownloadCamera> camera = std::make_shared<DownloadCamera>();
};

// The 201 ids name one file, so the limit counts ids and not distinct files. The id of 1025
// characters refuses the whole request even beside a good one, unlike a short id that cannot be
// located, which is counted as a failed file while the run goes on.
TEST_F(CameraDownloadsTest, RefusalsComeBeforeTheFolderQuestion) {
    const struct {
        std::vector<std::string> ids;
        std::string message;
    } cases[] = {
        {std::vector<std::string>(201, idOf("sd/100EMU/IMG_0001.JPG")), "Choose up to 200 files to save."},
        {{}, "Choose up to 200 files to save."},
        {{idOf("sd/100EMU/IMG_0001.JPG"), std::string(1025, 'a')}, cameraMessages::fileNotOnCamera},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf(loop.failure(service->cards().downloadContents(c.ids))), c.message)
            << c.ids.size();
    }
    // Without a connected camera the request is refused too, again with no question asked and no
    // state published.
    loop.run(service->session().disconnect());
    EXPECT_EQ(messageOf(loop.failure(service->cards().downloadContents({idOf("sd/100EMU/IMG_0001.JPG")}))),
              cameraMessages::noCamera);
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(published.empty());
}

// Both requests may ask for a folder, because neither counts as running until it has an answer.
// Once the gate opens, the second finds the first running and fails. A check made only before the
// question would let both start.
TEST_F(CameraDownloadsTest, OneRunAtATimeAlsoWhenTwoAskForAFolderTogether) {
    TurnSignal release;
    // Holds the first download open until release, so that the third request meets a run in
    // progress.
    camera->transfers["IMG_0001.JPG"] = [&](fs::path destination) -> Async<void> {
        co_await release.wait();
        writeInPlace(destination, "jpeg1");
    };
    answerGate = std::make_shared<TurnSignal>();
    const auto first = start({idOf("sd/100EMU/IMG_0001.JPG")});
    const auto second = start({idOf("sd/100EMU/IMG_0002.JPG")});
    // Brings both requests to the gate before it opens.
    loop.runUntilIdle();
    EXPECT_EQ(questions, 2);
    answerGate->open();
    EXPECT_EQ(messageOf(loop.failure(second)), downloadRunning);
    // While the first runs, a third is refused before its question.
    EXPECT_EQ(messageOf(loop.failure(service->cards().downloadContents({idOf("sd/100EMU/IMG_0003.JPG")}))),
              downloadRunning);
    EXPECT_EQ(questions, 2);
    release.open();
    EXPECT_EQ(loop.run(first), 1);
    EXPECT_EQ(camera->downloaded, std::vector<std::string>{"IMG_0001.JPG"});
    EXPECT_EQ(folderContents(chosen.path()), (std::map<std::string, std::string>{{"IMG_0001.JPG", "jpeg1"}}));
}

TEST_F(CameraDownloadsTest, ACancelledFolderQuestionSavesAndPublishesNothing) {
    // An empty answer cancels the request, which returns 0 saved files rather than an error.
    answer.reset();
    EXPECT_EQ(loop.run(service->cards().downloadContents({idOf("sd/100EMU/IMG_0001.JPG")})), 0);
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(camera->downloaded.empty());
    // Nothing was left running.
    answer = chosen.path();
    EXPECT_EQ(loop.run(service->cards().downloadContents({idOf("sd/100EMU/IMG_0001.JPG")})), 1);
}

// The second id is a bare name that did not come from idOf. The states go from 1/0 to 1/1 without
// naming it, because it never became the current file, yet the total of 3 includes it.
TEST_F(CameraDownloadsTest, AFileThatCannotBeLocatedIsCountedAndTheRunGoesOn) {
    const int saved = loop.run(service->cards().downloadContents(
        {idOf("sd/100EMU/IMG_0001.JPG"), "IMG_0002.JPG", idOf("sd/100EMU/IMG_0003.JPG")}));
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(summaries(), (std::vector<std::string>{
                               "running 0/0", "running 0/0 IMG_0001.JPG 0/5", "running 1/0", "running 1/1",
                               "running 1/1 IMG_0003.JPG 0/5", "running 2/1", "done 2/1"}));
    EXPECT_EQ(published.back().total, 3);
    EXPECT_EQ(folderContents(chosen.path()),
              (std::map<std::string, std::string>{{"IMG_0001.JPG", "jpeg1"}, {"IMG_0003.JPG", "jpeg3"}}));
}

TEST_F(CameraDownloadsTest, CancellingDuringTheThirdOfFiveKeepsTheTwoSavedAndDropsThePartialFile) {
    const struct {
        const char* how;
        // Both ways must end the run alike: a count of two, a cancelled state and no partial file.
        std::function<void()> cancel;
    } ways[] = {
        {"cancel", [&] { loop.run(service->cards().cancelDownload()); }},
        {"disconnect", [&] { loop.run(service->session().disconnect()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // The camera serves both passes, so its list is emptied for each. The published states
        // pile up instead, which is why only the last one is checked.
        camera->downloaded.clear();
        testing::TemporaryDirectory folder;
        answer = folder.path();
        bool partial = false;
        camera->transfers["IMG_0003.JPG"] = [&](fs::path destination) -> Async<void> {
            writeInPlace(destination, "jpe");
            partial = true;
            // Nothing advances the clock in this test, so the transfer cannot end by itself and
            // the cancellation has to break the sleep.
            co_await clock->sleep(1h);
        };
        std::vector<std::string> ids;
        for (int n = 1; n <= 5; ++n) {
            ids.push_back(idOf("sd/100EMU/IMG_000" + std::to_string(n) + ".JPG"));
        }
        const auto run = start(ids);
        ASSERT_TRUE(loop.runUntil([&] { return partial; }));
        EXPECT_EQ(testing::readText(folder / "IMG_0003.JPG"), "jpe");
        way.cancel();
        // Cancelling is not an error: the run still returns its count, and the file that was cut
        // off is not added to the failed ones.
        EXPECT_EQ(loop.run(run), 2);
        EXPECT_EQ(summary(published.back()), "cancelled 2/0");
        // The fourth and fifth files were not asked for, so the run stops at once instead of
        // moving on to the next file.
        EXPECT_EQ(camera->downloaded,
                  (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
        EXPECT_EQ(folderContents(folder.path()),
                  (std::map<std::string, std::string>{{"IMG_0001.JPG", "jpeg1"}, {"IMG_0002.JPG", "jpeg2"}}));
        connect();
    }
}

TEST_F(CameraDownloadsTest, AFileThatGrowsSteadilyIsNeverGivenUp) {
    // 1,000 bytes every 10 s for 200 s: far longer than the 30 s a silent file is given.
    camera->files["MVI_0009.MP4"] = std::string(20'000, 'm');
    camera->transfers["MVI_0009.MP4"] = [&](fs::path destination) -> Async<void> {
        std::string written;
        // The ten seconds of quiet after each write stay below the limit for silence; only a limit
        // on the whole transfer would cut this file off.
        for (int step = 0; step < 20; ++step) {
            written += std::string(1'000, 'm');
            writeInPlace(destination, written);
            co_await clock->sleep(10s);
        }
    };
    const auto run = start({idOf("sd/100EMU/MVI_0009.MP4")});
    loop.runUntilIdle();
    // The clock moves in the same 10 s steps as the transfer, so each growth is seen and published
    // on its own.
    for (int step = 0; step < 20; ++step) {
        clock->advance(10s);
    }
    EXPECT_EQ(loop.run(run), 1);
    EXPECT_EQ(summary(published.back()), "done 1/0");
    std::vector<std::int64_t> received;
    for (const auto& state : published) {
        if (state.current) {
            EXPECT_EQ(state.current->totalBytes, 20'000);
            received.push_back(state.current->receivedBytes);
        }
    }
    // One state at 0 bytes and 20 writes make 21 entries. Entry i must read i * 1,000, which gives
    // 20,000 at the last.
    ASSERT_EQ(received.size(), 21u); // the start, then each growth
    for (std::size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i], static_cast<std::int64_t>(i) * 1'000);
    }
    EXPECT_EQ(testing::readText(chosen / "MVI_0009.MP4").size(), 20'000u);
}

TEST_F(CameraDownloadsTest, AFileThatStopsGrowingIsGivenUpAfterThirtySecondsAndTheRunGoesOn) {
    // The head came, then nothing: an empty file that never grows.
    camera->transfers["IMG_0001.JPG"] = [&](fs::path destination) -> Async<void> {
        writeInPlace(destination, "");
        co_await clock->sleep(1h);
    };
    const auto run = start({idOf("sd/100EMU/IMG_0001.JPG"), idOf("sd/100EMU/IMG_0002.JPG")});
    loop.runUntilIdle();
    // At 29.999 s the run still waits, and the empty file still lies in the folder.
    clock->advance(30s - 1ms);
    EXPECT_FALSE(run.isFinished());
    EXPECT_EQ(folderContents(chosen.path()), (std::map<std::string, std::string>{{"IMG_0001.JPG", ""}}));
    // Given up at the latest one tick after 30 s.
    clock->advance(251ms);
    // The clock now stands at 30 s - 1 ms + 251 ms = 30.25 s. Asserting this before loop.run makes
    // a run that is still waiting fail right here.
    ASSERT_TRUE(run.isFinished());
    EXPECT_EQ(loop.run(run), 1);
    EXPECT_EQ(summaries(),
              (std::vector<std::string>{"running 0/0", "running 0/0 IMG_0001.JPG 0/5", "running 0/1",
                                        "running 0/1 IMG_0002.JPG 0/5", "running 1/1", "done 1/1"}));
    EXPECT_EQ(folderContents(chosen.path()), (std::map<std::string, std::string>{{"IMG_0002.JPG", "jpeg2"}}));
    // Both texts must stand in one record, so a failure logged for another reason does not satisfy
    // the check.
    bool logged = false;
    for (const auto& line : log->lines()) {
        logged = logged || (line.find("camera.download_failed") != std::string::npos &&
                            line.find(stoppedSending) != std::string::npos);
    }
    EXPECT_TRUE(logged);
}

// Each file is held to the size the camera gave for it; one that cannot fit in the folder is not
// asked for, and the run goes on with those that fit.
TEST_F(CameraDownloadsTest, AFileLargerThanTheFreeSpaceIsNotAskedForAndTheOthersAreSaved) {
    testing::TemporaryDirectory mountPoint;
    // The file system holds 1 MiB, or 1,048,576 bytes: enough for the two small photos but not for
    // the movie of 2,000,000 bytes.
    testing::MountedFileSystem disk(mountPoint.path(), "tmpfs", "tmpfs", 0, "size=1m,mode=0700");
    // The machine running the tests may refuse the mount; the case is then skipped and not failed.
    if (disk.refusal()) {
        GTEST_SKIP() << *disk.refusal();
    }
    answer = mountPoint.path();
    camera->files["MVI_0009.MP4"] = std::string(2'000'000, 'm');
    const int saved = loop.run(service->cards().downloadContents(
        {idOf("sd/100EMU/IMG_0001.JPG"), idOf("sd/100EMU/MVI_0009.MP4"), idOf("sd/100EMU/IMG_0002.JPG")}));
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(summary(published.back()), "done 2/1");
    EXPECT_EQ(camera->downloaded, (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG"}));
    // Each limit is the file's own size, 5 bytes for jpeg1 and for jpeg2. The movie adds no entry,
    // because it is turned down before download is called.
    EXPECT_EQ(camera->limits, (std::vector<std::optional<std::uint64_t>>{5, 5}));
    EXPECT_EQ(folderContents(mountPoint.path()),
              (std::map<std::string, std::string>{{"IMG_0001.JPG", "jpeg1"}, {"IMG_0002.JPG", "jpeg2"}}));
    const std::vector<std::string> records = failureRecords(*log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].find(noRoom), std::string::npos) << records[0];
    EXPECT_NE(records[0].find("MVI_0009.MP4"), std::string::npos) << records[0];
    // The saved files disappear with the mount, so the folder has to be compared before this.
    disk.unmount();
}

TEST_F(CameraDownloadsTest, ATakenNameKeepsTheFileThatIsThere) {
    testing::writeText(chosen / "IMG_0001.JPG", "mine");
    // With the plain name and (1) both taken, the search for a free name has to go on to (2).
    testing::writeText(chosen / "IMG_0001 (1).JPG", "mine too");
    testing::writeText(chosen / "IMG_0004.JPG", "mine four");
    // A transfer that fails after writing some bytes leaves only the file that was there.
    camera->transfers["IMG_0004.JPG"] = [](fs::path destination) -> Async<void> {
        // writeInPlace replaces a regular file, so the text in IMG_0004.JPG survives only if the
        // service hands over a different, free path.
        writeInPlace(destination, "jp");
        throw CCAPIError::serverError("card error");
        // Never reached, but its presence makes the lambda a coroutine, so the error comes out
        // when the transfer is awaited.
        co_return;
    };
    const int saved = loop.run(
        service->cards().downloadContents({idOf("sd/100EMU/IMG_0001.JPG"), idOf("sd/100EMU/IMG_0002.JPG"),
                                           idOf("sd/101EMU/IMG_0002.JPG"), idOf("sd/100EMU/IMG_0004.JPG")}));
    // The second IMG_0002.JPG comes from another camera folder and meets the name saved earlier in
    // the same run, so it becomes IMG_0002 (1).JPG.
    EXPECT_EQ(saved, 3);
    EXPECT_EQ(summary(published.back()), "done 3/1");
    EXPECT_EQ(folderContents(chosen.path()), (std::map<std::string, std::string>{
                                                 {"IMG_0001.JPG", "mine"},
                                                 {"IMG_0001 (1).JPG", "mine too"},
                                                 {"IMG_0001 (2).JPG", "jpeg1"},
                                                 {"IMG_0002.JPG", "jpeg2"},
                                                 {"IMG_0002 (1).JPG", "jpeg2"},
                                                 {"IMG_0004.JPG", "mine four"},
                                             }));
    // The published name is the camera's.
    EXPECT_NE(std::find(published.begin(), published.end(),
                        CameraTransferState{.status = CameraTransferState::Status::running,
                                            .total = 4,
                                            .completed = 0,
                                            .failed = 0,
                                            .current = CameraTransferState::Current{"IMG_0001.JPG", 0, 5}}),
              published.end());
}

TEST_F(CameraDownloadsTest, AFileTheBusyCameraRefusedIsAskedAgainUnderItsOwnName) {
    int attempts = 0;
    camera->transfers["IMG_0001.JPG"] = [&](fs::path destination) -> Async<void> {
        // Only the first attempt is refused. It writes nothing, so the file's own name must still
        // be free for the second.
        if (++attempts == 1) {
            throw CCAPIError::pairingRequired();
        }
        writeInPlace(destination, "jpeg1");
        co_return;
    };
    const auto run = start({idOf("sd/100EMU/IMG_0001.JPG")});
    loop.runUntilIdle();
    // The repeat waits on the clock: it does not happen while time stands still, and has happened
    // 300 ms later.
    EXPECT_EQ(attempts, 1);
    clock->advance(300ms);
    EXPECT_EQ(loop.run(run), 1);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(folderContents(chosen.path()), (std::map<std::string, std::string>{{"IMG_0001.JPG", "jpeg1"}}));
}

TEST_F(CameraDownloadsTest, NamesThatLeaveTheFolderWriteAndRemoveNothing) {
    testing::TemporaryDirectory parent;
    testing::writeText(parent / "keep.txt", "outside");
    const std::string folder = parent / "saved";
    // The folder sits inside parent, so anything written or removed through .. would show up
    // beside the outer keep.txt.
    fs::create_directory(folder);
    testing::writeText(folder + "/keep.txt", "inside");
    answer = folder;
    // The camera does hold these files, so it is the name alone that rules them out: two stand for
    // a folder and two contain a control character.
    for (const std::string name : {".", "..", "a\x01b", "a\x7F"}) {
        camera->files[name] = "bytes";
    }
    const int saved = loop.run(service->cards().downloadContents(
        {idOf("sd/100EMU/."), idOf("sd/100EMU/.."), idOf("sd/100EMU/a\x01b"), idOf("sd/100EMU/a\x7F"),
         idOf("sd/100EMU/x/a/b")}));
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(summary(published.back()), "done 0/5");
    // The names are rejected before a request reaches the camera, and each still counts as a
    // failed file.
    EXPECT_TRUE(camera->downloaded.empty());
    EXPECT_EQ(folderContents(parent.path()),
              (std::map<std::string, std::string>{{"keep.txt", "outside"}, {"saved", "<folder>"}}));
    EXPECT_EQ(folderContents(folder), (std::map<std::string, std::string>{{"keep.txt", "inside"}}));
}

// Against the camera emulator: a card of two photos and a movie.
class CameraEmulatorDownloadsTest : public DownloadsFixture {
protected:
    // Runs before a fixture object is built, which the emulator member needs, because it takes the
    // card's path while being constructed. One card then serves the whole suite.
    static void SetUpTestSuite() {
        card_ = std::make_unique<testing::TemporaryDirectory>();
        testing::CameraEmulator::makeCard(card_->path(), 2);
    }
    static void TearDownTestSuite() { card_.reset(); }

    void SetUp() override {
        makeService([](const CameraClientOptions& options) { return makeClient(options); },
                    [this]() -> Async<std::optional<std::string>> { co_return chosen.path(); });
        const CameraState state =
            loop.run(service->session().connect(
                         {.host = emulator.address(), .port = emulator.port(), .useTLS = false}),
                     20s);
        ASSERT_EQ(state.phase, CameraPhase::connected) << state.message.value_or("");
    }

    std::string cardText(const std::string& name) const {
        return testing::readText(*card_ / ("sd/100EMU/" + name));
    }
    // The end of a run of IMG_0001.JPG and IMG_0002.JPG whose first file failed with `sentence`:
    // its transfer left, nothing of it in the folder, the second saved as it is.
    void expectTheFirstFailedWith(const std::string& sentence) {
        // Waits until the emulator has seen the transfer end, so the cut is known to have reached
        // the camera's side as well.
        EXPECT_TRUE(emulator.waitForStreamsLeft(1));
        EXPECT_EQ(summary(published.back()), "done 1/1");
        // The folder must equal this single entry, so a partial or empty first file left behind
        // fails the comparison.
        EXPECT_EQ(folderContents(chosen.path()),
                  (std::map<std::string, std::string>{{"IMG_0002.JPG", cardText("IMG_0002.JPG")}}));
        const std::vector<std::string> records = failureRecords(*log);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NE(records[0].find(sentence), std::string::npos) << records[0];
        EXPECT_NE(records[0].find("IMG_0001.JPG"), std::string::npos) << records[0];
    }
    bool fileRequested(const std::string& name) const {
        for (const auto& request : emulator.requests()) {
            // A target with kind= in it is a different request under the same name and does not
            // count, so the result turns true when the file itself is asked for.
            if (request.path().ends_with("/" + name) && request.target.find("kind=") == std::string::npos) {
                return true;
            }
        }
        return false;
    }

    static inline std::unique_ptr<testing::TemporaryDirectory> card_;
    // Each test gets a new emulator, so recorded requests and a stall set by one test do not carry
    // over to the next.
    testing::CameraEmulator emulator{{.cardFolder = card_->path(), .authentication = false}};
};

TEST_F(CameraEmulatorDownloadsTest, SavesTheCameraFilesAsTheyAre) {
    const std::vector<std::string> names{"IMG_0001.JPG", "IMG_0002.JPG", "MVI_0003.MP4"};
    std::vector<std::string> ids;
    for (const auto& name : names) {
        ids.push_back(idOf("sd/100EMU/" + name));
    }
    EXPECT_EQ(loop.run(service->cards().downloadContents(ids), 20s), 3);
    EXPECT_EQ(summary(published.back()), "done 3/0");
    std::map<std::string, std::string> expected;
    for (const auto& name : names) {
        expected[name] = cardText(name);
        // If a card file were empty, an empty download would pass as correct.
        ASSERT_FALSE(expected[name].empty()) << name;
    }
    EXPECT_EQ(folderContents(chosen.path()), expected);
    // Each file's start names its size from the camera's information.
    EXPECT_EQ(summary(published[1]),
              "running 0/0 IMG_0001.JPG 0/" + std::to_string(expected["IMG_0001.JPG"].size()));
}

TEST_F(CameraEmulatorDownloadsTest, AFileTheCameraStopsSendingIsGivenUpAfterThirtySeconds) {
    // Only the first file stalls; the second is sent as usual and shows that the run carries on.
    emulator.setDownload({.stallAfterHead = true, .only = "sd/100EMU/IMG_0001.JPG"});
    const auto run = spawn(loop, [service = service]() -> Async<int> {
        co_return co_await service->cards().downloadContents(
            {idOf("sd/100EMU/IMG_0001.JPG"), idOf("sd/100EMU/IMG_0002.JPG")});
    });
    // The request travels over a real connection, so the clock is moved only once the emulator has
    // received it.
    ASSERT_TRUE(loop.runUntil([&] { return fileRequested("IMG_0001.JPG"); }, 20s));
    EXPECT_EQ(folderContents(chosen.path()), (std::map<std::string, std::string>{{"IMG_0001.JPG", ""}}));
    // The exact moment is the memory camera's test; here the real transfer is cut and the run
    // goes on. Time moves a second at a time while the cut reaches the session.
    clock->advance(30s);
    // At most 30 further steps, each giving the loop up to 100 ms to carry the cut through, so a
    // run that does not end leaves this loop after about 3 s of waiting.
    for (int second = 0; second < 30 && !run.isFinished(); ++second) {
        clock->advance(1s);
        loop.runUntil([&] { return run.isFinished(); }, 100ms);
    }
    EXPECT_EQ(loop.run(run, 20s), 1);
    expectTheFirstFailedWith(stoppedSending);
}

} // namespace
} // namespace korvane
