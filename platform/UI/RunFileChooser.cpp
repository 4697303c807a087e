#include "UI/RunFileChooser.h"

#include "Concurrency/Continuation.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace korvane {

namespace {

// The desktop's own chooser, which Qt reaches through its platform theme (the file-chooser
// portal). It picks one folder; where the theme has no chooser of its own Qt shows its dialog.
Async<std::optional<QStringList>> runDesktopFolderChooser(const FileChooserOptions& options,
                                                          QWidget* window) {
    QPointer<QFileDialog> dialog = new QFileDialog(window, options.title);
    dialog->setObjectName(QStringLiteral("desktopFileChooser"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!options.confirmTitle.isEmpty()) {
        dialog->setLabelText(QFileDialog::Accept, options.confirmTitle);
    }
    dialog->setDirectory(!options.directory.isEmpty() && QFileInfo(options.directory).isDir()
                             ? options.directory
                             : defaultChooserFolder());
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    co_return co_await withContinuation<std::optional<QStringList>>(
        [dialog](Continuation<std::optional<QStringList>> answer) {
            QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
                const QStringList chosen = dialog->selectedFiles();
                if (result == QDialog::Accepted && !chosen.isEmpty()) {
                    answer.resume(chosen);
                } else {
                    answer.resume(std::nullopt);
                }
            });
            if (dialog->parentWidget()) {
                dialog->open();
            } else {
                dialog->show();
            }
        });
}

} // namespace

Async<std::optional<QStringList>> runFileChooser(FileChooserOptions options, QWidget* window) {
    // The desktop's choosers pick files or folders, never both at once.
    if (options.desktopChooser && !options.canChooseFiles) {
        co_return co_await runDesktopFolderChooser(options, window);
    }
    QPointer<FileChooser> chooser = new FileChooser(std::move(options), window);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    co_return co_await withContinuation<std::optional<QStringList>>(
        [chooser](Continuation<std::optional<QStringList>> answer) {
            QObject::connect(chooser, &QDialog::finished, chooser, [chooser, answer](int result) {
                if (result == QDialog::Accepted && !chooser->selectedPaths().isEmpty()) {
                    answer.resume(chooser->selectedPaths());
                } else {
                    answer.resume(std::nullopt);
                }
            });
            // open() makes any dialog window-modal; on its own it must hold the whole application.
            if (chooser->parentWidget()) {
                chooser->open();
            } else {
                chooser->show();
            }
        });
}

} // namespace korvane
