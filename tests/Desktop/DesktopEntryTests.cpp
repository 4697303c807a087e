#include "Desktop/DesktopEntry.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace korvane;

namespace {

using Arguments = std::vector<std::string>;

TEST(DesktopEntry, ExecValuesQuoteEscapeAndDoublePercentSignsAsTheRulesSay) {
    struct Case {
        Arguments arguments;
        std::string value;
    };
    const std::vector<Case> cases = {
        {{"/usr/bin/korvane"}, "/usr/bin/korvane"},
        {{"/opt/Korvane App/korvane"}, R"("/opt/Korvane App/korvane")"},
        // Inside quotes '"', '`', '$' and '\' take a backslash, and the string value doubles every
        // backslash again: a literal backslash is written as four.
        {{R"(/home/ana/"beta"/korvane)"}, R"("/home/ana/\\"beta\\"/korvane")"},
        {{"/home/$USER/korvane"}, R"("/home/\\$USER/korvane")"},
        {{R"(C:\korvane)"}, R"("C:\\\\korvane")"},
        {{"/srv/it's/korvane"}, R"("/srv/it's/korvane")"},
        {{"/srv/100%/korvane"}, "/srv/100%%/korvane"},
        {{"/srv/a b%/korvane"}, R"("/srv/a b%%/korvane")"},
        {{"/srv/line\nbreak"}, R"("/srv/line\nbreak")"},
        {{"/usr/bin/korvane", "--hidden", ""}, R"(/usr/bin/korvane --hidden "")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopEntry::execValue(c.arguments), c.value) << c.arguments.front();
        EXPECT_EQ(DesktopEntry::execArguments(c.value), c.arguments) << c.value;
    }
}

TEST(DesktopEntry, ExecArgumentsDropFieldCodesAndRefuseAnOpenQuote) {
    EXPECT_EQ(DesktopEntry::execArguments("korvane %U"), (Arguments{"korvane"}));
    EXPECT_EQ(DesktopEntry::execArguments("korvane  --open=%f\t-x"), (Arguments{"korvane", "--open=", "-x"}));
    EXPECT_EQ(DesktopEntry::execArguments(R"("/opt/Korvane App/korvane)"), std::nullopt);
    EXPECT_EQ(DesktopEntry::execArguments(R"("a\\qb")"), (Arguments{R"(a\qb)"}))
        << "a backslash before others stays";
    EXPECT_EQ(DesktopEntry::execArguments(""), Arguments{});
}

TEST(DesktopEntry, TheMainGroupIsReadAloneWithItsFirstValues) {
    const std::string text = "# written by hand\n"
                             "[Other Group]\n"
                             "Exec=/elsewhere\n"
                             "\n"
                             "[Desktop Entry]\r\n"
                             "Type = Application\n"
                             "Name[de]=Korvane DE\n"
                             "Exec=/usr/bin/korvane\n"
                             "Exec=/second\n"
                             "Hidden=true  \n"
                             "[Desktop Action New]\n"
                             "Name=New\n";
    const auto keys = DesktopEntry::mainGroup(text);
    EXPECT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_EQ(keys.at("Exec"), "/usr/bin/korvane");
    EXPECT_EQ(keys.at("Hidden"), "true");
    EXPECT_EQ(keys.at("Name[de]"), "Korvane DE");
    EXPECT_EQ(DesktopEntry::unescapedValue(R"(\sa\tb\\c\q)"), " a\tb\\c\\q");
}

} // namespace
