#include "KorvaneApp/CameraScreen/CameraDirectoryChooser.h"

#include "Concurrency/MainActor.h"
#include "Concurrency/Task.h"
#include "UI/RunFileChooser.h"

#include <QApplication>

namespace korvane {

namespace {

Async<std::optional<std::string>> chooseOnMainActor() {
    MainActor::assertIsolated("chooseDirectory");
    FileChooserOptions options;
    options.title = QStringLiteral("Save photos to");
    options.canChooseFiles = false;
    options.canChooseFolders = true;
    options.canCreateFolders = true;
    options.allowsMultipleSelection = false;
    options.confirmTitle = QStringLiteral("Choose");
    const auto chosen = co_await runFileChooser(std::move(options), QApplication::activeWindow());
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    co_return chosen->front().toStdString();
}

} // namespace

Async<std::optional<std::string>> chooseDirectory() {
    co_return co_await onExecutor(MainActor::executor(), [] { return chooseOnMainActor(); });
}

} // namespace korvane
