#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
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

double switchTestLuminance(QColor colour) {
    auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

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
    for (const Case& c : {Case{AppearanceName::light, 0xFFFFFF}, Case{AppearanceName::light, 0xF5F5F5},
                          Case{AppearanceName::dark, 0x111111}, Case{AppearanceName::dark, 0x1A1A1A}}) {
        for (bool on : {false, true}) {
            QWidget host;
            Appearance::set(&host, c.appearance);
            host.resize(40, 26);
            QPalette palette = host.palette();
            palette.setColor(QPalette::Window, QColor(c.background));
            host.setPalette(palette);
            host.setAutoFillBackground(true);
            auto* control = new SwitchButton("Switch", nullptr, &host);
            control->setOn(on);
            control->setGeometry(QRect(QPoint(4, 4), control->sizeHint()));
            const QImage enabled = host.grab().toImage();
            control->setEnabled(false);
            const QImage disabled = host.grab().toImage();
            if (const char* folder = std::getenv("KORVANE_SWITCH_SHOTS"); folder && *folder) {
                QImage pair(80, 26, QImage::Format_ARGB32);
                QPainter painter(&pair);
                painter.drawImage(0, 0, enabled);
                painter.drawImage(40, 0, disabled);
                painter.end();
                pair.scaled(320, 104).save(QString("%1/switch-%2-%3-%4.png")
                                               .arg(folder, Brand::isDark(c.appearance) ? "dark" : "light",
                                                    QColor(c.background).name().mid(1), on ? "on" : "off"));
            }
            double strongest = 1;
            for (int y = 0; y < disabled.height(); ++y) {
                for (int x = 0; x < disabled.width(); ++x) {
                    strongest = std::max(strongest,
                                         switchTestContrast(disabled.pixelColor(x, y), QColor(c.background)));
                }
            }
            const std::string name = std::string(Brand::isDark(c.appearance) ? "dark" : "light") + " on #" +
                                     QColor(c.background).name().toStdString() + (on ? ", on" : ", off");
            EXPECT_GE(strongest, 1.4) << name;
            EXPECT_NE(enabled, disabled) << name;
        }
    }
}

// A disabled switch is dimmed, light or dark, on or off: set beside the enabled switch in the same
// state, a good part of its pixels (the track, the knob) is clearly unlike the enabled one's, so
// that a disabled switch that is off is never taken for an enabled one that is off. Pictures of
// each pair are kept for a look.
TEST_F(Switches, ADisabledSwitchIsDimmedBesideTheEnabledOneInTheSameState) {
    struct Case {
        AppearanceName appearance;
        QRgb card;
    };
    for (const Case& c : {Case{AppearanceName::light, 0xFFFFFF}, Case{AppearanceName::dark, 0x1A1A1A}}) {
        for (bool on : {false, true}) {
            QWidget host;
            Appearance::set(&host, c.appearance);
            host.resize(84, 26);
            QPalette palette = host.palette();
            palette.setColor(QPalette::Window, QColor(c.card));
            host.setPalette(palette);
            host.setAutoFillBackground(true);
            auto* enabled = new SwitchButton("Enabled", nullptr, &host);
            auto* disabled = new SwitchButton("Disabled", nullptr, &host);
            for (SwitchButton* control : {enabled, disabled}) {
                control->setOn(on);
                control->resize(control->sizeHint());
            }
            enabled->move(8, 4);
            disabled->move(44, 4);
            disabled->setEnabled(false);
            const QImage pair = host.grab().toImage();
            const std::string name =
                std::string(Brand::isDark(c.appearance) ? "dark" : "light") + (on ? "-on" : "-off");
            ASSERT_TRUE(pair.scaled(336, 104).save(QString::fromStdString(
                std::string(KORVANE_TEST_BINARY_DIR) + "/switch-enabled-disabled-" + name + ".png")));
            int unlike = 0;
            int total = 0;
            for (int y = 0; y < enabled->height(); ++y) {
                for (int x = 0; x < enabled->width(); ++x) {
                    const QColor a = pair.pixelColor(enabled->x() + x, enabled->y() + y);
                    const QColor b = pair.pixelColor(disabled->x() + x, disabled->y() + y);
                    ++total;
                    unlike += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                  std::abs(a.blue() - b.blue()) >
                              3 * 24;
                }
            }
            EXPECT_GE(unlike * 5, total) << name << ": " << unlike << " of " << total << " pixels differ";
        }
    }
}
