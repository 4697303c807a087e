// The built program's library on the road a person takes: a folder of photos with their cameras,
// lenses and places sent, the library showing them by day with the service's thumbnails, a lens
// chosen in the filter bar, three taken with a dragged rectangle and shared, a photo opened, stepped through,
// zoomed and shown with its map, two archived and found under Archived, three added to a new journey and an
// original downloaded into a folder. Judged from the service's journal and pictures of the screen.
#include "ProgramRoadTesting.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

using namespace korvane::endtoend;

struct Lens {
    const char* make;
    const char* model;
    const char* lens;
};
constexpr Lens lenses[] = {
    {"Canon", "Canon EOS R5", "RF24-70mm F2.8 L IS USM"},
    {"Canon", "Canon EOS R5", "RF50mm F1.8 STM"},
    {"Nikon", "NIKON Z 6", "NIKKOR Z 24-70mm f/4 S"},
};

struct LibraryRoad : ProgramRoad {
    static constexpr int photoCount = 200;
    static constexpr int days = 4;

    // `photoCount` distinct test-card JPEGs (each frame of its own) over `days` days, the lenses taking
    // turns, each with its camera, lens, exposure and a GPS position (Paris, a little apart per photo).
    std::vector<std::string> photos(const std::string& where) {
        fs::create_directories(where);
        const auto made =
            runCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=640x426:r=1",
                        "-frames:v", std::to_string(photoCount), "-q:v", "5", where + "/IMG_%04d.jpg"});
        if (made.exitCode != 0) {
            throw std::runtime_error("ffmpeg failed: " + made.output);
        }
        std::vector<std::string> paths;
        for (int i = 1; i <= photoCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
            const int perDay = photoCount / days;
            char taken[32];
            std::snprintf(taken, sizeof taken, "2024:05:%02d 10:%02d:%02d", 1 + (i - 1) / perDay,
                          (i % perDay) / 60, (i % perDay) % 60);
            const Lens& lens = lenses[i % 3];
            paths.push_back(where + "/" + name);
            korvane::testing::setExifTags(
                paths.back(),
                {{"Exif.Image.Make", "Ascii", lens.make},
                 {"Exif.Image.Model", "Ascii", lens.model},
                 {"Exif.Photo.LensModel", "Ascii", lens.lens},
                 {"Exif.Photo.DateTimeOriginal", "Ascii", taken},
                 {"Exif.Photo.FNumber", "Rational", "28/10"},
                 {"Exif.Photo.FocalLength", "Rational", "50/1"},
                 {"Exif.Photo.ISOSpeedRatings", "Short", "200"},
                 {"Exif.Photo.ExposureTime", "Rational", "1/250"},
                 {"Exif.GPSInfo.GPSLatitudeRef", "Ascii", "N"},
                 {"Exif.GPSInfo.GPSLatitude", "Rational", "48/1 51/1 " + std::to_string(2400 + i) + "/100"},
                 {"Exif.GPSInfo.GPSLongitudeRef", "Ascii", "E"},
                 {"Exif.GPSInfo.GPSLongitude", "Rational", "2/1 21/1 0/1"}});
        }
        return paths;
    }

    std::size_t answered(std::string_view prefix) const {
        std::size_t n = 0;
        for (const LocalServiceEntry& entry : service->journal()) {
            n += entry.kind == Kind::request && entry.method == "GET" && entry.path.starts_with(prefix) &&
                 entry.status == 200;
        }
        return n;
    }
    // The photos whose pictures of a kind ("thumbnail", "fullsize", "original") were served.
    std::set<std::string> served(const std::string& kind) const {
        std::set<std::string> paths;
        for (const LocalServiceEntry& entry : service->journal()) {
            if (entry.kind == Kind::request && entry.status == 200 &&
                entry.path.starts_with("/media/photos/") && entry.path.ends_with("/" + kind)) {
                paths.insert(entry.path);
            }
        }
        return paths;
    }
    // The library's pages asked with a filter that names `key`, as sent.
    std::vector<std::string> libraryFilters(const std::string& key) const {
        std::vector<std::string> found;
        for (const char* operation : {"DesktopLibrary", "MacLibrary"}) {
            for (const korvane::JSONValue& variables : asked(operation)) {
                if (const korvane::JSONValue* filter = variables["filter"]; filter && (*filter)[key]) {
                    found.push_back((*filter)[key]->compactJSONString());
                }
            }
        }
        return found;
    }
    static std::vector<std::int64_t> integers(const korvane::JSONValue* list) {
        std::vector<std::int64_t> out;
        if (const auto* array = list ? list->arrayValue() : nullptr) {
            for (const korvane::JSONValue& value : *array) {
                if (auto number = value.intValue()) {
                    out.push_back(*number);
                } else if (auto text = value.stringValue()) {
                    out.push_back(std::stoll(*text));
                }
            }
        }
        return out;
    }
    // The one window whose title begins so, once it stopped changing, kept as `name`.
    void windowShot(const std::string& name, const std::string& title) {
        ASSERT_TRUE(waitForTitle(title)) << ::testing::PrintToString(windowTitles());
        EXPECT_FALSE(holdsBlackPatch(shot(name, title))) << name;
    }
};

struct LibraryRoadIn : LibraryRoad, ::testing::WithParamInterface<const char*> {};

// Where things are in the window, in its own pixels.
constexpr std::pair<int, int> lensChip{413, 80};
constexpr std::pair<int, int> archivedChip{742, 80};
constexpr std::pair<int, int> firstTile{367, 218};
constexpr std::pair<int, int> stage{500, 380};
// Beside the first day's first row (the margin under its heading), and in its third tile left of
// and below its middle: the keyboard's menu opens at the middle, and a pointer resting over the
// menu would pick the row under it.
constexpr std::pair<int, int> besideFirstRow{270, 140};
constexpr std::pair<int, int> thirdTile{660, 265};
// The selection bar's Share button, the bar centred under the grid.
constexpr std::pair<int, int> shareButton{784, 826};

TEST_P(LibraryRoadIn, PhotosSentAreBrowsedFilteredViewedArchivedAddedToAJourneyAndDownloaded) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    const std::string where = folder / "Pictures/Trip";
    const auto made = photos(where);
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    handOver({where});
    ASSERT_TRUE(sendUntilLanded(photoCount)) << landedPhotos() << log();
    EXPECT_TRUE(service->landedIdentical(made, Kind::photo));

    // The library, newest day first, its tiles the service's thumbnails; the lens menu lists the
    // three lenses the photos name, with their counts.
    focus("Upload");
    press("ctrl+2");
    ASSERT_TRUE(waitForTitle("Library")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitForJournal([&] { return served("thumbnail").size() >= 16; })) << log();
    settledScreenshot("korvane-library-grid-" + appearance);
    const std::set<std::string> beforeLenses = popupsShown();
    ASSERT_TRUE(session.click("Library", lensChip.first, lensChip.second));
    ASSERT_TRUE(waitForNewPopup(beforeLenses)) << log();
    settledScreenshot("korvane-library-lens-menu-" + appearance);
    // The second lens by name: "RF50mm F1.8 STM".
    const std::size_t thumbnailsUnfiltered = served("thumbnail").size();
    press("Down");
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return !libraryFilters("lensModel").empty(); })) << log();
    EXPECT_EQ(libraryFilters("lensModel").back(), "[\"RF50mm F1.8 STM\"]");
    // The grid shows the lens's photos (it asks for the pictures of those not shown before) and
    // is still: a selection made on the photos before would leave with them.
    ASSERT_TRUE(waitForJournal([&] { return served("thumbnail").size() > thumbnailsUnfiltered; })) << log();
    settledScreenshot("korvane-library-lens-chosen-" + appearance);

    // Three taken with a rectangle dragged from beside the first row: ringed while the button is
    // down, selected when it comes up. The menu's download asks a folder for the three; the
    // bar's Share offers their links.
    ASSERT_TRUE(session.drag("Library", besideFirstRow.first, besideFirstRow.second, thirdTile.first,
                             thirdTile.second, 8, false));
    settledScreenshot("korvane-library-drag-" + appearance);
    ASSERT_TRUE(session.releasePointer());
    // The upload island is still up: the keys wait for the menu itself.
    std::set<std::string> before = popupsShown();
    press("Menu");
    ASSERT_TRUE(waitForNewPopup(before)) << log();
    for (int i = 0; i < 4; ++i) {
        press("Down");
    }
    press("Return");
    ASSERT_TRUE(waitForTitle("Choose a folder for the 3 originals."))
        << ::testing::PrintToString(windowTitles());
    focus("Choose a folder for the 3 originals.");
    press("Escape");
    ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
    before = popupsShown();
    ASSERT_TRUE(session.click("Library", shareButton.first, shareButton.second));
    ASSERT_TRUE(waitForNewPopup(before)) << log();
    settledScreenshot("korvane-library-share-menu-" + appearance);
    std::set<std::string> menus;
    for (const std::string& id : popupsShown()) {
        if (!before.contains(id)) {
            menus.insert(id);
        }
    }
    press("Escape");
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const std::string& id : popupsShown()) {
                if (menus.contains(id)) {
                    return false;
                }
            }
            return true;
        },
        20s));

    // Two picked in the grid: the chip, the bar and the inspector of the last.
    const std::size_t detailsBefore = asked("MacPhoto").size();
    ASSERT_TRUE(session.click("Library", firstTile.first, firstTile.second));
    press("shift+Right");
    ASSERT_TRUE(waitForJournal([&] { return asked("MacPhoto").size() > detailsBefore; })) << log();
    settledScreenshot("korvane-library-selection-" + appearance);

    // The first opened in the viewer, stepped twice with the arrow, each full-size picture asked,
    // zoomed by a double click; its inspector's map draws the service's tiles.
    press("Escape");
    ASSERT_TRUE(session.click("Library", firstTile.first, firstTile.second));
    const std::size_t fullBefore = served("fullsize").size();
    press("Return");
    // The viewer's title names the photo shown.
    std::set<std::string> viewedTitles;
    const auto waitForNewTitle = [&] {
        return waitUntil(
            [&] {
                const auto titles = windowTitles();
                return titles.size() == 1 && titles.front().starts_with("IMG_") &&
                       viewedTitles.insert(titles.front()).second;
            },
            20s);
    };
    // Each step once the photo shown has its full-size picture (a step before cancels its load).
    for (std::size_t step = 1; step <= 3; ++step) {
        if (step > 1) {
            press("Right");
        }
        ASSERT_TRUE(waitForNewTitle()) << step << ::testing::PrintToString(windowTitles()) << log();
        ASSERT_TRUE(waitForJournal([&] { return served("fullsize").size() >= fullBefore + step; }))
            << step << " " << served("fullsize").size() << log();
    }
    ASSERT_TRUE(waitForJournal([&] { return answered("/tiles/") >= 1; })) << log();
    settledScreenshot("korvane-library-viewer-" + appearance);
    const std::string viewed = windowTitles().front();
    EXPECT_TRUE(viewed.starts_with("IMG_")) << viewed;
    ASSERT_TRUE(session.click(viewed, stage.first, stage.second, 1, 2));
    settledScreenshot("korvane-library-viewer-zoomed-" + appearance);
    // Escape first zooms out, then closes; the grid selects the photo viewed.
    press("Escape");
    settledScreenshot("korvane-library-viewer-fit-" + appearance);
    press("Escape");
    ASSERT_TRUE(waitForTitle("Library")) << ::testing::PrintToString(windowTitles());

    // It and the next archived from the grid's menu, after the question.
    focus("Library");
    press("shift+Right");
    before = popupsShown();
    press("Menu");
    ASSERT_TRUE(waitForNewPopup(before)) << log();
    settledScreenshot("korvane-library-menu-" + appearance);
    // Open, Ask Tobrin, Add to Journey…, Download Originals…, Archive 2 Photos….
    for (int i = 0; i < 5; ++i) {
        press("Down");
    }
    press("Return");
    ASSERT_TRUE(waitForWindowCount(2)) << ::testing::PrintToString(windowTitles());
    windowShot("korvane-library-archive-alert-" + appearance, "Korvane");
    focus("Korvane");
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return !asked("MacArchiveImages").empty(); })) << log();
    const auto archived = integers(asked("MacArchiveImages").front()["ids"]);
    EXPECT_EQ(archived.size(), 2u) << asked("MacArchiveImages").front().compactJSONString();

    // Under Archived: the two, and only they.
    ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(session.click("Library", archivedChip.first, archivedChip.second));
    ASSERT_TRUE(waitForJournal([&] {
        const auto archivedAsked = libraryFilters("archived");
        return std::find(archivedAsked.begin(), archivedAsked.end(), "true") != archivedAsked.end();
    })) << log();
    settledScreenshot("korvane-library-archived-" + appearance);
    ASSERT_TRUE(session.click("Library", archivedChip.first, archivedChip.second));

    // A new journey made on the journeys screen; three photos added to it from the library.
    press("ctrl+3");
    ASSERT_TRUE(waitForTitle("Journeys")) << ::testing::PrintToString(windowTitles());
    focus("Journeys");
    const auto journeyLists = [&] { return asked("Journeys").size() + asked("JourneysQuery").size(); };
    ASSERT_TRUE(waitForJournal([&] { return journeyLists() > 0; })) << log();
    // Tab reads the window from the top: the sidebar's toggle, "New Chat", the search, then
    // "New Journey", once the page is drawn with what it holds (no journeys yet).
    settledScreenshot("korvane-library-journeys-" + appearance);
    for (int stop = 0; stop < 4; ++stop) {
        press("Tab");
    }
    press("space");
    ASSERT_TRUE(waitForTitle("New Journey")) << ::testing::PrintToString(windowTitles());
    focus("New Journey");
    EXPECT_TRUE(session.type("Coast"));
    press("Return");
    ASSERT_TRUE(waitForTitle("Coast")) << ::testing::PrintToString(windowTitles());
    ASSERT_FALSE(asked("CreateJourney").empty());
    focus("Coast");
    press("ctrl+2");
    ASSERT_TRUE(waitForTitle("Library")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(session.click("Library", firstTile.first, firstTile.second));
    press("shift+Right");
    press("shift+Right");
    const std::size_t listsBefore = journeyLists();
    ASSERT_NO_FATAL_FAILURE(chooseFromContextMenu(3));
    ASSERT_TRUE(waitForTitle("Add 3 Photos")) << ::testing::PrintToString(windowTitles());
    focus("Add 3 Photos");
    // The sheet lists the journeys once it has asked for them.
    ASSERT_TRUE(waitForJournal([&] { return journeyLists() > listsBefore; })) << log();
    windowShot("korvane-library-add-to-journey-" + appearance, "Add 3 Photos");
    press("Tab");
    press("Down");
    windowShot("korvane-library-add-to-journey-picked-" + appearance, "Add 3 Photos");
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return !asked("AddImagesToJourneyMutation").empty(); })) << log();
    const korvane::JSONValue added = asked("AddImagesToJourneyMutation").front();
    EXPECT_EQ(integers(added["imageIds"]).size(), 3u) << added.compactJSONString();
    const korvane::JSONValue createdWith = asked("CreateJourney").front();
    EXPECT_NE(createdWith.compactJSONString().find("\"name\":\"Coast\""), std::string::npos)
        << createdWith.compactJSONString();
    ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
    settledScreenshot("korvane-library-added-" + appearance);

    // One original downloaded into a folder typed into the chooser: the file the service holds,
    // under its own name.
    const std::string downloads = folder / "Downloads/Originals";
    fs::create_directories(downloads);
    focus("Library");
    ASSERT_TRUE(session.click("Library", firstTile.first, firstTile.second));
    before = popupsShown();
    press("Menu");
    ASSERT_TRUE(waitForNewPopup(before)) << log();
    for (int i = 0; i < 4; ++i) {
        press("Down");
    }
    press("Return");
    // Keys go to the chooser only once it has the keyboard (there is no window manager to give it).
    ASSERT_TRUE(waitForTitle("Choose a folder for the original."))
        << ::testing::PrintToString(windowTitles());
    focus("Choose a folder for the original.");
    windowShot("korvane-library-download-chooser-" + appearance, "Choose a folder for the original.");
    press("Tab");
    press("ctrl+a");
    EXPECT_TRUE(session.type(downloads));
    press("Return");
    ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitForJournal([&] { return served("original").size() == 1; })) << log();
    std::vector<fs::path> saved;
    ASSERT_TRUE(waitUntil(
        [&] {
            saved.clear();
            for (const auto& entry : fs::directory_iterator(downloads)) {
                saved.push_back(entry.path());
            }
            return saved.size() == 1 && saved.front().extension() == ".jpg";
        },
        20s))
        << ::testing::PrintToString(saved) << " saved; the desktop's Downloads hold "
        << ::testing::PrintToString(
               std::vector<fs::path>(fs::directory_iterator(folder / "Downloads"), fs::directory_iterator()));
    EXPECT_EQ(korvane::testing::readText(saved.front()),
              korvane::testing::readText(where + "/" + saved.front().filename().string()))
        << saved.front();
    settledScreenshot("korvane-library-downloaded-" + appearance);
    // The viewer's fades and every other frame drew: Qt names a painter that could not draw on
    // the program's output.
    const std::string output = readIfAny(session.launchLog(0));
    for (const char* complaint : {"QPainter", "paint"}) {
        EXPECT_EQ(output.find(complaint), std::string::npos) << output.substr(0, 20000);
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, LibraryRoadIn, ::testing::Values("light", "dark"));

} // namespace
