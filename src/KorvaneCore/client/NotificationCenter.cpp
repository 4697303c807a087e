#include "KorvaneCore/client/NotificationCenter.h"

#include <vector>

namespace korvane {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

std::uint64_t NotificationCenter::addObserver(std::string name, Observer observer) {
    std::lock_guard lock(mutex_);
    auto token = next_++;
    observers_.emplace(token, std::make_pair(std::move(name), std::move(observer)));
    return token;
}

void NotificationCenter::removeObserver(std::uint64_t token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<Observer> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, entry] : observers_) {
            if (entry.first == notification.name) {
                targets.push_back(entry.second);
            }
        }
    }
    // Observers run without the lock, so that they may add or remove observers themselves.
    for (const auto& observer : targets) {
        observer(notification);
    }
}

} // namespace korvane
