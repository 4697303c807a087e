/*
 * Tests the upload panels on their own, with hooks that record adds and failures in place of a
 * transfer model. A test sets up folders, a mount table, a window or preferences, makes the
 * panels, spawns a choose coroutine and runs the loop until idle before it looks for the chooser.
 * Accepting a choice ends the coroutine with true and passes the paths to the add hook, whose
 * failure is reported separately; cancelling ends it with false and adds nothing. Besides the
 * choice itself, the tests cover the starting folder, the window the panel belongs to, typed paths
 * and the desktop's own chooser.
 */
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/UploadsScreen/UploadPanels.h"
#include "KorvaneApp/Widgets/FileChooserDriving.h"
#include "KorvaneTransfer/inputs/UploadExtensions.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "UI/Appearance.h"
#include "UI/FileChooser.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <filesystem>

using namespace korvane;
namespace fixtures = korvane::testing;
namespace fs = std::filesystem;
using namespace FileChooserDriving;

namespace {

// One line of a mount table for a card: id 2 at /m/CARD gives "2 1 0:2 / /m/CARD rw shared:1 -
// vfat /dev/sdb1 rw". The point is written as given, without escaping.
std::string mountLine(int id, const std::string& point) {
    return std::to_string(id) + " 1 0:" + std::to_string(id) + " / " + point +
           " rw shared:1 - vfat /dev/sdb1 rw\n";
}

struct UploadPanelsTest : GuiThreadFixture {
    fixtures::TemporaryDirectory folder;
    fixtures::EnvironmentVariables environment{{"HOME", folder / "home"}};
    // One entry per call of the add hook, with its paths in the order received, including a call
    // that is then refused.
    std::vector<std::vector<std::string>> added;
    std::vector<std::pair<std::string, std::string>> reported; // error text, message
    std::optional<std::string> card;
    // False leaves the current card hook unset. That differs from true with an empty card, where
    // the hook exists and answers that it knows of none.
    bool cardKnown = false;
    // The table is a file in the temporary folder, so a test can mount or remove cards by
    // rewriting it before a panel opens.
    VolumeTable volumes{folder / "mountinfo", {folder / "media/ana"}};
    QWidget* window = nullptr;
    // Null unless a test makes a store, in which case it must do so before calling panels().
    std::unique_ptr<PreferenceStore> defaults;
    // Unset: the panels ask the session bus.
    std::optional<bool> desktopChooser = false;

    UploadPanelsTest() {
        fs::create_directories(folder / "home");
        // The table starts with the root mount alone, so a scan finds no card until a test writes
        // one in.
        fixtures::writeText(volumes.mountInfoPath, mountLine(1, "/"));
    }

    // Makes panels from the fixture's present state. Whether the card and desktop hooks exist, and
    // which store is used, is settled here; the card, window and mount table are read through the
    // fixture when a hook is called, so they may still change afterwards.
    UploadPanels panels() {
        UploadPanels::Hooks hooks;
        // A stand-in for the transfer model's add, which refuses more than 5,000 paths.
        hooks.add = [this](std::vector<std::string> paths) -> Async<void> {
            // Recorded before the limit is checked, so a test can see that a refused add did
            // arrive with all its paths.
            added.push_back(paths);
            // Exactly 5,000 paths pass; 5,001 throw.
            if (paths.size() > maxUploadSelection) {
                throw UploadErrorText(uploadNoteText(UploadNote{.kind = UploadNoteKind::selectionTooLarge}));
            }
            co_return;
        };
        hooks.reportBackgroundFailure = [this](std::exception_ptr error, std::string message) {
            std::string text;
            // An exception pointer gives up its text only by being thrown again and caught.
            // Anything not derived from std::exception would leave this hook.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                text = e.what();
            }
            reported.emplace_back(text, std::move(message));
        };
        if (cardKnown) {
            hooks.currentCard = [this] { return card; };
        }
        hooks.scanCards = [this] { return MemoryCards::scan(volumes); };
        hooks.mainWindow = [this] { return window; };
        // A plain pointer: the fixture keeps the store, which must stay alive for as long as the
        // panels use it.
        hooks.defaults = defaults.get();
        if (desktopChooser) {
            hooks.desktopChooser = [this] { return *desktopChooser; };
        }
        return UploadPanels(std::move(hooks));
    }

    // Creates the card's folders and returns its mount point. The card does not count as mounted
    // until a line of the mount table names that point.
    std::string makeCard(const std::string& name) {
        const std::string point = folder / ("media/ana/" + name);
        fs::create_directories(point + "/DCIM/100CANON");
        // A loose file beside DCIM, there to show that a folder panel leaves files out.
        fixtures::writeText(point + "/README.TXT", "card notes");
        return point;
    }
};

} // namespace

TEST_F(UploadPanelsTest, TwoFoldersAndAFileAreAddedInTheOrderChosen) {
    const std::string pictures = folder / "home/Pictures";
    fs::create_directories(pictures + "/Trip A");
    fs::create_directories(pictures + "/Trip B");
    fixtures::writeText(pictures + "/IMG_0001.JPG", "");
    fixtures::writeText(pictures + "/clip.mov", "");
    fixtures::writeText(pictures + "/notes.txt", "");

    auto files = panels();
    // The coroutine uses the panels by reference, so they are kept in a local that outlives the
    // task.
    auto task = spawn(loop, [&]() -> Async<bool> { co_return co_await files.chooseFiles(); });
    loop.runUntilIdle();
    auto* chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->windowTitle(), "Choose photos and videos");
    // Given no folder, the chooser opens where a new user keeps the photos.
    EXPECT_EQ(chooser->directory(), QString::fromStdString(pictures));

    // Upload extensions in any case and every folder; the note is hidden until all files show.
    ASSERT_TRUE(shows(chooser, pictures, 4));
    // The first filter lists both trips, the JPG and the MOV, which makes 4; showing all files
    // adds notes.txt and makes 5. Going back to the first must hide it again.
    chooser->setFilterIndex(1);
    ASSERT_TRUE(shows(chooser, pictures, 5));
    chooser->setFilterIndex(0);
    ASSERT_TRUE(shows(chooser, pictures, 4));

    // Neither alphabetical nor folders first, so the comparison below fails if the panel sorts the
    // choice or takes it in list order.
    pick(chooser, {pictures + "/Trip B", pictures + "/IMG_0001.JPG", pictures + "/Trip A"});
    press(chooser, QDialogButtonBox::Open);
    EXPECT_TRUE(loop.run(task));
    loop.runUntilIdle();
    // Files and folders chosen together arrive in one add, not one for each path or kind.
    EXPECT_EQ(added, (std::vector<std::vector<std::string>>{
                         {pictures + "/Trip B", pictures + "/IMG_0001.JPG", pictures + "/Trip A"}}));
    EXPECT_TRUE(reported.empty());
}

TEST_F(UploadPanelsTest, CancelChoosesNothing) {
    auto files = panels();
    for (bool folders : {false, true}) {
        auto task = spawn(loop, [&]() -> Async<bool> {
            co_return folders ? co_await files.chooseFolders() : co_await files.chooseFiles();
        });
        loop.runUntilIdle();
        auto* chooser = openChooser();
        ASSERT_TRUE(chooser);
        // Something is selected before the cancel, so the test shows that a selection is dropped
        // and not just that an empty one adds nothing.
        pick(chooser, {folder / "home"});
        press(chooser, QDialogButtonBox::Cancel);
        EXPECT_FALSE(loop.run(task)) << folders;
        // The next round looks for an open chooser again, so this one must be gone first.
        EXPECT_TRUE(closes(chooser));
    }
    // Gives an add that was merely queued the chance to run before the list is checked for being
    // empty.
    loop.runUntilIdle();
    EXPECT_TRUE(added.empty());
}

TEST_F(UploadPanelsTest, MoreThanFiveThousandAreChosenButTheirAddBecomesANotice) {
    const std::string many = folder / "home/Many";
    fs::create_directories(many);
    for (int i = 0; i < 5001; ++i) {
        fixtures::writeText(many + "/IMG_" + std::to_string(10000 + i) + ".jpg", "");
    }

    auto files = panels();
    auto task = spawn(loop, [&]() -> Async<bool> { co_return co_await files.chooseFiles(); });
    loop.runUntilIdle();
    auto* chooser = openChooser();
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(chooseEverythingIn(chooser, many, 5001));
    // True says that a choice was made, not that it was accepted. The refusal comes through the
    // failure hook once the loop has run on.
    EXPECT_TRUE(loop.run(task));
    loop.runUntilIdle();
    ASSERT_EQ(added.size(), 1u);
    // The panel hands over the full 5001 without cutting or splitting them; the limit belongs to
    // the add.
    EXPECT_EQ(added[0].size(), 5001u);
    EXPECT_EQ(reported, (std::vector<std::pair<std::string, std::string>>{
                            {uploadNoteText(UploadNote{.kind = UploadNoteKind::selectionTooLarge}),
                             "Couldn’t add these files"}}));
}

TEST_F(UploadPanelsTest, TheFolderPanelStartsInTheCardMostLikelyInUse) {
    // Both card folders exist in every case; the mount table alone decides which of them a scan
    // can find.
    const auto first = makeCard("EOS_DIGITAL");
    const auto second = makeCard("NIKON D850");
    const std::string elsewhere = folder / "home/Pictures";
    fs::create_directories(elsewhere);

    // The card is what the hook answers, and it matters only where cardKnown is true; start is the
    // folder expected in the chooser.
    struct Case {
        const char* what;
        std::string table;
        bool cardKnown;
        std::optional<std::string> card;
        std::string start;
    };
    // A current card goes first, then the last card of a scan, then Pictures. The order of the
    // mount lines decides and not the names: with the second card last the panel starts there, and
    // with the lines swapped it starts in the first. In the last case both cards are mounted, yet
    // the hook's answer wins.
    const Case cases[] = {
        {"no card at all: the Pictures folder", mountLine(1, "/"), false, std::nullopt, elsewhere},
        {"two cards: the second of the scan",
         mountLine(1, "/") + mountLine(2, first) + mountLine(3, folder / "media/ana/NIKON\\040D850"), false,
         std::nullopt, second},
        {"the current card unknown: a fresh scan", mountLine(2, second) + mountLine(3, first), true,
         std::nullopt, first},
        {"the current card", mountLine(2, first) + mountLine(3, second), true, elsewhere, elsewhere},
    };
    for (const auto& c : cases) {
        // Written before the panel opens, since the scan for its starting folder reads the table
        // then.
        fixtures::writeText(volumes.mountInfoPath, c.table);
        // Has to be set before panels(), which leaves the hook out when this is false.
        cardKnown = c.cardKnown;
        card = c.card;
        auto folders = panels();
        auto task = spawn(loop, [&]() -> Async<bool> { co_return co_await folders.chooseFolders(); });
        loop.runUntilIdle();
        auto* chooser = openChooser();
        ASSERT_TRUE(chooser) << c.what;
        EXPECT_EQ(chooser->windowTitle(), "Choose folders to upload");
        EXPECT_EQ(chooser->directory().toStdString(), c.start) << c.what;
        // Only the two-card case starts in this folder, so these checks run once.
        if (c.start == second) {
            // Folders only: the card's DCIM folder shows, its loose file does not.
            EXPECT_TRUE(shows(chooser, second, 1));
            pick(chooser, {second + "/DCIM"});
            EXPECT_EQ(chooser->selectedPaths(), QStringList{QString::fromStdString(second + "/DCIM")});
        }
        press(chooser, QDialogButtonBox::Cancel);
        EXPECT_FALSE(loop.run(task));
        EXPECT_TRUE(closes(chooser));
    }
}

TEST_F(UploadPanelsTest, ASheetOnTheMainWindowWhenItIsShownElseModalOnItsOwn) {
    QWidget main;
    main.resize(800, 600);
    // The hook reads this pointer when a panel opens, so the same window serves all three cases in
    // its changing states.
    window = &main;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool onWindow;
    };
    // The cases run in order on one window: never shown, then shown, then minimised from that
    // state.
    const Case cases[] = {
        {"hidden", [&] { main.hide(); }, false},
        {"shown", [&] { main.show(); }, true},
        {"minimised: brought back", [&] { main.showMinimized(); }, true},
    };
    for (const auto& c : cases) {
        c.arrange();
        auto files = panels();
        auto task = spawn(loop, [&]() -> Async<bool> { co_return co_await files.chooseFiles(); });
        loop.runUntilIdle();
        auto* chooser = openChooser();
        ASSERT_TRUE(chooser) << c.what;
        EXPECT_EQ(chooser->parentWidget() == &main, c.onWindow) << c.what;
        // Window modal blocks just the window the sheet belongs to. Without such a window the
        // chooser has to block the application as a whole.
        EXPECT_EQ(chooser->windowModality(), c.onWindow ? Qt::WindowModal : Qt::ApplicationModal) << c.what;
        if (c.onWindow) {
            // A sheet on a minimised window could not be seen, so the window must have been
            // restored by the time the chooser is open.
            EXPECT_FALSE(main.isMinimized()) << c.what;
        }
        press(chooser, QDialogButtonBox::Cancel);
        EXPECT_FALSE(loop.run(task));
        EXPECT_TRUE(closes(chooser));
    }
    // The window is a local about to be destroyed, while the hook's pointer lives in the fixture.
    window = nullptr;
}

TEST_F(UploadPanelsTest, ScreenshotsInLightAndDark) {
    const std::string pictures = folder / "home/Pictures";
    for (auto name : {"2024 Lisbon", "2025 Iceland", "Family"}) {
        fs::create_directories(pictures + "/" + name);
    }
    // Four of these are offered for upload and notes.txt is not; with the three folders that makes
    // the 7 entries waited for below.
    for (auto name : {"IMG_4012.HEIC", "IMG_4013.JPG", "DSC_0199.NEF", "clip.mov", "notes.txt"}) {
        fixtures::writeText(pictures + "/" + name, std::string(2048, 'x'));
    }

    auto files = panels();
    auto task = spawn(loop, [&]() -> Async<bool> { co_return co_await files.chooseFiles(); });
    loop.runUntilIdle();
    auto* chooser = openChooser();
    ASSERT_TRUE(chooser);
    chooser->setDirectory(QString::fromStdString(pictures));
    ASSERT_TRUE(shows(chooser, pictures, 7));
    pick(chooser, {pictures + "/2025 Iceland", pictures + "/IMG_4013.JPG"});

    // The images go to the test's build folder, not the temporary one, so they can still be looked
    // at after the run.
    QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
    for (auto [appearance, name] : {std::pair{AppearanceName::light, "chooser-light.png"},
                                    std::pair{AppearanceName::dark, "chooser-dark.png"}}) {
        Appearance::set(chooser, appearance);
        // Delivers the events posted by the change of appearance, so the picture is taken with the
        // new colours applied.
        QCoreApplication::sendPostedEvents();
        QImage image = chooser->grab().toImage();
        ASSERT_TRUE(image.save(out.filePath(QString::fromLatin1(name)))) << name;
        // Samples one pixel near the left edge at half height. Lightness runs from 0 to 255, so
        // below 128 counts as a dark background.
        const bool darkBackground = image.pixelColor(4, image.height() / 2).lightness() < 128;
        EXPECT_EQ(darkBackground, appearance == AppearanceName::dark) << name;
    }
    // Takes the override off the chooser again before it is closed.
    Appearance::set(chooser, std::nullopt);
    press(chooser, QDialogButtonBox::Cancel);
    EXPECT_FALSE(loop.run(task));
}

namespace {

// A double click on the row of `path` in the chooser's list, as the mouse gives it.
void doubleClick(FileChooser* chooser, const std::string& path) {
    // The path must already be listed and in view, since the click lands in the middle of its
    // row's rectangle; callers wait for the listing first.
    QTreeView* view = chooser->view();
    const QModelIndex index = chooser->model()->index(QString::fromStdString(path));
    const QPoint where = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, where);
}

} // namespace

TEST_F(UploadPanelsTest, AFolderEnteredAndChosenIsWhereTheChooserOpensAfterARestart) {
    const std::string home = folder / "home";
    const std::string pictures = home + "/Pictures";
    const std::string trip = pictures + "/Trip A";
    fs::create_directories(trip);
    fs::create_directories(pictures + "/Trip B");
    fs::create_directories(home + "/Documents");
    const std::string preferences = folder / "config";
    // The store keeps its data under the temporary folder, so the second store made below from the
    // same path can read what the first one wrote.
    defaults = std::make_unique<PreferenceStore>(PreferenceStore::standardSuite, preferences);

    auto folders = panels();
    auto task = spawn(loop, [&]() -> Async<bool> { co_return co_await folders.chooseFolders(); });
    loop.runUntilIdle();
    auto* chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->directory().toStdString(), pictures);
    // A double click enters a folder rather than opening it in place.
    ASSERT_TRUE(shows(chooser, pictures, 2));
    doubleClick(chooser, trip);
    EXPECT_EQ(chooser->directory().toStdString(), trip);
    // The path field has to follow the folder that was entered.
    EXPECT_EQ(chooser->pathField()->text().toStdString(), trip);
    // Nothing selected inside it: the folder entered is the choice.
    press(chooser, QDialogButtonBox::Open);
    EXPECT_TRUE(loop.run(task));
    EXPECT_TRUE(closes(chooser));
    loop.runUntilIdle();
    EXPECT_EQ(added, (std::vector<std::vector<std::string>>{{trip}}));

    // A new run reads the same preferences afresh; both panels open where the last choice was.
    defaults = std::make_unique<PreferenceStore>(PreferenceStore::standardSuite, preferences);
    // Panels keep the store they were made with, so new ones are needed to use the store just
    // opened.
    auto again = panels();
    // The choice was made in the folder panel, but the remembered folder is shared, so the file
    // panel must open there too.
    for (bool folderPanel : {false, true}) {
        auto next = spawn(loop, [&]() -> Async<bool> {
            co_return folderPanel ? co_await again.chooseFolders() : co_await again.chooseFiles();
        });
        loop.runUntilIdle();
        chooser = openChooser();
        ASSERT_TRUE(chooser) << folderPanel;
        EXPECT_EQ(chooser->directory().toStdString(), trip) << folderPanel;
        press(chooser, QDialogButtonBox::Cancel);
        EXPECT_FALSE(loop.run(next));
        EXPECT_TRUE(closes(chooser));
    }
    // Two panels have been cancelled by now, and neither may have cleared or replaced the
    // remembered folder.
    EXPECT_EQ(defaults->stringValue(UploadPanels::lastFolderKey), trip) << "a cancel forgets nothing";

    // A remembered folder that is gone: the Pictures folder again.
    fs::remove_all(trip);
    // The same panels as before the folder was removed, so the remembered folder must be checked
    // at each opening and not once when they are made.
    auto gone = spawn(loop, [&]() -> Async<bool> { co_return co_await again.chooseFiles(); });
    loop.runUntilIdle();
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->directory().toStdString(), pictures);
    press(chooser, QDialogButtonBox::Cancel);
    EXPECT_FALSE(loop.run(gone));
    EXPECT_TRUE(closes(chooser));
}

TEST_F(UploadPanelsTest, ATypedPathIsTakenAndThePlacesStartWithHome) {
    const std::string home = folder / "home";
    const std::string pictures = home + "/Pictures";
    fs::create_directories(pictures + "/Trip A");
    fixtures::writeText(pictures + "/IMG_0001.JPG", "");
    defaults = std::make_unique<PreferenceStore>(PreferenceStore::standardSuite, folder / "config");

    auto files = panels();
    auto task = spawn(loop, [&]() -> Async<bool> { co_return co_await files.chooseFiles(); });
    loop.runUntilIdle();
    auto* chooser = openChooser();
    ASSERT_TRUE(chooser);

    QListWidget* places = chooser->places();
    // At least Home and one more; the exact number is left open and the names are looked up below.
    ASSERT_GE(places->count(), 2);
    EXPECT_EQ(places->item(0)->text(), "Home");
    // The item shows a name and carries its path as user data, which is what a click has to lead
    // to.
    EXPECT_EQ(places->item(0)->data(Qt::UserRole).toString().toStdString(), home);
    QStringList names;
    for (int row = 0; row < places->count(); ++row) {
        names.append(places->item(row)->text());
    }
    EXPECT_TRUE(names.contains("Pictures")) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("Computer")) << names.join(", ").toStdString();
    // value(0) gives null when nothing is found, so a missing place fails the next check instead
    // of reading past an empty list.
    QListWidgetItem* picturesPlace = places->findItems("Pictures", Qt::MatchExactly).value(0);
    ASSERT_TRUE(picturesPlace);
    QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, places->visualItemRect(picturesPlace).center());
    EXPECT_EQ(chooser->directory().toStdString(), pictures);
    places->item(0)->setSelected(false);
    QTest::mouseClick(places->viewport(), Qt::LeftButton, {},
                      places->visualItemRect(places->item(0)).center());
    EXPECT_EQ(chooser->directory().toStdString(), home);

    QLineEdit* path = chooser->pathField();
    // What is typed, and the folder that the chooser must show after Return.
    struct Typed {
        std::string text;
        std::string shows;
    };
    // The order matters: "Trip A" is relative and is found only because the entry before it went
    // to Pictures. The tilde stands for HOME, which the fixture points at the temporary folder.
    const Typed folders[] = {
        {"~/Pictures", pictures},
        {"Trip A", pictures + "/Trip A"},
        {pictures, pictures},
        {pictures + "/Nowhere", pictures}, // nothing there: the list stays where it was
    };
    for (const auto& typed : folders) {
        // The field already holds the current folder's path, and typed text would be added to it.
        path->clear();
        QTest::keyClicks(path, QString::fromStdString(typed.text));
        QTest::keyClick(path, Qt::Key_Return);
        EXPECT_EQ(chooser->directory().toStdString(), typed.shows) << typed.text;
    }
    // Four times Return on a folder or a missing path must not have accepted the choice or closed
    // the chooser.
    EXPECT_TRUE(chooser->isVisible());
    // A typed file is the choice.
    path->clear();
    QTest::keyClicks(path, QString::fromStdString(pictures + "/IMG_0001.JPG"));
    QTest::keyClick(path, Qt::Key_Return);
    // Return on an existing file is enough to accept it, without pressing Open.
    EXPECT_TRUE(loop.run(task));
    EXPECT_TRUE(closes(chooser));
    loop.runUntilIdle();
    EXPECT_EQ(added, (std::vector<std::vector<std::string>>{{pictures + "/IMG_0001.JPG"}}));
    EXPECT_EQ(defaults->stringValue(UploadPanels::lastFolderKey), pictures)
        << "a file: the folder holding it";
}

TEST_F(UploadPanelsTest, TheDesktopsChooserTakesTheFolderPanelAndWithoutAPortalQtsDialogDoes) {
    const std::string home = folder / "home";
    const std::string trip = home + "/Pictures/Trip A";
    fs::create_directories(trip);
    // A session with no bus at all, so no portal: the panels' own question finds none.
    fixtures::EnvironmentVariables noBus{
        {"DBUS_SESSION_BUS_ADDRESS", std::string("unix:path=") + (folder / "no-bus")}};
    // With no value, panels() leaves the hook out and the panels have to ask the bus themselves.
    desktopChooser.reset();
    {
        auto folders = panels();
        auto task = spawn(loop, [&]() -> Async<bool> { co_return co_await folders.chooseFolders(); });
        loop.runUntilIdle();
        auto* chooser = openChooser();
        ASSERT_TRUE(chooser) << "Qt's own chooser, not a wait for a portal";
        // The list of places shows that this is the application's own chooser.
        EXPECT_TRUE(chooser->places()->isVisible());
        press(chooser, QDialogButtonBox::Cancel);
        EXPECT_FALSE(loop.run(task));
        EXPECT_TRUE(closes(chooser));
    }

    // Where the desktop has a chooser, the folder panel goes through Qt's file dialog, which
    // shows the desktop's; a platform without one (offscreen here) shows Qt's widgets instead.
    desktopChooser = true;
    // Shown before the panel opens, so that the dialog becomes a sheet on it and can be found
    // among its children.
    QWidget main;
    main.resize(800, 600);
    main.show();
    window = &main;
    // Made after desktopChooser was set, because panels() looks at that value to decide on the
    // hook.
    auto folders = panels();
    auto task = spawn(loop, [&]() -> Async<bool> { co_return co_await folders.chooseFolders(); });
    loop.runUntilIdle();
    QFileDialog* dialog = nullptr;
    // The dialog may appear some time after the loop goes idle, so this waits up to five seconds
    // for it to exist and be visible.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dialog = main.findChild<QFileDialog*>();
            return dialog && dialog->isVisible();
        },
        5000));
    EXPECT_EQ(dialog->windowTitle(), "Choose folders to upload");
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), home + "/Pictures");
    // The name Qt gives the path field in its own file dialog widgets; a native dialog would have
    // no such child.
    auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(typed) << "a typed path";
    // Typing the full path chooses the folder without waiting for the dialog's listing to load.
    typed->setText(QString::fromStdString(trip));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    buttons->button(QDialogButtonBox::Open)->click();
    EXPECT_TRUE(loop.run(task));
    loop.runUntilIdle();
    // A folder chosen in this dialog must reach the add hook just as one from the application's
    // chooser does, once and as a plain path.
    EXPECT_EQ(added, (std::vector<std::vector<std::string>>{{trip}}));
    // Cleared because main is destroyed at the end of the test, before the fixture.
    window = nullptr;
}
