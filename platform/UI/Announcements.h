#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korvane {

// Spoken announcements for assistive technology, for changes that happen without the focus
// moving. The desktop has no announcement channel we can reach from here, so announcements
// go to a sink; the default sink keeps what would have been spoken, and tests read it.
struct Announcement {
    std::string text;
    int priority = 50; // 50 medium, 90 high
    bool operator==(const Announcement&) const = default;
};

class Announcements {
public:
    static void post(Announcement announcement);
    static void setSink(std::function<void(const Announcement&)> sink);
    // What the default sink kept, oldest first (at most the last 100).
    static const std::vector<Announcement>& recorded();
    static void clearRecorded();
};

} // namespace korvane
