#include "KorvaneHome/config/LogLevel.h"

#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/ASCIICase.h"

#include <limits>
#include <string>

namespace korvane {

std::optional<LogLevel> LogLevel::named(std::string_view name) noexcept {
    for (LogLevel level : allCases()) {
        if (level.name() == name) {
            return level;
        }
    }
    return std::nullopt;
}

std::optional<LogLevel> LogLevel::parse(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    return named(Text::asciiLowercased(trimWhiteSpaceAndNewlines(*text)));
}

std::string_view LogLevel::name() const noexcept {
    switch (value_) {
    case trace:
        return "trace";
    case debug:
        return "debug";
    case info:
        return "info";
    case warn:
        return "warn";
    case error:
        return "error";
    case fatal:
        return "fatal";
    case silent:
        return "silent";
    }
    return "info";
}

std::int64_t LogLevel::numericValue() const noexcept {
    switch (value_) {
    case trace:
        return 10;
    case debug:
        return 20;
    case info:
        return 30;
    case warn:
        return 40;
    case error:
        return 50;
    case fatal:
        return 60;
    case silent:
        return std::numeric_limits<std::int64_t>::max();
    }
    return 30;
}

} // namespace korvane
