// The upload island on a real X display (run under Xvfb by the island's tests). A window of its
// own holds the focus; the island shows a ready upload, takes a real click (xdotool) and must
// leave the focus where it was; a stop during the completion display must leave nothing. Prints
// one line per step ("shown 608 30 224 32", "focus kept", "uploads 1", ...), "done" at the end;
// exit 1 at the first step that fails, with the reason on standard error.

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "ConcurrencyQt/QtMainExecutor.h"
#include "KorvaneApp/Surfaces/ObservedUploadsSource.h"
#include "KorvaneApp/Surfaces/UploadIslandController.h"
#include "KorvaneApp/Surfaces/UploadIslandPanel.h"
#include "testing/transfer/TransferStates.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QWidget>
#include <QWindow>
#include <cstdio>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

UploadQueueState running() {
    auto item = korvane::testing::hubItem("a", "b1", UploadItemStatus::uploading, 100);
    item.progress = 30;
    item.transferredBytes = 30;
    auto state = korvane::testing::halfState("b1", {item}, UploadPhase::running, true);
    state.totalBytes = 100;
    state.transferredBytes = 30;
    return state;
}

UploadQueueState completed() {
    return korvane::testing::halfState(
        "b1", {korvane::testing::hubItem("a", "b1", UploadItemStatus::success)}, UploadPhase::completed);
}

int failures = 0;

void fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    ++failures;
}

// Waits up to two seconds for the condition, letting the event loop run meanwhile.
Async<bool> eventually(std::function<bool()> condition) {
    for (int n = 0; n < 200; ++n) {
        if (condition()) {
            co_return true;
        }
        co_await ContinuousClock::shared().sleep(10ms);
    }
    co_return condition();
}

std::string focusedWindow() {
    QProcess xdotool;
    xdotool.start("xdotool", {"getwindowfocus"});
    xdotool.waitForFinished(5000);
    return xdotool.readAllStandardOutput().trimmed().toStdString();
}

void xdotool(const QStringList& arguments) {
    QProcess::execute("xdotool", arguments);
}

Async<void> script(QApplication& app) {
    QWidget keeper;
    keeper.setWindowTitle("Focus keeper");
    keeper.setGeometry(100, 300, 400, 300);
    keeper.show();
    keeper.activateWindow();
    if (!co_await eventually([&] { return keeper.isActiveWindow(); })) {
        fail("the test window never became active");
    }
    const std::string keeperID = std::to_string(keeper.winId());

    ObservedUploadsSource source;
    int uploadsShown = 0;
    auto controller = UploadIslandController::make(
        {[&]() -> UploadsSource* { return &source; }, [&] { ++uploadsShown; }, {}});
    controller->start();
    source.observed.set(running());
    if (!co_await eventually([&] { return controller->panel() && controller->panel()->isVisible(); })) {
        fail("a ready upload shows no island");
        app.exit(1);
        co_return;
    }
    const QRect frame = controller->panel()->geometry();
    std::printf("shown %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height());
    if (controller->panel()->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
        std::printf("never focused\n");
    }

    // The pointer rests on the island: it opens; a click then closes it and opens the uploads.
    const QPoint centre(frame.center().x(), frame.top() + 10);
    xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())});
    if (co_await eventually([&] { return controller->expanded(); })) {
        std::printf("expanded %d\n", controller->panel()->geometry().height());
    } else {
        fail("resting on the island did not open it");
    }
    xdotool({"click", "1"});
    if (!co_await eventually([&] { return uploadsShown == 1; })) {
        fail("a click on the island did not open the uploads");
    }
    std::printf("uploads %d\n", uploadsShown);
    if (!controller->expanded() && controller->panel()->geometry().height() == 32) {
        std::printf("collapsed\n");
    }
    co_await ContinuousClock::shared().sleep(100ms);
    if (focusedWindow() == keeperID && keeper.isActiveWindow() &&
        QGuiApplication::focusWindow() == keeper.windowHandle()) {
        std::printf("focus kept\n");
    } else {
        fail("the click took the focus from the test window");
    }

    source.observed.set(completed());
    co_await ContinuousClock::shared().sleep(150ms);
    if (controller->panel() && controller->panel()->isVisible() && controller->summary() &&
        controller->summary()->phase == UploadIslandModel::Phase::completed) {
        std::printf("completion shown\n");
    }
    QPointer<QWidget> panel = controller->panel();
    controller->stop();
    source.observed.set(running());
    co_await ContinuousClock::shared().sleep(300ms);
    bool anyIsland = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        anyIsland = anyIsland || (window->objectName() == "KorvaneUploadIslandPanel" && window->isVisible());
    }
    if (panel.isNull() && !controller->panel() && !anyIsland) {
        std::printf("stopped none\n");
    } else {
        fail("something of the island stayed after stop");
    }
    std::printf("done\n");
    std::fflush(stdout);
    app.exit(failures ? 1 : 0);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QtMainExecutor executor;
    ScopedMainExecutor main(executor);
    Task<void> task = spawn(GuiThread::executor(), [&app]() -> Async<void> { co_await script(app); });
    return app.exec();
}
