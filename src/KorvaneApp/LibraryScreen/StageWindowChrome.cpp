/*
 * Darkens a screen's window and collapses its sidebar while the stage is up, then puts both back.
 * enter() saves the earlier state in two optionals, and restore() uses and empties them, so a
 * repeated call to either does not disturb what was saved.
 */
#include "KorvaneApp/LibraryScreen/StageWindowChrome.h"

#include "UI/Animation.h"

#include <QWidget>
#include <utility>

namespace korvane {

StageSidebarHost* StageWindowChrome::findSidebar(QWidget* screen) {
    for (QWidget* at = screen ? screen->parentWidget() : nullptr; at; at = at->parentWidget()) {
        if (auto* host = dynamic_cast<StageSidebarHost*>(at)) {
            return host;
        }
    }
    return nullptr;
}

void StageWindowChrome::enter(QWidget* screen) {
    if (!screen || !isInWindow(screen)) {
        return;
    }
    QWidget* window = screen->window();
    // Saving only once matters: a second enter() would otherwise record dark as the appearance to
    // return to.
    if (!savedAppearance_) {
        savedAppearance_ = Appearance::of(window);
        Appearance::set(window, AppearanceName::dark);
    }
    if (!sidebarWasCollapsed_) {
        if (StageSidebarHost* sidebar = findSidebar(screen)) {
            sidebarWasCollapsed_ = sidebar->stageSidebarCollapsed();
            if (!*sidebarWasCollapsed_) {
                sidebar->setStageSidebarCollapsed(true, !AccessibilitySettings::reduceMotion());
            }
        }
    }
}

void StageWindowChrome::restore(QWidget* screen) {
    if (savedAppearance_) {
        if (screen) {
            Appearance::set(screen->window(), *savedAppearance_);
        }
        savedAppearance_.reset();
    }
    if (sidebarWasCollapsed_) {
        const bool was = *std::exchange(sidebarWasCollapsed_, std::nullopt);
        if (StageSidebarHost* sidebar = findSidebar(screen)) {
            // A sidebar already in its earlier state, perhaps because the user reopened it, is
            // left alone.
            if (sidebar->stageSidebarCollapsed() != was) {
                sidebar->setStageSidebarCollapsed(was, motionAllowed(screen));
            }
        }
    }
}

} // namespace korvane
