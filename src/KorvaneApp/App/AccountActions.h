#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace korvane {

class AppController;
class MacRuntime;

// What the account's views share wherever they show: the sidebar's account menu and the settings
// window's Account tab read the storage the same way and sign out through the same confirmation.

// "1.2 GB of 5 GB used" and the meter's fraction (0 to 1); without a quota only the amount used.
struct StorageUsage {
    std::string text;
    double fraction = 0;
    bool operator==(const StorageUsage&) const = default;
};
StorageUsage formatStorageUsage(std::int64_t used, std::int64_t total);
// A byte count in decimal units as file sizes read: "0 bytes", "1 byte", "12 KB", "1.5 MB",
// "1.23 GB".
std::string formatByteCount(std::int64_t bytes);

// Asks before signing out when `alwaysAsk` or while uploads would be interrupted (with that
// warning), then signs out; without a window it signs out at once. Nothing without a ready run.
// Returns at once; the answer and the sign-out run in main-actor tasks.
void confirmSignOut(const std::shared_ptr<AppController>& app, QWidget* window, bool alwaysAsk);
// Signs the run out; a failure becomes a sign-in notice.
void performSignOut(const std::shared_ptr<MacRuntime>& runtime, const std::shared_ptr<AppController>& app);

} // namespace korvane
