#pragma once

#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/presentation/UploadNotifications.h"

namespace korvane {

// The transfer model's notification hook: the presenter's words for the event and state, posted
// as a desktop notification of the category "upload.batch", a new entry for every event. An event
// the presenter has nothing to say about posts nothing. Never fails; called on the main actor.
void postUploadNotification(UploadPresenter::NotificationEvent event, const UploadQueueState& state);

} // namespace korvane
