#pragma once

#include "KorvaneHome/config/LogLevel.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/logging/LogDestination.h"
#include "KorvaneHome/logging/LogFields.h"
#include "KorvaneHome/logging/LogRedactor.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct ResolvedLoggingOptions;

// The structured logger every component writes through: one call becomes one JSON line with
// a fixed key order and secrets masked. Shared by many threads; derive a logger per component
// with `child`.
class KorvaneLogger {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    KorvaneLogger(LogLevel level, OrderedJSON::Object base, const std::vector<std::string>& redact,
                  std::shared_ptr<LogDestination> destination, Clock clock = systemClock());

    // The logger of one program run: "app", "appVersion", "pid" and, when given, "env" head
    // every record, and the options pick the destination.
    KorvaneLogger(const std::string& app, const std::string& appVersion,
                  const std::optional<std::string>& environment, const ResolvedLoggingOptions& options);

    KorvaneLogger(const KorvaneLogger&) = delete;
    KorvaneLogger& operator=(const KorvaneLogger&) = delete;

    LogLevel level() const;
    // Changes this logger only; loggers derived earlier keep their level.
    void setLevel(LogLevel level);

    bool isEnabled(LogLevel level) const;

    void log(LogLevel level, std::string_view message, const LogFields& fields = {}) const;
    void trace(std::string_view message, const LogFields& fields = {}) const {
        log(LogLevel::trace, message, fields);
    }
    void debug(std::string_view message, const LogFields& fields = {}) const {
        log(LogLevel::debug, message, fields);
    }
    void info(std::string_view message, const LogFields& fields = {}) const {
        log(LogLevel::info, message, fields);
    }
    void warn(std::string_view message, const LogFields& fields = {}) const {
        log(LogLevel::warn, message, fields);
    }
    void error(std::string_view message, const LogFields& fields = {}) const {
        log(LogLevel::error, message, fields);
    }
    void fatal(std::string_view message, const LogFields& fields = {}) const {
        log(LogLevel::fatal, message, fields);
    }

    std::shared_ptr<KorvaneLogger> child(const std::string& component) const;
    std::shared_ptr<KorvaneLogger> binding(const LogFields& fields) const;
    std::shared_ptr<KorvaneLogger> derived(const LogFields& fields) const;

    // The process-wide logger that writes nothing.
    static std::shared_ptr<KorvaneLogger> silent();

    const std::shared_ptr<LogDestination>& destination() const { return destination_; }
    const OrderedJSON::Object& base() const { return base_; }

    static Clock systemClock();
    // The record's time text: UTC, whole milliseconds cut toward the past, suffix Z.
    static std::string timestamp(std::chrono::system_clock::time_point time);

private:
    struct State {
        LogLevel level;
        LogRedactor redactor;
    };

    KorvaneLogger(State state, std::shared_ptr<LogDestination> destination, OrderedJSON::Object base,
                  OrderedJSON::Object bindings, Clock clock);

    mutable std::mutex lock_;
    State state_;
    const std::shared_ptr<LogDestination> destination_;
    const OrderedJSON::Object base_;
    const OrderedJSON::Object bindings_;
    const Clock clock_;
};

} // namespace korvane
