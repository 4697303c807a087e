#include "KorvaneApp/Widgets/AddPanel.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Runtime/AppControlling.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"
#include "KorvaneApp/Runtime/UploadsChooser.h"

#include <utility>

namespace korvane {

namespace {

constexpr std::string_view folderFallback = "Couldn’t add this folder";
constexpr std::string_view filesFallback = "Couldn’t add these files";

Async<void> addOnGuiThread(bool folder, std::shared_ptr<UploadsChooser> transfers,
                           std::weak_ptr<AppControlling> app, ErrorDescriber describe) {
    GuiThread::assertIsolated("runAddPanel");
    bool chosen = false;
    std::exception_ptr failure;
    try {
        if (folder) {
            chosen = co_await transfers->chooseFolders();
        } else {
            chosen = co_await transfers->chooseFiles();
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // The panel may have been up for minutes: the window, and the controller with it, can be
    // gone by now, and then there is nobody left to tell.
    auto controller = app.lock();
    if (!controller) {
        co_return;
    }

    if (failure) {
        // A cancelled wait is the task being torn down, not something the user needs to hear of.
        if (isCancellation(failure)) {
            co_return;
        }
        auto message = describe(failure, folder ? folderFallback : filesFallback);
        controller->errors().report(failure, std::move(message), ErrorCenterScope::uploads);
        co_return;
    }
    if (chosen && controller->selection() != SidebarItem::upload) {
        controller->setSelection(SidebarItem::upload);
    }
}

} // namespace

Async<void> runAddPanel(bool folder, std::shared_ptr<UploadsChooser> transfers,
                        std::weak_ptr<AppControlling> app, ErrorDescriber describe) {
    // The panel and the models behind it belong to the GUI thread, whoever started the action;
    // the caller gets its own executor back afterwards.
    co_await onExecutor(GuiThread::executor(), [&] {
        return addOnGuiThread(folder, std::move(transfers), std::move(app), std::move(describe));
    });
}

} // namespace korvane
