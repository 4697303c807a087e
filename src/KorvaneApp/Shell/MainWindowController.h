#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Runtime/Observing.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <memory>
#include <optional>
#include <string>
class QWidget;

namespace korvane {

class AppController;
class KeptWindowFrame;
class RootView;
class WindowChromeController;

// The application's one main window for the life of the process: 1320 × 860 (at least 980 ×
// 680), both lowered where the screen's usable area is smaller, so that the whole window, its
// frame included, always opens on the screen; its frame is kept in the defaults under
// "KorvaneMainWindow" (held to the screen again when restored), closing only hides it. It
// keeps the title, the subtitle and the toolbar in step with the run and the screen, and shows
// the error centre's notices as sheets, one at a time, oldest first. GUI thread only.
class MainWindowController final : public QObject {
public:
    static constexpr const char* autosaveName = "KorvaneMainWindow";
    static constexpr QSize preferredSize{1320, 860};
    static constexpr QSize minimumSize{980, 680};

    explicit MainWindowController(std::shared_ptr<AppController> app);
    ~MainWindowController() override;

    QMainWindow* window() const { return window_; }
    WindowChromeController& chrome() const { return *chrome_; }
    RootView& root() const { return *root_; }
    // Shows the window, raises it and makes it active.
    void showWindow();

    // The controller of the main window that holds the widget, if any.
    static MainWindowController* of(const QWidget* widget);

    void refreshTitle();
    void presentNextNotice();

private:
    class Window;
    void restoreFrame();
    void keepOnScreen();

    std::shared_ptr<AppController> app_;
    std::unique_ptr<WindowChromeController> chrome_;
    QPointer<QMainWindow> window_;
    QPointer<KeptWindowFrame> frame_;
    std::unique_ptr<RootView> root_;
    std::optional<std::string> presentedError_;
    Lifetime lifetime_;
};

} // namespace korvane
