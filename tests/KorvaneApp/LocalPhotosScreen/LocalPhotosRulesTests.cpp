/*
 * Pins down the rules behind the local photos screen without building a widget: grid metrics,
 * selection and paging, the texts, the choice of content, and the commands. The rule tests pass
 * literal inputs and compare exact results, often carrying one object through several steps, so
 * the order of those steps matters. The command tests share a fixture whose scripted operations
 * log into one call list and whose shell logs into a report list. A command hands back a task or
 * nothing, and the TestLoop then drives it, which lets a test look at the state between start and
 * end.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoGridRules.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosScreenRules.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// Both locales are named so that the expected texts do not depend on the machine's settings: 12345
// is 12,345 in the first and 12.345 in the second.
const Text::Locale english = Text::Locale::named("en_US");
const Text::Locale german = Text::Locale::named("de_DE");

// Ids, names and paths come from the index alone, so two calls with the same arguments give equal
// lists. The selection tests rely on that to pass an unchanged list a second time.
std::vector<LocalImageSummary> photos(int count, const std::string& folder = "f1") {
    std::vector<LocalImageSummary> out;
    for (int i = 0; i < count; ++i) {
        LocalImageSummary image;
        image.id = "id-" + std::to_string(i);
        image.folderId = folder;
        image.filename = "IMG_" + std::to_string(i) + ".jpg";
        image.canonicalPath = "/photos/" + image.filename;
        out.push_back(image);
    }
    return out;
}

// Each column limit belongs to the wider layout: 1280 gives four columns and 1279.5 still three.
// Widths of 64 and 10 leave hardly any room for tiles, yet both give a row height of 260 instead
// of collapsing. That figure is not a general minimum, since 900 in three columns gives 258.
TEST(LocalGridMetrics, columnsFollowTheWindowWidthAndRowsTheContentWidth) {
    const std::pair<double, int> columns[] = {{1279.5, 3}, {1280, 4},  {1024, 3}, {1023.9, 2},
                                              {640, 2},    {639.5, 1}, {0, 1}};
    for (auto [width, expected] : columns) {
        EXPECT_EQ(LocalGridMetrics::columns(width), expected) << width;
    }
    EXPECT_EQ(LocalGridMetrics::rowHeight(1200, 4), 261);
    EXPECT_EQ(LocalGridMetrics::rowHeight(900, 3), 258);
    EXPECT_EQ(LocalGridMetrics::rowHeight(64, 4), 260);
    EXPECT_EQ(LocalGridMetrics::rowHeight(10, 1), 260);
}

TEST(LocalGridSelection, asksForMoreEightRowsBeforeTheEnd) {
    LocalGridSelection grid;
    // The braces hold the paging state: a page is loading, more photos remain, and the total
    // count. The total of 500 exceeds the 200 listed, but the threshold is measured from the end
    // of the list.
    grid.update(photos(200), "f1", {false, true, 500});
    // Before the first layout the threshold is eight items.
    EXPECT_TRUE(grid.wantsMore(192));
    EXPECT_FALSE(grid.wantsMore(191));
    // The result tells whether the column count changed. Four columns move the threshold to 8 x 4
    // = 32 items before the end, so 200 - 32 = 168 is the first index that asks.
    EXPECT_TRUE(grid.noteColumns(4));
    EXPECT_FALSE(grid.noteColumns(4));
    EXPECT_TRUE(grid.wantsMore(168));
    EXPECT_FALSE(grid.wantsMore(167));
    // Even the last index must not ask while a page is loading, or scrolling would request the
    // same page again. The next update covers the other stop, when nothing remains to load.
    grid.update(photos(200), "f1", {true, true, 500});
    EXPECT_FALSE(grid.wantsMore(199));
    grid.update(photos(200), "f1", {false, false, 200});
    EXPECT_FALSE(grid.wantsMore(199));
}

TEST(LocalGridSelection, anEqualListOfTheSameFolderKeepsSelectionAnchorAndScroll) {
    LocalGridSelection grid;
    EXPECT_TRUE(grid.update(photos(10), "f1", {}).scrollToTop);
    grid.pressed(3);
    // The arguments are the whole selection and the items new in it. The press on 3 comes
    // beforehand and makes that photo the anchor.
    grid.userSelected({3, 5}, {3});
    auto same = grid.update(photos(10), "f1", {false, false, 10});
    EXPECT_FALSE(same.listChanged);
    EXPECT_FALSE(same.scrollToTop);
    EXPECT_EQ(grid.selection(), (std::set<int>{3, 5}));
    EXPECT_EQ(grid.anchorId(), "id-3");
    EXPECT_EQ(grid.footer().totalCount, 10);

    // A changed photo is reloaded; a photo that left drops out of the selection and the anchor.
    auto changed = photos(10);
    // Photo 5 is marked before photo 3 is erased, because the erase shifts the indexes: id-5 moves
    // from 5 to 4. The selection {3, 5} therefore becomes {4}, which shows that it follows ids and
    // not positions.
    changed[5].remoteStatus = LocalRemoteStatus::present;
    changed.erase(changed.begin() + 3);
    auto update = grid.update(changed, "f1", {});
    EXPECT_EQ(update.reloaded, (std::set<std::string>{"id-5"}));
    EXPECT_EQ(grid.selection(), (std::set<int>{4}));
    EXPECT_EQ(grid.anchorId(), std::nullopt);
    EXPECT_EQ(grid.currentImage()->id, "id-5");

    // Another folder clears the selection and scrolls to the top, also with an equal list.
    EXPECT_TRUE(grid.update(changed, "f2", {}).scrollToTop);
    // The change to f2 has already cleared the selection, so this update may have no selection
    // change to report. The condition accepts either case.
    EXPECT_TRUE(grid.update(photos(3, "f3"), "f3", {}).selectionChanged || grid.selection().empty());
    EXPECT_TRUE(grid.selection().empty());
}

TEST(LocalGridSelection, theContextMenuSelectsAnUnselectedTileAloneAndKeepsASelection) {
    LocalGridSelection grid;
    grid.update(photos(10), "f1", {});
    // Nothing was pressed and there is no anchor yet, so the first of the new items, id-1, becomes
    // it. Further down nine new items arrive at once while an anchor exists, and that anchor
    // stays.
    grid.userSelected({1, 2, 3}, {1, 2, 3});
    EXPECT_EQ(grid.anchorId(), "id-1");
    // Tile 2 is already selected, so all three photos stay selected and only the current image
    // moves to it. An action can then cover the selection while opening concerns the tile under
    // the pointer.
    auto menu = grid.contextMenu(2);
    EXPECT_TRUE(menu.shown);
    EXPECT_FALSE(menu.selectionChanged);
    EXPECT_EQ(grid.selectedImages().size(), 3u);
    EXPECT_EQ(grid.currentImage()->id, "id-2");
    menu = grid.contextMenu(7);
    EXPECT_TRUE(menu.selectionChanged);
    EXPECT_EQ(grid.selection(), (std::set<int>{7}));
    // The ten photos have indexes 0 to 9, so 10 is past the end and gets no menu.
    EXPECT_FALSE(grid.contextMenu(10).shown);
    // An arrow key's single new item becomes the anchor; select all keeps it.
    grid.userSelected({8}, {8});
    EXPECT_EQ(grid.anchorId(), "id-8");
    grid.userSelected({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 9});
    EXPECT_EQ(grid.anchorId(), "id-8");
    // Selecting by id gives back the index found. An id that is not listed gives no value, so
    // callers must test the result before using it.
    EXPECT_EQ(grid.select("id-4"), 4);
    EXPECT_EQ(grid.select("gone"), std::nullopt);
}

TEST(LocalGridFooter, textsFollowThePagingState) {
    EXPECT_EQ(localGridFooterText({true, true, 500}, english), "Loading more local photos\u2026");
    EXPECT_EQ(localGridFooterText({false, true, 500}, english), "Scroll to load more");
    EXPECT_EQ(localGridFooterText({false, false, 1234}, english), "All 1,234 local photos loaded");
}

// Units step by 1024 and show at most one decimal, without a trailing zero: 1536 / 1024 is 1.5 KB.
// The unit is chosen before rounding, so 1048575 bytes, just under 1 MB, read 1,024 KB. Negative
// sizes count as zero, and 2^50 bytes stay in TB.
TEST(LocalPhotosText, byteCounts) {
    const std::pair<std::int64_t, const char*> cases[] = {{0, "0 B"},
                                                          {-5, "0 B"},
                                                          {1, "1 B"},
                                                          {1023, "1,023 B"},
                                                          {1024, "1 KB"},
                                                          {1536, "1.5 KB"},
                                                          {1000000, "976.6 KB"},
                                                          {1048575, "1,024 KB"},
                                                          {25165824, "24 MB"},
                                                          {1073741824, "1 GB"},
                                                          {1LL << 50, "1,024 TB"}};
    for (auto [bytes, expected] : cases) {
        EXPECT_EQ(LocalPhotosText::byteCount(bytes, english), expected) << bytes;
    }
    EXPECT_EQ(LocalPhotosText::byteCount(1536, german), "1,5 KB");
    EXPECT_EQ(LocalPhotosText::count(12345, english), "12,345");
    EXPECT_EQ(LocalPhotosText::count(12345, german), "12.345");
}

TEST(LocalPhotosText, captureDates) {
    // The current time is passed in, which keeps the expected texts stable. The year is left out
    // when the date falls in the year of this value, 2025.
    const auto now = std::chrono::sys_days{std::chrono::year{2025} / 6 / 1};
    const auto utc = Text::TimeZone::utc();
    const auto berlin = *Text::TimeZone::named("Europe/Berlin");
    EXPECT_EQ(LocalPhotosText::captureDate("2025-03-05T14:02:11.000Z", now, english, utc), "Mar 5");
    EXPECT_EQ(LocalPhotosText::captureDate("2023-03-05T14:02:11.000Z", now, english, utc), "Mar 5, 2023");
    // 23:30 UTC on 31 December 2024 is 00:30 on 1 January 2025 in Berlin. The year must be
    // compared after the change of zone, otherwise the text would carry one.
    EXPECT_EQ(LocalPhotosText::captureDate("2024-12-31T23:30:00.000Z", now, english, berlin), "Jan 1");
    for (auto text : {std::optional<std::string>(), std::optional<std::string>(""),
                      std::optional<std::string>("yesterday")}) {
        EXPECT_EQ(LocalPhotosText::captureDate(text, now, english, utc), "Recently");
    }
}

TEST(LocalPhotosText, factsUploadTitlesAndTileLabels) {
    const auto now = std::chrono::sys_days{std::chrono::year{2025} / 6 / 1};
    const auto utc = Text::TimeZone::utc();
    LocalImageDetail detail;
    detail.image.size = 25165824;
    detail.image.width = 6000;
    detail.image.height = 4000;
    // NaN stands for a modification time that is not known. With no capture date either, the date
    // fact falls back to "Recently".
    detail.image.modifiedAtMs = std::nan("");
    detail.fileAvailable = true;
    auto facts = LocalPhotosText::facts(detail, now, english, utc);
    ASSERT_EQ(facts.size(), 4u);
    EXPECT_EQ(facts[0].value, "24 MB \u00b7 6000 \u00d7 4000");
    EXPECT_EQ(facts[1].value, "Recently");
    EXPECT_EQ(facts[2].value, "Unknown camera");
    EXPECT_EQ(facts[3].value, "\u2014");
    detail.lensMake = "Sony";
    detail.lensModel = "FE 35mm F1.8";
    // Focal length and exposure time are shown as they are stored, which the bare letters make
    // visible. The aperture gains "f/" and the sensitivity "ISO".
    detail.focalLength = "F";
    detail.exposureTime = "E";
    detail.aperture = "1.8";
    detail.iso = "400";
    // One coordinate is enough to add the fifth fact. It is rounded to five decimals, 48.8583701
    // to 48.85837, and the missing longitude appears as a dash.
    detail.latitude = 48.8583701;
    facts = LocalPhotosText::facts(detail, now, english, utc);
    ASSERT_EQ(facts.size(), 5u);
    EXPECT_EQ(facts[3].value, "Sony FE 35mm F1.8 \u00b7 F \u00b7 E \u00b7 f/1.8 \u00b7 ISO 400");
    EXPECT_EQ(facts[4].value, "48.85837, \u2014");

    EXPECT_EQ(LocalPhotosText::uploadButtonTitle(detail, false), "Add to Upload");
    EXPECT_EQ(LocalPhotosText::uploadButtonTitle(detail, true), "Adding\u2026");
    // Two reasons now block the upload: the file is gone and the photo is already held. The second
    // must win in both the reason and the button title.
    detail.fileAvailable = false;
    detail.image.remoteStatus = LocalRemoteStatus::present;
    EXPECT_EQ(LocalPhotosText::uploadBlockReason(detail), "Already in Korvane");
    EXPECT_EQ(LocalPhotosText::uploadButtonTitle(detail, false), "Already in Korvane");

    LocalImageSummary raw;
    raw.filename = "IMG_0042.CR3";
    raw.cameraMake = "Canon";
    raw.cameraModel = "Canon EOS R5";
    raw.isRaw = true;
    raw.remoteStatus = LocalRemoteStatus::present;
    EXPECT_EQ(LocalPhotosText::tileAccessibilityLabel(raw, now, english, utc),
              "IMG_0042.CR3, Canon EOS R5, RAW, Already in Korvane");
    LocalImageSummary jpeg;
    jpeg.filename = "DSC_0001.JPG";
    // A make of blanks counts as no camera, so the label goes on to the capture date instead of
    // leaving an empty part between commas.
    jpeg.cameraMake = " ";
    jpeg.capturedAt = "2025-03-05T14:02:11.000Z";
    EXPECT_EQ(LocalPhotosText::tileAccessibilityLabel(jpeg, now, english, utc), "DSC_0001.JPG, Mar 5");
    // The make is dropped when the model already begins with the brand. Case is ignored and the
    // whole make need not match: "Nikon Corporation" is left out before "NIKON Z 6", while "X-T5"
    // does not repeat its make and keeps it.
    EXPECT_EQ(composeCameraName("Nikon Corporation", "NIKON Z 6"), "NIKON Z 6");
    EXPECT_EQ(composeCameraName("Fujifilm", "X-T5"), "Fujifilm X-T5");
}

TEST(LocalPhotosText, scanProgress) {
    // The numbers after the folder are photos done, photos in total and metadata errors. With zero
    // errors the last part is left out, and the discovering phase shows no counts because the
    // total is not known yet.
    EXPECT_EQ(LocalPhotosText::scanProgress({LocalScanPhase::extracting, "f", 1200, 3400, 0, {}}, english),
              "1,200 of 3,400");
    EXPECT_EQ(LocalPhotosText::scanProgress({LocalScanPhase::extracting, "f", 12, 40, 1, {}}, english),
              "12 of 40 \u00b7 1 metadata errors");
    EXPECT_EQ(LocalPhotosText::scanProgress({LocalScanPhase::discovering, "f", 0, 0, 2, {}}, english),
              "Looking through folders\u2026 \u00b7 2 metadata errors");
}

TEST(LocalPhotosContent, theFirstRowThatHoldsDecides) {
    // The inputs are changed step by step and never reset, so each check builds on those before
    // it. Moving one changes what the later ones test.
    LocalPhotosContentInputs in;
    in.isLoaded = true;
    EXPECT_EQ(chooseLocalPhotosContent(in).state.title, "Bring a photo folder into view");
    EXPECT_TRUE(chooseLocalPhotosContent(in).state.buttonIsDefault);
    // A folder is selected but the pager has not turned to it yet. The skeleton keeps the screen
    // from calling the folder empty too early.
    in.selectedFolderId = "f1";
    EXPECT_EQ(chooseLocalPhotosContent(in).content, LocalPhotosContent::skeleton);
    in.pagerFolderId = "f1";
    // Its scan has written no photo yet: the folder is not known to be empty.
    in.scanningSelected = true;
    EXPECT_EQ(chooseLocalPhotosContent(in).content, LocalPhotosContent::skeleton);
    in.scanningSelected = false;
    EXPECT_EQ(chooseLocalPhotosContent(in).state.title, "No supported photos found");
    EXPECT_FALSE(chooseLocalPhotosContent(in).state.buttonVisible);
    in.pagerEmpty = false;
    // A pager error with photos already listed leaves the grid in place. A catalog error, set
    // next, replaces even a filled grid and offers to open the catalog again.
    in.pagerError = "broken";
    EXPECT_EQ(chooseLocalPhotosContent(in).content, LocalPhotosContent::grid);
    in.catalogError = "locked";
    EXPECT_EQ(chooseLocalPhotosContent(in).state.action, LocalStateContent::Action::retryOpen);
    LocalFolderSummary folder{"f1", "Holiday", "/p", 1234, 0, {}, true};
    EXPECT_EQ(localPhotosSubtitle(folder, english), "1,234 indexed photos in Holiday");
    EXPECT_EQ(localFolderPopUpTitle(folder, english), "Holiday \u00b7 1,234");
    EXPECT_EQ(localAddAllTooltip(folder), "Every indexed photo is already in Korvane");
    EXPECT_EQ(localErrorNoticeText(std::string(), {LocalScanPhase::error, "f1", 0, 0, 0, "scan failed"}),
              "scan failed");
}

// The commands over scripted operations; each reports what it was asked.
struct LocalPhotosCommandsTest : ::testing::Test {
    TestLoop loop;
    // Takes the loop above it by reference, so the loop must be declared first; it is then also
    // destroyed after this member.
    ScopedMainExecutor main{loop};
    bool scanning = false;
    std::optional<std::string> selected = "f1";
    std::vector<std::string> calls;
    std::vector<std::string> reports;
    int uploadsShown = 0;
    // Read through the fixture at each call, so a test can replace it after the commands are
    // built. A coroutine lambda keeps its captures in the function object, so it must not be
    // replaced while one of its coroutines is suspended.
    std::function<Async<void>()> outcome = []() -> Async<void> { co_return; };
    // Stands for the catalog, which outlives the commands: the changes they carry out run here.
    Lifetime catalogWork;

    // The operations are matched by position, and four of them take an id. Swapping two of those
    // would still compile but log under the wrong name.
    LocalPhotosCommands::Operations operations() {
        return {[this](std::string path) -> Async<void> {
                    calls.push_back("add " + path);
                    // The call is logged before the throw, so the list also shows the attempt that
                    // failed.
                    if (path == "/bad") {
                        throw std::runtime_error("That folder cannot be read");
                    }
                    co_return;
                },
                [this](std::string id) -> Async<void> {
                    calls.push_back("select " + id);
                    co_return;
                },
                [this](std::string id) -> Async<void> {
                    calls.push_back("scan " + id);
                    co_return;
                },
                [this](std::string id) -> Async<void> {
                    calls.push_back("forget " + id);
                    co_return;
                },
                [this](std::string id) -> Async<void> {
                    calls.push_back("queueFolder " + id);
                    co_await outcome();
                },
                [this](std::vector<std::string> ids) -> Async<void> {
                    calls.push_back("queue " + std::to_string(ids.size()));
                    co_await outcome();
                },
                [this] { return scanning; },
                [this] { return selected; },
                [this](std::function<Async<void>()> change) { return catalogWork.spawn(std::move(change)); }};
    }
    LocalPhotosCommands::Shell shell() {
        return {[this](std::exception_ptr, std::string text) { reports.push_back(text); },
                [this] { ++uploadsShown; }};
    }
    // The confirmation always answers no. The other two prompts are null, so tests using this
    // fixture must stay away from commands that need them.
    static LocalPhotosCommands::Prompts prompts() {
        return {nullptr, [](std::string) -> Async<bool> { co_return false; }, nullptr};
    }
    // Declared last because its initialiser binds the members above, and so that it is destroyed
    // before them.
    LocalPhotosCommands commands{operations(), shell(), prompts()};
};

TEST_F(LocalPhotosCommandsTest, rescanIsRefusedWhileAScanOrAnActionRuns) {
    scanning = true;
    EXPECT_FALSE(commands.rescan());
    EXPECT_FALSE(commands.forget({"f1", "Holiday", "/p", 1, 1, {}, true}));
    scanning = false;
    // A refused command returns an empty task, hence the assertion before it is used. The busy
    // name is already set when the call returns, with no turn of the loop in between.
    auto task = commands.rescan();
    ASSERT_TRUE(task);
    EXPECT_EQ(commands.busy(), "scan");
    EXPECT_FALSE(commands.rescan());
    EXPECT_FALSE(commands.uploadAll());
    // Choosing another folder while busy still selects it, without the busy state.
    auto quiet = commands.selectFolder("f2");
    ASSERT_TRUE(quiet);
    EXPECT_FALSE(commands.selectFolder("f1"));
    loop.run(*task);
    loop.run(*quiet);
    EXPECT_EQ(commands.busy(), std::nullopt);
    EXPECT_EQ(calls, (std::vector<std::string>{"scan f1", "select f2"}));
}

// The commands go (their screen closed) while the catalog adds the photos: the add goes on to its
// end, and nothing of the commands runs after it (neither the uploads shown nor a notice).
TEST_F(LocalPhotosCommandsTest, anAddAskedForGoesOnWhenTheCommandsGoAndTellsNothingAfter) {
    std::optional<Continuation<void>> adding;
    bool added = false;
    outcome = [&]() -> Async<void> {
        // The continuation is parked outside the coroutine, which holds the add half done until
        // the test resumes it.
        co_await withContinuation<void>([&](Continuation<void> c) { adding.emplace(std::move(c)); });
        added = true;
    };
    auto closing = std::make_unique<LocalPhotosCommands>(operations(), shell(), prompts());
    auto task = closing->addToUpload(photos(2));
    ASSERT_TRUE(task);
    loop.runUntilIdle();
    ASSERT_TRUE(adding);
    // The commands must go before the continuation resumes, for that is the case under test. The
    // add ends because it runs on catalogWork, while the task handed to the caller ends as
    // cancelled.
    closing.reset();
    adding->resume();
    loop.runUntilIdle();
    EXPECT_TRUE(added);
    EXPECT_EQ(calls, std::vector<std::string>{"queue 2"});
    EXPECT_EQ(uploadsShown, 0);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(isCancellation(loop.failure(*task)));
}

TEST_F(LocalPhotosCommandsTest, failedAddsReportTheirCountAndSuccessShowsUploads) {
    outcome = []() -> Async<void> {
        throw LocalCatalogError("There are no eligible local photos to add");
        // Never reached, but it makes the lambda a coroutine. Without it the error would be thrown
        // by the call itself and not through the awaited result.
        co_return;
    };
    // The wording follows the number of photos: one gives "this photo", two or a whole folder
    // "these photos". The thrown text goes to actionError, and the report carries the general
    // sentence.
    loop.run(*commands.addToUpload(photos(1)));
    loop.run(*commands.addToUpload(photos(2)));
    loop.run(*commands.uploadAll());
    EXPECT_EQ(reports, (std::vector<std::string>{"Couldn\u2019t add this photo to Upload",
                                                 "Couldn\u2019t add these photos to Upload",
                                                 "Couldn\u2019t add these photos to Upload"}));
    EXPECT_EQ(commands.actionError(), "There are no eligible local photos to add");
    EXPECT_EQ(uploadsShown, 0);
    outcome = []() -> Async<void> { co_return; };
    loop.run(*commands.addToUpload(photos(3)));
    EXPECT_EQ(uploadsShown, 1);
    // A successful add also clears the error left by the failed ones.
    EXPECT_EQ(commands.actionError(), std::nullopt);
    EXPECT_FALSE(commands.addToUpload({}));
}

TEST_F(LocalPhotosCommandsTest, droppedFoldersAreAddedInOrderUntilTheFirstFailure) {
    // The failure of /bad ends the sequence, so /three is not tried and a single report covers the
    // whole drop.
    loop.run(*commands.addFolders({"/one", "/bad", "/three"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"add /one", "add /bad"}));
    EXPECT_EQ(reports, (std::vector<std::string>{"Unable to update local photos"}));
    EXPECT_EQ(commands.actionError(), "That folder cannot be read");
    // A cancelled forget forgets nothing.
    loop.run(*commands.forget({"f1", "Holiday", "/p", 1, 1, {}, true}));
    EXPECT_EQ(calls.size(), 2u);
}

} // namespace

namespace {

TEST(LocalPhotoTiles, PreviewKeysFollowTheFileAndOrientationAndStatesTheLoad) {
    LocalImageSummary photo = photos(1).front();
    photo.modifiedAtMs = 1700000000000.4;
    const std::string key = localPreviewKey(photo);
    // A photo whose orientation was not set gets the suffix #1. The turned copy and the one
    // modified a second later need other keys, or a picture kept for the old state could be shown
    // for them.
    EXPECT_EQ(key, photo.gridPreviewURL() + "#1");
    LocalImageSummary turned = photo;
    turned.orientation = 6;
    EXPECT_NE(localPreviewKey(turned), key);
    LocalImageSummary changed = photo;
    changed.modifiedAtMs += 1000;
    EXPECT_NE(localPreviewKey(changed), key);
    // The flags tell whether a preview was asked for, whether a picture is there and whether the
    // load has ended. An ended load without a picture is a failure; the same without the end is
    // still loading.
    EXPECT_EQ(localTileState(false, false, false), LocalTileState::none);
    EXPECT_EQ(localTileState(true, false, false), LocalTileState::loading);
    EXPECT_EQ(localTileState(true, true, true), LocalTileState::shown);
    EXPECT_EQ(localTileState(true, false, true), LocalTileState::failed);
}

} // namespace
