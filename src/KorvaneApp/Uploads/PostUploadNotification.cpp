/*
 * Posts a desktop notification for an upload event in the words the presenter gives. One
 * process-wide handling record decides whether it appears and what choosing it does. The GUI
 * thread installs and reads that record without a lock.
 */
#include "KorvaneApp/Uploads/PostUploadNotification.h"

#include "Desktop/DesktopNotification.h"
#include "KorvaneUploadText/UploadText.h"

#include <utility>

namespace korvane {

namespace {

UploadNotificationHandling& handling() {
    static UploadNotificationHandling installed;
    return installed;
}

} // namespace

void setUploadNotificationHandling(UploadNotificationHandling installed) {
    handling() = std::move(installed);
}

void postUploadNotification(UploadNotificationEvent event, const UploadQueueState& state) {
    const auto words = UploadPresenter::notification(event, state, UploadText::locale());
    if (!words) {
        return;
    }
    const UploadNotificationHandling& now = handling();
    // An empty `shouldPost` counts as yes. Words come first, so an event without any never asks
    // this question.
    if (now.shouldPost && !now.shouldPost()) {
        return;
    }
    Desktop::DesktopNotification notification{words->title, words->body, "upload.batch"};
    if (now.activated) {
        // The handling in force when the notification is chosen, not when it was posted.
        Desktop::postNotification(notification, [] {
            // Checked again because the handling may have been replaced by an empty one since
            // posting.
            if (handling().activated) {
                handling().activated();
            }
        });
    } else {
        Desktop::postNotification(notification);
    }
}

} // namespace korvane
