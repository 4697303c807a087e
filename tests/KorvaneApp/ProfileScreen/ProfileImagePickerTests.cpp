/*
 * Drives the whole picture picker as a modal sheet over a main window, from choosing a photo or a
 * file, through the crop editor, to the upload and the close. The fixture opens the sheet, chooses
 * a library photo and finds the file chooser; the tests click and type into the widgets and read
 * the models, the recorded uploads and the count of closes. A gate can hold an upload back and a
 * flag can make it fail. Results arrive through the test's loop, so the tests settle it or wait on
 * a condition before they check.
 */
#include "Concurrency/TurnSignal.h"
#include "KorvaneApp/ProfileScreen/CropEditorView.h"
#include "KorvaneApp/ProfileScreen/PickerChooserView.h"
#include "KorvaneApp/ProfileScreen/ProfileImagePicker.h"
#include "KorvaneApp/ProfileScreen/ProfileScreenTesting.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "UI/FileChooser.h"
#include "UI/Label.h"
#include "testing/FileContents.h"
#include "testing/HostilePictures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/qt/HostileCaseWatch.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

// The picker presented over a main window as the profile screen presents it: `onClose` marks the
// sheet closed and ends it.
struct PickerSheetTest : ProfileScreenTest {
    QWidget window;
    // Becomes null by itself when the controller is deleted, which is how the tests see that the
    // sheet has gone.
    QPointer<ProfileImagePickerController> picker;
    int closes = 0;

    // A test may end with its sheet open. It is dismissed and the loop run until it is deleted,
    // before the base takes down what the sheet was given, such as the service.
    void TearDown() override {
        if (picker) {
            picker->dismiss();
        }
        settleUntil([&] { return picker.isNull(); });
        ProfileScreenTest::TearDown();
    }
    // Waits until the sheet is visible and its library query is idle, so that rows put in
    // libraryItems before the call have their tiles by then.
    void open(ProfileImageKind kind, int windowWidth = 1000) {
        // The window's frame, as wide as asked.
        window.show();
        // The size of the frame is known after the window has been shown. Its width is taken off,
        // so that windowWidth is the outer width from which the sheet's own is derived.
        window.resize(windowWidth - (window.frameGeometry().width() - window.width()), 800);
        QApplication::setActiveWindow(&window);
        picker = openProfileImagePicker(&window, kind, "7", service, [this] {
            ++closes;
            if (picker) {
                picker->dismiss();
            }
        });
        clock.advance(0ms);
        settleUntil([&] {
            return picker && picker->isVisible() && !picker->model()->library()->query()->isFetching();
        });
    }
    // A library photo chosen in the chooser, prepared and in the editor with its pictures.
    void chooseLibraryPhoto(int index = 0) {
        // An ASSERT in a helper returns from the helper alone; the test goes on after a failure
        // here.
        ASSERT_TRUE(picker->chooser());
        auto* tile = picker->chooser()->tileAt(index);
        ASSERT_TRUE(tile);
        QTest::keyClick(tile, Qt::Key_Space);
        ASSERT_TRUE(settleUntil([&] { return picker->editorModel() && picker->editorModel()->working(); }));
    }
    FileChooser* fileChooser() {
        FileChooser* found = nullptr;
        settleUntil([&] {
            // Looked up anew at each turn of the wait, among the sheet's own children; callers
            // check the result for null.
            found = picker ? picker->findChild<FileChooser*>() : nullptr;
            return found && found->isVisible();
        });
        return found;
    }
};

TEST_F(PickerSheetTest, TheBannerSheetIsTitledAndSizedByItsWindow) {
    open(ProfileImageKind::banner, 700);
    EXPECT_EQ(picker->windowTitle(), "Change banner");
    EXPECT_EQ(picker->titleLabel()->text(), "Change banner");
    EXPECT_EQ(picker->width(), 668);
    EXPECT_TRUE(picker->isModal());
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    picker->dismiss();
    // The first sheet must be gone before picker is given the second, or the fixture would lose
    // its hold on the first.
    settleUntil([&] { return picker.isNull(); });
    open(ProfileImageKind::avatar, 1000);
    EXPECT_EQ(picker->windowTitle(), "Change avatar");
    EXPECT_EQ(picker->width(), 760);
    // The library's first page came with the sheet.
    EXPECT_EQ(searches.size(), 2u);
}

TEST_F(PickerSheetTest, EscapeClosesTheChooserAndReturnSavesOnlyInTheEditor) {
    for (int id = 1; id <= 3; ++id) {
        libraryItems.push_back(libraryPhoto(id));
    }
    open(ProfileImageKind::avatar);
    EXPECT_FALSE(picker->saveButton()->isVisibleTo(picker));
    EXPECT_FALSE(picker->backButton()->isVisibleTo(picker));
    // Return in the search field reaches a sheet whose save button is hidden, and must upload
    // nothing.
    QTest::keyClick(picker->chooser()->searchField(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(uploads.empty());
    shoot(picker, "picker-sheet-chooser");

    chooseLibraryPhoto();
    EXPECT_TRUE(picker->saveButton()->isVisibleTo(picker));
    EXPECT_TRUE(picker->saveButton()->isEnabled());
    shoot(picker, "picker-sheet-avatar");
    QTest::keyClick(picker, Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return picker.isNull(); }));
    ASSERT_EQ(uploads.size(), 1u);
    // The size of the export follows the picture: 800 for this photo, 1024 for the large one in
    // the last test.
    EXPECT_EQ(ProfileImaging::validateExport(uploads[0], ProfileImageKind::avatar), (std::pair{800, 800}));
    EXPECT_EQ(user->avatar, "https://cdn.example/avatar.jpg");
    EXPECT_EQ(closes, 1);

    open(ProfileImageKind::avatar);
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_TRUE(settleUntil([&] { return picker.isNull(); }));
    EXPECT_EQ(closes, 2);
}

TEST_F(PickerSheetTest, WhileAnUploadRunsEscapeAndCancelLeaveTheSheetOpen) {
    libraryItems.push_back(libraryPhoto(1));
    uploadGate = std::make_shared<TurnSignal>();
    open(ProfileImageKind::avatar);
    chooseLibraryPhoto();
    picker->saveButton()->click();
    // Busy is kept in two models, the sheet's and the editor's, and the checks below need both to
    // have taken it over.
    ASSERT_TRUE(settleUntil([&] { return picker->model()->busy() && picker->editorModel()->busy(); }));
    EXPECT_EQ(picker->saveButton()->text(), "Saving…");
    EXPECT_FALSE(picker->saveButton()->isEnabled());
    EXPECT_FALSE(picker->cancelButton()->isEnabled());
    EXPECT_FALSE(picker->backButton()->isEnabled());
    EXPECT_FALSE(picker->editor()->canvas()->interactive());
    QTest::keyClick(picker, Qt::Key_Escape);
    // Called directly, as the disabled button would not pass a click on: cancel() must refuse by
    // itself while the upload runs.
    picker->cancel();
    settle();
    EXPECT_TRUE(picker);
    EXPECT_EQ(closes, 0);
    uploadGate->open();
    EXPECT_TRUE(settleUntil([&] { return picker.isNull(); }));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(uploads.size(), 1u);
}

TEST_F(PickerSheetTest, AFailedUploadShowsInTheEditorAndSavingStaysAvailable) {
    libraryItems.push_back(libraryPhoto(1));
    uploadFailure = true;
    open(ProfileImageKind::avatar);
    chooseLibraryPhoto();
    picker->saveButton()->click();
    ASSERT_TRUE(settleUntil([&] { return !picker->editorModel()->error().empty(); }));
    settle();
    EXPECT_EQ(picker->editorModel()->error(), "Unable to upload the image. Please try again.");
    EXPECT_EQ(picker->editor()->errorLabel()->text(), "Unable to upload the image. Please try again.");
    EXPECT_TRUE(picker->saveButton()->isEnabled());
    EXPECT_EQ(picker->saveButton()->text(), "Save image");
    EXPECT_EQ(closes, 0);
}

TEST_F(PickerSheetTest, ChooseAnotherGivesAFreshCentredEditorAndDoesNothingWhilePreparing) {
    for (int id = 1; id <= 3; ++id) {
        libraryItems.push_back(libraryPhoto(id));
    }
    open(ProfileImageKind::banner);
    chooseLibraryPhoto();
    auto first = picker->editorModel();
    // A zoom of 3 marks this editor: one built afresh would stand at 1.
    first->setValue(3, CropAxis::zoom);
    // A render for another reason (a refused file's error) keeps the editor and its crop.
    picker->model()->chooseFile("/photos/moving.gif", "com.compuserve.gif", 10);
    settle();
    EXPECT_EQ(picker->editorModel(), first);
    EXPECT_DOUBLE_EQ(first->position().zoom, 3);
    (void)first->rotate();
    // Rotating puts the editor back into preparing, and the back button must leave it in place
    // until that ends.
    EXPECT_TRUE(first->preparing());
    picker->backButton()->click();
    settle();
    EXPECT_EQ(picker->editorModel(), first);
    ASSERT_TRUE(settleUntil([&] { return !first->preparing(); }));
    picker->backButton()->click();
    settle();
    EXPECT_FALSE(picker->editorModel());
    ASSERT_TRUE(picker->chooser());
    chooseLibraryPhoto(1);
    EXPECT_NE(picker->editorModel(), first);
    EXPECT_EQ(picker->editorModel()->position(), CropPosition{});
    EXPECT_EQ(picker->editorModel()->rotation(), 0);
    shoot(picker, "picker-sheet-banner");
}

TEST_F(PickerSheetTest, TheFileChooserOffersImagesAndARefusedFileStaysInTheChooserWithItsReason) {
    TemporaryDirectory folder;
    const std::string gif = folder.path() + "/moving.gif";
    writeText(gif, "GIF89a\x01\x00\x01\x00\x00\x00\x00;");
    // The path held in png is that of a JPEG file, in name and in content.
    const std::string png = folder.path() + "/still.jpg";
    writeText(png, *ImageFile::jpegData(testPicture(900, 600)));
    open(ProfileImageKind::avatar);

    // Without a window the button shows nothing.
    ProfileImagePickerController hidden(ProfileImageKind::avatar, "7", service);
    EXPECT_EQ(hidden.openFilePanel(), std::nullopt);

    picker->chooser()->uploadButton()->click();
    auto* chooser = fileChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->windowTitle(), "Choose profile image");
    chooser->pathField()->setText(QString::fromStdString(gif));
    QTest::keyClick(chooser->pathField(), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return !picker->model()->error().empty(); }));
    EXPECT_EQ(picker->model()->error(), "Choose a JPEG, PNG, or WebP image");
    EXPECT_FALSE(picker->model()->source());
    ASSERT_TRUE(picker->chooser());
    EXPECT_EQ(picker->chooser()->errorLabel()->text(), "Choose a JPEG, PNG, or WebP image");
    shoot(picker, "picker-sheet-refused");

    // The second choice is made in the same sheet, so its success must also clear the error left
    // by the first.
    picker->chooser()->uploadButton()->click();
    chooser = fileChooser();
    ASSERT_TRUE(chooser);
    chooser->pathField()->setText(QString::fromStdString(png));
    QTest::keyClick(chooser->pathField(), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return picker->editorModel() && picker->editorModel()->working(); }));
    EXPECT_EQ(picker->editorModel()->working()->full.width, 900);
    EXPECT_EQ(picker->model()->error(), "");
}

} // namespace

namespace {

// Inherits the sheet's helpers and takes its picture from the suite's parameter. It is a type of
// its own, so that the rows are run for this suite and not for the plain sheet tests.
struct HostileProfileSources : PickerSheetTest, ::testing::WithParamInterface<HostilePicture> {};

} // namespace

// A file of the computer chosen as the avatar's source: a bomb is refused in the editor with the
// sentence that says it is too large, before it is decoded; a 24-megapixel photo is edited and
// saved. The window stays responsive, the memory bounded, the temporary folder clean.
TEST_P(HostileProfileSources, AreRefusedOrEditedWithTheWindowResponsiveAndTheMemoryBounded) {
    const HostilePicture& row = GetParam();
    const PictureBomb picture = row.picture();
    SCOPED_TRACE(picture.name);
    TemporaryDirectory folder;
    const std::string path =
        folder.path() + (picture.contentType == "image/png" ? "/source.png" : "/source.jpg");
    writeText(path, picture.bytes);
    open(ProfileImageKind::avatar);
    {
        // Started after the file is written and the sheet is open, so that the watch covers
        // choosing, editing and saving.
        HostileCaseWatch watch;
        picker->model()->chooseFile(path, picture.contentType == "image/png" ? "public.png" : "public.jpeg",
                                    picture.bytes.size());
        // A refused picture ends with an error and an accepted one with a working picture; the
        // wait takes either, and the checks after it tell which was due.
        ASSERT_TRUE(settleUntil([&] {
            return picker->editorModel() && !picker->editorModel()->preparing() &&
                   (picker->editorModel()->working() || !picker->editorModel()->error().empty());
        }));
        if (row.shown) {
            picker->saveButton()->click();
            // Saved, the sheet closes.
            ASSERT_TRUE(settleUntil([&] { return picker.isNull(); }));
        }
        // The photo is edited at its own size, 96 MB of pixels, held once: decoded into the editor's
        // picture, shown and exported from it.
        watch.expectBounded(row.name, HostileCaseWatch::memoryBound);
    }
    // After a save the sheet is deleted and picker is null, so this branch reads the upload and
    // the user; the other one still has its sheet and may look into the editor.
    if (row.shown) {
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(ProfileImaging::validateExport(uploads[0], ProfileImageKind::avatar),
                  std::pair(1024, 1024));
        EXPECT_EQ(user->avatar, "https://cdn.example/avatar.jpg");
        EXPECT_EQ(closes, 1);
    } else {
        EXPECT_FALSE(picker->editorModel()->working());
        EXPECT_NE(picker->editor()->errorLabel()->text().find(row.sentence), std::string::npos)
            << picker->editor()->errorLabel()->text();
        EXPECT_TRUE(picker->editor()->errorLabel()->isVisibleTo(picker));
        EXPECT_TRUE(uploads.empty());
    }
}

// The row's name becomes part of the test's name, so names must differ and hold just letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Profile, HostileProfileSources, ::testing::ValuesIn(hostileProfileSources()),
                         [](const ::testing::TestParamInfo<HostilePicture>& info) {
                             return info.param.name;
                         });
