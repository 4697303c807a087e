/*
 * Turns a log call into one JSON line and hands it to a destination shared by a logger and those
 * derived from it. The level check comes first, so a disabled call costs no masking or
 * serialization; then the record is filled from the base, the bindings and the call's fields, in
 * that order. Only the level and the redactor change hands under the lock; the destination, base,
 * bindings and clock are const after construction and are read without it.
 */
#include "KorvaneHome/logging/KorvaneLogger.h"

#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/logging/ResolvedLoggingOptions.h"
#include "KorvaneHome/logging/RollingFileDestination.h"
#include "KorvaneHome/logging/StandardErrorDestination.h"

#include <algorithm>
#include <cstdio>

namespace korvane {

namespace {

OrderedJSON::Object runBase(const std::string& app, const std::string& appVersion,
                            const std::optional<std::string>& environment) {
    OrderedJSON::Object base;
    base.setValue("app", OrderedJSON(app));
    base.setValue("appVersion", OrderedJSON(appVersion));
    base.setValue("pid", OrderedJSON(static_cast<double>(POSIX::processID())));
    if (environment) {
        base.setValue("env", OrderedJSON(*environment));
    }
    return base;
}

// Silent wins over stderr, and stderr wins over the file. A null result is final: destination_ is
// const and isEnabled refuses a null one, so a run that starts silent stays off even after
// setLevel.
std::shared_ptr<LogDestination> runDestination(const std::string& app,
                                               const ResolvedLoggingOptions& options) {
    if (options.level == LogLevel::silent) {
        return nullptr;
    }
    if (options.stderr_) {
        return std::make_shared<StandardErrorDestination>();
    }
    if (options.file) {
        // A size or count of zero or below is raised to 1 before it reaches the destination.
        return std::make_shared<RollingFileDestination>(options.directory, app,
                                                        std::max<std::int64_t>(options.maxFileSize, 1),
                                                        std::max<std::int64_t>(options.maxFiles, 1));
    }
    return nullptr;
}

} // namespace

KorvaneLogger::KorvaneLogger(LogLevel level, OrderedJSON::Object base, const std::vector<std::string>& redact,
                             std::shared_ptr<LogDestination> destination, Clock clock)
    : state_{level, LogRedactor(redact)}
    , destination_(std::move(destination))
    , base_(std::move(base))
    , clock_(std::move(clock)) {}

KorvaneLogger::KorvaneLogger(const std::string& app, const std::string& appVersion,
                             const std::optional<std::string>& environment,
                             const ResolvedLoggingOptions& options)
    : KorvaneLogger(options.level, runBase(app, appVersion, environment), options.redact,
                    runDestination(app, options), systemClock()) {}

KorvaneLogger::KorvaneLogger(State state, std::shared_ptr<LogDestination> destination,
                             OrderedJSON::Object base, OrderedJSON::Object bindings, Clock clock)
    : state_(std::move(state))
    , destination_(std::move(destination))
    , base_(std::move(base))
    , bindings_(std::move(bindings))
    , clock_(std::move(clock)) {}

KorvaneLogger::Clock KorvaneLogger::systemClock() {
    return [] { return std::chrono::system_clock::now(); };
}

LogLevel KorvaneLogger::level() const {
    std::lock_guard guard(lock_);
    return state_.level;
}

void KorvaneLogger::setLevel(LogLevel level) {
    std::lock_guard guard(lock_);
    state_.level = level;
}

bool KorvaneLogger::isEnabled(LogLevel level) const {
    if (!destination_ || level == LogLevel::silent) {
        return false;
    }
    // level() takes lock_, which is not recursive, so isEnabled must not be called while holding
    // it.
    LogLevel configured = this->level();
    // Silent is tested on its own, so the answer does not depend on how its numeric value compares
    // with the others.
    return configured != LogLevel::silent && level.numericValue() >= configured.numericValue();
}

void KorvaneLogger::log(LogLevel level, std::string_view message, const LogFields& fields) const {
    if (!isEnabled(level)) {
        return;
    }
    try {
        // The redactor is copied under the lock so that masking and writing run outside it; a slow
        // destination then does not block setLevel or other callers here.
        LogRedactor redactor = [&] {
            std::lock_guard guard(lock_);
            return state_.redactor;
        }();

        OrderedJSON::Object record;
        record.setValue("level", OrderedJSON(std::string(level.name())));
        record.setValue("levelValue", OrderedJSON(static_cast<double>(level.numericValue())));
        record.setValue("time", OrderedJSON(timestamp(clock_())));
        // Later values replace earlier ones under the same key, so a binding beats the base and a
        // call's field beats both. The base goes in unmasked. "msg" is set last, so a field of
        // that name cannot displace the message.
        for (const auto& entry : base_.entries) {
            record.setValue(entry.key, entry.value);
        }
        for (const auto& entry : redactor.redactObject(bindings_).entries) {
            record.setValue(entry.key, entry.value);
        }
        for (const auto& entry : redactor.redactObject(fields.object).entries) {
            record.setValue(entry.key, entry.value);
        }
        // A message may quote a body it failed on; mask its secret keys like a field's.
        record.setValue("msg", OrderedJSON(message.find('"') == std::string_view::npos
                                               ? std::string(message)
                                               : redactor.redactText(message)));

        std::string line;
        OrderedJSON::write(line, 0, 0, OrderedJSON(std::move(record)));
        destination_->write(line);
    } catch (...) {
        // Logging never fails its caller, not even when memory runs out.
    }
}

std::shared_ptr<KorvaneLogger> KorvaneLogger::child(const std::string& component) const {
    // Children do not build a path: child("a")->child("b") logs component "b", since the second
    // value replaces the first.
    return derived(LogFields{{"component", component}});
}

std::shared_ptr<KorvaneLogger> KorvaneLogger::binding(const LogFields& fields) const {
    return derived(fields);
}

std::shared_ptr<KorvaneLogger> KorvaneLogger::derived(const LogFields& fields) const {
    // Level and redactor are read in one locked step, so the new logger starts from a consistent
    // pair and then guards its own copy with its own mutex.
    State state = [&] {
        std::lock_guard guard(lock_);
        return state_;
    }();
    OrderedJSON::Object bindings = bindings_;
    for (const auto& entry : fields.object.entries) {
        bindings.setValue(entry.key, entry.value);
    }
    // std::make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<KorvaneLogger>(
        new KorvaneLogger(std::move(state), destination_, base_, std::move(bindings), clock_));
}

std::shared_ptr<KorvaneLogger> KorvaneLogger::silent() {
    // Initialized once even when threads race here. All callers share this instance, and its null
    // destination keeps it quiet if one of them calls setLevel.
    static const std::shared_ptr<KorvaneLogger> logger = std::make_shared<KorvaneLogger>(
        LogLevel::silent, OrderedJSON::Object(), std::vector<std::string>(), nullptr);
    return logger;
}

std::string KorvaneLogger::timestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Both steps use floor, not truncation, so times before 1970 work: -1 ms gives day -1 and
    // 86399999 ms into it, printed as 1969-12-31T23:59:59.999Z.
    auto milliseconds = floor<std::chrono::milliseconds>(time.time_since_epoch());
    auto days = floor<std::chrono::days>(milliseconds);
    year_month_day date{sys_days(days)};
    hh_mm_ss<std::chrono::milliseconds> clock{milliseconds - days};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                  static_cast<long>(clock.seconds().count()), static_cast<long>(clock.subseconds().count()));
    return text;
}

} // namespace korvane
