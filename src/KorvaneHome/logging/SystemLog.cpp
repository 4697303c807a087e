/*
 * Sends entries to syslog, or to a capturing sink while one is installed. An entry passes the
 * priority mask first, then goes whole to the sink's store or, as formatted text, to syslog, which
 * is opened on the first such write. The installed sink sits in one process-wide box with its own
 * lock, apart from the lock of each store.
 */
#include "KorvaneHome/logging/SystemLog.h"

#include <mutex>
#include <syslog.h>

namespace korvane {

namespace {

// syslog keeps the pointer: the ident lives as long as the process.
constexpr char ident[] = "com.korvane.desktop.PhotoSync";
// Ties the literal's length to the two header constants: 19 + 1 + 9 = 29 characters.
static_assert(std::string_view(ident).size() ==
              SystemLog::processSubsystem.size() + 1 + SystemLog::processCategory.size());

struct SinkBox {
    std::mutex lock;
    std::shared_ptr<SystemLog::CapturingSink::Store> sink;
};

SinkBox& sinkBox() {
    static SinkBox box;
    return box;
}

std::shared_ptr<SystemLog::CapturingSink::Store> currentSink() {
    SinkBox& box = sinkBox();
    std::lock_guard guard(box.lock);
    return box.sink;
}

void openOnce() {
    static const bool opened = [] {
        ::openlog(ident, LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
}

} // namespace

namespace SystemLog {

struct CapturingSink::Store {
    mutable std::mutex lock;
    std::vector<SystemLogEntry> entries;
};

std::string_view processIdent() noexcept {
    return ident;
}

std::string messageText(const SystemLogEntry& entry) {
    if (entry.subsystem == processSubsystem && entry.category == processCategory) {
        return entry.text;
    }
    return entry.subsystem + "/" + entry.category + ": " + entry.text;
}

bool isEnabled(int priority) noexcept {
    // A mask of 0 makes setlogmask return the current mask without changing it.
    return (::setlogmask(0) & LOG_MASK(priority)) != 0;
}

void write(const SystemLogEntry& entry) {
    if (!isEnabled(entry.priority)) {
        return;
    }
    // The shared pointer keeps the store alive if the sink is destroyed by another thread during
    // this write.
    if (auto sink = currentSink()) {
        std::lock_guard guard(sink->lock);
        sink->entries.push_back(entry);
        return;
    }
    // The text goes in as an argument of "%s", so a percent sign in it is never read as a format.
    openOnce();
    ::syslog(entry.priority, "%s", messageText(entry).c_str());
}

CapturingSink::CapturingSink()
    : store_(std::make_shared<Store>()) {
    SinkBox& box = sinkBox();
    std::lock_guard guard(box.lock);
    box.sink = store_;
}

CapturingSink::~CapturingSink() {
    SinkBox& box = sinkBox();
    std::lock_guard guard(box.lock);
    box.sink.reset();
}

std::vector<SystemLogEntry> CapturingSink::entries() const {
    std::lock_guard guard(store_->lock);
    return store_->entries;
}

} // namespace SystemLog

void SystemLogger::write(int priority, std::string text) const {
    SystemLog::write({subsystem_, category_, priority, std::move(text)});
}

} // namespace korvane
