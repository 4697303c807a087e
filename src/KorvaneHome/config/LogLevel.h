#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

// The severity of a log record. Its names are what config.yml, the environment variables
// and the log files use; its numbers are what the logger writes and compares.
//
// A small class around the case list rather than a bare enum so that the level reads as
// `LogLevel::info` and still offers `LogLevel::parse` and `level.numericValue()`. It converts
// to its case implicitly, so it can be switched over and compared with `==`.
class LogLevel {
public:
    enum Case : std::uint8_t { trace, debug, info, warn, error, fatal, silent };

    constexpr LogLevel(Case value) noexcept
        : value_(value) {}
    constexpr operator Case() const noexcept { return value_; }

    // Every level in its case order, from trace to silent.
    static constexpr std::array<LogLevel, 7> allCases() noexcept {
        return {trace, debug, info, warn, error, fatal, silent};
    }

    // The level with exactly this name (case-sensitive, no trimming), or none.
    static std::optional<LogLevel> named(std::string_view name) noexcept;

    // The lenient form for settings typed by people: trims white space and line breaks,
    // lower-cases, then matches the name exactly. No text gives no level.
    static std::optional<LogLevel> parse(std::optional<std::string_view> text);

    std::string_view name() const noexcept;
    std::int64_t numericValue() const noexcept;

private:
    Case value_;
};

} // namespace korvane
