/*
 * Opens, replaces and finishes the hub's event and notice channels, keeping a copy of each to send
 * through.
 */
#include "KorvaneTransfer/hub/HubStreams.h"

namespace korvane {

Channel<TransferEvent> HubStreams::openEvents(TransferEvent first) {
    Channel<TransferEvent> channel;
    if (events_) {
        events_->finish();
    }
    events_ = channel;
    // Sent before the channel is handed out, so the reader meets this state ahead of later events.
    channel.send(std::move(first));
    return channel;
}

Channel<TransferNotification> HubStreams::openNotifications() {
    Channel<TransferNotification> channel;
    if (notices_) {
        notices_->finish();
    }
    notices_ = channel;
    return channel;
}

void HubStreams::finish() {
    // The member is emptied before the channel finishes, so a repeated call does nothing.
    if (auto events = std::exchange(events_, std::nullopt)) {
        events->finish();
    }
    if (auto notices = std::exchange(notices_, std::nullopt)) {
        notices->finish();
    }
}

} // namespace korvane
