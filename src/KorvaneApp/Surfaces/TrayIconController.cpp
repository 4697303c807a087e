#include "KorvaneApp/Surfaces/TrayIconController.h"

#include "Concurrency/ContinuousClock.h"
#include "Desktop/StatusNotifierItem.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Uploads/LauncherProgress.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneUploadText/UploadText.h"
#include "UI/DynamicColor.h"
#include "UI/Image.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace korvane {

std::shared_ptr<TrayIconController> TrayIconController::make(TrayMenu::Hooks hooks, Clock& clock) {
    return std::make_shared<TrayIconController>(std::move(hooks), clock);
}

std::shared_ptr<TrayIconController> TrayIconController::make(TrayMenu::Hooks hooks) {
    return make(std::move(hooks), ContinuousClock::shared());
}

TrayIconController::TrayIconController(TrayMenu::Hooks hooks, Clock& clock)
    : hooks_(hooks)
    , tray_(std::make_unique<QSystemTrayIcon>())
    , menu_(TrayMenu::make(std::move(hooks), clock)) {
    // Ended last: the icon leaves the tray and the panel once nothing can reach them any more.
    lifetime_.add([this] {
        tray_->hide();
        item_.reset();
    });
}

TrayIconController::~TrayIconController() = default;

QColor TrayIconController::panelInk(const QImage& around, AppearanceName desktop) {
    bool dark = DynamicColor::isDark(desktop);
    if (!around.isNull() && around.width() > 0 && around.height() > 0) {
        // The median lightness, so that a neighbouring icon or two do not decide it.
        std::vector<int> lightness;
        const QImage image = around.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                lightness.push_back(QColor(image.pixel(x, y)).lightness());
            }
        }
        std::nth_element(lightness.begin(),
                         lightness.begin() + static_cast<std::ptrdiff_t>(lightness.size() / 2),
                         lightness.end());
        dark = lightness[lightness.size() / 2] < 128;
    }
    return dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1f, 0x1f, 0x1f);
}

QImage TrayIconController::iconImage(const QColor& ink, bool paused) {
    // At twice its size for sharp trays.
    if (!paused) {
        return uploadArrowImage(QSizeF(18, 18), 2.4).render(2, ink);
    }
    // Held: the arrow greyed, and the pause bars in full ink over its lower right corner, on a
    // clear patch so that they read apart from it.
    QColor faded = ink;
    faded.setAlphaF(0.45);
    QImage image = uploadArrowImage(QSizeF(18, 18), 2.4).render(2, faded);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter draws in the picture's own points, which are 18 across.
    const double scale = image.width() / image.devicePixelRatio() / 18.0;
    painter.scale(scale, scale);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(QRectF(10, 9, 8, 9), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(11.5, 10.5, 2.2, 7), 0.8, 0.8);
    painter.drawRoundedRect(QRectF(15.3, 10.5, 2.2, 7), 0.8, 0.8);
    painter.end();
    return image;
}

std::vector<Desktop::TrayMenuEntry> TrayIconController::menuEntries(const QMenu& menu) {
    std::vector<Desktop::TrayMenuEntry> entries;
    for (const QAction* action : menu.actions()) {
        Desktop::TrayMenuEntry entry;
        entry.visible = action->isVisible();
        if (action->isSeparator()) {
            entry.separator = true;
            entries.push_back(std::move(entry));
            continue;
        }
        // The menu's own texts carry no mnemonics; a doubled ampersand is one of the text.
        entry.label = action->text().replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString();
        entry.enabled = action->isEnabled();
        if (action->isCheckable()) {
            entry.toggle = Desktop::TrayMenuEntry::Toggle::checkmark;
            entry.checked = action->isChecked();
        }
        if (const QMenu* submenu = action->menu()) {
            entry.children = menuEntries(*submenu);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

// What the screen shows in a band just outside the icon: the panel around it. Null where the
// tray does not say where the icon is or the screen cannot be read (Wayland).
QImage aroundIcon(const QSystemTrayIcon& tray) {
    const QRect icon = tray.geometry();
    if (!icon.isValid() || !tray.isVisible()) {
        return {};
    }
    QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (!screen) {
        return {};
    }
    constexpr int band = 3;
    const QRect outer = icon.adjusted(-band, -band, band, band);
    const QImage shot = screen
                            ->grabWindow(0, outer.x() - screen->geometry().x(),
                                         outer.y() - screen->geometry().y(), outer.width(), outer.height())
                            .toImage();
    if (shot.isNull()) {
        return {};
    }
    // The band only: the icon's own pixels are not the panel.
    QImage ring(2 * outer.width() + 2 * icon.height(), band, QImage::Format_RGB32);
    int column = 0;
    for (int y = 0; y < band; ++y) {
        column = 0;
        for (int x = 0; x < outer.width(); ++x) {
            ring.setPixel(column++, y, shot.pixel(x, y));
            ring.setPixel(column++, y, shot.pixel(x, outer.height() - 1 - y));
        }
        for (int x = band; x < band + icon.height(); ++x) {
            ring.setPixel(column++, y, shot.pixel(y, x));
            ring.setPixel(column++, y, shot.pixel(outer.width() - 1 - y, x));
        }
    }
    return ring;
}

} // namespace

namespace {

// The picture as a panel's item carries it: ARGB32 in network byte order.
Desktop::TrayPixmap trayPixmap(const QImage& picture, int size) {
    const QImage image = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    Desktop::TrayPixmap pixmap{image.width(), image.height(), {}};
    pixmap.argb.reserve(static_cast<std::size_t>(image.width() * image.height() * 4));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            for (int byte : {qAlpha(pixel), qRed(pixel), qGreen(pixel), qBlue(pixel)}) {
                pixmap.argb.push_back(static_cast<std::uint8_t>(byte));
            }
        }
    }
    return pixmap;
}

} // namespace

void TrayIconController::tint() {
    // Qt's tray icon on the panel it sits on; a panel's own item cannot be looked at, so the
    // desktop's appearance stands for its panel.
    const QColor ink = panelInk(aroundIcon(*tray_), Appearance::system());
    const QColor itemInk = panelInk(QImage(), Appearance::system());
    if (ink == ink_ && itemInk == panelItemInk_ && drawnPaused_ == paused_) {
        return;
    }
    ink_ = ink;
    panelItemInk_ = itemInk;
    drawnPaused_ = paused_;
    tray_->setIcon(QIcon(QPixmap::fromImage(iconImage(ink, paused_))));
    if (item_) {
        const QImage picture = iconImage(itemInk, paused_);
        std::vector<Desktop::TrayPixmap> sizes;
        for (int size : {16, 22, 24, 32, 44}) {
            sizes.push_back(trayPixmap(picture, size));
        }
        item_->setIcon(std::move(sizes));
    }
}

void TrayIconController::showWhereShown() {
    const bool fallback = visible_ && item_ && item_->watcherRunning() == false;
    if (tray_->isVisible() != fallback) {
        tray_->setVisible(fallback);
    }
    if (fallback) {
        scheduleTint();
    }
}

void TrayIconController::choose(const std::vector<int>& path) {
    const QMenu* level = &menu_->menu();
    for (std::size_t depth = 0; depth < path.size() && level; ++depth) {
        const QList<QAction*> actions = level->actions();
        if (path[depth] < 0 || path[depth] >= actions.size()) {
            return;
        }
        QAction* action = actions[path[depth]];
        if (depth + 1 == path.size()) {
            if (action->isEnabled()) {
                action->trigger();
            }
            return;
        }
        level = action->menu();
    }
}

void TrayIconController::publishMenu() {
    if (item_) {
        item_->setMenu(menuEntries(menu_->menu()));
    }
}

void TrayIconController::scheduleTint() {
    for (int delay : {250, 1000}) {
        // The icon is this controller's own: a timer of a controller gone has gone with it.
        QTimer::singleShot(delay, tray_.get(), [this] { tint(); });
    }
}

void TrayIconController::install() {
    // The panel's item is dropped when the lifetime ends, before anything else of this goes.
    Desktop::StatusNotifierItem::Hooks itemHooks;
    itemHooks.activate = [this](int, int) { activated(QSystemTrayIcon::Trigger); };
    itemHooks.secondaryActivate = [this](int, int) { activated(QSystemTrayIcon::DoubleClick); };
    itemHooks.chosen = [this](const std::vector<int>& path) { choose(path); };
    // The panel draws the menu; it stays still for as long as the panel shows it.
    itemHooks.menuOpened = [this] { menu_->menuAboutToShow(); };
    itemHooks.menuClosed = [this] { menu_->menuClosed(); };
    itemHooks.watcherChanged = [this](bool) { showWhereShown(); };
    item_ = std::make_unique<Desktop::StatusNotifierItem>("korvane", "Korvane", std::move(itemHooks));
    item_->setToolTip("Korvane", "Korvane");
    item_->setVisible(visible_);
    menu_->onBuilt.subscribe(lifetime_, [this] { publishMenu(); });
    publishMenu();
    // The panel is not the application's window: its colour decides, or the desktop's
    // appearance where the panel cannot be seen, never the application's own appearance.
    tint();
    lifetime_.own(std::make_unique<Appearance::Observation>(Appearance::observe([this] { tint(); })));
    tray_->setToolTip(QStringLiteral("Korvane"));
    tray_->setContextMenu(&menu_->menu());

    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) { activated(reason); });
    menu_->onStatus.subscribe(lifetime_, [this](const std::string& title, const std::string& tooltip) {
        tray_->setToolTip(QString::fromStdString(tooltip));
        item_->setToolTip("Korvane", tooltip);
        item_->setLabel(title, title.empty() ? std::string() : std::string(titleGuide));
    });
    lifetime_.own(std::make_unique<Observing>([this] {
        readUploads(hooks_.source);
        UploadsSource* source = hooks_.source ? hooks_.source() : nullptr;
        // Held: the presenter's bar is the muted one.
        const bool paused =
            source &&
            LauncherProgress::make(source->state(), source->review(), true, UploadText::locale()).muted;
        if (paused != paused_) {
            paused_ = paused;
            tint();
        }
        menu_->refresh();
    }));
}

void TrayIconController::setVisible(bool visible) {
    visible_ = visible;
    if (item_) {
        item_->setVisible(visible);
    }
    showWhereShown();
}

bool TrayIconController::isVisible() const {
    return visible_;
}

void TrayIconController::activated(QSystemTrayIcon::ActivationReason reason) {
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
