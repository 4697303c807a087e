#pragma once

#include "Desktop/AutostartEntry.h"

#include <filesystem>
#include <optional>

namespace korvane {

// The login item of the desktop: the XDG autostart entry "korvane.desktop". The application opens
// at login while the entry is there, starts this program and is not marked "Hidden=true".
// Enabling writes the entry atomically, disabling removes it. Made without a program (a build
// that is not the installed application, tests), it is never enabled and turning it on does
// nothing.
class SystemAutostartEntry final : public AutostartEntry {
public:
    static constexpr const char* entryName = "korvane.desktop";

    explicit SystemAutostartEntry(std::optional<std::filesystem::path> program,
                                  std::filesystem::path autostartFolder = defaultAutostartFolder());

    // This process's own executable, as the kernel knows it; none when that cannot be read.
    static std::optional<std::filesystem::path> thisProgram();
    // "autostart" in the user's configuration folder.
    static std::filesystem::path defaultAutostartFolder();

    std::filesystem::path entryFile() const { return autostartFolder_ / entryName; }

    bool isEnabled() const override;
    // Throws FileFailure when the entry cannot be written or removed.
    void setEnabled(bool enabled) override;

private:
    std::optional<std::filesystem::path> program_;
    std::filesystem::path autostartFolder_;
};

} // namespace korvane
