#include "KorvaneCore/cache/GraphQLCacheFiles.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneHome/config/ConfigStore.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Text/Text.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace korvane {
namespace {

// Every reader and writer that meets ill-formed bytes turns them into the same text: one U+FFFD
// per maximal ill-formed subpart, so that a value written by one and read by another never
// changes length or content on the way.
TEST(UTF8Repair, EveryUserReplacesEachMaximalSubpartOnce) {
    struct Case {
        std::string bytes;
        std::string repaired;
    };
    const Case cases[] = {
        {"a\xE2\x82"
         "b",
         "a\uFFFDb"}, // a three-byte lead with one good continuation
        {"a\xF0\x9F\x98"
         "b",
         "a\uFFFDb"},                                     // a four-byte lead with two good continuations
        {"x\xF0\x9F\x98", "x\uFFFD"},                     // cut off at the end
        {"\xC0\xAF", "\uFFFD\uFFFD"},                     // C0 never leads anything
        {"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},           // overlong: 80 is out of range after E0
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\x80\xBF", "\uFFFD\uFFFD"},
        {"\xE2\x82\xE2\x82\xAC", "\uFFFD\u20AC"}, // a broken sequence right before a good one
        {"caf\xC3\xA9 \xFF", "caf\u00E9 \uFFFD"},
        {"a long ASCII run first\xE2\x82", "a long ASCII run first\uFFFD"},
        // The example the Unicode standard gives for the recommended practice.
        {"a\xF1\x80\x80\xE1\x80\xC2"
         "b\x80"
         "c\x80\xBF"
         "d",
         "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"well-formed \U0001F600", "well-formed \U0001F600"},
    };

    testing::TemporaryDirectory folder;
    GraphQLCacheFiles cacheFiles{.directory = folder.path()};
    ConfigStore config(folder / "config.yml");

    struct User {
        const char* name;
        std::function<std::string(const std::string&)> repair;
    };
    const User users[] = {
        {"Text", [](const std::string& bytes) { return Text::repairedUTF8(bytes); }},
        {"OrderedJSON writer",
         [](const std::string& bytes) {
             std::string literal;
             OrderedJSON::writeString(bytes, literal);
             return literal.substr(1, literal.size() - 2);
         }},
        {"JSONValue writer",
         [](const std::string& bytes) {
             std::string literal = JSONValue(bytes).jsonString();
             return literal.substr(1, literal.size() - 2);
         }},
        {"GraphQL cache owner",
         [&](const std::string& bytes) {
             testing::writeText(cacheFiles.ownerURL().string(), bytes);
             return cacheFiles.readOwner().value_or("(none)");
         }},
        {"config.yml",
         [&](const std::string& bytes) {
             testing::writeText(folder / "config.yml", "# " + bytes + "\n");
             std::string contents = config.read().contents;
             return contents.substr(2, contents.size() - 3);
         }},
    };

    for (const auto& c : cases) {
        for (const auto& user : users) {
            EXPECT_EQ(user.repair(c.bytes), c.repaired)
                << user.name << ": " << ::testing::PrintToString(c.bytes);
        }
    }
}

} // namespace
} // namespace korvane
