// The camera's events: polls that take the oldest event pushed or are held until one comes, the
// monitoring stream, and the streams whose clients left.

#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/CameraEmulator/CameraEmulatorHTTP.h"

namespace korvane::testing {

using namespace cameraemulator;

std::vector<std::string> CameraEmulator::streamsLeft() const {
    std::lock_guard lock(mutex_);
    return streamsLeft_;
}

// Answers in order of preference: the oldest waiting event, then "{}" for "timeout=immediately",
// otherwise a held answer. pushEvent or releasePolls later opens the gate of a held one. The
// caller has to hold mutex_, since none is taken here.
ScriptedResponse CameraEmulator::poll(std::string_view query) {
    if (!events_.empty()) {
        auto r = ScriptedResponse::json(200, std::move(events_.front()));
        events_.pop_front();
        return r;
    }
    if (queryItem(query, "timeout") == "immediately") {
        return ScriptedResponse::json(200, "{}");
    }
    // The id ties the pieces together: it queues the poll in heldPolls_, names its gate and is the
    // key in given_ under which pushEvent leaves the event.
    const std::uint64_t id = nextPoll_++;
    heldPolls_.push_back(id);
    changed_.notify_all();
    auto r = ScriptedResponse::json(200, "");
    r.gate = "event-poll-" + std::to_string(id);
    // Looks for the event once the gate is open. No entry in given_ means that releasePolls let
    // the poll go without one, and the body is "{}".
    r.bodyWhenReady = [this, id] {
        std::lock_guard lock(mutex_);
        auto it = given_.find(id);
        std::string body = it == given_.end() ? "{}" : std::move(it->second);
        if (it != given_.end()) {
            given_.erase(it);
        }
        return body;
    };
    r.clientLeft = [this, id] {
        {
            std::lock_guard lock(mutex_);
            // A poll still waiting leaves the queue, so that pushEvent does not hand an event to a
            // client that has gone.
            std::erase(heldPolls_, id);
            // An event given to a poll whose client left is not lost: the next poll takes it.
            if (auto it = given_.find(id); it != given_.end()) {
                // Put at the front because it is older than the events queued since.
                events_.push_front(std::move(it->second));
                given_.erase(it);
            }
            streamsLeft_.push_back("event/polling");
        }
        changed_.notify_all();
    };
    return r;
}

ScriptedResponse CameraEmulator::monitoring() {
    ScriptedResponse r;
    r.headers = {{"Content-Type", "application/octet-stream"}};
    // Each event waiting goes out as one event unit (type 2), then the body stays open.
    for (auto& event : events_) {
        r.stream.push_back({.data = binaryUnit('\x02', event)});
    }
    // The waiting events are used up by this stream, so a later poll does not see them again.
    // Events pushed from now on are not added to it.
    events_.clear();
    if (r.stream.empty()) {
        r.stream.push_back({});
    }
    r.ending = ScriptedResponse::Ending::holdOpen;
    r.clientLeft = [this] {
        {
            std::lock_guard lock(mutex_);
            streamsLeft_.push_back("event/monitoring");
        }
        changed_.notify_all();
    };
    return r;
}

// An event goes to one taker: the poll held longest, or the queue when none is held.
void CameraEmulator::pushEvent(std::string json) {
    std::optional<std::uint64_t> released;
    {
        std::lock_guard lock(mutex_);
        if (heldPolls_.empty()) {
            events_.push_back(std::move(json));
        } else {
            released = heldPolls_.front();
            heldPolls_.pop_front();
            given_[*released] = std::move(json);
        }
    }
    // The gate is opened after the event is in given_, where bodyWhenReady looks for it, and after
    // the lock is released, because that callback takes mutex_ too.
    if (released) {
        server_->openGate("event-poll-" + std::to_string(*released));
    }
}

void CameraEmulator::releasePolls() {
    std::deque<std::uint64_t> released;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the queue in one step, so a later pushEvent queues its event instead of
        // giving it to a poll released here.
        released.swap(heldPolls_);
    }
    for (auto id : released) {
        server_->openGate("event-poll-" + std::to_string(id));
    }
}

std::size_t CameraEmulator::heldPolls() const {
    std::lock_guard lock(mutex_);
    return heldPolls_.size();
}

bool CameraEmulator::waitForHeldPolls(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so polls already held count at once; false means the
    // time ran out first.
    return changed_.wait_for(lock, timeout, [&] { return heldPolls_.size() >= count; });
}

bool CameraEmulator::waitForStreamsLeft(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return streamsLeft_.size() >= count; });
}

} // namespace korvane::testing
