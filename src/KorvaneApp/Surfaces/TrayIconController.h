#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Surfaces/TrayMenu.h"
#include "UI/Appearance.h"

#include <QColor>
#include <QImage>
#include <QSystemTrayIcon>
#include <memory>
#include <vector>

class QMenu;

namespace korvane::Desktop {
class StatusNotifierItem;
struct TrayMenuEntry;
} // namespace korvane::Desktop

namespace korvane {

// The application's tray icon: the upload arrow with the uploads' title beside it, their tooltip
// and the upload menu, drawn paused (greyed, with the pause bars) while the upload is held. Where
// the desktop's panel takes StatusNotifierItems, the icon is one of its own, with the title as the
// indicator label panels of that kind show beside the icon and the menu exported for the panel to
// draw; elsewhere it is Qt's tray icon (an XEmbed tray), which has no room for a title, so the
// tooltip carries the status there. A click pops the menu, a double click (the middle button on a
// panel's item) opens the uploads screen. Hiding the icon keeps the same icon and menu for when it
// is shown again. GUI thread only.
class TrayIconController {
public:
    static std::shared_ptr<TrayIconController> make(TrayMenu::Hooks hooks, Clock& clock);
    static std::shared_ptr<TrayIconController> make(TrayMenu::Hooks hooks);
    TrayIconController(TrayMenu::Hooks hooks, Clock& clock);
    ~TrayIconController();

    // Draws the icon, wires the clicks and begins following the uploads. Once.
    void install();
    // The "show in the tray" switch; the icon stays installed while hidden.
    void setVisible(bool visible);
    bool isVisible() const;

    QSystemTrayIcon& trayIcon() const { return *tray_; }
    Desktop::StatusNotifierItem& panelItem() const { return *item_; }
    TrayMenu& menu() const { return *menu_; }
    // Whether the upload is held, as the icon shows it.
    bool paused() const { return paused_; }

    // What a click on the icon does.
    void activated(QSystemTrayIcon::ActivationReason reason);

    // The arrow's colour for a panel: light on a dark panel, dark on a light one. `around` is
    // what the screen shows just outside the icon (the panel itself), null where the screen
    // cannot be read; then the desktop's appearance stands for the panel's.
    static QColor panelInk(const QImage& around, AppearanceName desktop);
    // The icon's picture in that colour, greyed with the pause bars while the upload is held.
    static QImage iconImage(const QColor& ink, bool paused = false);
    // The menu as a panel draws it.
    static std::vector<Desktop::TrayMenuEntry> menuEntries(const QMenu& menu);
    // The longest the title beside the icon is, for the panel to keep its width steady.
    static constexpr const char* titleGuide = "100%";
    // Draws the icon again in the colour for the panel now, when that colour changed.
    void tint();

private:
    // The tray places the icon a moment after it is shown; the panel is read once it has.
    void scheduleTint();
    // Qt's tray icon only where no panel takes the item of its own: never both.
    void showWhereShown();
    void choose(const std::vector<int>& path);
    void publishMenu();

    TrayMenu::Hooks hooks_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::shared_ptr<TrayMenu> menu_;
    std::unique_ptr<Desktop::StatusNotifierItem> item_;
    QColor ink_;
    QColor panelItemInk_;
    bool visible_ = false;
    bool paused_ = false;
    bool drawnPaused_ = false;
    Lifetime lifetime_;
};

} // namespace korvane
