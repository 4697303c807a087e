/*
 * Turns the end of a dialog into one awaited result: parent and modality are settled first, then
 * the signals are wired to the continuation, and opening comes last.
 */
#include "UI/Sheets.h"

#include "Concurrency/Continuation.h"

#include <QDialog>
#include <QPointer>

namespace korvane {

Async<int> runSheet(QDialog* sheet, QWidget* window) {
    QPointer<QDialog> dialog = sheet;
    if (window && dialog->parentWidget() != window) {
        // Changing the parent hides the dialog, so it precedes open(); passing the flags keeps it
        // a window.
        dialog->setParent(window, dialog->windowFlags() | Qt::Sheet | Qt::Dialog);
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    co_return co_await withContinuation<int>([dialog](Continuation<int> answer) {
        QObject::connect(dialog, &QDialog::finished, dialog, [answer](int result) { answer.resume(result); });
        // A sheet deleted without finishing (its window went first) answers as dismissed.
        QObject::connect(dialog, &QObject::destroyed, [answer] { answer.resume(QDialog::Rejected); });
        dialog->open();
    });
}

} // namespace korvane
