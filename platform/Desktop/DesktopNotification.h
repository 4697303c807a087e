#pragma once

#include <functional>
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
// As above; when the user chooses the notification's default action (clicks it), `onActivated`
// runs on the thread of the Qt event loop. The answer is then read, without waiting for it, to
// know the notification's id; the callback is dropped once the notification is closed.
void postNotification(const DesktopNotification& notification, std::function<void()> onActivated);

} // namespace korvane::Desktop
