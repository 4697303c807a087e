#include "Text/ReplacingMatches.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace korvane;

namespace {

TEST(ReplacingMatches, ReplacesEveryMatchWithItsGroups) {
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
        {"price", "\\$", "\\$1", "price"},
        {"cost $5", "\\$(\\d)", "\\$$1.00", "cost $5.00"},
        // Ill-formed UTF-8 reads as U+FFFD.
        {"a\xff"
         "b",
         "\ufffd", "?", "a?b"},
        // A pattern that does not compile, and a replacement naming a group that is not there.
        {"text", "(unclosed", "x", std::nullopt},
        {"text", "(t)", "$2", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::replacingMatches(c.text, c.pattern, c.replacement), c.expected) << c.pattern;
    }
}

} // namespace
