/*
 * Runs the tray icon and its menu. Installing draws the icon, attaches the menu and starts an
 * observing loop that refreshes the menu when the uploads change; a status from the menu becomes
 * the icon's tooltip. Clicks on the icon either open the uploads or pop up the same menu at the
 * pointer.
 */
#include "KorvaneMacApp/Surfaces/StatusItemController.h"

#include "Concurrency/ContinuousClock.h"
#include "KorvaneMacApp/Kit/ChromeLabels.h"
#include "KorvaneMacApp/Uploads/UploadsSource.h"
#include "UI/Image.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPalette>
#include <QPixmap>

namespace korvane {

std::shared_ptr<StatusItemController> StatusItemController::make(MenuBarMenu::Hooks hooks, Clock& clock) {
    return std::make_shared<StatusItemController>(std::move(hooks), clock);
}

std::shared_ptr<StatusItemController> StatusItemController::make(MenuBarMenu::Hooks hooks) {
    return make(std::move(hooks), ContinuousClock::shared());
}

// The hooks are both copied and moved here, and members initialise in declaration order, so hooks_
// has to be declared ahead of menu_ or it would copy an emptied value.
StatusItemController::StatusItemController(MenuBarMenu::Hooks hooks, Clock& clock)
    : hooks_(hooks)
    , tray_(std::make_unique<QSystemTrayIcon>())
    , menu_(MenuBarMenu::make(std::move(hooks), clock)) {}

StatusItemController::~StatusItemController() {
    tray_->hide();
}

void StatusItemController::install() {
    // The arrow is a template drawn in the panel's text colour, at twice its size for sharp
    // trays.
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    const QImage image = uploadArrowImage(QSizeF(18, 18), 2.4).render(2, ink);
    tray_->setIcon(QIcon(QPixmap::fromImage(image)));
    tray_->setToolTip(QStringLiteral("Korvane"));
    tray_->setContextMenu(&menu_->menu());

    // The callbacks are kept by this object's own members, so a strong pointer in them would keep
    // it alive for good. weak_from_this needs a shared owner, hence make() and no install from the
    // constructor.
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
        // The values read are dropped; the reads themselves are what make the loop run again on a
        // change.
        readUploads(self->hooks_.source);
        self->menu_->refresh();
    });
}

void StatusItemController::setVisible(bool visible) {
    if (tray_->isVisible() != visible)
        tray_->setVisible(visible);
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
