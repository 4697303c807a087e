#pragma once

#include <memory>

class QWidget;

namespace korvane {

class AppController;

// The settings window as the application delegate shows it.
class SettingsWindow {
public:
    virtual ~SettingsWindow() = default;
    virtual QWidget* window() = 0;
    // Shows the pane at this index (1 is the uploads pane).
    virtual void selectTab(int index) = 0;
};

// The one place the application makes its settings window; made on first use and kept.
std::unique_ptr<SettingsWindow> makeSettingsWindow(std::shared_ptr<AppController> app);

} // namespace korvane
