#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::Desktop {

// One entry of a tray item's menu as the desktop's panel draws it (com.canonical.dbusmenu).
struct TrayMenuEntry {
    enum class Toggle { none, checkmark, radio };

    std::string label; // as shown, without mnemonics
    bool enabled = true;
    bool visible = true;
    bool separator = false;
    Toggle toggle = Toggle::none;
    bool checked = false;
    std::vector<TrayMenuEntry> children; // a submenu when not empty

    bool operator==(const TrayMenuEntry&) const = default;
};

// A picture of the icon at one size: ARGB32 pixels in network byte order, row by row.
struct TrayPixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> argb;

    bool operator==(const TrayPixmap&) const = default;
};

// The application's item in the desktop's panel as the StatusNotifierItem protocol has it
// (org.kde.StatusNotifierItem, registered with org.kde.StatusNotifierWatcher on the session bus),
// with its menu exported over com.canonical.dbusmenu, and the indicator label beside the icon
// that panels of the Ayatana kind show (XAyatanaLabel). It appears wherever a watcher runs; while
// none does, `registered()` is false and the caller shows its icon another way. Main thread only
// (the Qt event loop's).
class StatusNotifierItem {
public:
    static constexpr const char* itemPath = "/StatusNotifierItem";
    static constexpr const char* menuPath = "/MenuBar";
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    struct Hooks {
        // The icon was clicked (with the pointer's place on the screen) where the panel does not
        // open the menu on a click itself; the second is the middle button.
        std::function<void(int x, int y)> activate;
        std::function<void(int x, int y)> secondaryActivate;
        // The menu entry at this place in the menu was chosen: its index in `setMenu`'s list, and
        // for a submenu's entry the submenu's index first.
        std::function<void(const std::vector<int>& path)> chosen;
        // The panel opened the menu, and closed it.
        std::function<void()> menuOpened;
        std::function<void()> menuClosed;
        // A watcher took the item, or the one that had it went away.
        std::function<void(bool registered)> registrationChanged;
        // Whether a watcher runs on the session bus: told once it is known (at once without a
        // bus), and whenever one comes or goes, whether the item is shown or not.
        std::function<void(bool running)> watcherChanged;
    };

    // `id` names the application to the panel ("korvane").
    StatusNotifierItem(std::string id, std::string title, Hooks hooks);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Whether a watcher on the session bus shows the item now.
    bool registered() const;
    // Whether a watcher runs; none until that is known.
    std::optional<bool> watcherRunning() const;
    // Shown: the item is on the bus and offered to the watcher (now, and to any watcher that
    // comes later); hidden: it leaves the bus, and the panel drops it.
    void setVisible(bool visible);
    bool visible() const;

    void setIcon(std::vector<TrayPixmap> pixmaps);
    void setToolTip(const std::string& title, const std::string& text);
    // The text beside the icon; `guide` is the longest it is expected to be, for the panel to keep
    // its width steady. Empty shows none.
    void setLabel(const std::string& label, const std::string& guide);
    void setMenu(std::vector<TrayMenuEntry> entries);

    // What the item publishes, as a panel reads it.
    const std::string& label() const;
    const std::vector<TrayMenuEntry>& menu() const;
    // The bus name the item is published under while visible.
    std::string serviceName() const;

    class Object;

private:
    std::unique_ptr<Object> object_;
};

} // namespace korvane::Desktop
