#pragma once

#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneUploadText/UploadNotifications.h"

#include <functional>

namespace korvane {

// The transfer model's notification hook: the presenter's words for the event and state, posted
// as a desktop notification of the category "upload.batch", a new entry for every event. An event
// the presenter has nothing to say about posts nothing. Never fails; called on the GUI thread.
void postUploadNotification(UploadNotificationEvent event, const UploadQueueState& state);

// What the application decides for every upload notification: whether to post it now (none
// posted while the user already looks at the uploads) and what choosing it does. Both may be
// empty: then every notification is posted and a click does nothing. GUI thread only.
struct UploadNotificationHandling {
    std::function<bool()> shouldPost;
    std::function<void()> activated;
};
void setUploadNotificationHandling(UploadNotificationHandling handling);

} // namespace korvane
