#include "Concurrency/ThreadPool.h"
#include "KorvaneApp/CameraScreen/CameraDirectoryChooser.h"
#include "KorvaneApp/Kit/FileChooserDriving.h"
#include "KorvaneApp/Runtime/MainActorFixture.h"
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

struct CameraDirectoryChooserTest : MainActorFixture {
    // The question as the user sees it, in both appearances, for looking at.
    static void takePictures(QWidget* chooser) {
        QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
        for (auto [appearance, name] : {std::pair{AppearanceName::aqua, "save-photos-to-light.png"},
                                        std::pair{AppearanceName::darkAqua, "save-photos-to-dark.png"}}) {
            Appearance::set(chooser, appearance);
            QCoreApplication::sendPostedEvents();
            const QImage image = chooser->grab().toImage();
            ASSERT_TRUE(image.save(out.filePath(QString::fromLatin1(name)))) << name;
            const bool darkBackground = image.pixelColor(4, image.height() / 2).lightness() < 128;
            EXPECT_EQ(darkBackground, appearance == AppearanceName::darkAqua) << name;
        }
        Appearance::set(chooser, std::nullopt);
    }
};

// Asked from the session's side (a pool thread here, the service's strand in the application), the
// chooser comes up on the main actor: on the active window or, with none, on its own; Cancel gives
// nothing and Choose the folder shown.
TEST_F(CameraDirectoryChooserTest, TheFolderChosenOnTheActiveWindowOrOnItsOwnIsTheAnswer) {
    fixtures::TemporaryDirectory folder;
    const std::string photos = folder / "Photos";
    std::filesystem::create_directories(photos);
    QWidget window;
    window.resize(800, 600);
    struct Case {
        const char* what;
        bool windowActive;
        bool cancel;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"on the window, cancelled", true, true, std::nullopt},
        {"on the window, chosen", true, false, photos},
        {"on its own, cancelled", false, true, std::nullopt},
        {"on its own, chosen", false, false, photos},
    };
    for (const auto& c : cases) {
        if (c.windowActive) {
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << c.what;
        } else {
            window.hide();
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; })) << c.what;
        }
        auto task = spawn(ThreadPool::shared(), []() -> Async<std::optional<std::string>> {
            co_return co_await chooseDirectory();
        });
        ASSERT_TRUE(loop.runUntil([] { return QApplication::activeModalWidget() != nullptr; })) << c.what;
        auto* chooser = openChooser();
        ASSERT_TRUE(chooser) << c.what;
        EXPECT_EQ(chooser->parentWidget(), c.windowActive ? &window : nullptr) << c.what;
        EXPECT_EQ(chooser->windowModality(), c.windowActive ? Qt::WindowModal : Qt::ApplicationModal)
            << c.what;
        EXPECT_EQ(chooser->windowTitle(), "Save photos to") << c.what;
        auto* buttons = chooser->findChild<QDialogButtonBox*>();
        EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), "Choose") << c.what;
        EXPECT_FALSE(chooser->model()->filter() & QDir::Files) << "folders only: " << c.what;
        EXPECT_EQ(chooser->view()->selectionMode(), QAbstractItemView::SingleSelection) << c.what;
        EXPECT_TRUE(chooser->findChild<QToolButton*>("newFolder")) << "folders can be made: " << c.what;
        if (c.cancel) {
            press(chooser, QDialogButtonBox::Cancel);
        } else {
            chooser->setDirectory(QString::fromStdString(photos));
            if (c.windowActive)
                takePictures(chooser);
            press(chooser, QDialogButtonBox::Open);
        }
        EXPECT_EQ(loop.run(task), c.answer) << c.what;
        EXPECT_TRUE(closes(chooser)) << c.what;
    }
}

} // namespace
