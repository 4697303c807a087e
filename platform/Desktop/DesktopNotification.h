#pragma once

#include <string>

namespace korvane::Desktop {

// One desktop notification: what it says and the category the notification server may sort or
// style it by.
struct DesktopNotification {
    std::string title;
    std::string body;
    std::string category;

    bool operator==(const DesktopNotification&) const = default;
};

// Posts the notification through org.freedesktop.Notifications on the session bus as a new entry
// (replaces_id 0: two posts are two entries, never one replacing the other), with the "default"
// action so that a click on it is reported to the application. The reply is not awaited and not
// looked at: without a bus or a notification server, or when the server refuses, nothing happens.
void postNotification(const DesktopNotification& notification);

} // namespace korvane::Desktop
