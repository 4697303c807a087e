/*
 * Turns environment variables into a partly filled LoggingSettings, then merges it with the
 * overrides and the configuration into options where every field has a value. The parsers answer
 * none for text they can't accept, so a mistyped variable falls through to the configuration or
 * the default and stops nothing. The redact list is the exception to the merging: the environment
 * has no part in it, and the two other lists are joined.
 */
#include "KorvaneHome/logging/ResolvedLoggingOptions.h"

#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "Text/ASCIICase.h"
#include "Text/Text.h"

#include <charconv>

namespace korvane {

namespace {

// The view points into the map's own string, so it holds only while the environment is unchanged.
// A variable set to empty text gives an empty view, not none.
std::optional<std::string_view> variable(const ResolvedLoggingOptions::Environment& environment,
                                         std::string_view name) {
    auto found = environment.find(name);
    if (found == environment.end()) {
        return std::nullopt;
    }
    return std::string_view(found->second);
}

// An unknown word such as "maybe" gives none and not false, which lets the next source decide.
std::optional<bool> parseSwitch(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    std::string word = Text::asciiLowercased(Text::trimmingSpacesAndTabs(*text));
    if (word == "0" || word == "false" || word == "off" || word == "no") {
        return false;
    }
    if (word == "1" || word == "true" || word == "on" || word == "yes") {
        return true;
    }
    return std::nullopt;
}

// What counts is whether a value is present, not what it is: an override of false beats true from
// the environment.
template <typename T>
std::optional<T> firstOf(const std::optional<T>& a, const std::optional<T>& b, const std::optional<T>& c) {
    return a ? a : b ? b : c;
}

} // namespace

std::optional<std::int64_t> parsePositiveInteger(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    std::string_view digits = Text::trimmingSpacesAndTabs(*text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // One sign has been taken off by now, so "+-5" still holds a "-" and is refused, as is a lone
    // "+".
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number beyond 64 bits, such as 9223372036854775808, is an error here and gives none; it
    // isn't cut down to the largest value.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    if (negative || value <= 0) {
        return std::nullopt;
    }
    return value;
}

LoggingSettings loggingSettingsFromEnvironment(const ResolvedLoggingOptions::Environment& environment) {
    LoggingSettings settings;
    settings.level = LogLevel::parse(variable(environment, "KORVANE_LOG_LEVEL"));
    // The debug switch counts only when the level variable gave no level.
    if (!settings.level && parseSwitch(variable(environment, "KORVANE_DEBUG")) == true) {
        settings.level = LogLevel::debug;
    }
    if (auto directory = variable(environment, "KORVANE_LOG_DIR")) {
        std::string_view trimmed = Text::trimmingSpacesAndTabs(*directory);
        // A blank directory counts as unset; otherwise it would hide the configured one.
        if (!trimmed.empty()) {
            settings.directory = std::string(trimmed);
        }
    }
    settings.file = parseSwitch(variable(environment, "KORVANE_LOG_FILE"));
    settings.maxFileSize = parsePositiveInteger(variable(environment, "KORVANE_LOG_MAX_SIZE"));
    settings.maxFiles = parsePositiveInteger(variable(environment, "KORVANE_LOG_MAX_FILES"));
    settings.stderr_ = parseSwitch(variable(environment, "KORVANE_LOG_STDERR"));
    return settings;
}

std::string ResolvedLoggingOptions::defaultDirectory() {
    return KorvaneHomePaths().logsPath();
}

ResolvedLoggingOptions::ResolvedLoggingOptions(const LoggingSettings& overrides,
                                               const Environment& environment,
                                               const std::optional<LoggingSettings>& configuration) {
    LoggingSettings fromEnvironment = loggingSettingsFromEnvironment(environment);
    LoggingSettings fromFile = configuration.value_or(LoggingSettings{});

    level = firstOf(overrides.level, fromEnvironment.level, fromFile.level).value_or(LogLevel::info);
    file = firstOf(overrides.file, fromEnvironment.file, fromFile.file).value_or(true);
    maxFileSize =
        firstOf(overrides.maxFileSize, fromEnvironment.maxFileSize, fromFile.maxFileSize).value_or(10485760);
    maxFiles = firstOf(overrides.maxFiles, fromEnvironment.maxFiles, fromFile.maxFiles).value_or(3);
    stderr_ = firstOf(overrides.stderr_, fromEnvironment.stderr_, fromFile.stderr_).value_or(false);
    // The tilde is expanded after the choice, so "~" works from each of the three sources. With
    // none chosen, the member's initial default directory stays.
    if (auto chosen = firstOf(overrides.directory, fromEnvironment.directory, fromFile.directory)) {
        directory = KorvaneHomePaths::expandTilde(*chosen);
    }
    redact.clear();
    if (fromFile.redact) {
        redact = *fromFile.redact;
    }
    if (overrides.redact) {
        redact.insert(redact.end(), overrides.redact->begin(), overrides.redact->end());
    }
}

} // namespace korvane
