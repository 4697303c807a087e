/*
 * Draws a switch on a flat background, once enabled and once disabled, and judges the two pictures
 * by their pixels. The helpers turn a colour into a luminance and two luminances into a contrast
 * ratio; the test takes the highest ratio between a disabled pixel and the background. Both
 * pictures come from the same host, so only the enabled state differs between them.
 */
#include "KorvaneApp/Kit/Brand.h"
#include "KorvaneApp/Kit/KitTesting.h"
#include "KorvaneApp/Kit/SwitchButton.h"
#include "UI/Appearance.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Undoes the sRGB curve for each channel before weighting, because the weights apply to linear
// light. They add up to 1, so black gives 0 and white gives 1.
double switchTestLuminance(QColor colour) {
    auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The order of the colours does not matter. Equal colours give 1, and black on white gives 1.05 /
// 0.05 = 21; the added 0.05 also keeps the divisor above zero.
double switchTestContrast(QColor a, QColor b) {
    const double la = switchTestLuminance(a);
    const double lb = switchTestLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

using Switches = KitFixture;

} // namespace

// A disabled switch stays in sight on the cards and windows it sits on, on or off, light or dark:
// some part of it (track, edge or knob) stands clearly apart from the background, and it still
// looks unlike the enabled switch.
TEST_F(Switches, ADisabledSwitchStaysVisibleOnItsBackground) {
    struct Case {
        AppearanceName appearance;
        QRgb background;
    };
    // The values carry no alpha, which is fine because QColor built from a QRgb ignores it and is
    // opaque.
    for (const Case& c :
         {Case{AppearanceName::aqua, 0xFFFFFF}, Case{AppearanceName::aqua, 0xF5F5F5},
          Case{AppearanceName::darkAqua, 0x111111}, Case{AppearanceName::darkAqua, 0x1A1A1A}}) {
        for (bool on : {false, true}) {
            QWidget host;
            Appearance::set(&host, c.appearance);
            host.resize(40, 26);
            // Read after the appearance is set, so only the window colour departs from the host's
            // palette.
            QPalette palette = host.palette();
            palette.setColor(QPalette::Window, QColor(c.background));
            host.setPalette(palette);
            host.setAutoFillBackground(true);
            auto* control = new SwitchButton("Switch", nullptr, &host);
            control->setOn(on);
            control->setGeometry(QRect(QPoint(4, 4), control->sizeHint()));
            // Must be taken before the switch is disabled, as it is the reference for the last
            // check.
            const QImage enabled = host.grab().toImage();
            control->setEnabled(false);
            const QImage disabled = host.grab().toImage();
            // Pictures are written only when the variable names a folder. It must already exist,
            // since QImage::save does not create one.
            if (const char* folder = std::getenv("KORVANE_SWITCH_SHOTS"); folder && *folder) {
                QImage pair(80, 26, QImage::Format_ARGB32);
                QPainter painter(&pair);
                painter.drawImage(0, 0, enabled);
                painter.drawImage(40, 0, disabled);
                painter.end();
                // Enlarges the 80 by 26 pair four times. mid(1) drops the # from the colour's
                // name.
                pair.scaled(320, 104).save(QString("%1/switch-%2-%3-%4.png")
                                               .arg(folder, Brand::isDark(c.appearance) ? "dark" : "light",
                                                    QColor(c.background).name().mid(1), on ? "on" : "off"));
            }
            // 1 is the lowest possible ratio, so a switch that vanished into the background would
            // leave it there.
            double strongest = 1;
            for (int y = 0; y < disabled.height(); ++y)
                for (int x = 0; x < disabled.width(); ++x)
                    strongest = std::max(strongest,
                                         switchTestContrast(disabled.pixelColor(x, y), QColor(c.background)));
            const std::string name = std::string(Brand::isDark(c.appearance) ? "dark" : "light") + " on #" +
                                     QColor(c.background).name().toStdString() + (on ? ", on" : ", off");
            // On white this needs a pixel of luminance 0.70 or less, as 1.05 / (0.70 + 0.05) =
            // 1.4. One such pixel is enough.
            EXPECT_GE(strongest, 1.4) << name;
            EXPECT_NE(enabled, disabled) << name;
        }
    }
}
