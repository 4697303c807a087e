#pragma once

#include "UI/FileChooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <string>
#include <vector>

// Drives the files-and-folders chooser the way a user does, for tests that open one.
namespace FileChooserDriving {

// The chooser on show, once it is there.
inline korvane::FileChooser* openChooser() {
    korvane::FileChooser* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::allWidgets()) {
                if (auto* chooser = qobject_cast<korvane::FileChooser*>(w); chooser && chooser->isVisible()) {
                    found = chooser;
                }
            }
            return found != nullptr;
        },
        5000);
    return found;
}

// Waits until the list shows `rows` entries of `path`: the file system model reads folders on a
// thread of its own.
inline bool shows(korvane::FileChooser* chooser, const std::string& path, int rows) {
    auto* model = chooser->model();
    return QTest::qWaitFor(
        [&] {
            auto index = model->index(QString::fromStdString(path));
            if (model->canFetchMore(index)) {
                model->fetchMore(index);
            }
            return model->rowCount(index) == rows;
        },
        10000);
}

// A chooser goes away once it is answered.
inline bool closes(korvane::FileChooser* chooser) {
    QPointer<korvane::FileChooser> watched = chooser;
    return QTest::qWaitFor([&] { return watched.isNull(); }, 2000);
}

inline void pick(korvane::FileChooser* chooser, const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        auto index = chooser->model()->index(QString::fromStdString(path));
        chooser->view()->selectionModel()->select(index,
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

inline void press(korvane::FileChooser* chooser, QDialogButtonBox::StandardButton which) {
    chooser->findChild<QDialogButtonBox*>()->button(which)->click();
}

// Opens the folder, waits for its `rows` entries, selects them all and confirms.
inline bool chooseEverythingIn(korvane::FileChooser* chooser, const std::string& folder, int rows) {
    chooser->setDirectory(QString::fromStdString(folder));
    if (!shows(chooser, folder, rows)) {
        return false;
    }
    chooser->view()->selectAll();
    press(chooser, QDialogButtonBox::Open);
    return true;
}

} // namespace FileChooserDriving
