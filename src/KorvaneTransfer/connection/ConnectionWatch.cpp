#include "KorvaneTransfer/connection/ConnectionWatch.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>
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
    UploadFailureCause lostFor = UploadFailureCause::network;
    bool afterAutoResume = false;
    {
        std::lock_guard guard(lock_);
        // The last observation is kept in its own order and brought up to date in place: a large
        // batch lists its items in the same order from one state to the next, so an item is
        // matched by its place (the very item of the last state needs no look at all) and its id
        // compared, with no id hashed again. Only past the first place where the order differs
        // are the ids looked up.
        std::vector<const UploadItem*> transitions;
        const auto compare = [&transitions](const UploadItem& item, UploadItemStatus before) {
            if (before != item.status && isChangeOfInterest(item.status)) {
                transitions.push_back(&item);
            }
        };
        std::size_t at = 0;
        for (; at < items.size() && at < observed_.size(); ++at) {
            const auto& item = items.shared(at);
            if (item == observed_[at]) {
                continue;
            }
            if (item->id != observed_[at]->id) {
                break;
            }
            compare(*item, observed_[at]->status);
            observed_[at] = item;
        }
        if (at != items.size() || at != observed_.size()) {
            // Ids no longer listed are forgotten, as a table made from this state alone would have.
            std::unordered_map<std::string_view, UploadItemStatus> earlier;
            earlier.reserve(observed_.size() - at);
            for (std::size_t i = at; i < observed_.size(); ++i) {
                earlier.try_emplace(observed_[i]->id, observed_[i]->status);
            }
            std::vector<std::shared_ptr<const UploadItem>> next;
            next.reserve(items.size());
            std::move(observed_.begin(), observed_.begin() + std::ptrdiff_t(at), std::back_inserter(next));
            for (std::size_t i = at; i < items.size(); ++i) {
                const auto& item = items.shared(i);
                if (const auto found = earlier.find(item->id); found != earlier.end()) {
                    compare(*item, found->second);
                }
                next.push_back(item);
            }
            observed_ = std::move(next);
        }
        if (transitions.empty()) {
            return;
        }
        std::stable_sort(transitions.begin(), transitions.end(),
                         [](const UploadItem* a, const UploadItem* b) {
                             return a->finishedAt.value_or("") < b->finishedAt.value_or("");
                         });
        std::optional<std::string> newestNetworkMessage;
        UploadFailureCause newestCause = UploadFailureCause::network;
        for (const UploadItem* item : transitions) {
            if (item->status == UploadItemStatus::success) {
                failures_ = 0;
                autoResumed_ = false;
            } else if (item->cause == UploadFailureCause::network ||
                       item->cause == UploadFailureCause::server) {
                ++failures_;
                failedIds_.push_back(item->id);
                newestNetworkMessage = item->error.value_or("");
                newestCause = *item->cause;
            }
        }
        if (paused) {
            handBack = std::exchange(failedIds_, {});
        } else if (failures_ >= lossThreshold && newestNetworkMessage) {
            lostWith = std::move(newestNetworkMessage);
            lostFor = newestCause;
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
    hooks_.onLost(*lostWith, lostFor, poll);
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
