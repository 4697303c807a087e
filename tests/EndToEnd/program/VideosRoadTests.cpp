// The built program's videos on the road a person takes: a folder with two short videos sent over
// a link of a home connection's speed, the videos screen opened while they go (its uploading chip),
// one played once both landed (its file read by ranges, its sound heard), inspected, and the
// other deleted after the question. Judged from the service's journal, what reached the sound
// server and pictures of the screen.
#include "ProgramRoadTesting.h"
#include "testing/SoundServer.h"

#include <algorithm>
#include <set>

namespace {

using namespace korvane::endtoend;

struct VideosRoad : ProgramRoad {
    // Outlives the program, which the fixture stops after the test.
    std::unique_ptr<korvane::testing::SoundServer> sound;

    // Two clips of some hundreds of KB, each a picture of its own, with a 440 Hz tone.
    std::vector<std::string> clips(const std::string& where) {
        fs::create_directories(where);
        std::vector<std::string> paths;
        for (const auto& [name, pattern] :
             {std::pair{"beach.mp4", "testsrc2"}, std::pair{"harbour.mp4", "testsrc"}}) {
            paths.push_back(korvane::testing::makeClip(where, name,
                                                       {.seconds = 4,
                                                        .width = 640,
                                                        .height = 360,
                                                        .framesPerSecond = 25,
                                                        .pattern = pattern,
                                                        .videoKilobitsPerSecond = 1500}));
        }
        return paths;
    }
    std::size_t completedVideos() const {
        std::size_t n = 0;
        for (const LocalServiceEntry& entry : service->journal()) {
            n += entry.kind == Kind::video;
        }
        return n;
    }
    // Whether the list was asked for after the last video landed.
    bool listAskedAfterLanding() const {
        const auto journal = service->journal();
        const auto landed =
            std::find_if(journal.rbegin(), journal.rend(),
                         [](const LocalServiceEntry& entry) { return entry.kind == Kind::video; });
        return std::any_of(journal.rbegin(), landed, [](const LocalServiceEntry& entry) {
            return entry.kind == Kind::request && entry.operation == "VideosQuery" && entry.status == 200;
        });
    }
    // The facts of one video as the service answers the detail query to whoever asks: the program
    // asked the same of it.
    korvane::JSONValue videoFacts(std::int64_t id) {
        const std::string query =
            R"({"operationName":"VideoQuery","query":"query VideoQuery($id: Int!) { video(id: $id) { )"
            R"(__typename id filename durationSeconds width height frameRate } }","variables":{"id":)" +
            std::to_string(id) + "}}";
        const auto answer =
            runCommand({"curl", "-sS", "-H", "Authorization: Bearer " + service->issueSignIn().first, "-H",
                        "Content-Type: application/json", "--data-binary", query,
                        service->apiURL() + "/api/v2/graphql"});
        EXPECT_EQ(answer.exitCode, 0) << answer.output;
        const auto parsed = korvane::JSONValue::fromJSONString(answer.output);
        const korvane::JSONValue* data = parsed ? (*parsed)["data"] : nullptr;
        const korvane::JSONValue* video = data ? (*data)["video"] : nullptr;
        EXPECT_TRUE(video) << answer.output;
        return video ? *video : korvane::JSONValue();
    }
    // The reads of a video's file: its path, each answered in part or whole.
    std::vector<LocalServiceEntry> fileReads() const {
        std::vector<LocalServiceEntry> reads;
        for (const LocalServiceEntry& entry : service->journal()) {
            if (entry.kind == Kind::request && entry.method == "GET" &&
                entry.path.starts_with("/media/videos/") && entry.path.ends_with("/original") &&
                (entry.status == 206 || entry.status == 200)) {
                reads.push_back(entry);
            }
        }
        return reads;
    }
};

struct VideosRoadIn : VideosRoad, ::testing::WithParamInterface<const char*> {};

// Where things are in the window, in its own pixels, with the inspector shown.
constexpr std::pair<int, int> firstCard{390, 160};
// The player's picture in picture button, in its control bar.
constexpr std::pair<int, int> pictureInPictureButton{890, 816};

TEST_P(VideosRoadIn, TwoVideosSentArePlayedInspectedAndOneDeleted) {
    const std::string appearance = GetParam();
    // Small parts over a slow link: the upload lasts long enough to be watched.
    serve({.videoPartSize = 64 * 1024, .httpUpstreamBytesPerSecond = 120 * 1024});
    setAppearance(appearance);
    // The program's sound goes to a sound server of the test's own, whose one output is recorded.
    // The level a user runs at (the other roads ask for debugging): the terminal stays quiet.
    environment.set("KORVANE_LOG_LEVEL", "info");
    sound = std::make_unique<korvane::testing::SoundServer>();
    environment.set("PULSE_SERVER", sound->address());
    const auto recording = sound->record();
    const std::string where = folder / "Movies/Coast";
    const auto made = clips(where);
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    handOver({where});
    ASSERT_TRUE(waitUntil(
        [&] {
            press("ctrl+u");
            return service->waitFor([&](const auto&) { return !service->entries(Kind::part).empty(); },
                                    500ms);
        },
        60s))
        << log();

    // The videos while they go: the chip counts them.
    focus("Upload");
    press("ctrl+4");
    ASSERT_TRUE(waitForTitle("Videos")) << ::testing::PrintToString(windowTitles());
    // The chip's spinner turns: the picture is taken as it is.
    const std::size_t landedBeforeShot = completedVideos();
    screenshot("korvane-videos-uploading-" + appearance);
    EXPECT_LT(landedBeforeShot, made.size()) << "both had landed before the picture";

    // Once both landed the list is asked again and shows them.
    ASSERT_TRUE(service->waitFor([&](const auto&) { return completedVideos() == made.size(); }, 120s))
        << log();
    EXPECT_TRUE(service->landedIdentical(made, Kind::video));
    ASSERT_TRUE(waitForJournal([&] { return listAskedAfterLanding(); })) << log();
    settledScreenshot("korvane-videos-grid-" + appearance);

    // The first chosen: the inspector asks for its detail, which tells the length, picture size
    // and frame rate the service read in the file it received (4 s, 640 × 360, 25 fps).
    const std::size_t detailsBefore = asked("VideoQuery").size();
    ASSERT_TRUE(session.click("Videos", firstCard.first, firstCard.second));
    ASSERT_TRUE(waitForJournal([&] { return asked("VideoQuery").size() > detailsBefore; })) << log();
    settledScreenshot("korvane-videos-inspector-" + appearance);
    const korvane::JSONValue inspected = asked("VideoQuery").back();
    ASSERT_TRUE(inspected["id"] && inspected["id"]->intValue()) << inspected.compactJSONString();
    const korvane::JSONValue facts = videoFacts(*inspected["id"]->intValue());
    ASSERT_TRUE(facts["filename"] && facts["filename"]->stringValue()) << facts.compactJSONString();
    EXPECT_TRUE(*facts["filename"]->stringValue() == "beach.mp4" ||
                *facts["filename"]->stringValue() == "harbour.mp4")
        << facts.compactJSONString();
    const auto number = [&](const char* key) {
        return facts[key] ? facts[key]->doubleValue().value_or(-1) : -1;
    };
    EXPECT_NEAR(number("durationSeconds"), 4, 0.1) << facts.compactJSONString();
    EXPECT_EQ(number("width"), 640) << facts.compactJSONString();
    EXPECT_EQ(number("height"), 360) << facts.compactJSONString();
    EXPECT_NEAR(number("frameRate"), 25, 0.01) << facts.compactJSONString();

    // Played: the window takes the video's title and its file is read.
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return !fileReads().empty(); })) << log();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto titles = windowTitles();
            return titles.size() == 1 &&
                   (titles.front().starts_with("beach") || titles.front().starts_with("harbour"));
        },
        20s))
        << ::testing::PrintToString(windowTitles());
    const std::string played = windowTitles().front().starts_with("beach") ? "beach" : "harbour";
    // Playing: a frame of the clip (colour bars) shows across the stage, whose middle is the
    // screen's, and stays there once the clip has ended. Neither the grid nor the black stage
    // before the first frame, nor the two blended while the player fades in, holds a strong colour.
    const std::string playerShot = "korvane-videos-player-" + appearance;
    EXPECT_TRUE(waitUntil(
        [&] {
            const QImage shot = screenshot(playerShot);
            const int y = shot.height() / 2;
            for (int step = 3; step <= 13; ++step) {
                const QColor colour = shot.pixelColor(shot.width() * step / 20, y);
                const int strongest = std::max({colour.red(), colour.green(), colour.blue()});
                const int weakest = std::min({colour.red(), colour.green(), colour.blue()});
                if (strongest - weakest > 120) {
                    return true;
                }
            }
            return false;
        },
        20s))
        << "no frame of the clip showed";
    // And heard: the clip's tone reached the output.
    EXPECT_TRUE(waitUntil([&] { return korvane::testing::holdsTone(recording->samples(), 440, 1000); }, 20s))
        << "no sound of the clip reached the output: " << recording->samples().size() << " samples, peak "
        << korvane::testing::peakLevel(recording->samples());
    // Neither sending nor playing said anything on the terminal: the media libraries' own lines,
    // such as their probing of decoders, are for a log level that asks for debugging.
    const std::string terminal = readIfAny(session.launchLog(0));
    EXPECT_EQ(terminal.find("Checking HW"), std::string::npos) << terminal.substr(0, 4000);
    // Nor the VDPAU library, for a driver this display does not have.
    EXPECT_EQ(terminal.find("VDPAU backend"), std::string::npos) << terminal.substr(0, 4000);
    // FFmpeg's own lines, from the decoders tried or the sound the upload wrote, begin "[name @ 0x…]".
    EXPECT_EQ(terminal.find(" @ 0x"), std::string::npos) << terminal.substr(0, 4000);

    // Picture in picture: the picture floats in a window of its own at the screen's bottom
    // trailing corner; Space there pauses, Escape brings the picture back to the stage.
    ASSERT_TRUE(session.click(played, pictureInPictureButton.first, pictureInPictureButton.second));
    ASSERT_TRUE(waitForTitle("Picture in Picture")) << ::testing::PrintToString(windowTitles());
    EXPECT_TRUE(waitUntil(
        [&] {
            const QImage shot = screenshot("korvane-videos-picture-in-picture-" + appearance);
            // The test pattern's colours in the floating window, above the island's corner.
            const QColor colour = shot.pixelColor(shot.width() - 24 - 200, shot.height() - 24 - 140);
            return std::max({colour.red(), colour.green(), colour.blue()}) -
                       std::min({colour.red(), colour.green(), colour.blue()}) >
                   120;
        },
        20s))
        << "the floating window shows no picture";
    ASSERT_TRUE(session.focus("Picture in Picture"));
    press("Escape");
    ASSERT_TRUE(waitUntil([&] { return !session.hasTitle("Picture in Picture"); }, 20s))
        << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(session.focus(played));
    press("Escape");
    ASSERT_TRUE(waitForTitle("Videos")) << ::testing::PrintToString(windowTitles());

    // The other one deleted from the grid's menu, after the question.
    focus("Videos");
    press("Right");
    press("Menu");
    ASSERT_TRUE(waitForMenu()) << log();
    settledScreenshot("korvane-videos-menu-" + appearance);
    // Play, Ask Tobrin, Delete….
    for (int i = 0; i < 3; ++i) {
        press("Down");
    }
    press("Return");
    ASSERT_TRUE(waitForTitle("Delete video?")) << ::testing::PrintToString(windowTitles());
    focus("Delete video?");
    EXPECT_FALSE(holdsBlackPatch(shot("korvane-videos-delete-sheet-" + appearance, "Delete video?")));
    // Return does nothing here; the Delete button is the one after Cancel.
    press("Tab");
    press("space");
    ASSERT_TRUE(waitForJournal([&] { return !asked("DeleteVideoMutation").empty(); })) << log();
    ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
    const korvane::JSONValue deleted = asked("DeleteVideoMutation").front();
    const korvane::JSONValue* deletedID = deleted["id"];
    ASSERT_TRUE(deletedID) << deleted.compactJSONString();
    const std::string deletedText =
        deletedID->stringValue() ? *deletedID->stringValue() : deletedID->compactJSONString();
    std::set<std::string> readPaths;
    for (const LocalServiceEntry& read : fileReads()) {
        readPaths.insert(read.path);
    }
    EXPECT_EQ(readPaths.size(), 1u) << "only the video played was read";
    EXPECT_EQ(readPaths.count("/media/videos/" + deletedText + "/original"), 0u)
        << "the video played was deleted: " << deleted.compactJSONString() << " " << played;
    settledScreenshot("korvane-videos-deleted-" + appearance);
}

INSTANTIATE_TEST_SUITE_P(Appearances, VideosRoadIn, ::testing::Values("light", "dark"));

} // namespace
