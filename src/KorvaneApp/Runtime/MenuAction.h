#pragma once

#include <QAction>
#include <functional>

namespace korvane {

// A menu item whose action is a closure, so menus are built from closures. It is its own target
// and enabled from the start; choosing it runs `run` on the GUI thread.
class MenuAction : public QAction {
public:
    // `keyEquivalent` is the key used with Ctrl; empty for no shortcut.
    MenuAction(const QString& title, const QString& keyEquivalent, std::function<void()> run,
               QObject* parent = nullptr);

    void fire();

private:
    std::function<void()> run_;
};

} // namespace korvane
