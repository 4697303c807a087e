#pragma once

#include "UI/Appearance.h"

#include <optional>

class QWidget;

namespace korvane {

// The part of the main window that a full-window stage folds away: the sidebar. The window's
// split implements it; the stage finds it among the screen's ancestors.
class StageSidebarHost {
public:
    virtual ~StageSidebarHost() = default;
    virtual bool stageSidebarCollapsed() const = 0;
    virtual void setStageSidebarCollapsed(bool collapsed, bool animated) = 0;
};

// Turns the window dark and folds the sidebar away while a stage (the photo viewer, the video
// player) covers a screen, and puts both back afterwards. Entering twice saves once, restoring
// twice restores once, so screens may call it on every appearance and disappearance.
class StageWindowChrome {
public:
    void enter(QWidget* screen);
    void restore(QWidget* screen);

    const std::optional<bool>& sidebarWasCollapsed() const { return sidebarWasCollapsed_; }
    // Outer: whether anything is saved; inner: the window's own appearance then (none: it followed
    // the application).
    const std::optional<std::optional<AppearanceName>>& savedAppearance() const { return savedAppearance_; }

    static StageSidebarHost* findSidebar(QWidget* screen);

private:
    std::optional<bool> sidebarWasCollapsed_;
    std::optional<std::optional<AppearanceName>> savedAppearance_;
};

} // namespace korvane
