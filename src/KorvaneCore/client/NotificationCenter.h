#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace korvane {

struct Notification {
    std::string name;
    std::map<std::string, std::string> userInfo;
};

// The process's notice board: observers by name, posts delivered to them in the posting thread.
class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    std::uint64_t addObserver(std::string name, Observer observer);
    void removeObserver(std::uint64_t token);
    void post(const Notification& notification);

private:
    std::mutex mutex_;
    std::uint64_t next_ = 1;
    std::map<std::uint64_t, std::pair<std::string, Observer>> observers_;
};

} // namespace korvane
