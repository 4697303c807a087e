#pragma once

#include "Concurrency/Channel.h"
#include "KorvaneTransfer/hub/TransferHubOptions.h"

#include <optional>
#include <utility>

namespace korvane {

// The hub's two outgoing streams: merged states and review progress for the screens, notices for
// the desktop. Each has one reader: a stream opened anew finishes the one before, so a screen that
// subscribes again never reads a stale copy beside the live one.
class HubStreams {
public:
    // A new event stream that begins with `first`.
    Channel<TransferEvent> openEvents(TransferEvent first);
    Channel<TransferNotification> openNotifications();
    // Finishes both streams; later sends go nowhere.
    void finish();

    // `make` is called only when a stream is open: building the value may cost a merge.
    template <class F> void sendEvent(F&& make) {
        if (events_) {
            events_->send(std::forward<F>(make)());
        }
    }
    template <class F> void sendNotice(F&& make) {
        if (notices_) {
            notices_->send(std::forward<F>(make)());
        }
    }
    // The open event stream, for reporters that send from other threads.
    const std::optional<Channel<TransferEvent>>& events() const { return events_; }

private:
    std::optional<Channel<TransferEvent>> events_;
    std::optional<Channel<TransferNotification>> notices_;
};

} // namespace korvane
