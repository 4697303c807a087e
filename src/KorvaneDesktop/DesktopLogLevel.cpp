/*
 * Converts log levels between the settings enumeration, its stored name, its menu label and
 * LogLevel. The stored name is the common key: the conversions to and from LogLevel and the
 * preference file all go through it.
 */
#include "KorvaneDesktop/DesktopLogLevel.h"

#include "KorvaneDesktop/DesktopJSONFile.h"

namespace korvane {

namespace {

struct Row {
    std::string_view name;
    std::string_view label;
};

// The order must match the enumerators, because row() uses the level's number as the index: warn
// is 3 and picks the fourth row.
constexpr std::array<Row, 7> rows = {{
    {"trace", "Trace \u2014 everything, including request bodies"},
    {"debug", "Debug \u2014 every request and its headers"},
    {"info", "Info \u2014 failures only (recommended)"},
    {"warn", "Warn \u2014 problems only"},
    {"error", "Error \u2014 failures that stopped something"},
    {"fatal", "Fatal \u2014 only what ends the app"},
    {"silent", "Off \u2014 write nothing"},
}};

const Row& row(DesktopLogLevel level) {
    return rows[static_cast<std::size_t>(level)];
}

} // namespace

std::string_view storedName(DesktopLogLevel level) {
    return row(level).name;
}
std::string_view label(DesktopLogLevel level) {
    return row(level).label;
}

// The match is exact, so "Info" finds nothing.
std::optional<DesktopLogLevel> desktopLogLevelNamed(std::string_view name) {
    for (auto level : allDesktopLogLevels) {
        if (storedName(level) == name) {
            return level;
        }
    }
    return std::nullopt;
}

LogLevel logLevel(DesktopLogLevel level) {
    // The dereference relies on LogLevel knowing each name in rows; a level renamed or added on
    // one side needs the same on the other.
    return *LogLevel::named(storedName(level));
}

DesktopLogLevel desktopLogLevel(LogLevel level) {
    return *desktopLogLevelNamed(level.name());
}

std::optional<DesktopLogLevel> readLoggingPreference(const std::string& path) {
    auto value = readJSONFile(path);
    const OrderedJSON* level = value ? value->member("level") : nullptr;
    const std::string* name = level ? level->stringValue() : nullptr;
    // A missing file, a missing member, a non-string and an unknown name all end as no preference.
    return name ? desktopLogLevelNamed(*name) : std::nullopt;
}

void writeLoggingPreference(const std::string& path, DesktopLogLevel level) {
    writeJSONFile(OrderedJSON(OrderedJSON::Object{{"level", OrderedJSON(std::string(storedName(level)))}}),
                  path);
}

} // namespace korvane
