#include "UI/RunFileChooser.h"

#include "Concurrency/Continuation.h"

#include <QPointer>

namespace korvane {

Async<std::optional<QStringList>> runFileChooser(FileChooserOptions options, QWidget* window) {
    QPointer<FileChooser> chooser = new FileChooser(std::move(options), window);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    co_return co_await withContinuation<std::optional<QStringList>>(
        [chooser](Continuation<std::optional<QStringList>> answer) {
            QObject::connect(chooser, &QDialog::finished, chooser, [chooser, answer](int result) {
                if (result == QDialog::Accepted && !chooser->selectedPaths().isEmpty())
                    answer.resume(chooser->selectedPaths());
                else
                    answer.resume(std::nullopt);
            });
            // open() makes any dialog window-modal; on its own it must hold the whole application.
            if (chooser->parentWidget())
                chooser->open();
            else
                chooser->show();
        });
}

} // namespace korvane
