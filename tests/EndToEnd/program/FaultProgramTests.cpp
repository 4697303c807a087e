// The built program while its network or its service goes away: it keeps running with its window
// shown, and quitting at such a moment, by the window's Ctrl+Q or by SIGTERM, ends it at once.
#include "ProgramRoadTesting.h"

#include <csignal>
#include <thread>

namespace {

using namespace korvane::endtoend;

// The program's disposers have ten seconds between them; the margin is for the process to be
// torn down after them on a loaded machine.
constexpr auto shutdownBound = 10s;
constexpr auto shutdownMargin = 3s;

enum class Moment {
    sendingPhotos,
    sendingPhotosIntoSilence,
    signingInWithPassword,
    waitingForBrowserApproval,
    sendingVideoParts
};
enum class Quit { ctrlQ, terminate };

const char* momentName(Moment moment) {
    switch (moment) {
    case Moment::sendingPhotos:
        return "NetworkDroppedMidBatch";
    case Moment::sendingPhotosIntoSilence:
        return "NetworkSilentMidBatch";
    case Moment::signingInWithPassword:
        return "ServiceStoppedDuringPasswordSignIn";
    case Moment::waitingForBrowserApproval:
        return "ServiceStoppedDuringBrowserSignIn";
    case Moment::sendingVideoParts:
        return "ServiceStoppedDuringVideoParts";
    }
    return "";
}

void PrintTo(Moment moment, std::ostream* out) {
    *out << momentName(moment);
}
void PrintTo(Quit quit, std::ostream* out) {
    *out << (quit == Quit::ctrlQ ? "Ctrl+Q" : "SIGTERM");
}

struct FaultProgramTest : ProgramRoad, ::testing::WithParamInterface<std::tuple<Moment, Quit>> {
    void SetUp() override {
        ProgramRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        serve({.videoPartSize = 1024, .gates = true});
    }

    ChildProcess* program = nullptr;

    // Waits until the program's log names the event more often than `before` times.
    bool waitForLogged(const std::string& event, std::size_t before, std::chrono::milliseconds limit = 30s) {
        return waitUntil([&] { return logged(event) > before; }, limit);
    }

    // Waits until the screen has changed from `before` and settled again.
    bool waitForAnotherSettledScreen(const QImage& before, const std::string& name) {
        QImage previous;
        return waitUntil(
            [&] {
                const QImage shot = screenshot(name);
                const bool settled = !shot.isNull() && shot == previous && shot != before;
                previous = shot;
                return settled;
            },
            30s);
    }

    std::string log() override { return readIfAny(folder / "korvane-0.log"); }

    void type(const std::string& text) {
        EXPECT_EQ(runCommand({"xdotool", "type", "--delay", "5", text}).exitCode, 0);
    }

    bool journalHas(const std::function<bool(const LocalServiceEntry&)>& wanted,
                    std::chrono::milliseconds limit = 30s) {
        return service->waitFor(
            [&](const std::vector<LocalServiceEntry>& journal) {
                return std::any_of(journal.begin(), journal.end(), wanted);
            },
            limit);
    }

    void launchSignedOut() {
        program = &launch();
        ASSERT_TRUE(waitForTitle("Korvane")) << log();
        ASSERT_TRUE(waitForStart());
        focus("Korvane");
    }

    // Signed in, a second launch hands the folder on, and Ctrl+U starts the batch once its review
    // is done; returns once the service has received `first`.
    void sendFolder(const std::string& media, const std::function<bool(const LocalServiceEntry&)>& first) {
        signInThroughSharedFile();
        program = &launch();
        ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
        ChildProcess& second = launch({media});
        EXPECT_EQ(waitForExit(second), 0) << readIfAny(folder / "korvane-1.log");
        ASSERT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
        focus("Upload");
        ASSERT_TRUE(waitUntil(
            [&] {
                press("ctrl+u");
                return journalHas(first, 500ms);
            },
            60s))
            << "never started: " << log();
    }

    // Brings the program to the moment and takes the network or the service away there.
    void reach(Moment moment) {
        const std::string media = folder / "Pictures";
        switch (moment) {
        case Moment::sendingPhotos:
        case Moment::sendingPhotosIntoSilence: {
            // Photos large enough that the batch is still sending when the port closes.
            fs::create_directories(media);
            const std::string base =
                korvane::testing::makeNoiseJPEG(folder / "base", "base.jpg", 1400, "2024:05:01 10:00:00");
            for (int i = 0; i < 24; ++i) {
                const std::string path = media + "/IMG_" + std::to_string(1000 + i) + ".jpg";
                fs::copy_file(base, path);
                korvane::testing::setExifTexts(path, {{"Exif.Photo.DateTimeOriginal",
                                                       "2024:05:01 11:" + std::to_string(10 + i) + ":00"}});
            }
            sendFolder(media, [](const LocalServiceEntry& entry) { return entry.kind == Kind::photo; });
            if (moment == Moment::sendingPhotosIntoSilence) {
                // The loss is noticed and the connections made again, each waiting for a
                // greeting that never comes: still sending, and quitting asks first.
                const std::size_t lost = logged("sftp.connection_lost");
                service->cutSFTP(true);
                ASSERT_TRUE(waitForLogged("sftp.connection_lost", lost)) << "the loss went unnoticed";
                return;
            }
            service->cutSFTP();
            // The loss is noticed, the batch stops for it, and the automatic resume is tried and
            // fails at the closed port.
            const std::size_t failures = logged("upload.batch.start_failed");
            ASSERT_TRUE(waitForLogged("upload.batch.start_failed", failures)) << "never tried again";
            return;
        }
        case Moment::signingInWithPassword: {
            launchSignedOut();
            press("Tab");
            press("space");
            type(service->email());
            press("Tab");
            type(service->password());
            const QImage typed = screenshot("korvane-fault-typed");
            service->stop();
            press("Return");
            // The refusal is drawn.
            ASSERT_TRUE(waitForAnotherSettledScreen(typed, "korvane-fault-refused")) << "nothing drawn";
            return;
        }
        case Moment::waitingForBrowserApproval:
            launchSignedOut();
            press("Return");
            ASSERT_TRUE(journalHas([](const LocalServiceEntry& entry) {
                return entry.path.ends_with("/token");
            })) << log();
            service->stop();
            // The next poll, a second after the last, meets the closed port. Nothing outside the
            // program shows a refused poll (the window keeps its spinner, the log is silent), so
            // this one moment is given by the polls' period.
            std::this_thread::sleep_for(1500ms);
            return;
        case Moment::sendingVideoParts: {
            // Some hundreds of parts, so that the service goes while they are being sent.
            korvane::testing::ClipOptions clip{.seconds = 3, .creationTime = "2024-05-01T10:00:00Z"};
            clip.noisyMegabitsPerSecond = 1;
            fs::create_directories(media + "/Videos");
            korvane::testing::makeClip(media + "/Videos", "clip.mp4", clip);
            sendFolder(media, [](const LocalServiceEntry& entry) { return entry.kind == Kind::part; });
            const std::size_t failed = logged("upload.video.failed");
            service->stop();
            // The parts' attempts meet the closed port and the video fails.
            ASSERT_TRUE(waitForLogged("upload.video.failed", failed)) << "the video never failed";
            return;
        }
        }
    }

    // Ctrl+Q in the window; while uploads are under way the quit prompt asks, and its second
    // answer quits.
    void quitWithCtrlQ() {
        const std::size_t before = shownWindows().size();
        press("ctrl+q");
        bool asked = false;
        waitUntil(
            [&] {
                asked = !program->exited() && shownWindows().size() > before;
                return asked || program->exited();
            },
            3s);
        if (asked) {
            press("Tab");
            press("space");
        }
    }
};

TEST_P(FaultProgramTest, KeepsRunningAndQuitsWithinTheShutdownBound) {
    const auto [moment, quit] = GetParam();
    reach(moment);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(program);
    EXPECT_FALSE(program->exited()) << log();
    ASSERT_FALSE(shownWindows().empty()) << "the window is gone";
    const std::string name = std::string("korvane-fault-") + momentName(moment);
    // The browser sign-in's wait shows a spinner, so its picture never settles.
    if (quit == Quit::terminate && moment == Moment::waitingForBrowserApproval) {
        screenshot(name);
    } else if (quit == Quit::terminate) {
        settledScreenshot(name);
    }

    const auto asked = std::chrono::steady_clock::now();
    if (quit == Quit::ctrlQ) {
        focus(shownWindows().front().second);
        quitWithCtrlQ();
    } else {
        ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
    }
    EXPECT_EQ(waitForExit(*program, shutdownBound + shutdownMargin), 0) << log();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::cerr << momentName(moment) << ": quit took " << took.count() << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(
    Moments, FaultProgramTest,
    ::testing::Combine(::testing::Values(Moment::sendingPhotos, Moment::sendingPhotosIntoSilence,
                                         Moment::signingInWithPassword, Moment::waitingForBrowserApproval,
                                         Moment::sendingVideoParts),
                       ::testing::Values(Quit::ctrlQ, Quit::terminate)),
    [](const auto& info) {
        return std::string(momentName(std::get<0>(info.param))) +
               (std::get<1>(info.param) == Quit::ctrlQ ? "CtrlQ" : "SIGTERM");
    });

} // namespace
