/*
 * Moves to the GUI thread, picks a parent window, awaits a folder chooser there and hands the path
 * back to the awaiting caller.
 */
#include "KorvaneApp/CameraScreen/CameraDirectoryChooser.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "UI/RunFileChooser.h"

#include <QApplication>
#include <QWidget>

namespace korvane {

namespace {

Async<std::optional<std::string>> chooseOnGuiThread(std::function<QWidget*()> mainWindow) {
    GuiThread::assertIsolated("chooseDirectory");
    QWidget* window = QApplication::activeWindow();
    if (!window && mainWindow) {
        window = mainWindow();
        // A hidden main window is dropped, so that the chooser is not tied to something the user
        // cannot see.
        if (window && !window->isVisible()) {
            window = nullptr;
        }
    }
    FileChooserOptions options;
    options.title = QStringLiteral("Save photos to");
    options.canChooseFiles = false;
    options.canChooseFolders = true;
    options.canCreateFolders = true;
    options.allowsMultipleSelection = false;
    options.confirmTitle = QStringLiteral("Choose");
    const auto chosen = co_await runFileChooser(std::move(options), window);
    // An empty selection counts as a cancelled one, which also keeps `front` from being called on
    // an empty list.
    if (!chosen || chosen->isEmpty()) {
        co_return std::nullopt;
    }
    co_return chosen->front().toStdString();
}

} // namespace

Async<std::optional<std::string>> chooseDirectory(std::function<QWidget*()> mainWindow) {
    co_return co_await onExecutor(GuiThread::executor(), [mainWindow = std::move(mainWindow)]() mutable {
        // Moving the callback into the coroutine's parameter keeps it in the coroutine's own
        // frame.
        return chooseOnGuiThread(std::move(mainWindow));
    });
}

} // namespace korvane
