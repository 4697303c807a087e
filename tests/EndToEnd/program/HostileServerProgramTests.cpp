// The built program against the local service and the camera emulator answering as hostile servers:
// the assistant's reply flood, a great many parts and a delta just under the event limit; a picture
// bomb served as every picture (map tiles, the library's thumbnails, the avatar, the assistant's
// generated picture); a live view of bomb frames and camera downloads longer than announced or
// without end. Beside each, the ordinary road in the same launch: a 20 KB streamed reply, live view at
// the camera's own sizes, a 1 GB card file. While each case runs the program's resident size is
// read every half second and its window pinged through the X server; each case is judged by the
// program still running, its peak against its idle figure, the longest ping, what it says and an
// empty temporary folder.
#include "CameraRoadTesting.h"
#include "testing/CameraEmulator/HostileLiveViewInfo.h"
#include "testing/CameraEmulator/HostileLiveViewStreams.h"
#include "testing/HostilePictures.h"
#include "testing/PeakMemory.h"
#include "testing/ProgramVitals.h"
#include "testing/TemporaryFolderWatch.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

// Named, not anonymous: the points and bounds below are the program tests' own words for other
// places, and the files of a target are compiled together.
namespace hostileserver {

using namespace korvane::endtoend;
using korvane::testing::ProgramVitals;

// Far above what the ordinary road of each case takes (tens of megabytes) and far below what the
// unbounded program took (gigabytes).
constexpr std::uint64_t growthBound = 300ull * 1024 * 1024;
// How long the window may take to answer a ping. The program's own work never holds its main
// thread for more than a quarter of a second (the in-process watchdog's bound); a ping's round
// trip adds the X server, which answers a picture of the screen before the ping, and a machine
// shared by several builds. A second is four times the program's bound and far under the issue's
// freezes (7.5 to 47 s).
constexpr std::chrono::milliseconds answerBound{1000};
// What a case may leave resident once it is over: what a screen shows and what the allocator kept
// of what it handed out, far below a picture of many megapixels held whole.
constexpr std::uint64_t heldBound = 64ull * 1024 * 1024;
// The program's own limits, as it is built: how long a reply may go without a chunk, and how long
// the start's check of the stored session waits for the service.
constexpr std::chrono::seconds replyIdleLimit{120};
constexpr std::chrono::seconds startCheckLimit{30};

// Where things are in the windows, as the pictures show them.
constexpr std::pair<int, int> homeInput{568, 432};
// The same over the library's recent photos.
constexpr std::pair<int, int> homeInputOverPhotos{568, 367};
// The profile's avatar, and the button of its sheet that opens the file chooser.
constexpr std::pair<int, int> profileAvatar{384, 499};
constexpr std::pair<int, int> uploadFromComputer{120, 80};
constexpr std::pair<int, int> sheetCancel{607, 647};
constexpr std::pair<int, int> conversationInput{666, 758};
// The rows of the screen above the conversation's composer: the transcript and what is around it.
constexpr int aboveTheComposer = 780;
// The Download pill under a generated picture, and the sign-in screen's Try Again.
constexpr std::pair<int, int> downloadPill{578, 609};
// The same with the card's notice under it, the transcript scrolled up by its line.
constexpr std::pair<int, int> downloadPillOverNotice{578, 583};
constexpr std::pair<int, int> tryAgain{779, 421};

struct HostileServerProgram : CameraRoad {
    std::optional<korvane::testing::TemporaryFolderWatch> temporary;
    std::unique_ptr<ProgramVitals> vitals;

    // The program launched last.
    ChildProcess& program() const { return session.launched(session.launchCount() - 1); }

    // Launched signed in, the window up and settled on its first screen; from here the program's
    // temporary folder is watched and its vital signs read.
    void launchWatched() {
        temporary.emplace();
        signInThroughSharedFile();
        launch();
        ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
        const auto [window, title] = onlyWindow();
        ASSERT_FALSE(window.empty());
        focus(title);
        settledScreenshot("hostile-start");
        vitals = std::make_unique<ProgramVitals>(display, window, program().pid());
        ASSERT_EQ(vitals->failure(), "");
        ASSERT_TRUE(waitUntil([&] { return vitals->answeredPings() >= 2; }, 10s))
            << "the window never answered a ping"
            << runCommand({"xprop", "-display", display, "-id", window}).output
            << runCommand({"xwininfo", "-display", display, "-id", window}).output;
    }

    // The figures since `vitals->restart()`, printed for the record, and the bounds every case keeps.
    void judge(const std::string& name, std::uint64_t bound = growthBound) {
        // The window answers after the case too: a case shorter than a ping's period still sees one.
        waitUntil([&] { return vitals->answeredPings() >= 2; }, 10s);
        const double grown = double(vitals->grownBytes()) / (1024 * 1024);
        const double idle = double(vitals->idleBytes()) / (1024 * 1024);
        std::printf("[ case ] %s: idle %.0f MB, peak +%.0f MB, longest ping %lld ms, %llu pings\n",
                    name.c_str(), idle, grown, static_cast<long long>(vitals->longestWait().count()),
                    static_cast<unsigned long long>(vitals->answeredPings()));
        std::fflush(stdout);
        EXPECT_FALSE(program().exited()) << name << ": the program is gone\n" << log();
        EXPECT_LE(vitals->grownBytes(), bound) << name;
        EXPECT_LE(vitals->longestWait(), answerBound) << name;
        EXPECT_GE(vitals->answeredPings(), 2u) << name;
        EXPECT_EQ(temporary->created(), std::vector<std::string>{})
            << name << ": files in the temporary folder";
    }

    // The screen no longer changes over four pictures of it in a row: the pictures that come are
    // in. Only its rows above `watchedRows` are compared where a focused field's caret blinks
    // below them: it turns every half second, and four pictures of a screen take longer than that
    // on a busy machine. The settled screen, whole.
    QImage settledLonger(const std::string& name, std::optional<int> watchedRows = std::nullopt) {
        QImage previous, watched;
        int same = 0;
        EXPECT_TRUE(waitUntil(
            [&] {
                const QImage shot = screenshot(name);
                const QImage part = watchedRows ? shot.copy(0, 0, shot.width(), *watchedRows) : shot;
                same = !shot.isNull() && part == watched ? same + 1 : 0;
                previous = shot;
                watched = part;
                return same >= 3;
            },
            120s))
            << name << " never settled";
        return previous;
    }

    // The log's lines since `from` that hold all of `words`.
    std::size_t logLines(std::size_t from, std::initializer_list<std::string> words) {
        const std::string text = session.programLog();
        std::size_t count = 0;
        for (std::size_t at = std::min(from, text.size()); at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            const std::string_view line(text.data() + at, end - at);
            count += std::all_of(words.begin(), words.end(), [&](const std::string& word) {
                return line.find(word) != std::string_view::npos;
            });
            at = end + 1;
        }
        return count;
    }

    // The pictures the service served as hostile ones under `prefix`.
    std::size_t served(const std::string& prefix) const {
        std::size_t count = 0;
        for (const LocalServiceEntry& entry : service->journal()) {
            count += entry.operation == "hostile picture" && entry.path.starts_with(prefix);
        }
        return count;
    }

    // On the assistant's home, a picture asked for, its hostile picture served and the turn over.
    void askForAPicture() {
        press("ctrl+1");
        ASSERT_TRUE(waitForTitle("Tobrin")) << ::testing::PrintToString(windowTitles());
        ASSERT_TRUE(session.click("Tobrin", homeInputOverPhotos.first, homeInputOverPhotos.second));
        EXPECT_TRUE(session.type("Make a picture of the shore"));
        press("Return");
        ASSERT_TRUE(waitForJournal([&] { return served("/media/assistant/pictures/") >= 1; }, 60s)) << log();
        ASSERT_TRUE(waitForJournal([&] { return asked("AssistantChatList").size() >= 2; }, 60s)) << log();
    }

    // The assistant's turns the service answered.
    std::vector<LocalServiceEntry> turns() const {
        std::vector<LocalServiceEntry> out;
        for (const LocalServiceEntry& entry : service->journal()) {
            if (entry.kind == Kind::request && entry.path == "/api/assistant") {
                out.push_back(entry);
            }
        }
        return out;
    }

    std::string startAChatWithAnOrdinaryReply();
    void askForAHostileReply(const std::string& window, const char* hostile);
};

// The pixels of the screen in the middle of the grey scale: the pictures of noise a page shows,
// where a placeholder is a light grey, an empty stage black and words dark.
int midGreyPixels(const QImage& shot) {
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const int lightness = qGray(shot.pixel(x, y));
            count += lightness >= 60 && lightness <= 200;
        }
    }
    return count;
}

// The pixels of a picture on the light red ground of a failed turn's notice.
int noticePixels(const QImage& shot) {
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            count +=
                c.red() >= 235 && c.green() >= 200 && c.red() - c.green() >= 12 && c.red() - c.blue() >= 12;
        }
    }
    return count;
}

// The assistant's home opened on the hostile service, and a first chat started with an ordinary
// reply of about 20 KB streamed in small deltas, shown whole; returns the chat's window title.
std::string HostileServerProgram::startAChatWithAnOrdinaryReply() {
    serve({.aiFeaturesEnabled = true, .hostileReplies = true});
    launchWatched();
    if (HasFatalFailure()) {
        return {};
    }
    press("ctrl+1");
    if (!waitForTitle("Tobrin")) {
        ADD_FAILURE() << "no assistant: " << ::testing::PrintToString(windowTitles());
        return {};
    }
    settledScreenshot("hostile-assistant-home");

    vitals->restart();
    if (!session.click("Tobrin", homeInput.first, homeInput.second)) {
        ADD_FAILURE() << "the home's input took no click";
        return {};
    }
    EXPECT_TRUE(session.type("Write me an essay"));
    press("Return");
    if (!waitForJournal([&] { return asked("AssistantChatList").size() >= 2; }, 60s)) {
        ADD_FAILURE() << "the chats were never asked again: " << log();
        return {};
    }
    if (service->assistantChats().size() != 1u) {
        ADD_FAILURE() << service->assistantChats().size() << " chats after the first reply";
        return {};
    }
    EXPECT_GE(service->assistantChats().front().messages.size(), 20'000u);
    const std::string window = service->assistantChats().front().title;
    if (!waitForTitle(window)) {
        ADD_FAILURE() << "no chat window: " << ::testing::PrintToString(windowTitles());
        return {};
    }
    EXPECT_EQ(noticePixels(settledScreenshot("hostile-assistant-essay")), 0)
        << "a notice after an ordinary reply";
    judge("a 20 KB streamed reply");
    return window;
}

// One more turn in the chat, answered by the hostile stream of that name.
void HostileServerProgram::askForAHostileReply(const std::string& window, const char* hostile) {
    SCOPED_TRACE(hostile);
    vitals->restart();
    const std::size_t before = turns().size();
    const std::size_t left = service->entries(Kind::disconnect).size();
    ASSERT_TRUE(session.click(window, conversationInput.first, conversationInput.second));
    EXPECT_TRUE(session.type(std::string("Now ") + hostile));
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return turns().size() > before; })) << log();
    EXPECT_EQ(turns().back().operation, std::string("hostile ") + hostile);
    // The notice under the transcript, on its light red ground (its words are the in-process
    // table's to read); a stream that falls silent is given up at the idle limit.
    const bool silent = std::string_view(hostile) == "aStalledStream";
    EXPECT_TRUE(waitUntil(
        [&] { return noticePixels(screenshot(std::string("hostile-assistant-") + hostile)) > 5000; },
        silent ? replyIdleLimit + 60s : 60s))
        << "no notice under the transcript";
    // Past its caps the program stops reading: a stream far longer than what is read is left
    // before its end (the near-limit delta's stream is whole once its one delta is read), and a
    // silent one once it is given up.
    if (std::string_view(hostile) != "aNearLimitDelta") {
        EXPECT_TRUE(waitForJournal([&] { return service->entries(Kind::disconnect).size() > left; }, 20s))
            << "the program read the whole stream";
    }
    settledScreenshot(std::string("hostile-assistant-") + hostile);
    judge(hostile);
}

TEST_F(HostileServerProgram, AReplyFloodManyPartsAndANearLimitDeltaLeaveTheWindowAnsweringAndBounded) {
    const std::string window = startAChatWithAnOrdinaryReply();
    ASSERT_FALSE(HasFatalFailure() || window.empty());
    for (const char* hostile : {"aReplyFlood", "manyParts", "aNearLimitDelta", "nearLimitToolOutputs",
                                "nearLimitToolInputs", "nearLimitDataParts", "aCommentFlood"}) {
        ASSERT_NO_FATAL_FAILURE(askForAHostileReply(window, hostile));
    }
}

// Apart from the rest, as it waits out the program's idle limit.
TEST_F(HostileServerProgram, AStalledStreamIsGivenUpAtTheIdleLimitWithTheWindowAnswering) {
    const std::string window = startAChatWithAnOrdinaryReply();
    ASSERT_FALSE(HasFatalFailure() || window.empty());
    askForAHostileReply(window, "aStalledStream");
}

TEST_F(HostileServerProgram, APictureBombAsTileThumbnailAvatarAndGeneratedPictureIsNeverDecoded) {
    const std::string bomb = korvane::testing::greyPNGBomb();
    serve({.seeded = true,
           .aiFeaturesEnabled = true,
           .hostilePicture = bomb,
           .hostilePictureType = "image/png"});
    // An avatar of the account's own, for the profile to fetch.
    service->changeProfilePicture(
        "avatar", readIfAny(korvane::testing::makeHalvesJPEG(folder.path(), "avatar.jpg", 800, 800)));
    ASSERT_NO_FATAL_FAILURE(launchWatched());

    // As thumbnails: the library's grid.
    vitals->restart();
    press("ctrl+2");
    ASSERT_TRUE(waitForTitle("Library")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitForJournal([&] { return served("/media/photos/") >= 3; })) << log();
    settledScreenshot("hostile-picture-library");
    judge("a picture bomb as thumbnail");

    // As map tiles: the spots screen.
    vitals->restart();
    press("ctrl+5");
    ASSERT_TRUE(waitForTitle("Spots")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitForJournal([&] { return served("/tiles/") >= 4; })) << log();
    settledScreenshot("hostile-picture-spots");
    judge("a picture bomb as map tile");

    // As the avatar: the profile, from the account menu.
    vitals->restart();
    const auto [window, title] = onlyWindow();
    ASSERT_FALSE(window.empty());
    const QImage whole = screenshot("hostile-picture-window", window);
    ASSERT_TRUE(session.click(title, 120, whole.height() - 30));
    ASSERT_TRUE(waitUntil([&] { return session.shownPopups() > 0; }, 20s));
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForTitle("Profile")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitForJournal([&] { return served("/media/profile/") >= 1; })) << log();
    settledScreenshot("hostile-picture-profile");
    judge("a picture bomb as avatar");

    // As the assistant's generated picture.
    vitals->restart();
    ASSERT_NO_FATAL_FAILURE(askForAPicture());
    settledScreenshot("hostile-picture-assistant");
    judge("a picture bomb as generated picture");
}

// A generated picture's Download against an answer without end: held to its size, the partial
// file removed, the card saying so; then one that comes slowly, with the program quitting midway:
// nothing is left in the folder either, and the program ends within its bound.
TEST_F(HostileServerProgram, APictureDownloadWithoutEndLeavesNothingAlsoWhenTheProgramQuitsMidway) {
    serve({.aiFeaturesEnabled = true});
    ASSERT_NO_FATAL_FAILURE(launchWatched());
    press("ctrl+1");
    ASSERT_TRUE(waitForTitle("Tobrin")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(session.click("Tobrin", homeInput.first, homeInput.second));
    EXPECT_TRUE(session.type("Make a picture of the shore"));
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return asked("AssistantChatList").size() >= 2; }, 60s)) << log();
    const std::string window = service->assistantChats().front().title;
    ASSERT_TRUE(waitForTitle(window)) << ::testing::PrintToString(windowTitles());
    settledScreenshot("hostile-download-picture");

    const fs::path saved = folder / "Pictures/saved";
    fs::create_directories(saved);
    const auto filesSaved = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(saved)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    };
    const auto download = [&](const std::string& name, std::pair<int, int> pill) {
        ASSERT_TRUE(session.click(window, pill.first, pill.second));
        ASSERT_TRUE(waitUntil([&] { return shownWindows().size() > 1; }, 20s))
            << ::testing::PrintToString(windowTitles());
        const auto shown = shownWindows();
        // The save dialog, settled, its name field holding the keyboard.
        QImage previous, picture;
        EXPECT_TRUE(waitUntil(
            [&] {
                previous = picture;
                picture = screenshot("hostile-download-dialog", shown.back().first);
                return !picture.isNull() && picture == previous;
            },
            20s));
        press("ctrl+a");
        EXPECT_TRUE(session.type((saved / name).string()));
        press("Return");
        ASSERT_TRUE(waitUntil([&] { return shownWindows().size() == 1; }, 20s))
            << ::testing::PrintToString(windowTitles());
    };

    vitals->restart();
    service->setHostilePictureDownload("aDownloadWithoutEnd");
    ASSERT_NO_FATAL_FAILURE(download("shore.jpg", downloadPill));
    // The card's notice under the picture, in red (its words are the in-process table's to read).
    EXPECT_TRUE(waitUntil(
        [&] {
            const QImage shot = screenshot("hostile-download-failed");
            int red = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
                }
            }
            return red > 40 && filesSaved().empty();
        },
        60s))
        << ::testing::PrintToString(filesSaved());
    settledScreenshot("hostile-download-failed");
    judge("a picture download without end");

    vitals->restart();
    service->setHostilePictureDownload("aSlowDownloadWithoutEnd");
    ASSERT_NO_FATAL_FAILURE(download("shore-again.jpg", downloadPillOverNotice));
    // Under way: its hidden partial file grows in the folder.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto names = filesSaved();
            return names.size() == 1 && names.front().starts_with(".shore-again.jpg.") &&
                   fs::file_size(saved / names.front()) > 256 * 1024;
        },
        30s))
        << ::testing::PrintToString(filesSaved());
    judge("a slow picture download without end");
    focus(window);
    press("ctrl+q");
    const auto code = waitForExit(session.launched(0), 30s);
    ASSERT_TRUE(code) << "the program did not quit\n"
                      << ::testing::PrintToString(windowTitles()) << session.programLog();
    EXPECT_EQ(*code, 0) << log();
    EXPECT_EQ(filesSaved(), std::vector<std::string>{}) << "a partial file outlived the quit";
    EXPECT_EQ(temporary->created(), std::vector<std::string>{});
}

// A service that answers the start's check of the stored session a byte a second: the start ends
// at the check's limit on the sign-in screen's retry (not minutes later), and Try Again (or the
// recheck that follows a few seconds on) with the service answering again opens the library.
TEST_F(HostileServerProgram, ASlowLorisStartEndsAtTheChecksLimitWithTryAgain) {
    serve({.hostileStart = "aSlowLorisStart"});
    temporary.emplace();
    signInThroughSharedFile();
    launch();
    // The window is up while the start waits (its log's start line comes once the start ends).
    ASSERT_TRUE(waitForTitle("Korvane")) << ::testing::PrintToString(windowTitles()) << log();
    const auto [window, title] = onlyWindow();
    ASSERT_FALSE(window.empty());
    vitals = std::make_unique<ProgramVitals>(display, window, session.launched(0).pid());
    ASSERT_EQ(vitals->failure(), "");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitForJournal([&] {
        for (const LocalServiceEntry& entry : service->journal()) {
            if (entry.operation == "hostile aSlowLorisStart") {
                return true;
            }
        }
        return false;
    })) << log();
    screenshot("hostile-start-starting");
    // The check gives up at its limit: the program lets the connection go.
    ASSERT_TRUE(waitForJournal(
        [&] {
            for (const LocalServiceEntry& entry : service->entries(Kind::disconnect)) {
                if (entry.operation == "hostile aSlowLorisStart") {
                    return true;
                }
            }
            return false;
        },
        startCheckLimit + 30s))
        << log();
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_LT(waited, startCheckLimit + 20s);
    settledScreenshot("hostile-start-try-again");
    judge("a slow-loris start");

    service->setHostileStart("");
    focus(shownWindows().front().second);
    ASSERT_TRUE(session.click(shownWindows().front().second, tryAgain.first, tryAgain.second));
    ASSERT_TRUE(waitForMainPhase(60s)) << ::testing::PrintToString(windowTitles()) << log();
    settledScreenshot("hostile-start-after-try-again");
}

// The profile picker: a picture bomb chosen from this computer as the avatar's source is refused
// without being decoded, and then a real 24 MP JPEG goes through the editor to the service.
TEST_F(HostileServerProgram, APictureBombAsProfileSourceIsRefusedAndA24MPJPEGBecomesTheAvatar) {
    const std::string pictures = folder / "Pictures";
    fs::create_directories(pictures);
    const std::string bomb = pictures + "/bomb.jpg";
    korvane::testing::writeText(bomb, korvane::testing::jpegBomb());
    const std::string photo = korvane::testing::makeHalvesJPEG(pictures, "photo.jpg", 6000, 4000);
    ASSERT_NO_FATAL_FAILURE(launchWatched());
    const auto [window, title] = onlyWindow();
    ASSERT_FALSE(window.empty());
    const QImage whole = screenshot("hostile-profile-window", window);
    ASSERT_TRUE(session.click(title, 120, whole.height() - 30));
    ASSERT_TRUE(waitUntil([&] { return session.shownPopups() > 0; }, 20s));
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForTitle("Profile")) << ::testing::PrintToString(windowTitles());
    settledScreenshot("hostile-profile");
    const auto avatarUploads = [&] {
        std::size_t count = 0;
        for (const LocalServiceEntry& entry : service->journal()) {
            count += entry.method == "POST" && entry.path == "/api/v1/upload/avatar";
        }
        return count;
    };
    // The file chooser of the avatar's sheet, a path typed into it.
    const auto choose = [&](const std::string& path) {
        if (!session.hasTitle("Change avatar")) {
            ASSERT_TRUE(session.click("Profile", profileAvatar.first, profileAvatar.second));
            ASSERT_TRUE(waitForTitle("Change avatar")) << ::testing::PrintToString(windowTitles());
        }
        ASSERT_TRUE(session.click("Change avatar", uploadFromComputer.first, uploadFromComputer.second));
        ASSERT_TRUE(waitForTitle("Choose profile image")) << ::testing::PrintToString(windowTitles());
        focus("Choose profile image");
        press("Tab");
        press("ctrl+a");
        EXPECT_TRUE(session.type(path));
        press("Return");
        ASSERT_TRUE(waitUntil([&] { return !session.hasTitle("Choose profile image"); }, 20s));
    };

    vitals->restart();
    ASSERT_NO_FATAL_FAILURE(choose(bomb));
    // The sheet says so in red under the editor, which stays empty ("This image is too large to
    // edit": its words are the imaging tests' to read), and saves nothing.
    const QImage refused = shot("hostile-profile-bomb", "Change avatar");
    int red = 0;
    for (int y = 0; y < refused.height(); ++y) {
        for (int x = 0; x < refused.width(); ++x) {
            const QColor c = refused.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    }
    EXPECT_GT(red, 100) << "no error under the editor";
    judge("a picture bomb as profile source");
    EXPECT_EQ(avatarUploads(), 0u);
    ASSERT_TRUE(session.click("Change avatar", sheetCancel.first, sheetCancel.second));
    ASSERT_TRUE(waitUntil([&] { return !session.hasTitle("Change avatar"); }, 20s));

    vitals->restart();
    ASSERT_NO_FATAL_FAILURE(choose(photo));
    // The editor holds the photo's red and blue halves once it is prepared.
    const auto holds = [](const QImage& picture, int red, int green, int blue) {
        int count = 0;
        for (int y = 0; y < picture.height(); y += 2) {
            for (int x = 0; x < picture.width(); x += 2) {
                const QColor c = picture.pixelColor(x, y);
                count += std::abs(c.red() - red) < 40 && std::abs(c.green() - green) < 40 &&
                         std::abs(c.blue() - blue) < 40;
            }
        }
        return count > 1000;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage editor = shot("hostile-profile-photo", "Change avatar");
            return holds(editor, 255, 0, 0) && holds(editor, 0, 0, 255);
        },
        60s))
        << "the photo never showed in the editor";
    focus("Change avatar");
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return avatarUploads() == 1; }, 60s)) << log();
    ASSERT_TRUE(waitUntil([&] { return !session.hasTitle("Change avatar"); }, 30s));
    for (const LocalServiceEntry& entry : service->journal()) {
        if (entry.path == "/api/v1/upload/avatar") {
            EXPECT_EQ(entry.status, 200);
            ASSERT_TRUE(entry.body);
            EXPECT_NE(entry.body->find("\xff\xd8\xff"), std::string::npos) << "no JPEG in the upload";
        }
    }
    // An ordinary photo is edited at its own size, its 24 million pixels held once from the
    // decode to the export: within the same bound as every hostile case.
    judge("a 24 MP JPEG as avatar");
    // Once saved, the program keeps what it shows (the new avatar at its size), not the photo it
    // was made from: its decoder's memory is handed back to the system too.
    const std::uint64_t idle = vitals->idleBytes();
    std::uint64_t kept = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::uint64_t resident = korvane::testing::residentBytes(program().pid());
            kept = resident > idle ? resident - idle : 0;
            return kept <= heldBound;
        },
        20s))
        << "still " << kept / (1024 * 1024) << " MB above idle after saving";
    std::printf("[ case ] after saving the avatar: %llu MB above idle\n",
                static_cast<unsigned long long>(kept / (1024 * 1024)));
}

// Pictures served as every picture of the service, a launch each: the pictures just under what a
// decoder was once let hold whole (refused, every place keeping its placeholder), pictures of noise
// just under a thumbnail's bound (shown, waiting their turn for the decoding budget) and answers
// that never end (given up at the place's limit), each format twenty and more at once on the
// library's page, then as the spots' map and as the assistant's generated picture.
struct PagePictureRow {
    std::string name;
    std::function<korvane::testing::PictureBomb()> picture;
    bool shown = false;
    bool endless = false;
};

// The settled screen `shot` of `place` shows the row's pictures (at least `shownPixels` of
// them), or only what stands for a picture refused or never whole.
void expectPictured(const PagePictureRow& row, const char* place, const QImage& shot, int shownPixels) {
    const int pictured = midGreyPixels(shot);
    std::printf("[ case ] %s: %d pixels of pictures on %s\n", row.name.c_str(), pictured, place);
    if (row.shown) {
        EXPECT_GE(pictured, shownPixels) << place << ": the pictures were not shown";
    } else {
        EXPECT_LE(pictured, 30'000) << place << ": more than what stands for a refused picture";
    }
}

std::vector<PagePictureRow> pagePictureRows() {
    std::vector<PagePictureRow> rows;
    for (const char* key :
         {"AVIF9000", "HEIC9000", "InterlacedRGBAPNG8000", "GIF8000Of10000Frames", "ProgressiveJPEG8000"}) {
        rows.push_back({std::string("NearBoundPictures_") + key,
                        [key = std::string(key)] { return korvane::testing::nearBoundBomb(key); }});
    }
    // WebPs near the format's largest size, whose decoders hold what their headers do not tell.
    for (const char* key : {"LosslessWebP16383", "WebPWithAlpha12000"}) {
        rows.push_back({std::string("LargestWebPs_") + key,
                        [key = std::string(key)] { return korvane::testing::largestWebP(key); }});
    }
    for (const char* key : {"AVIF", "HEIC", "InterlacedRGBAPNG", "GIF", "ProgressiveJPEG"}) {
        rows.push_back(
            {std::string("PicturesNearTheThumbnailBound_") + key,
             [key = std::string(key)] { return korvane::testing::pictureNearTheThumbnailBound(key); }, true});
    }
    rows.push_back(
        {"EndlessAnswers",
         [] {
             return korvane::testing::PictureBomb{"answers without end", "", "image/jpeg", "Endless"};
         },
         false, true});
    return rows;
}

// The rows' names, kept for the whole run: the suite's parameters point into them.
const std::vector<std::string>& pagePictureNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const PagePictureRow& row : pagePictureRows()) {
            out.push_back(row.name);
        }
        return out;
    }();
    return names;
}

std::vector<const char*> pagePictureParameters() {
    std::vector<const char*> out;
    for (const std::string& name : pagePictureNames()) {
        out.push_back(name.c_str());
    }
    return out;
}

struct HostilePicturePages : HostileServerProgram {
    // The library's toolbar button of its smallest tiles.
    static constexpr std::pair<int, int> smallTiles{926, 37};
};

TEST_P(HostilePicturePages, AsEveryPictureLeaveTheWindowAnsweringAndTheMemoryBounded) {
    PagePictureRow row;
    for (PagePictureRow& each : pagePictureRows()) {
        if (each.name == GetParam()) {
            row = std::move(each);
        }
    }
    ASSERT_FALSE(row.name.empty()) << GetParam();
    const korvane::testing::PictureBomb picture = row.picture();
    ASSERT_TRUE(row.endless || !picture.bytes.empty()) << row.name;
    serve({.seeded = true,
           .seedPhotos = 30,
           .aiFeaturesEnabled = true,
           .hostilePicture = picture.bytes,
           .hostilePictureType = picture.contentType,
           .hostilePictureEndless = row.endless});
    ASSERT_NO_FATAL_FAILURE(launchWatched());

    vitals->restart();
    press("ctrl+2");
    ASSERT_TRUE(waitForTitle("Library")) << ::testing::PrintToString(windowTitles());
    // The smallest tiles: a page of some thirty pictures at once.
    ASSERT_TRUE(session.click("Library", smallTiles.first, smallTiles.second));
    ASSERT_TRUE(waitForJournal([&] { return served("/media/photos/") >= 20; }, 60s))
        << served("/media/photos/") << " pictures served\n"
        << log();
    const QImage library = settledLonger("hostile-pages-" + row.name + "-library");
    judge(row.name + " as the library's thumbnails");
    // The page's some twenty-five tiles in view show their pictures, or each its placeholder.
    expectPictured(row, "the library's page", library, 150'000);

    vitals->restart();
    press("ctrl+5");
    ASSERT_TRUE(waitForTitle("Spots")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitForJournal([&] { return served("/tiles/") >= 4; }, 60s)) << log();
    settledLonger("hostile-pages-" + row.name + "-spots");
    judge(row.name + " as the spots' map");

    vitals->restart();
    ASSERT_NO_FATAL_FAILURE(askForAPicture());
    // The composer keeps the focus after the turn, its caret blinking below the transcript.
    const QImage assistant = settledLonger("hostile-pages-" + row.name + "-assistant", aboveTheComposer);
    judge(row.name + " as the assistant's picture");
    // The card's stage shows the picture, or stays dark.
    expectPictured(row, "the assistant's card", assistant, 100'000);
}

INSTANTIATE_TEST_SUITE_P(HostileServer, HostilePicturePages, ::testing::ValuesIn(pagePictureParameters()),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// A picture refused for its place is not kept in the disk cache: the next launch's page fetches it
// anew, as cheaply refused, rather than read it back and decode it again at every start.
struct HostilePictureCache : HostilePicturePages {};

TEST_F(HostilePictureCache, ARefusedPictureIsFetchedAnewInTheNextLaunchNeverReadBackFromTheDisk) {
    const korvane::testing::PictureBomb bomb = korvane::testing::nearBoundBomb("AVIF9000");
    serve({.seeded = true,
           .seedPhotos = 30,
           .hostilePicture = bomb.bytes,
           .hostilePictureType = bomb.contentType});
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_NO_FATAL_FAILURE(launchWatched());
        const std::size_t before = served("/media/photos/");
        vitals->restart();
        press("ctrl+2");
        ASSERT_TRUE(waitForTitle("Library")) << ::testing::PrintToString(windowTitles());
        if (run == 0) {
            ASSERT_TRUE(session.click("Library", smallTiles.first, smallTiles.second));
        }
        ASSERT_TRUE(waitForJournal([&] { return served("/media/photos/") >= before + 20; }, 60s)) << log();
        settledLonger("hostile-cache-library-" + std::to_string(run));
        judge("a refused picture as the library's thumbnails, launch " + std::to_string(run + 1));
        vitals.reset();
        ASSERT_EQ(::kill(program().pid(), SIGTERM), 0);
        ASSERT_EQ(waitForExit(program()), 0) << log();
    }
    // No file the program keeps (its picture cache is made only once a picture is kept) holds the
    // refused picture.
    std::size_t kept = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(folder.path(), fs::directory_options::skip_permission_denied)) {
        if (entry.is_regular_file() && entry.path().string().find("RemoteImages") != std::string::npos) {
            kept += readIfAny(entry.path()).find(bomb.bytes) != std::string::npos;
        }
    }
    EXPECT_EQ(kept, 0u) << "files of the disk cache hold the refused picture";
}

struct HostileCamera : HostileServerProgram {
    // IMG_0003.JPG is a card file of 1 GB: its picture, then a sparse run of zeros.
    static constexpr std::uintmax_t largeFile = 1024ull * 1024 * 1024;
    std::string large;

    void SetUp() override {
        ProgramRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        CameraEmulator::makeCard(card.path(), 3);
        large = card.path() + "/sd/100EMU/IMG_0003.JPG";
        fs::resize_file(large, largeFile);
        camera = std::make_unique<CameraEmulator>(CameraEmulator::Options{.cardFolder = card.path()});
    }

    std::size_t liveStreams() const {
        const auto requests = camera->requests();
        return std::size_t(std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.method == "GET" &&
                   request.target.find("/shooting/liveview/") != std::string::npos &&
                   request.target.find("/flip") == std::string::npos;
        }));
    }

    // The live view opened anew (from the card's page), showing what the camera now sends.
    void openLiveView() {
        const std::size_t before = liveStreams();
        ASSERT_TRUE(session.click("Camera", cardTab.first, cardTab.second));
        ASSERT_TRUE(session.click("Camera", liveTab.first, liveTab.second));
        ASSERT_TRUE(waitUntil([&] { return liveStreams() > before; }, 20s)) << log();
    }

    bool sameAsOnCard(const std::string& saved, const char* name) const {
        const fs::path copy = fs::path(saved) / name;
        return fs::exists(copy) &&
               runCommand({"cmp", "-s", copy.string(), card.path() + "/sd/100EMU/" + name}).exitCode == 0;
    }
};

TEST_F(HostileCamera, ALiveViewOfBombFramesAndCameraDownloadsLongerThanAnnouncedAreBounded) {
    // Live view at the camera's own sizes first, then 20000² JPEG frames at five a second.
    const std::string frames = folder / "frames";
    fs::create_directories(frames);
    const std::vector<std::string> ordinaryFrames{
        readIfAny(korvane::testing::makeHalvesJPEG(frames, "small.jpg", 960, 640)),
        readIfAny(korvane::testing::makeHalvesJPEG(frames, "large.jpg", 1920, 1280))};
    const std::string bomb = korvane::testing::jpegBomb();
    camera->setLiveView({.pictures = ordinaryFrames, .frames = 25, .interval = 200ms});
    ASSERT_NO_FATAL_FAILURE(launchWatched());
    press("ctrl+8");
    ASSERT_TRUE(waitForTitle("Camera")) << ::testing::PrintToString(windowTitles());
    focus("Camera");
    ASSERT_NO_FATAL_FAILURE(connectByAddress());
    settledScreenshot("hostile-camera-hub");

    vitals->restart();
    ASSERT_NO_FATAL_FAILURE(openLiveView());
    // The halves of the frames on the screen: red on the left, blue on the right.
    const auto showsHalves = [&](const QImage& shot) {
        int red = 0, blue = 0;
        for (int y = 0; y < shot.height(); y += 4) {
            for (int x = 0; x < shot.width(); x += 4) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
                blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        }
        return red > 500 && blue > 500;
    };
    EXPECT_TRUE(waitUntil([&] { return showsHalves(screenshot("hostile-camera-live")); }, 20s))
        << "the live view's frames never showed";
    judge("live view at the camera's own sizes");

    vitals->restart();
    camera->setLiveView({.pictures = {bomb}, .frames = 50, .interval = 200ms});
    ASSERT_NO_FATAL_FAILURE(openLiveView());
    // Ten seconds of bomb frames; a window that stops answering is judged below.
    waitUntil([&] { return vitals->answeredPings() >= 20; }, 30s);
    settledScreenshot("hostile-camera-live-bomb");
    judge("a picture bomb as live-view frame");

    // The information beside each ordinary frame nested a million deep after 200,000 AF frames: the
    // pictures go on, the information is refused unread with a sentence in the log, and once the
    // live view is left the program holds no more than it did before.
    vitals->restart();
    std::size_t logged = session.programLog().size();
    camera->setLiveView({.pictures = ordinaryFrames,
                         .frames = 50,
                         .interval = 200ms,
                         .detail = korvane::testing::liveViewInfoBomb()});
    ASSERT_NO_FATAL_FAILURE(openLiveView());
    EXPECT_TRUE(waitUntil([&] { return showsHalves(screenshot("hostile-camera-live-info")); }, 20s))
        << "the live view's frames never showed";
    waitUntil([&] { return vitals->answeredPings() >= 20; }, 30s);
    settledScreenshot("hostile-camera-live-info");
    EXPECT_EQ(
        logLines(logged, {"camera.liveview_info_refused", "The camera sent an answer too large to read."}),
        1u)
        << log();
    judge("live-view information a million deep with 200,000 AF frames");
    const auto liveLeft = [&] {
        const auto left = camera->streamsLeft();
        return std::count_if(left.begin(), left.end(), [](const std::string& suffix) {
            return suffix.starts_with("shooting/liveview/");
        });
    };
    const auto leftBefore = liveLeft();
    ASSERT_TRUE(session.click("Camera", cardTab.first, cardTab.second));
    ASSERT_TRUE(waitUntil([&] { return liveLeft() > leftBefore; }, 20s)) << "the live view stayed open";
    const std::uint64_t held = korvane::testing::residentBytes(session.launched(0).pid());
    std::printf("[ case ] after the live view: %.0f MB held above idle\n",
                (double(held) - double(vitals->idleBytes())) / (1024 * 1024));
    EXPECT_LE(held, vitals->idleBytes() + heldBound) << "the refused information stayed held";

    // Downloads: every tile checked, saved to a folder; the first file's answer says 20 GB.
    ASSERT_TRUE(session.click("Camera", cardTab.first, cardTab.second));
    settledScreenshot("hostile-camera-album");
    for (const auto& [x, y] : tileChecks) {
        ASSERT_TRUE(session.click("Camera", x, y));
    }
    vitals->restart();
    logged = session.programLog().size();
    camera->setDownload({.announcedLength = 20ull * 1024 * 1024 * 1024, .only = "sd/100EMU/IMG_0001.JPG"});
    const std::string lying = folder / "Pictures/lying";
    fs::create_directories(lying);
    ASSERT_NO_FATAL_FAILURE(saveCheckedTo(lying));
    ASSERT_TRUE(waitUntil([&] { return sameAsOnCard(lying, "IMG_0003.JPG"); }, 120s)) << log();
    EXPECT_TRUE(sameAsOnCard(lying, "IMG_0002.JPG"));
    EXPECT_TRUE(waitUntil(
        [&] {
            return logLines(logged, {"camera.download_failed", "IMG_0001.JPG"}) == 1;
        },
        20s))
        << log();
    EXPECT_FALSE(fs::exists(fs::path(lying) / "IMG_0001.JPG")) << "the refused file was kept";
    settledScreenshot("hostile-camera-lying");
    judge("a camera download longer than announced, beside a 1 GB card file");
    fs::remove_all(lying);

    // The second file's answer has no length and never ends (a save clears the selection).
    for (const auto& [x, y] : tileChecks) {
        ASSERT_TRUE(session.click("Camera", x, y));
    }
    vitals->restart();
    logged = session.programLog().size();
    camera->setDownload({.endless = true, .only = "sd/100EMU/IMG_0002.JPG"});
    const std::string endless = folder / "Pictures/endless";
    fs::create_directories(endless);
    ASSERT_NO_FATAL_FAILURE(saveCheckedTo(endless));
    ASSERT_TRUE(waitUntil([&] { return sameAsOnCard(endless, "IMG_0003.JPG"); }, 120s)) << log();
    EXPECT_TRUE(sameAsOnCard(endless, "IMG_0001.JPG"));
    EXPECT_TRUE(waitUntil(
        [&] {
            return logLines(logged, {"camera.download_failed", "IMG_0002.JPG",
                                     "The camera sent more than the file"}) == 1;
        },
        20s))
        << log();
    EXPECT_FALSE(fs::exists(fs::path(endless) / "IMG_0002.JPG")) << "the partial file was kept";
    settledScreenshot("hostile-camera-endless");
    judge("a camera download without end, beside a 1 GB card file");
    fs::remove_all(endless);
}

// The live view at its worst for the processor: each stream of the table goes once over the
// detailed stream and once over the plain one (the camera refusing the detailed stream from then
// on, as a camera that cannot serve it does). The program's own processor time, read from /proc
// around each stream, is held to a share of one processor per second of stream; a stream sent as
// fast as it can be read lasts as long as the program takes to read it, and is held to processor
// seconds per gigabyte instead. Beside it the window keeps
// answering and the memory stays bounded.
TEST_F(HostileCamera, LiveViewStreamsAtTheirWorstTakeABoundedShareOfTheProcessor) {
    const std::vector<korvane::testing::HostileLiveViewStream> rows =
        korvane::testing::hostileLiveViewStreams();
    std::vector<CameraEmulator::LiveView> streams;
    for (const auto& row : rows) {
        streams.push_back(row.liveView());
    }
    ASSERT_NO_FATAL_FAILURE(launchWatched());
    press("ctrl+8");
    ASSERT_TRUE(waitForTitle("Camera")) << ::testing::PrintToString(windowTitles());
    focus("Camera");
    ASSERT_NO_FATAL_FAILURE(connectByAddress());
    korvane::testing::ChildProcess& program = session.launched(0);
    for (const char* transport : {"detailed", "plain"}) {
        if (std::string_view(transport) == "plain") {
            for (const char* version : {"ver100", "ver110"}) {
                camera->override(std::string("/ccapi/") + version + "/shooting/liveview/scrolldetail",
                                 {.status = 503, .body = R"({"message":"Device busy"})"});
            }
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string name = rows[i].name + " over the " + transport + " stream";
            SCOPED_TRACE(name);
            vitals->restart();
            const std::size_t sent = camera->liveViewsSent();
            camera->setLiveView(streams[i]);
            const auto cpuBefore = program.cpuTime();
            const auto start = std::chrono::steady_clock::now();
            ASSERT_NO_FATAL_FAILURE(openLiveView());
            ASSERT_TRUE(camera->waitForLiveViewsSent(sent + 1, 180s)) << log();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const auto cpuAfter = program.cpuTime();
            ASSERT_TRUE(cpuBefore && cpuAfter);
            const double processor = std::chrono::duration<double>(*cpuAfter - *cpuBefore).count();
            const double share = processor / seconds;
            const double perGigabyte = processor / (double(korvane::testing::pictureBytes(streams[i])) / 1e9);
            std::printf("[ case ] %s: %.2f s of stream, %.0f %% of a processor, %.2f s of it a GB\n",
                        name.c_str(), seconds, share * 100, perGigabyte);
            std::fflush(stdout);
            if (rows[i].processorShare) {
                EXPECT_LE(share, *rows[i].processorShare) << name;
            }
            if (rows[i].processorSecondsPerGigabyte) {
                EXPECT_LE(perGigabyte, *rows[i].processorSecondsPerGigabyte) << name;
            }
            judge(name);
        }
    }
}

// A hostile camera whose thumbnails are pictures just under what a decoder was once let hold
// whole, a card of twenty photos each showing one: every tile keeps the look of a picture the
// camera did not send, a launch for each format.
struct HostileCameraAlbum : HostileServerProgram {
    void SetUp() override {
        ProgramRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        CameraEmulator::makeCard(card.path(), 20);
        const korvane::testing::PictureBomb bomb = korvane::testing::nearBoundBomb(GetParam());
        ASSERT_FALSE(bomb.bytes.empty()) << GetParam();
        for (const auto& entry : fs::directory_iterator(card.path() + "/.previews/sd/100EMU")) {
            if (entry.path().filename().string().ends_with(".thumbnail.jpg")) {
                korvane::testing::writeText(entry.path().string(), bomb.bytes);
            }
        }
        camera = std::make_unique<CameraEmulator>(CameraEmulator::Options{.cardFolder = card.path()});
    }
    std::size_t thumbnailsAsked() const {
        const auto requests = camera->requests();
        return std::size_t(std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.target.find("kind=thumbnail") != std::string::npos;
        }));
    }
};

TEST_P(HostileCameraAlbum, ThumbnailsNearTheOldBoundAreRefusedWithTheWindowAnsweringAndTheMemoryBounded) {
    ASSERT_NO_FATAL_FAILURE(launchWatched());
    press("ctrl+8");
    ASSERT_TRUE(waitForTitle("Camera")) << ::testing::PrintToString(windowTitles());
    focus("Camera");
    ASSERT_NO_FATAL_FAILURE(connectByAddress());
    settledScreenshot("hostile-album-hub");
    vitals->restart();
    ASSERT_TRUE(session.click("Camera", cardTab.first, cardTab.second));
    ASSERT_TRUE(waitUntil([&] { return thumbnailsAsked() >= 12; }, 60s)) << log();
    settledLonger(std::string("hostile-album-") + GetParam());
    judge(std::string("pictures near the old bound as a camera's thumbnails: ") + GetParam());
}

INSTANTIATE_TEST_SUITE_P(HostileServer, HostileCameraAlbum,
                         ::testing::Values("AVIF9000", "HEIC9000", "InterlacedRGBAPNG8000",
                                           "GIF8000Of10000Frames", "ProgressiveJPEG8000"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace hostileserver
