#include "Text/Regex.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace korvane;

namespace {

TEST(Regex, ReplacesEveryMatchWithItsGroups) {
    struct Case {
        std::string text, pattern, replacement;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"a=1, b=2", "(\\w)=(\\d)", "$2=$1", "1=a, 2=b"},
        {"no digits here", "\\d+", "#", "no digits here"},
        // The case-insensitive flag set inline, also for letters outside ASCII.
        {"Token: x TOKEN: y", "(?i)(token)(:\\s*)\\S+", "$1$2[hidden]", "Token: [hidden] TOKEN: [hidden]"},
        {"\u00c9T\u00c9 et \u00e9t\u00e9", "(?i)\u00e9t\u00e9", "summer", "summer et summer"},
        // A match of a character outside the BMP keeps the surrounding text whole.
        {"x\U0001F600y", "\U0001F600", "-", "x-y"},
        {"cost $5", "\\$(\\d)", "\\$$1.00", "cost $5.00"},
        // Ill-formed UTF-8 reads as U+FFFD.
        {"a\xff"
         "b",
         "\ufffd", "?", "a?b"},
        // A replacement naming a group the expression lacks.
        {"text", "(t)", "$2", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::Regex(c.pattern).replacingMatches(c.text, c.replacement), c.expected) << c.pattern;
    }
    EXPECT_EQ(Text::Regex("token", {.caseInsensitive = true}).replacingMatches("TOKEN token", "t"), "t t");
}

} // namespace
