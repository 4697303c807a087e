/*
 * Pins the names and numbers of the log levels and the two ways to get a level from text. The
 * strict lookup takes the exact lower-case name, the lenient one trims white space and ignores
 * case. Both answer nullopt for a text they do not know, so a caller has to handle that case.
 */
#include "KorvaneHome/config/LogLevel.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace korvane {
namespace {

TEST(LogLevel, NamesAndNumbersInCaseOrder) {
    struct Row {
        const char* name;
        std::int64_t number;
    };
    // Rows are matched to allCases by index, so their order counts. The largest 64-bit integer
    // puts silent above the other levels.
    const Row rows[] = {{"trace", 10},
                        {"debug", 20},
                        {"info", 30},
                        {"warn", 40},
                        {"error", 50},
                        {"fatal", 60},
                        {"silent", std::numeric_limits<std::int64_t>::max()}};
    auto cases = LogLevel::allCases();
    // An assertion, because the loop would read past the end of rows if there were more cases.
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].name(), rows[i].name);
        EXPECT_EQ(cases[i].numericValue(), rows[i].number);
        EXPECT_EQ(LogLevel::named(rows[i].name), cases[i]);
    }
}

TEST(LogLevel, ExactNameIsStrictWhileParseIsLenient) {
    EXPECT_EQ(LogLevel::named("Info"), std::nullopt);
    EXPECT_EQ(LogLevel::named(" info"), std::nullopt);
    EXPECT_EQ(LogLevel::named(""), std::nullopt);

    EXPECT_EQ(LogLevel::parse(std::string_view(" \tInfo \n")), LogLevel::info);
    EXPECT_EQ(LogLevel::parse(std::string_view("SILENT")), LogLevel::silent);
    // Unicode white space and line breaks count too (a no-break space, a line separator).
    EXPECT_EQ(LogLevel::parse(std::string_view("\u00A0debug\u2028")), LogLevel::debug);
    EXPECT_EQ(LogLevel::parse(std::string_view("verbose")), std::nullopt);
    EXPECT_EQ(LogLevel::parse(std::string_view("  ")), std::nullopt);
    EXPECT_EQ(LogLevel::parse(std::nullopt), std::nullopt);
}

} // namespace
} // namespace korvane
