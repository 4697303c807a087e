#pragma once

#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "UI/Appearance.h"
#include "testing/qt/PictureLoads.h"

#include <QApplication>
#include <QDropEvent>
#include <QEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace korvane::testing {

inline std::string brandFontsFolder() {
    return std::string(KORVANE_SOURCE_ROOT) + "/resources/fonts";
}

// A shown, active window in light appearance for the widget under test; the appearance is
// put back afterwards.
struct KitFixture : ::testing::Test {
    QWidget window;

    void SetUp() override {
        Appearance::setSystem(AppearanceName::light);
        Appearance::setApplication(std::nullopt);
        window.resize(400, 200);
    }
    void TearDown() override {
        Appearance::setSystem(AppearanceName::light);
        Appearance::setApplication(std::nullopt);
    }
    void showActive() {
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

// A drag from within the program dropped at `at` in the window, handed to the window as the desktop
// hands it: entered, moved (taken as the entry was), then dropped. Answers whether the drop was taken.
inline bool dropOnWindow(QWidget& window, QPoint at, const QMimeData& data) {
    QWindow* handle = window.windowHandle();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction) {
        move.setDropAction(enter.dropAction());
        move.accept();
    }
    QApplication::sendEvent(handle, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(handle, &leave);
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &drop);
    return drop.isAccepted();
}

// Waits for the run's picture pipeline to have no load left (see testing/qt/PictureLoads.h).
inline bool waitForNoPictureLoads(TestLoop& loop,
                                  const RemoteImagePipeline& pipeline = RemoteImagePipeline::shared(),
                                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return korvane::testing::waitForNoRunningLoads(loop, pipeline, limit);
}

// A gallery page in the brand background, its controls in a column with 24-point margins.
inline std::unique_ptr<SurfaceView> makeGalleryPage(int spacing) {
    auto gallery = std::make_unique<SurfaceView>();
    gallery->setFillColor(Brand::background());
    gallery->setStrokeColor(std::nullopt);
    gallery->setCornerRadius(0);
    auto* layout = new QVBoxLayout(gallery.get());
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(spacing);
    return gallery;
}

inline void sendEnter(QWidget* w, QPointF at = {2, 2}) {
    QEnterEvent e(at, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
}

inline void sendLeave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

inline void sendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton) {
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline QColor rgb(unsigned hex) {
    return QColor::fromRgb((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF);
}

} // namespace korvane::testing
