/*
 * Keeps a tray icon readable on its panel and joins it to the upload menu. A tint samples the
 * screen just outside the icon, picks light or dark ink by median lightness and redraws when the
 * ink differs from the last one. Installing draws first, then connects the clicks, the tooltip and
 * the observation loop that reads the uploads and refreshes the menu. The callbacks hold weak
 * references, so the object must be owned by a shared_ptr before it is installed, which the
 * factories see to.
 */
#include "KorvaneApp/Surfaces/StatusItemController.h"

#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Kit/ChromeLabels.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "UI/DynamicColor.h"
#include "UI/Image.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace korvane {

std::shared_ptr<StatusItemController> StatusItemController::make(MenuBarMenu::Hooks hooks, Clock& clock) {
    return std::make_shared<StatusItemController>(std::move(hooks), clock);
}

std::shared_ptr<StatusItemController> StatusItemController::make(MenuBarMenu::Hooks hooks) {
    return make(std::move(hooks), ContinuousClock::shared());
}

// hooks_ must be initialised before menu_, as it is declared: it copies the hooks that menu_ then
// moves away.
StatusItemController::StatusItemController(MenuBarMenu::Hooks hooks, Clock& clock)
    : hooks_(hooks)
    , tray_(std::make_unique<QSystemTrayIcon>())
    , menu_(MenuBarMenu::make(std::move(hooks), clock)) {}

StatusItemController::~StatusItemController() {
    tray_->hide();
}

QColor StatusItemController::panelInk(const QImage& around, AppearanceName desktop) {
    bool dark = DynamicColor::isDark(desktop);
    if (!around.isNull() && around.width() > 0 && around.height() > 0) {
        // The median lightness, so that a neighbouring icon or two do not decide it.
        std::vector<int> lightness;
        const QImage image = around.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lightness.push_back(QColor(image.pixel(x, y)).lightness());
        std::nth_element(lightness.begin(),
                         lightness.begin() + static_cast<std::ptrdiff_t>(lightness.size() / 2),
                         lightness.end());
        // With 300 samples this is the one at index 150 in sorted order; nth_element settles that
        // place without a full sort. Below 128, the middle of 0 to 255, counts as dark. The size
        // check above keeps the index valid.
        dark = lightness[lightness.size() / 2] < 128;
    }
    return dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1f, 0x1f, 0x1f);
}

QImage StatusItemController::iconImage(const QColor& ink) {
    // At twice its size for sharp trays.
    return uploadArrowImage(QSizeF(18, 18), 2.4).render(2, ink);
}

namespace {

// What the screen shows in a band just outside the icon: the panel around it. Null where the
// tray does not say where the icon is or the screen cannot be read (Wayland).
QImage aroundIcon(const QSystemTrayIcon& tray) {
    const QRect icon = tray.geometry();
    if (!icon.isValid() || !tray.isVisible())
        return {};
    QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (!screen)
        return {};
    constexpr int band = 3;
    const QRect outer = icon.adjusted(-band, -band, band, band);
    // grabWindow takes coordinates relative to the screen while the tray gives global ones, so the
    // screen's origin is subtracted: x 1950 on a screen that starts at 1920 becomes 30.
    const QImage shot = screen
                            ->grabWindow(0, outer.x() - screen->geometry().x(),
                                         outer.y() - screen->geometry().y(), outer.width(), outer.height())
                            .toImage();
    if (shot.isNull())
        return {};
    // The band only: the icon's own pixels are not the panel.
    QImage ring(2 * outer.width() + 2 * icon.height(), band, QImage::Format_RGB32);
    // A 22 by 22 icon has an outer rectangle of 28 by 28 and a ring 2 * 28 + 2 * 22 = 100 wide and
    // 3 high: 300 pixels, exactly the band's area. Each row is filled from column 0.
    int column = 0;
    for (int y = 0; y < band; ++y) {
        column = 0;
        for (int x = 0; x < outer.width(); ++x) {
            ring.setPixel(column++, y, shot.pixel(x, y));
            ring.setPixel(column++, y, shot.pixel(x, outer.height() - 1 - y));
        }
        // The sides start below the top band and stop above the bottom one, so the corners are
        // counted once.
        for (int x = band; x < band + icon.height(); ++x) {
            ring.setPixel(column++, y, shot.pixel(y, x));
            ring.setPixel(column++, y, shot.pixel(outer.width() - 1 - y, x));
        }
    }
    return ring;
}

} // namespace

void StatusItemController::tint() {
    const QColor ink = panelInk(aroundIcon(*tray_), Appearance::system());
    // ink_ starts as an invalid colour, which equals neither ink, so the first call always draws.
    if (ink == ink_)
        return;
    ink_ = ink;
    tray_->setIcon(QIcon(QPixmap::fromImage(iconImage(ink))));
}

void StatusItemController::scheduleTint() {
    // Two tries, as the first may come before the tray has placed the icon; a try that finds the
    // same ink draws nothing.
    for (int delay : {250, 1000}) {
        QTimer::singleShot(delay, tray_.get(), [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->tint();
        });
    }
}

void StatusItemController::install() {
    // The panel is not the application's window: its colour decides, or the desktop's
    // appearance where the panel cannot be seen, never the application's own appearance.
    tint();
    appearance_ = Appearance::observe([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->tint();
    });
    tray_->setToolTip(QStringLiteral("Korvane"));
    tray_->setContextMenu(&menu_->menu());

    std::weak_ptr<StatusItemController> weak = weak_from_this();
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                     [weak](QSystemTrayIcon::ActivationReason reason) {
                         if (auto self = weak.lock())
                             self->activated(reason);
                     });
    menu_->onStatus = [weak](const std::string&, const std::string& tooltip) {
        if (auto self = weak.lock())
            self->tray_->setToolTip(QString::fromStdString(tooltip));
    };
    observing_.emplace([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        readUploads(self->hooks_.source);
        self->menu_->refresh();
    });
}

void StatusItemController::setVisible(bool visible) {
    if (tray_->isVisible() != visible)
        tray_->setVisible(visible);
    // Also when the icon was shown already, so a repeated call looks at the panel again.
    if (visible)
        scheduleTint();
}

bool StatusItemController::isVisible() const {
    return tray_->isVisible();
}

void StatusItemController::activated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        hooks_.openUploads();
        break;
    case QSystemTrayIcon::Trigger:
        menu_->menu().popup(QCursor::pos());
        break;
    default:
        break;
    }
}

} // namespace korvane
