#include "Desktop/DesktopEntry.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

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

// The entries the run script writes for the program it built name that program by the same rules
// as the program's own entries, whatever its path.
TEST(DesktopEntry, TheRunScriptsEntriesNameTheProgramAsExecValueDoes) {
    korvane::testing::TemporaryDirectory folder;
    const struct {
        const char* name;
        const char* arguments;
    } entries[] = {
        {"korvane", "%U"}, {"korvane-upload", "--upload %F"}, {"korvane-ask-tobrin", "--ask-tobrin %F"}};
    for (const std::string program :
         {"/usr/bin/korvane", "/home/ana/100%done/korvane", R"(/home/ana/My "beta" build/korvane)",
          R"(/srv/it's 50% $HOME\`x`/korvane)", "/srv/caf\xe9/korvane"}) {
        const auto written =
            korvane::testing::runCommand({KORVANE_DESKTOP_ENTRIES_SCRIPT, program, folder / "applications"});
        ASSERT_EQ(written.exitCode, 0) << written.output;
        for (const auto& entry : entries) {
            const auto keys = DesktopEntry::mainGroup(korvane::testing::readText(
                folder / ("applications/" + std::string(entry.name) + ".desktop")));
            ASSERT_TRUE(keys.contains("Exec")) << entry.name;
            EXPECT_EQ(keys.at("Exec"), DesktopEntry::execValue({program}) + " " + entry.arguments)
                << program << " in " << entry.name;
            const auto arguments = DesktopEntry::execArguments(keys.at("Exec"));
            ASSERT_TRUE(arguments) << keys.at("Exec");
            EXPECT_EQ(arguments->front(), program);
            if (keys.contains("TryExec"))
                EXPECT_EQ(DesktopEntry::unescapedValue(keys.at("TryExec")), program);
        }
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
