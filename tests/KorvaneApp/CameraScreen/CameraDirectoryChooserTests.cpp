/*
 * Asks for a folder from a pool thread and answers the dialog from the GUI thread, as a user
 * would. Each case first arranges which window is active or visible, then starts the question,
 * waits for the modal dialog, checks its parent, modality and settings, and presses a button. Only
 * then is the task's answer read, since the question stays open until the dialog is answered. One
 * case also saves the dialog's picture in the light and the dark appearance.
 */
#include "Concurrency/ThreadPool.h"
#include "KorvaneApp/CameraScreen/CameraDirectoryChooser.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/FileChooserDriving.h"
#include "UI/Appearance.h"
#include "testing/TemporaryDirectory.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>

using namespace korvane;
using namespace FileChooserDriving;
namespace fixtures = korvane::testing;

namespace {

struct CameraDirectoryChooserTest : GuiThreadFixture {
    // The question as the user sees it, in both appearances, for looking at.
    static void takePictures(QWidget* chooser) {
        QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
        for (auto [appearance, name] : {std::pair{AppearanceName::light, "save-photos-to-light.png"},
                                        std::pair{AppearanceName::dark, "save-photos-to-dark.png"}}) {
            Appearance::set(chooser, appearance);
            // Delivers the events queued by the change of appearance before the picture is taken.
            QCoreApplication::sendPostedEvents();
            const QImage image = chooser->grab().toImage();
            ASSERT_TRUE(image.save(out.filePath(QString::fromLatin1(name)))) << name;
            // A pixel near the left edge at half height stands for the background; below 128 of
            // 255 it counts as dark.
            const bool darkBackground = image.pixelColor(4, image.height() / 2).lightness() < 128;
            EXPECT_EQ(darkBackground, appearance == AppearanceName::dark) << name;
        }
        Appearance::set(chooser, std::nullopt);
    }
};

// Asked from the session's side (a pool thread here, the service's strand in the application), the
// chooser comes up on the GUI thread: on the active window, else on the main window while it is on
// screen, else on its own; Cancel gives nothing and Choose the folder shown.
TEST_F(CameraDirectoryChooserTest, TheFolderChosenOnTheActiveOrMainWindowOrOnItsOwnIsTheAnswer) {
    fixtures::TemporaryDirectory folder;
    const std::string photos = folder / "Photos";
    std::filesystem::create_directories(photos);
    QWidget window;
    window.resize(800, 600);
    // The application's main window, on screen but not the active one.
    QWidget main;
    main.resize(800, 600);
    // Where the dialog is expected: an active window comes first even though the main window is on
    // screen too in those cases.
    enum class Place { activeWindow, mainWindow, ownDialog };
    struct Case {
        const char* what;
        Place place;
        bool mainShown;
        bool cancel;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"on the active window, cancelled", Place::activeWindow, true, true, std::nullopt},
        {"on the active window, chosen", Place::activeWindow, true, false, photos},
        {"on the main window, chosen", Place::mainWindow, true, false, photos},
        {"on its own, cancelled", Place::ownDialog, false, true, std::nullopt},
        {"on its own, chosen", Place::ownDialog, false, false, photos},
    };
    for (const auto& c : cases) {
        main.setVisible(c.mainShown);
        if (c.place == Place::activeWindow) {
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << c.what;
        } else {
            window.hide();
            // The main window may be visible here but must not be active, or the case would test
            // the wrong branch; the wait lets the change arrive.
            QApplication::setActiveWindow(nullptr);
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; })) << c.what;
        }
        // Runs on the pool, so this thread is free to turn the loop that shows the dialog. The
        // main window is handed over as a function, which lets chooseDirectory decide when to ask
        // for it.
        auto task = spawn(ThreadPool::shared(), [&main]() -> Async<std::optional<std::string>> {
            co_return co_await chooseDirectory([&main] { return &main; });
        });
        ASSERT_TRUE(loop.runUntil([] { return QApplication::activeModalWidget() != nullptr; })) << c.what;
        auto* chooser = openChooser();
        ASSERT_TRUE(chooser) << c.what;
        QWidget* const parent = c.place == Place::activeWindow ? &window
                                : c.place == Place::mainWindow ? &main
                                                               : nullptr;
        EXPECT_EQ(chooser->parentWidget(), parent) << c.what;
        // With a parent the dialog blocks only that window; without one there is no window to tie
        // it to, so it blocks the whole application.
        EXPECT_EQ(chooser->windowModality(), parent ? Qt::WindowModal : Qt::ApplicationModal) << c.what;
        EXPECT_EQ(chooser->windowTitle(), "Save photos to") << c.what;
        auto* buttons = chooser->findChild<QDialogButtonBox*>();
        EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), "Choose") << c.what;
        EXPECT_FALSE(chooser->model()->filter() & QDir::Files) << "folders only: " << c.what;
        EXPECT_EQ(chooser->view()->selectionMode(), QAbstractItemView::SingleSelection) << c.what;
        EXPECT_TRUE(chooser->findChild<QToolButton*>("newFolder")) << "folders can be made: " << c.what;
        if (c.cancel) {
            press(chooser, QDialogButtonBox::Cancel);
        } else {
            // Choose answers with the folder shown, so the dialog is taken to Photos before the
            // button is pressed.
            chooser->setDirectory(QString::fromStdString(photos));
            if (c.place == Place::activeWindow) {
                takePictures(chooser);
            }
            press(chooser, QDialogButtonBox::Open);
        }
        // Turns the loop until the coroutine on the pool has its answer; Cancel must give an empty
        // optional, not an empty path.
        EXPECT_EQ(loop.run(task), c.answer) << c.what;
        EXPECT_TRUE(closes(chooser)) << c.what;
    }
}

} // namespace
