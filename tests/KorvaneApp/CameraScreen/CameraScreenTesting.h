#pragma once

#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Appearance.h"
#include "testing/qt/WidgetsOfType.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace korvane::testing {

// The window's ground under a page, as the screen's root paints it.
class CameraGround : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Brand::background().resolve(this));
    }
};

// Saves a picture of `view` in `appearance` under the test binary's folder, for looking at, and
// checks that its bottom left corner took the appearance.
inline void saveCameraPicture(QWidget* view, const char* name, AppearanceName appearance) {
    Appearance::set(view, appearance);
    // The program gives the stock controls the palette of its appearance.
    view->setPalette(applicationPalette(appearance));
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        if (view->layout()) {
            view->layout()->activate();
        }
    }
    const QImage image = view->grab().toImage();
    ASSERT_TRUE(image.save(QDir(QStringLiteral(KORVANE_TEST_BINARY_DIR)).filePath(QString::fromLatin1(name))))
        << name;
    const bool darkBackground = image.pixelColor(4, image.height() - 4).lightness() < 128;
    EXPECT_EQ(darkBackground, appearance == AppearanceName::dark) << name;
}

} // namespace korvane::testing
