#pragma once

#include "Concurrency/Clock.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Surfaces/MenuBarMenu.h"
#include "UI/Appearance.h"

#include <QColor>
#include <QImage>
#include <QSystemTrayIcon>
#include <memory>
#include <optional>

namespace korvane {

// The application's tray icon (a StatusNotifierItem where the desktop has a tray): the upload
// arrow with the uploads' tooltip and the upload menu. A tray has no room for a title beside the
// icon, so the percentage the model gives as title is not shown; the tooltip carries the status.
// A click pops the menu, a double click opens the uploads screen. Hiding the icon keeps the same
// icon and menu for when it is shown again. Main actor only.
class StatusItemController : public std::enable_shared_from_this<StatusItemController> {
public:
    static std::shared_ptr<StatusItemController> make(MenuBarMenu::Hooks hooks, Clock& clock);
    static std::shared_ptr<StatusItemController> make(MenuBarMenu::Hooks hooks);
    StatusItemController(MenuBarMenu::Hooks hooks, Clock& clock);
    ~StatusItemController();

    // Draws the icon, wires the clicks and begins following the uploads. Once.
    void install();
    // The "show in the tray" switch; the icon stays installed while hidden.
    void setVisible(bool visible);
    bool isVisible() const;

    QSystemTrayIcon& trayIcon() const { return *tray_; }
    MenuBarMenu& menu() const { return *menu_; }

    // What a click on the icon does.
    void activated(QSystemTrayIcon::ActivationReason reason);

    // The arrow's colour for a panel: light on a dark panel, dark on a light one. `around` is
    // what the screen shows just outside the icon (the panel itself), null where the screen
    // cannot be read; then the desktop's appearance stands for the panel's.
    static QColor panelInk(const QImage& around, AppearanceName desktop);
    // The icon's picture in that colour.
    static QImage iconImage(const QColor& ink);
    // Draws the icon again in the colour for the panel now, when that colour changed.
    void tint();

private:
    // The tray places the icon a moment after it is shown; the panel is read once it has.
    void scheduleTint();

    MenuBarMenu::Hooks hooks_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::shared_ptr<MenuBarMenu> menu_;
    std::optional<Observing> observing_;
    Appearance::Observation appearance_;
    QColor ink_;
};

} // namespace korvane
