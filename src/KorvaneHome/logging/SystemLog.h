#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One entry of the system log: who writes it (a subsystem and one of its categories), its
// syslog priority (LOG_ERR, LOG_INFO or LOG_DEBUG) and its text.
struct SystemLogEntry {
    std::string subsystem;
    std::string category;
    int priority = 0;
    std::string text;

    bool operator==(const SystemLogEntry&) const = default;
};

// The process's one writer to the system log (syslog(3)); every subsystem that writes there
// goes through it. syslog keeps one ident for the whole process, so the log is opened once, with
// the ident the photo sync lines have always carried ("com.korvane.desktop.PhotoSync", found by
// it in the journal), and their entries are written bare. Every other entry carries its own
// subsystem and category in front of its text: "app.korvane.ccapi/transport: connect: …".
namespace SystemLog {

inline constexpr std::string_view processSubsystem = "com.korvane.desktop";
inline constexpr std::string_view processCategory = "PhotoSync";
// processSubsystem + "." + processCategory, the ident of the process's syslog.
std::string_view processIdent() noexcept;

// What syslog receives as the message of an entry: the text alone for an entry of the process
// ident, else "subsystem/category: " and the text.
std::string messageText(const SystemLogEntry& entry);

// Whether entries of a priority are written: syslog's mask (setlogmask) decides.
bool isEnabled(int priority) noexcept;

// Writes an entry whose priority is enabled and drops the others; never fails. Safe from any
// thread.
void write(const SystemLogEntry& entry);

// Takes the entries in place of syslog while it lives, for tests: each enabled entry, whole,
// in the order written. Only one at a time; destroying it gives the entries back to syslog.
class CapturingSink {
public:
    CapturingSink();
    ~CapturingSink();
    CapturingSink(const CapturingSink&) = delete;
    CapturingSink& operator=(const CapturingSink&) = delete;

    std::vector<SystemLogEntry> entries() const;

    struct Store;

private:
    std::shared_ptr<Store> store_;
};

} // namespace SystemLog

// A writer's handle: one subsystem and category, cheap to copy.
class SystemLogger {
public:
    SystemLogger(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem))
        , category_(std::move(category)) {}

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    bool isEnabled(int priority) const noexcept { return SystemLog::isEnabled(priority); }
    void write(int priority, std::string text) const;

private:
    std::string subsystem_;
    std::string category_;
};

} // namespace korvane
