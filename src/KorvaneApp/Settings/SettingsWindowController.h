#pragma once

#include <QPainterPath>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

class QAbstractButton;
class QStackedWidget;

namespace korvane {

class SettingsHost;
class SettingsPage;
class UpdateController;

// The settings window: a fixed-size window with five tabs (General, Uploads, "Tobrin & AI",
// Account, Advanced) over one pane each. It takes the selected pane's title and the pane's size,
// growing and shrinking downward from a top edge that stays put, no taller than the screen's
// usable area below it (a taller pane scrolls); it keeps its position under "KorvaneSettings", and
// lives, hidden when closed, until the process ends.
class SettingsWindowController {
public:
    static constexpr const char* autosaveName = "KorvaneSettings";
    static constexpr std::array<const char*, 5> tabLabels{"General", "Uploads", "Tobrin & AI", "Account",
                                                          "Advanced"};

    explicit SettingsWindowController(std::shared_ptr<SettingsHost> host,
                                      std::shared_ptr<UpdateController> updates = nullptr);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    QWidget* window() const;
    // Shows the window, raises it and activates it.
    void showWindow();
    void selectTab(int index);
    int selectedTab() const;
    SettingsPage* pane(int index) const;
    QAbstractButton* tabButton(int index) const;

    // The tab icons' paths on their 24-point grid; filled paths are marked.
    struct IconPath {
        QPainterPath path;
        bool filled = false;
    };
    static std::vector<IconPath> iconPaths(int index);
    // Draws the icon in black on a transparent square of that size.
    static QImage iconImage(int index, int size, double devicePixelRatio);
    // The arc step of the icons: a circular arc from the current point to `to` with radius at
    // least `radius`, turning counter-clockwise in the path's coordinates.
    static void arcTo(QPainterPath& path, QPointF to, double radius);

private:
    class Window;
    std::unique_ptr<Window> window_;
};

} // namespace korvane
