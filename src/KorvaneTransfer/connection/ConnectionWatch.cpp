#include "KorvaneTransfer/connection/ConnectionWatch.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace korvane {

namespace {

bool isChangeOfInterest(UploadItemStatus status) {
    return status == UploadItemStatus::success || status == UploadItemStatus::failed ||
           status == UploadItemStatus::interrupted;
}

} // namespace

std::shared_ptr<ConnectionWatch> ConnectionWatch::make(Hooks hooks, Clock::Duration pollInterval,
                                                       IntervalTimer timer) {
    return std::shared_ptr<ConnectionWatch>(
        new ConnectionWatch(std::move(hooks), pollInterval, std::move(timer)));
}

ConnectionWatch::ConnectionWatch(Hooks hooks, Clock::Duration pollInterval, IntervalTimer timer)
    : hooks_(std::move(hooks))
    , pollInterval_(pollInterval)
    , timer_(std::move(timer)) {}

ConnectionWatch::~ConnectionWatch() {
    // Its ticks would find no watch; there is no reason to keep the timer going.
    if (cancelPoll_) {
        cancelPoll_();
    }
}

void ConnectionWatch::observe(const UploadItems& items, bool paused) {
    std::vector<std::string> handBack;
    std::optional<std::string> lostWith;
    bool afterAutoResume = false;
    {
        std::lock_guard guard(lock_);
        // The table is brought up to date in place: built anew for every state, a large batch's
        // ids were allocated again on each emission although few of them change.
        std::vector<const UploadItem*> transitions;
        ++generation_;
        const std::size_t before = observed_.size();
        std::size_t seen = 0; // ids of the table before that this state lists
        for (const auto& item : items) {
            const auto [entry, added] = observed_.try_emplace(item.id, Observed{item.status, generation_});
            if (added) {
                continue;
            }
            if (entry->second.generation != generation_) {
                ++seen;
            }
            if (entry->second.status != item.status && isChangeOfInterest(item.status)) {
                transitions.push_back(&item);
            }
            entry->second = Observed{item.status, generation_};
        }
        // Ids no longer listed are forgotten, as a table made from this state alone would have.
        if (seen != before) {
            std::erase_if(observed_,
                          [this](const auto& entry) { return entry.second.generation != generation_; });
        }
        if (transitions.empty()) {
            return;
        }
        std::stable_sort(transitions.begin(), transitions.end(),
                         [](const UploadItem* a, const UploadItem* b) {
                             return a->finishedAt.value_or("") < b->finishedAt.value_or("");
                         });
        std::optional<std::string> newestNetworkMessage;
        for (const UploadItem* item : transitions) {
            if (item->status == UploadItemStatus::success) {
                failures_ = 0;
                autoResumed_ = false;
            } else if (item->cause == UploadFailureCause::network) {
                ++failures_;
                failedIds_.push_back(item->id);
                newestNetworkMessage = item->error.value_or("");
            }
        }
        if (paused) {
            handBack = std::exchange(failedIds_, {});
        } else if (failures_ >= lossThreshold && newestNetworkMessage) {
            lostWith = std::move(newestNetworkMessage);
            afterAutoResume = autoResumed_;
        }
    }

    if (!handBack.empty()) {
        hooks_.onFailedWhileStopped(handBack);
        return;
    }
    if (!lostWith) {
        return;
    }
    // Right after the network came back by itself, a platform that reports a network means the
    // service, not the network, is out of reach: nothing to poll for.
    const bool poll = !afterAutoResume || !hooks_.isOnline();
    {
        std::lock_guard guard(lock_);
        failures_ = 0;
    }
    hooks_.onLost(*lostWith, poll);
    if (poll) {
        startPolling();
    }
}

void ConnectionWatch::prepareForStart(bool keepAutoResumed) {
    stopPolling();
    std::lock_guard guard(lock_);
    failures_ = 0;
    failedIds_.clear();
    if (!keepAutoResumed) {
        autoResumed_ = false;
    }
}

void ConnectionWatch::reset() {
    stopPolling();
    std::lock_guard guard(lock_);
    failures_ = 0;
    failedIds_.clear();
    autoResumed_ = false;
    observed_.clear();
}

void ConnectionWatch::startPolling() {
    stopPolling();
    auto cancel = timer_(pollInterval_, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->poll();
        }
    });
    std::function<void()> replaced;
    {
        std::lock_guard guard(lock_);
        replaced = std::exchange(cancelPoll_, std::move(cancel));
    }
    if (replaced) {
        replaced();
    }
}

void ConnectionWatch::stopPolling() {
    std::function<void()> cancel;
    {
        std::lock_guard guard(lock_);
        cancel = std::exchange(cancelPoll_, nullptr);
    }
    if (cancel) {
        cancel();
    }
}

std::vector<std::string> ConnectionWatch::takeFailedIds() {
    std::lock_guard guard(lock_);
    return std::exchange(failedIds_, {});
}

void ConnectionWatch::poll() {
    {
        std::lock_guard guard(lock_);
        if (!cancelPoll_) {
            return;
        }
    }
    if (!hooks_.isOnline()) {
        return;
    }
    std::function<void()> cancel;
    {
        std::lock_guard guard(lock_);
        cancel = std::exchange(cancelPoll_, nullptr);
        // Polling was stopped while the platform was asked: whoever stopped it has moved on.
        if (!cancel) {
            return;
        }
        autoResumed_ = true;
    }
    cancel();
    hooks_.onBack();
}

} // namespace korvane
