#pragma once

#include "KorvaneApp/Runtime/SidebarItem.h"

namespace korvane {

class ErrorReporter;

// What the screens ask of the application controller: its error centre, and the main window's
// selection, which the window's screen host follows. GUI thread only.
class AppControlling {
public:
    virtual ~AppControlling() = default;
    virtual ErrorReporter& errors() = 0;
    virtual SidebarItem selection() const = 0;
    // Switches the main window to that screen.
    virtual void setSelection(SidebarItem item) = 0;
};

} // namespace korvane
