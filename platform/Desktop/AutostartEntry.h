#pragma once

namespace korvane {

// A registration that opens the application when the user logs in.
class AutostartEntry {
public:
    virtual ~AutostartEntry() = default;
    // Whether the application is registered to open at login, as the system sees it now.
    virtual bool isEnabled() const = 0;
    // Registers or unregisters; throws the system's error when that fails.
    virtual void setEnabled(bool enabled) = 0;
};

} // namespace korvane
