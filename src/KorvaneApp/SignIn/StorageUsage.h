#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// The account's storage as every view of the account reads it (the sidebar's account menu and
// the settings window's Account tab).

// "1.2 GB of 5 GB used", the sizes as the desktop writes file sizes (`Text::fileByteCount`:
// decimal units, "0 bytes"), and the meter's fraction (0 to 1); without a quota only the amount
// used.
struct StorageUsage {
    std::string text;
    double fraction = 0;
    bool operator==(const StorageUsage&) const = default;
};
StorageUsage formatStorageUsage(std::int64_t used, std::int64_t total);

} // namespace korvane
