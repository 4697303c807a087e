#include "UI/FileChooser.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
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
    if (chooser.isVisible())
        QTest::keyClick(path, Qt::Key_Return);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.selectedPaths(), QStringList{wanted});
}

} // namespace
