/*
 * Tests how command lines are written to and read from desktop entries, and whether the run script
 * follows the same rules. Arguments go through two layers of escaping, quoting for Exec and then
 * the escapes of string values, and reading undoes them in reverse. The script's tests run it into
 * a temporary folder, read its entries back with the program's own parser and compare names,
 * arguments and icons. The remaining tests feed the parser hand-written text that the writer would
 * not produce.
 */
#include "Desktop/DesktopEntry.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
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
    // Percent signs are doubled with or without quotes, since a single one would start a field
    // code. A space or an apostrophe is enough to need quotes. An empty argument is written as ""
    // because it would otherwise vanish, and a line break becomes a backslash and an n, as a value
    // must stay on one line.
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
    // Each case is checked both ways, so a change to the writer needs its match in the reader. The
    // failure message uses the first argument, so a case must have at least one.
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
    // The paths combine characters that need quoting, escaping or doubling. The last holds the
    // byte 0xE9 on its own, which is not valid UTF-8, so the script has to pass bytes through
    // without decoding them.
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
            // The entry's own arguments are added after the call: passed through execValue, "%U"
            // would become "%%U" and stand for a plain percent sign and a U.
            EXPECT_EQ(keys.at("Exec"), DesktopEntry::execValue({program}) + " " + entry.arguments)
                << program << " in " << entry.name;
            const auto arguments = DesktopEntry::execArguments(keys.at("Exec"));
            // Stops here if the value cannot be parsed, as the next line reads the list inside the
            // optional.
            ASSERT_TRUE(arguments) << keys.at("Exec");
            EXPECT_EQ(arguments->front(), program);
            // TryExec is optional here. It holds a bare path, not a command line, so only the
            // string escapes are undone and no quotes or field codes are expected.
            if (keys.contains("TryExec")) {
                EXPECT_EQ(DesktopEntry::unescapedValue(keys.at("TryExec")), program);
            }
        }
    }
}

// A PNG file's width and height from its header chunk; none for what is no PNG.
std::optional<std::pair<unsigned, unsigned>> pngSize(const std::string& bytes) {
    // The signature takes bytes 0 to 7, the chunk's length 8 to 11 and its type 12 to 15; width
    // and height follow at 16 and 20, four bytes each. That makes 24 the least size at which the
    // reads below stay inside the text.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return std::nullopt;
    }
    auto number = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // The most significant byte comes first: 0, 0, 1, 0 gives 1 and then 1 << 8, which is
            // 256. Without the cast, a byte from 0x80 up could be negative as a char and set the
            // upper bits.
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        }
        return value;
    };
    return std::pair{number(16), number(20)};
}

TEST(DesktopEntry, TheRunScriptInstallsTheIconTheEntriesNameInTheHicolorTheme) {
    korvane::testing::TemporaryDirectory folder;
    const auto written = korvane::testing::runCommand(
        {KORVANE_DESKTOP_ENTRIES_SCRIPT, "/usr/bin/korvane", folder / "applications"});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    const auto keys =
        DesktopEntry::mainGroup(korvane::testing::readText(folder / "applications/korvane.desktop"));
    ASSERT_TRUE(keys.contains("Icon"));
    // The file names are built from what the entry says, so renaming the icon in the entry or in
    // the theme alone fails the test.
    const std::string icon = keys.at("Icon");
    // The script is told only about "applications"; the icons are expected in a folder next to it.
    const std::filesystem::path theme = folder / "icons/hicolor";
    EXPECT_EQ(korvane::testing::readText(theme / ("scalable/apps/" + icon + ".svg")),
              korvane::testing::readText(std::filesystem::path(KORVANE_DESKTOP_ENTRIES_SCRIPT).parent_path() /
                                         "../resources/images/korvane-mark.svg"));
    // Size 16 is looked for at 16x16/apps with the icon's name and ".png". The size in the file's
    // header is compared as well, so an image of another size in that folder does not pass.
    for (unsigned size : {16u, 22u, 24u, 32u, 48u, 64u, 128u, 256u}) {
        SCOPED_TRACE(size);
        const std::filesystem::path file =
            theme / (std::to_string(size) + "x" + std::to_string(size) + "/apps/" + icon + ".png");
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(pngSize(korvane::testing::readText(file)), (std::pair{size, size}));
    }
}

TEST(DesktopEntry, ExecArgumentsDropFieldCodesAndRefuseAnOpenQuote) {
    // A field code that stands alone leaves no argument, not an empty one. Within a word only the
    // code goes, so "--open=%f" leaves "--open=". Runs of spaces and tabs count as one separator.
    EXPECT_EQ(DesktopEntry::execArguments("korvane %U"), (Arguments{"korvane"}));
    EXPECT_EQ(DesktopEntry::execArguments("korvane  --open=%f\t-x"), (Arguments{"korvane", "--open=", "-x"}));
    EXPECT_EQ(DesktopEntry::execArguments(R"("/opt/Korvane App/korvane)"), std::nullopt);
    // The string layer turns the two backslashes into one, leaving \q inside the quotes. As q is
    // not a character that quoting escapes, that backslash is kept.
    EXPECT_EQ(DesktopEntry::execArguments(R"("a\\qb")"), (Arguments{R"(a\qb)"}))
        << "a backslash before others stays";
    // An empty value is a valid list without arguments, unlike the open quote above, which gives
    // no list.
    EXPECT_EQ(DesktopEntry::execArguments(""), Arguments{});
}

TEST(DesktopEntry, TheMainGroupIsReadAloneWithItsFirstValues) {
    // Four keys are expected: Type, Name[de], the first Exec of the group and Hidden. The group
    // before it and the one after must add nothing, and a carriage return after the header, spaces
    // round the equals sign and trailing spaces must not get into names or values.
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
    // \s, \t and the doubled backslash become a space, a tab and one backslash; \q is no known
    // escape and stays as written.
    EXPECT_EQ(DesktopEntry::unescapedValue(R"(\sa\tb\\c\q)"), " a\tb\\c\\q");
}

} // namespace
