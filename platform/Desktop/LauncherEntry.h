#pragma once

#include <optional>
#include <string>

namespace korvane::Desktop {

// What a launcher or task bar draws on the application's icon: a progress bar (the fraction, 0 to
// 1) and a count. Each is hidden when absent.
struct LauncherEntryState {
    std::optional<double> progress;
    std::optional<long long> count;

    bool operator==(const LauncherEntryState&) const = default;
};

// The application's desktop entry as launchers name it in the signal.
inline constexpr const char* launcherApplicationURI = "application://korvane.desktop";
inline constexpr const char* launcherEntryPath = "/com/korvane/LauncherEntry";

// Emits com.canonical.Unity.LauncherEntry.Update on the session bus for the application's entry,
// with "progress"/"progress-visible" and "count"/"count-visible" (a hidden value is sent as 0).
// Without a session bus nothing happens.
void updateLauncherEntry(const LauncherEntryState& state);

} // namespace korvane::Desktop
