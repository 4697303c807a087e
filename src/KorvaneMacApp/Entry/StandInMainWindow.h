#pragma once

#include "KorvaneMacApp/Runtime/Observing.h"

#include <memory>

class QLabel;
class QMainWindow;

namespace korvane {

class AppController;

// TEMPORARY: stands in for the shell's main window controller, with its interface, until the
// application is built over it. It shows which phase the controller is in and, signed in, the
// selected screen's title, as the window title too; closing it hides it.
class StandInMainWindowController {
public:
    explicit StandInMainWindowController(std::shared_ptr<AppController> app);
    ~StandInMainWindowController();
    StandInMainWindowController(const StandInMainWindowController&) = delete;
    StandInMainWindowController& operator=(const StandInMainWindowController&) = delete;

    QMainWindow* window() const { return window_.get(); }
    void showWindow();

private:
    std::shared_ptr<AppController> app_;
    std::unique_ptr<QMainWindow> window_;
    QLabel* phase_ = nullptr;
    Observing binding_;
};

} // namespace korvane
