/*
 * Drives the photo page as a user would, through its buttons, keys and sheets, against an emulated
 * camera with a real model and service. A test usually opens the page for a listed file, waits
 * until its facts and picture show, acts, then compares three things: the page's state, the file
 * on the emulator and the requests it received. Busy flags are read straight after a click, before
 * the event loop turns, while results are waited for. Changes made through the service rather than
 * the page set the starting state or act behind the page's back. The shared preview window is
 * closed between tests.
 */
#include "CameraPageSupport.h"
#include "Concurrency/TurnSignal.h"
#include "KorvaneApp/Camera/CameraPreviewFiles.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraHUDBadge.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraPhotoDetailPage.h"
#include "KorvaneApp/CameraScreen/CameraSheets.h"
#include "KorvaneApp/CameraScreen/CameraTransferProgressView.h"
#include "KorvaneApp/Widgets/PageScrollView.h"
#include "KorvaneApp/Widgets/PreviewWindow.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Label.h"
#include "testing/FileContents.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>
#include <sys/stat.h>

namespace korvane {
namespace {

using testing::CameraEmulator;
using testing::viewsOf;

// Used to ask the emulator what the card holds, so a test need not take the page's word for a
// change.
constexpr const char* photoFile = "sd/100EMU/IMG_0001.JPG";

// The photo page of a file on the emulator's card (sd/100EMU: IMG_0001.JPG, IMG_0002.JPG,
// MVI_0003.MP4), with a connected real model, in a shown window; previews go to a folder of the
// test's own.
class CameraPhotoPageTest : public testing::CameraPageTest {
protected:
    static void SetUpTestSuite() {
        card_ = std::make_unique<testing::TemporaryDirectory>();
        CameraEmulator::makeCard(card_->path(), 2);
    }
    static void TearDownTestSuite() { card_.reset(); }

    // The card's path is read here, so SetUpTestSuite must already have run, as gtest guarantees.
    CameraPhotoPageTest()
        : CameraPageTest({.cardFolder = card_->path(), .authentication = false}) {}

    void SetUp() override {
        CameraPageTest::SetUp();
        makeModel([this](CameraService::Dependencies& dependencies) {
            // Answers with the test's folder instead of opening a directory dialog. The folder
            // lives in the closure rather than in the coroutine's frame, so the stored callable
            // has to outlive a call in progress.
            dependencies.chooseDirectory = [folder = saved.path()]() -> Async<std::optional<std::string>> {
                co_return folder;
            };
        });
        connect();
        const CameraAlbumPage listed =
            loop.run(model->service()->cards().listContents("sd", "100EMU", 1, CameraAlbumFilter::all),
                     std::chrono::seconds(20));
        // The indices below rely on exactly three files, listed with the movie first and
        // IMG_0001.JPG last. A fatal failure here keeps the test body from running.
        ASSERT_EQ(listed.items.size(), 3u);
        movie = listed.items[0].contentId;
        photo = listed.items[2].contentId;
    }
    void TearDown() override {
        // The window is shared by the whole process and would otherwise stay up into the next
        // test. Asking whether it exists first avoids calling for it only to close it.
        if (PreviewWindow::exists()) {
            PreviewWindow::shared().close();
        }
        // The page goes before the base class takes down the model and the window it was using.
        // Deleting a null pointer does nothing, so a test that already lost its page is fine.
        delete page.data();
        CameraPageTest::TearDown();
    }

    // Opens the page of `id`; `prepare` runs before anything of it was read.
    void open(const std::string& id, const std::function<void()>& prepare = {}) {
        // The page is assigned before the hook runs, because hooks reach it through this member,
        // and both come before it is shown.
        page = new CameraPhotoDetailPage(errors, model, id);
        page->writePreview = [this](std::string_view bytes) { return previews.write(bytes); };
        if (prepare) {
            prepare();
        }
        // A test that gave the window its own layout keeps its other widgets and gets the page
        // beside them; otherwise the page is shown alone.
        if (ground.layout()) {
            ground.layout()->addWidget(page);
            settle();
        } else {
            show(page, 900, 900);
        }
    }
    // Until the file's facts and its picture (or its absence) show.
    void loaded() {
        // Facts and picture arrive separately. A picture still being decoded meets neither half of
        // the second condition, so a test that holds decoding back cannot use this wait.
        settleUntil([&] {
            return page->detail() &&
                   (!page->picture()->image().isNull() || page->picture()->unavailable()->isVisible());
        });
    }
    template <class F> void run(Async<F> work) { loop.run(std::move(work), std::chrono::seconds(20)); }

    // Matches the visible title or the accessible name, and gives null when there is none, which
    // tests use to show that a button is absent. The search is made afresh on each call, so a
    // button whose title changes must be asked for by its current one.
    CameraButton* button(const std::string& title) const {
        for (CameraButton* found : viewsOf<CameraButton>(page)) {
            if (found->title() == title || found->accessibleName().toStdString() == title) {
                return found;
            }
        }
        return nullptr;
    }
    CameraToggleButton* toggle(const std::string& title) const {
        for (CameraToggleButton* found : viewsOf<CameraToggleButton>(page)) {
            if (found->text().toStdString() == title) {
                return found;
            }
        }
        return nullptr;
    }
    // A snapshot of the file as the emulator holds it now, empty once the file has been deleted.
    std::optional<CameraEmulator::CardFile> file() const { return emulator.cardFile(photoFile); }
    // Requests for a preview of `name` of that kind.
    std::size_t previewRequests(const std::string& name, const std::string& kind) const {
        std::size_t count = 0;
        for (const auto& request : emulator.requests()) {
            if (request.target.find(name) != std::string::npos &&
                request.target.find("kind=" + kind) != std::string::npos) {
                ++count;
            }
        }
        return count;
    }

    static inline std::unique_ptr<testing::TemporaryDirectory> card_;
    std::string photo;
    std::string movie;
    testing::TemporaryDirectory saved; // where "Save to computer" saves
    testing::TemporaryDirectory previewFolder;
    // The folder is asked for when a preview is written. Being declared after the folder, this
    // member is also destroyed before it.
    CameraPreviewFiles previews{[this] { return previewFolder.path(); }};
    QPointer<CameraPhotoDetailPage> page;
};

TEST_F(CameraPhotoPageTest, TheStarOfTheRatingClearsItAndAnotherSetsIt) {
    run(model->service()->cards().setRating(photo, "3"));
    open(photo);
    loaded();
    ASSERT_TRUE(button("Rate 3 stars"));
    EXPECT_EQ(page->detail()->rating, "3");
    // Pressing the star that matches the current rating clears it, which the camera stores as
    // "off".
    button("Rate 3 stars")->click();
    // The click marks the page busy before returning, so this holds without turning the event
    // loop. The other stars are disabled until the write is done.
    EXPECT_TRUE(page->busy().rating);
    EXPECT_FALSE(button("Rate 5 stars")->isEnabled());
    settleUntil([&] { return !page->busy().rating; });
    EXPECT_EQ(file()->rating, "off");
    // The end of the write and the page's new facts are waited for separately, as the facts may
    // still be on their way when the busy flag drops.
    settleUntil([&] { return page->detail()->rating == "off"; });

    button("Rate 5 stars")->click();
    settleUntil([&] { return !page->busy().rating && page->detail()->rating == "5"; });
    EXPECT_EQ(file()->rating, "5");
    EXPECT_TRUE(errors.notices().empty());

    // The Refresh command reads the file's facts again, not its picture.
    run(model->service()->cards().setRating(photo, "2"));
    // Qt gives an image with other contents another cache key, so an unchanged key shows that the
    // picture was not replaced.
    const qint64 shown = page->picture()->image().cacheKey();
    ASSERT_TRUE(page->respondsTo(QStringLiteral("refresh:")));
    page->perform({.name = QStringLiteral("refresh:")});
    settleUntil([&] { return page->detail()->rating == "2"; });
    settle();
    EXPECT_EQ(page->picture()->image().cacheKey(), shown);
}

TEST_F(CameraPhotoPageTest, RotateTurnsOnFromTheCamerasRotationAndLoadsThePictureAgain) {
    // Starting at 270 tests the wrap: a quarter turn more is 360, which must be sent and shown as
    // 0. It also shows that the page counts on from the camera's value and not from zero.
    run(model->service()->cards().rotateContent(photo, 270));
    open(photo);
    loaded();
    EXPECT_EQ(page->detail()->rotation, 270);
    // Taken after the first load has finished, so any growth comes from the rotation.
    const std::size_t displays = previewRequests("IMG_0001.JPG", "display");
    button("Rotate")->click();
    EXPECT_FALSE(button("Rotate")->isEnabled());
    settleUntil([&] { return !page->busy().rotating && page->detail()->rotation == 0; });
    EXPECT_EQ(file()->rotate, "0");
    EXPECT_EQ(page->previewVersion(), 1);
    // The session dropped its kept picture of the file: the new one comes from the camera.
    loaded();
    EXPECT_GT(previewRequests("IMG_0001.JPG", "display"), displays);
    EXPECT_FALSE(page->picture()->image().isNull());
}

TEST_F(CameraPhotoPageTest, APictureLoadStartedBeforeARotationIsDropped) {
    // One signal for each decode, in the order they started. Opening a signal lets that decode
    // finish, so the test chooses which result arrives first.
    std::vector<std::shared_ptr<TurnSignal>> decodes;
    open(photo, [&] {
        // The captured list is touched only before the first suspension; afterwards the coroutine
        // uses its own copy of the bytes and its share of the signal.
        page->decodePicture = [&decodes](std::string bytes) -> Async<std::optional<Bitmap>> {
            auto turn = std::make_shared<TurnSignal>();
            decodes.push_back(turn);
            co_await turn->wait();
            co_return decodeCameraPicture(bytes, 2400);
        };
    });
    settleUntil([&] { return page->detail() && decodes.size() == 1; });
    button("Rotate")->click();
    // Both decodes are now held: the first has the bytes read before the rotation, the second
    // those read after it.
    settleUntil([&] { return !page->busy().rotating && decodes.size() == 2; });

    decodes[0]->open(); // the picture from before the rotation
    settle();
    // The late result must neither be shown nor end the loading state, since the second decode is
    // still to come.
    EXPECT_TRUE(page->picture()->image().isNull());
    EXPECT_TRUE(page->picture()->spinner()->isVisible());
    decodes[1]->open();
    settle();
    EXPECT_FALSE(page->picture()->image().isNull());
    EXPECT_FALSE(page->picture()->spinner()->isVisible());
}

TEST_F(CameraPhotoPageTest, AMovieHasNoStarsPreviewOrRotateAndOnlyItsThumbnail) {
    open(movie);
    loaded();
    EXPECT_EQ(page->detail()->kind, CameraMediaKind::movie);
    EXPECT_FALSE(button("Rate 1 star"));
    EXPECT_FALSE(button("Preview"));
    EXPECT_FALSE(button("Rotate"));
    EXPECT_TRUE(button("Save to computer"));
    EXPECT_TRUE(toggle("Protect"));
    EXPECT_FALSE(page->picture()->image().isNull());
    EXPECT_TRUE(page->picture()->movieBadge()->isVisible());
    // The movie's picture is made from its thumbnail alone; a display-size request would mean the
    // page treated it as a photo.
    EXPECT_EQ(previewRequests("MVI_0003.MP4", "display"), 0u);
    EXPECT_GE(previewRequests("MVI_0003.MP4", "thumbnail"), 1u);

    // Neither the space bar nor a click on the picture previews it.
    EXPECT_FALSE(page->picture()->canOpen);
    // Without the focus the space bar might be ignored for the wrong reason, and the checks below
    // would prove nothing.
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Space);
    QTest::mouseClick(page->picture(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(page->busy().previewing);
    EXPECT_FALSE(page->previewItem());
    EXPECT_EQ(previewRequests("MVI_0003.MP4", "display"), 0u);
}

TEST_F(CameraPhotoPageTest, PreviewShowsAPrivateFileInThePreviewWindowAndLeavingClosesIt) {
    // The window's keys are elsewhere when the page opens (the album's tile that opened it is gone).
    auto* layout = new QVBoxLayout(&ground);
    auto* elsewhere = new QPushButton("Elsewhere");
    // The space bar clicks a focused button, so this turns true if the keys stayed where they were
    // instead of moving to the page.
    bool pressedElsewhere = false;
    QObject::connect(elsewhere, &QPushButton::clicked, [&] { pressedElsewhere = true; });
    layout->addWidget(elsewhere);
    ground.resize(900, 900);
    ground.show();
    // A widget has the keyboard focus only while its window is the active one, so this comes
    // before the focus is set and checked.
    QApplication::setActiveWindow(&ground);
    elsewhere->setFocus();
    settle();
    ASSERT_TRUE(elsewhere->hasFocus());
    open(photo);
    loaded();
    // The page shown has the keys, without a click.
    ASSERT_TRUE(QApplication::focusWidget() == page || page->isAncestorOf(QApplication::focusWidget()));
    // A press on the picture that ends outside it opens nothing.
    QTest::mousePress(page->picture(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // The point is in the picture's own coordinates, so -40, -40 lies above and to the left of it.
    QTest::mouseRelease(page->picture(), Qt::LeftButton, Qt::NoModifier, QPoint(-40, -40));
    settle();
    EXPECT_FALSE(page->busy().previewing);

    // Sent to whichever widget has the focus, not to the page directly, so the test also covers
    // where the focus went.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(pressedElsewhere);
    EXPECT_TRUE(page->busy().previewing);
    // While a preview is being prepared the button changes its title and is disabled, and the
    // picture cannot be clicked, so a second one cannot start meanwhile.
    EXPECT_EQ(button("Preparing preview…")->isEnabled(), false);
    EXPECT_FALSE(page->picture()->canOpen);
    settleUntil([&] { return !page->busy().previewing; });
    ASSERT_TRUE(page->previewItem()) << (errors.notices().empty() ? "" : errors.notices().back().message);
    EXPECT_EQ(page->previewItem()->title, "IMG_0001.JPG");
    const std::string path = page->previewItem()->url;
    EXPECT_EQ(std::filesystem::path(path).parent_path().string(), previewFolder.path());
    struct stat status {};
    // lstat describes the entry itself and does not follow a link. The mask drops the file type
    // bits, leaving 0600: read and write for the owner, nothing for others.
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_TRUE(PreviewWindow::shared().isVisible());
    EXPECT_EQ(PreviewWindow::shared().item()->path, path);

    // A click on the picture previews again, into a new file.
    ASSERT_TRUE(page->picture()->canOpen);
    QTest::mouseClick(page->picture(), Qt::LeftButton);
    EXPECT_TRUE(page->busy().previewing);
    settleUntil([&] { return !page->busy().previewing; });
    // Each preview gets a name of its own, and the file of the one before is still there
    // afterwards.
    EXPECT_NE(page->previewItem()->url, path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(errors.notices().empty());

    // Hiding stands for leaving the page, and the preview window must be gone by the time hide()
    // returns.
    page->hide();
    EXPECT_FALSE(PreviewWindow::shared().isVisible());
}

TEST_F(CameraPhotoPageTest, BackReturnsWhereTheAlbumStoodAndDeleteToItsFolder) {
    const CameraRoute shown = CameraRoute::photo(photo);
    // Opened before the album ever showed: back to the whole album.
    model->setRoute(shown);
    open(photo);
    loaded();
    button("Back to Album")->click();
    EXPECT_EQ(model->route(), CameraRoute::album({}));

    // Opened from the second page of a folder of all files: back to that page.
    const CameraAlbumSearch stood{
        .storage = "sd", .directory = "100EMU", .page = 2, .filter = CameraAlbumFilter::all};
    // The album route comes first so that the model has a place to remember when the photo route
    // replaces it. The page is not inside a root view here, so it stays up through these changes
    // and its buttons can be pressed again.
    model->setRoute(CameraRoute::album(stood));
    model->setRoute(shown);
    button("Back to Album")->click();
    EXPECT_EQ(model->route(), CameraRoute::album(stood));

    model->setRoute(shown);
    button("Delete")->click();
    settleUntil([] { return CameraConfirmSheet::presenting(); });
    // A second press while the question is up asks nothing more.
    button("Delete")->click();
    settle();
    // A sheet may be a window of its own or a child of the test's window, and a Qt dialog with a
    // parent can be found both ways. Both places are searched and duplicates skipped, so the count
    // is of real sheets.
    std::vector<CameraConfirmSheet*> sheets;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* sheet = dynamic_cast<CameraConfirmSheet*>(window); sheet && sheet->isVisible()) {
            sheets.push_back(sheet);
        }
    }
    for (CameraConfirmSheet* sheet : viewsOf<CameraConfirmSheet>(&ground)) {
        if (sheet->isVisible() && std::ranges::find(sheets, sheet) == sheets.end()) {
            sheets.push_back(sheet);
        }
    }
    ASSERT_EQ(sheets.size(), 1u);
    sheets.front()->confirmPressed();
    settleUntil([&] { return !CameraConfirmSheet::presenting(); });
    // By the time the sheet has closed the file is already gone from the card, so the delete runs
    // while the sheet is still up.
    EXPECT_FALSE(file());
    // The same folder from its first page, which the delete cannot have emptied of pages.
    CameraAlbumSearch folder = stood;
    // The route returned to is the folder with no page set, not page 2, while storage, directory
    // and filter stay as they were.
    folder.page.reset();
    EXPECT_EQ(model->route(), CameraRoute::album(folder));
}

TEST_F(CameraPhotoPageTest, ASecondSaveWhileOneRunsIsRefusedAndTheStripCancelsIt) {
    // The download stops after its head, so the transfer stays running until the strip cancels it
    // and there is time for a second press.
    emulator.setDownload({.stallAfterHead = true});
    open(photo);
    loaded();
    EXPECT_FALSE(page->transfer()->isVisible());
    button("Save to computer")->click();
    settleUntil([&] { return model->transfer().status == CameraTransferState::Status::running; });
    EXPECT_TRUE(page->transfer()->isVisible());
    EXPECT_TRUE(page->transfer()->line()->text().starts_with("Saving 1 of 1"))
        << page->transfer()->line()->text();

    // The button still takes a press while a save runs; the refusal comes as a notice and leaves
    // the first transfer alone.
    button("Save to computer")->click();
    settleUntil([&] { return !errors.notices().empty(); });
    EXPECT_EQ(errors.notices().back().message, "A download from the camera is already running.");

    page->transfer()->cancel()->click();
    settleUntil([&] { return model->transfer().status != CameraTransferState::Status::running; });
    EXPECT_FALSE(page->transfer()->isVisible());
}

// The position and description sheets check what is typed, send it, and keep the camera's refusal
// in the sheet rather than in a notice.
TEST_F(CameraPhotoPageTest, TheTextSheetsSendWhatIsTypedAndKeepTheCamerasRefusal) {
    open(photo);
    loaded();
    // For the position only the start of the latitude is looked for in the request. For the
    // description the quotes belong to the searched text: they sit directly against it only if the
    // spaces before and the line break after were trimmed.
    const struct {
        std::function<void()> prompt;
        std::string refused;
        std::string problem;
        std::string accepted;
        std::string sent; // a piece of what reaches the camera
    } cases[] = {
        {[&] { page->promptLocation(); }, "91, 0", "Enter a latitude and a longitude in decimal degrees.",
         "35.6586, 139.7454, 40", "35"},
        {[&] { page->promptDescription(); }, "a <b>", "The description cannot contain < or >.",
         "  C:Yaw=261.9\n", "\"C:Yaw=261.9\""}, // trimmed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accepted);
        c.prompt();
        CameraPromptSheet* sheet = nullptr;
        // The sheet is looked for both among the windows and inside the test's window, as it may
        // be shown either way.
        settleUntil([&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* found = dynamic_cast<CameraPromptSheet*>(window); found && found->isVisible()) {
                    sheet = found;
                }
            }
            for (CameraPromptSheet* found : viewsOf<CameraPromptSheet>(&ground)) {
                if (found->isVisible()) {
                    sheet = found;
                }
            }
            return sheet != nullptr;
        });
        // A sheet has either a one-line field or a text view, and field() is null for the latter.
        // Setting the text from code runs the same check as typing, so the problem can be read
        // straight away.
        const auto type = [&](const std::string& text) {
            if (sheet->field()) {
                sheet->field()->setText(QString::fromStdString(text));
            } else {
                sheet->textView()->setPlainText(QString::fromStdString(text));
            }
        };
        type(c.refused);
        EXPECT_EQ(sheet->problem()->text(), c.problem);
        EXPECT_FALSE(sheet->saveButton()->isEnabled());
        type(c.accepted);
        // Only requests after this point are searched, so one sent for an earlier case cannot pass
        // for this one.
        const std::size_t before = emulator.requests().size();
        sheet->submit();
        settleUntil([&] { return !sheet->running(); });
        bool sent = false;
        const auto requests = emulator.requests();
        for (std::size_t i = before; i < requests.size(); ++i) {
            sent = sent || (requests[i].method == "PUT" &&
                            requests[i].target.find("IMG_0001.JPG") != std::string::npos &&
                            requests[i].body.find(c.sent) != std::string::npos);
        }
        EXPECT_TRUE(sent);
        // The emulated camera takes neither write: the sheet stays up with its answer.
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->error()->isVisible());
        EXPECT_FALSE(sheet->error()->message().empty());
        EXPECT_TRUE(errors.notices().empty());
        // The sheet stays open after a refusal and has to be closed here, or the next case could
        // find this one instead of its own.
        sheet->reject();
        settle();
    }
}

TEST_F(CameraPhotoPageTest, AFileThatIsNotOnTheCameraShowsItsStateWithTryAgain) {
    open("not-an-identifier");
    // The facts never arrive for this identifier, so loaded() would not return; the failure is
    // what to wait for.
    settleUntil([&] { return page->failure().has_value(); });
    EXPECT_EQ(*page->failure(), "That file is not on the camera.");
    EXPECT_TRUE(page->stateHost()->isVisible());
    EXPECT_FALSE(page->scroll()->isVisible());
    bool titled = false;
    for (Label* label : viewsOf<Label>(page->stateHost())) {
        titled = titled || label->text() == "Photo unavailable";
    }
    EXPECT_TRUE(titled);
    button("Try again")->click();
    // The press clears the old failure at once. Without that the wait below would end immediately
    // on the first failure and say nothing of the second attempt.
    EXPECT_FALSE(page->failure());
    settleUntil([&] { return page->failure().has_value(); });
    // The failure is told on the page itself and must not be repeated as a notice.
    EXPECT_TRUE(errors.notices().empty());
}

TEST_F(CameraPhotoPageTest, PicturesOfThePhotoPage) {
    // Rated and protected before the page opens, so the pictures show stars set and the toggle on
    // instead of a bare file.
    run(model->service()->cards().setRating(photo, "3"));
    run(model->service()->cards().setProtected(photo, true));
    open(photo);
    loaded();
    picture("camera-photo-light.png", AppearanceName::light);
    picture("camera-photo-dark.png", AppearanceName::dark);
    // The first page is deleted before the second opens, or both would share the window in the
    // movie's pictures.
    delete page.data();
    open(movie);
    loaded();
    picture("camera-photo-movie-light.png", AppearanceName::light);
    picture("camera-photo-movie-dark.png", AppearanceName::dark);
}

} // namespace
} // namespace korvane
