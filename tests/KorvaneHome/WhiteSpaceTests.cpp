#include "KorvaneHome/text/WhiteSpace.h"

#include <gtest/gtest.h>
#include <string_view>

using namespace korvane;

// Typed text and the service's texts lose white space of any kind at their ends, line ends
// included; the shared files' lines lose what the command-line tool's trim takes.
TEST(WhiteSpace, TrimsEachSetAtBothEndsOnly) {
    struct Case {
        std::string_view text;
        std::string_view unicode;
        std::string_view ecmaScript;
    };
    const Case cases[] = {
        {" \t\r\n\u00a0\u2028 ann lee \u3000", "ann lee", "ann lee"},
        {"\n\n", "", ""},
        {"a\nb", "a\nb", "a\nb"},
        // NEL is Unicode white space but not the tool's; the byte-order mark the other way round.
        {"\u0085ann\u0085", "ann", "\u0085ann\u0085"},
        {"\ufeffann\ufeff", "\ufeffann\ufeff", "ann"},
        // A byte that is no UTF-8 ends the trim: nothing after it is taken for a blank.
        {" \xff ", "\xff", "\xff"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimWhiteSpaceAndNewlines(c.text), c.unicode) << c.text;
        EXPECT_EQ(trimECMAScriptWhiteSpace(c.text), c.ecmaScript) << c.text;
    }
}
