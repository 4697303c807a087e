#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "UI/Appearance.h"
#include "UI/FileChooser.h"
#include "UI/RunFileChooser.h"
#include "testing/EnvironmentVariables.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A folder typed into the path field of a folders-only chooser and confirmed with Return is the
// choice, not the folder shown before it.
TEST(FileChooser, ATypedFolderConfirmedWithReturnIsTheChoice) {
    QTemporaryDir home;
    QDir(home.path()).mkpath("Pictures/Local");
    const QString wanted = QDir(home.path()).absoluteFilePath("Pictures/Local");
    FileChooserOptions options;
    options.title = "Choose a photo folder";
    options.canChooseFiles = false;
    options.allowsMultipleSelection = false;
    options.directory = home.path();
    FileChooser chooser(options);
    EXPECT_EQ(chooser.findChild<QTreeView*>()->selectionMode(), QAbstractItemView::SingleSelection);
    chooser.show();
    auto* path = chooser.findChild<QLineEdit*>("path");
    ASSERT_TRUE(path);
    path->setFocus();
    path->selectAll();
    QTest::keyClicks(path, wanted);
    QTest::keyClick(path, Qt::Key_Return);
    QApplication::processEvents();
    if (chooser.isVisible()) {
        QTest::keyClick(path, Qt::Key_Return);
    }
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.selectedPaths(), QStringList{wanted});
}

// Both choosers, the own one and the one that goes through Qt's file dialog to the desktop's,
// label their confirm button as asked.
TEST(FileChooser, TheConfirmButtonCarriesTheLabelAskedForInEitherChooser) {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    QTemporaryDir home;
    QWidget window;
    window.resize(800, 600);
    window.show();
    for (bool desktop : {false, true}) {
        FileChooserOptions options;
        options.canChooseFiles = false;
        options.directory = home.path();
        options.desktopChooser = desktop;
        options.confirmTitle = QStringLiteral("Save Here");
        auto task = spawn(loop, [&]() -> Async<std::optional<QStringList>> {
            co_return co_await runFileChooser(options, &window);
        });
        loop.runUntilIdle();
        QDialog* dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                dialog = desktop ? static_cast<QDialog*>(window.findChild<QFileDialog*>())
                                 : static_cast<QDialog*>(window.findChild<FileChooser*>());
                return dialog && dialog->isVisible();
            },
            5000));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(buttons);
        QPushButton* confirm = buttons->button(QDialogButtonBox::Open);
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->text(), QStringLiteral("Save Here")) << desktop;
        buttons->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(loop.run(task), std::nullopt);
        QPointer<QDialog> gone = dialog;
        EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 2000));
    }
}

// A folder made in the chooser is entered and is what Open chooses; the name offered is one not
// yet taken; a name that would reach outside the folder shown, or one taken, makes nothing.
TEST(FileChooser, AFolderMadeInTheChooserIsEnteredAndChosen) {
    QTemporaryDir home;
    QDir(home.path()).mkpath("Existing");
    QDir(home.path()).mkpath("untitled folder");
    FileChooserOptions options;
    options.canChooseFiles = false;
    options.allowsMultipleSelection = false;
    options.directory = home.path();
    EXPECT_FALSE(FileChooser(options).findChild<QToolButton*>("newFolder"));
    options.canCreateFolders = true;
    FileChooser chooser(options);
    chooser.show();
    const QString shown = chooser.directory();
    // Asks for a name, answers `typed` and says what name was offered.
    const auto create = [&](const QString& typed) {
        chooser.findChild<QToolButton*>("newFolder")->click();
        auto* ask = chooser.findChild<QInputDialog*>("newFolderName");
        if (!ask) {
            return QString();
        }
        const QString offered = ask->textValue();
        ask->setTextValue(typed);
        QPointer<QInputDialog> watched = ask;
        ask->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 2000));
        return offered;
    };
    const std::vector<QString> refused = {"", "  ", "..", "../Outside", "a/b", "Existing"};
    for (const auto& name : refused) {
        EXPECT_EQ(create(name), "untitled folder 2") << name.toStdString();
        EXPECT_EQ(chooser.directory(), shown) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(home.path()).absoluteFilePath("../Outside")));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"Existing", "untitled folder"}));

    EXPECT_EQ(create("Trip"), "untitled folder 2");
    const QString trip = QDir(home.path()).absoluteFilePath("Trip");
    EXPECT_TRUE(QFileInfo(trip).isDir());
    EXPECT_EQ(chooser.directory(), trip);
    chooser.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.selectedPaths(), QStringList{trip});
}

// The chooser speaks this desktop's words: "Parent Folder" goes up a level, and file sizes read as
// the application writes them once it has said how (folders show none).
TEST(FileChooser, ParentFolderGoesUpAndSizesReadAsTheApplicationWritesThem) {
    QTemporaryDir home;
    QDir(home.path()).mkpath("Trips/2024/Rome");
    const QString trip = QDir(home.path()).absoluteFilePath("Trips/2024");
    QFile photo(trip + "/photo.jpg");
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write(QByteArray(1536, 'x'));
    photo.close();
    FileChooser::setSizeText([](qint64 bytes) { return QStringLiteral("%1 counted").arg(bytes); });
    FileChooserOptions options;
    options.directory = trip;
    FileChooser chooser(options);
    chooser.show();
    QFileSystemModel* model = chooser.model();
    const QModelIndex file = model->index(trip + "/photo.jpg");
    const QModelIndex folder = model->index(trip + "/Rome");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model->data(file.siblingAtColumn(1)).toString() == "1536 counted"; }, 2000))
        << model->data(file.siblingAtColumn(1)).toString().toStdString();
    EXPECT_NE(model->data(folder.siblingAtColumn(1)).toString(), "0 counted");
    FileChooser::setSizeText(nullptr);
    EXPECT_NE(model->data(file.siblingAtColumn(1)).toString(), "1536 counted") << "unset: the locale's own";

    auto* up = chooser.findChild<QToolButton*>("parentFolder");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->text(), "Parent Folder");
    up->click();
    EXPECT_EQ(QDir(chooser.directory()), QDir(QDir(home.path()).absoluteFilePath("Trips")));
}

// Given no folder, a chooser opens in the user's Pictures folder as the desktop's user folders
// name it (here not "Pictures"), and in the home folder when there is none; its folders carry an
// icon even where the desktop names no icon theme.
TEST(FileChooser, StartsInThePicturesFolderAndListsFoldersWithTheirIcon) {
    QTemporaryDir home;
    const QDir root(home.path());
    root.mkpath("config");
    root.mkpath("Bilder/Rome");
    QFile dirs(root.absoluteFilePath("config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    dirs.close();
    korvane::testing::EnvironmentVariables environment{
        {"HOME", home.path().toStdString()},
        {"XDG_CONFIG_HOME", root.absoluteFilePath("config").toStdString()}};

    {
        FileChooser chooser(FileChooserOptions{});
        EXPECT_EQ(QDir(chooser.directory()), QDir(root.absoluteFilePath("Bilder")));
        chooser.show();
        const QModelIndex folder = chooser.model()->index(root.absoluteFilePath("Bilder/Rome"));
        ASSERT_TRUE(folder.isValid());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !chooser.model()->data(folder, Qt::DecorationRole).value<QIcon>().isNull(); }, 2000))
            << "a folder listed without an icon";
        chooser.resize(720, 460);
        for (auto [appearance, name] :
             {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
            Appearance::set(&chooser, appearance);
            QApplication::processEvents();
            EXPECT_TRUE(chooser.grab().save(
                QStringLiteral(KORVANE_TEST_BINARY_DIR "/file-chooser-%1.png").arg(name)));
        }
    }
    ASSERT_TRUE(QDir(root.absoluteFilePath("Bilder")).removeRecursively());
    FileChooser chooser(FileChooserOptions{});
    EXPECT_EQ(QDir(chooser.directory()), root);
}

} // namespace
