/*
 * Pins down how one key path is set inside YAML text while the remaining lines, their comments and
 * their blanks stay as found. Most cases go through one helper that applies a single edit and
 * compares the whole resulting text, so an unwanted change on another line fails too. The line
 * parser and the value check behind such edits are also tested directly. Where a new key could be
 * misread, the result goes back through the YAML reader and is compared as a value.
 */
#include "KorvaneHome/config/YAMLDocumentEditor.h"
#include "KorvaneHome/config/YAMLValue.h"
#include "YAMLPrinting.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Path = std::vector<std::string>;

// A fresh editor for each call, so no edit sees an earlier one. A refusal isn't caught here and
// fails the calling test.
std::string edited(std::string_view text, const Path& path, std::string_view rendered) {
    YAMLDocumentEditor editor(text);
    editor.set(path, rendered);
    return editor.text();
}

// True only for the unsupported-structure failure: an edit that succeeds, or a failure of another
// kind, gives false.
bool refuses(std::string_view text, const Path& path) {
    YAMLDocumentEditor editor(text);
    try {
        editor.set(path, "x");
    } catch (const YAMLDocumentEditor::Failure& failure) {
        return failure.kind() == YAMLDocumentEditor::Failure::Case::unsupportedStructure;
    }
    return false;
}

TEST(YAMLDocumentEditor, SplitsAndJoinsKeepingTheFinalLineFeedAsFound) {
    EXPECT_EQ(YAMLDocumentEditor("a: 1").text(), "a: 1");
    EXPECT_EQ(YAMLDocumentEditor("a: 1\n").text(), "a: 1\n");
    // The final line feed isn't counted as a line of its own, so two line feeds leave one empty
    // line after "a: 1". A carriage return stays part of its line.
    EXPECT_EQ(YAMLDocumentEditor("a: 1\n\n").lines, (std::vector<std::string>{"a: 1", ""}));
    EXPECT_EQ(YAMLDocumentEditor("a: 1\r\n").lines, (std::vector<std::string>{"a: 1\r"}));
    YAMLDocumentEditor empty("");
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_EQ(empty.text(), "");
    EXPECT_EQ(edited("", {"current"}, "staging"), "current: staging\n");
    // A lone "{}" is what renderDocument writes for an empty mapping, so it gives way to the first
    // key instead of being refused.
    EXPECT_EQ(edited("{}\n", {"current"}, "staging"), "current: staging\n");
    // Without any content line a new key goes first; the missing final line feed stays missing.
    EXPECT_EQ(edited("# only a note", {"current"}, "x"), "current: x\n# only a note");
}

TEST(YAMLDocumentEditor, RecognisesEntriesCommentsAndQuotes) {
    struct Row {
        const char* line;
        std::optional<YAMLDocumentEditor::Entry> entry;
    };
    using E = YAMLDocumentEditor::Entry;
    // The second field is the indent. The key text keeps its quotes and any blanks before the
    // colon, and the comment keeps the blanks before its "#". Blanks between colon and value
    // belong to no field.
    const Row rows[] = {
        {"  password: \"old\"  # note", E{0, 2, "password", "password:", "\"old\"", "  # note"}},
        {"key  : v", E{0, 0, "key", "key  :", "v", ""}},
        {"a: \"x # y\" # z", E{0, 0, "a", "a:", "\"x # y\"", " # z"}},
        {"a: 'it''s # no' # yes", E{0, 0, "a", "a:", "'it''s # no'", " # yes"}},
        {"a: b#c", E{0, 0, "a", "a:", "b#c", ""}},
        {"a: \"q\\\" # in\" # out", E{0, 0, "a", "a:", "\"q\\\" # in\"", " # out"}},
        {"a:\t# tabbed", E{0, 0, "a", "a:", "", "\t# tabbed"}},
        {"url: sftp://h:22", E{0, 0, "url", "url:", "sftp://h:22", ""}},
        {"'odd: key': 1", E{0, 0, "odd: key", "'odd: key':", "1", ""}},
        {"\"k\":", E{0, 0, "k", "\"k\":", "", ""}},
        {"- item: 1", std::nullopt},
        {"-", std::nullopt},
        {"  # comment: x", std::nullopt},
        {"---", std::nullopt},
        {"text #not: key", std::nullopt},
        {"\"unterminated: 1", std::nullopt},
        {"'k' : 1", std::nullopt},
        {"no colon here", std::nullopt},
        {"a:b", std::nullopt},
        {" : v", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(YAMLDocumentEditor::parseEntry(row.line, 0), row.entry) << row.line;
    }
    for (const char* value : {"", "plain", "\"q\"", "'q'", "~"}) {
        EXPECT_TRUE(YAMLDocumentEditor::isReplaceableValue(value)) << value;
    }
    // A value is refused when it is a flow collection, a block scalar header, starts with an
    // anchor, alias or tag, or has a quote that doesn't close on the line. A single "'" can't
    // serve as both opening and closing quote.
    for (const char* value :
         {"[a]", "{}", "|", ">-", "&anchor x", "*alias", "!tag x", "\"open", "'", "'open"}) {
        EXPECT_FALSE(YAMLDocumentEditor::isReplaceableValue(value)) << value;
    }
}

TEST(YAMLDocumentEditor, ReplacesOnlyTheValueKeepingKeyTextAndComment) {
    EXPECT_EQ(edited("sftp:\n  password: \"old\"  # note\n", {"sftp", "password"}, "new"),
              "sftp:\n  password: new  # note\n");
    // Blanks before the colon are key text and survive; the three after it become one.
    EXPECT_EQ(edited("key  :   old\n", {"key"}, "\"new\""), "key  : \"new\"\n");
    // The last duplicate is edited because the reader lets a later one win; changing the first
    // would have no effect on the value read.
    EXPECT_EQ(edited("a: 1\nb: 2\na: 3\n", {"a"}, "9"), "a: 1\nb: 2\na: 9\n");
    EXPECT_EQ(edited("a:\nb: 2\n", {"a"}, "9"), "a: 9\nb: 2\n");
}

TEST(YAMLDocumentEditor, InsertsMissingKeysAtTheEndOfTheirBlock) {
    const std::string file = "apiHost: https://a.example\n"
                             "environments:\n"
                             "  prod:\n"
                             "    apiHost: https://p.example\n"
                             "\n"
                             "# trailing note\n";
    // Only "environments" exists, so the rest of the path is written as nested mappings, each two
    // columns deeper, after the block's last content line and before the blank line and note.
    EXPECT_EQ(edited(file, {"environments", "staging", "sftp", "username"}, "me"),
              "apiHost: https://a.example\n"
              "environments:\n"
              "  prod:\n"
              "    apiHost: https://p.example\n"
              "  staging:\n"
              "    sftp:\n"
              "      username: me\n"
              "\n"
              "# trailing note\n");
    // Children indented by four set the indent of new keys in that block.
    EXPECT_EQ(edited("environments:\n    prod:\n        x: 1\nother: 2\n", {"environments", "dev", "x"}, "2"),
              "environments:\n    prod:\n        x: 1\n    dev:\n      x: 2\nother: 2\n");
    // A new child of an empty parent goes right below it, a new top-level key after the last content.
    EXPECT_EQ(edited("sftp:\nz: 1\n", {"sftp", "username"}, "me"), "sftp:\n  username: me\nz: 1\n");
    EXPECT_EQ(edited("a: 1\n# end\n", {"current"}, "x"), "a: 1\ncurrent: x\n# end\n");
    // Keys that would not read back as written are quoted.
    EXPECT_EQ(edited("", {"environments", "odd: name", "k"}, "v"),
              "environments:\n  \"odd: name\":\n    k: v\n");
}

TEST(YAMLDocumentEditor, InsertedKeysReadBackEvenWhereALineStarts) {
    // At the start of a line a reader skips a byte order mark and takes "... " for the end
    // of the document; inside any key it refuses C1 controls and breaks at U+2028.
    for (const std::string key : {"\xEF\xBB\xBFkey", "... x", "...", "a\xE2\x80\xA8z", "a\xC2\x8Fz"}) {
        // With only a comment in the text, the key lands at its very start, the one place where a
        // byte order mark would be skipped.
        const std::string top = edited("# note\n", {key}, "v");
        EXPECT_NE(top.find("\n# note\n"), std::string::npos) << top;
        // readBack gives nothing for text the reader refuses, so a refusal fails this comparison
        // as well.
        EXPECT_EQ(readBack(top), YAMLValue::mapping({{{key, YAMLValue::string("v")}}})) << top;
        const std::string nested = edited("# note\n", {"environments", key, "k"}, "v");
        EXPECT_EQ(
            readBack(nested),
            YAMLValue::mapping(
                {{{"environments",
                   YAMLValue::mapping({{{key, YAMLValue::mapping({{{"k", YAMLValue::string("v")}}})}}})}}}))
            << nested;
    }
}

TEST(YAMLDocumentEditor, NullIntermediateKeyIsOpenedAndKeepsItsComment) {
    // The "~" has to go before a child can stand below the key; the three blanks before the
    // comment stay.
    EXPECT_EQ(edited("sftp: ~   # keep\n", {"sftp", "username"}, "me"), "sftp:   # keep\n  username: me\n");
    EXPECT_EQ(edited("sftp: null\n", {"sftp", "username"}, "me"), "sftp:\n  username: me\n");
}

TEST(YAMLDocumentEditor, RefusesLayoutsItDoesNotEdit) {
    EXPECT_TRUE(refuses("a: 1\n", {}));
    // Unlike a whole document of "{}", an empty flow mapping as a key's value isn't opened up.
    EXPECT_TRUE(refuses("sftp: {}\n", {"sftp", "username"}));
    EXPECT_TRUE(refuses("sftp: {username: me}\n", {"sftp", "username"}));
    EXPECT_TRUE(refuses("sftp: off\n", {"sftp", "username"}));
    // The path ends at a key that has children, which a scalar put on its line would leave
    // stranded below it.
    EXPECT_TRUE(refuses("sftp:\n  username: me\n", {"sftp"}));
    EXPECT_TRUE(refuses("note: |\n  text\n", {"note"}));
    EXPECT_TRUE(refuses("note: >\n", {"note"}));
    EXPECT_TRUE(refuses("a: &x 1\n", {"a"}));
    EXPECT_TRUE(refuses("a: \"open\n", {"a"}));
}

TEST(YAMLDocumentEditor, SequenceItemsAreNeverMatched) {
    EXPECT_EQ(edited("list:\n  - name: a\n", {"list", "name"}, "b"), "list:\n  - name: a\n  name: b\n");
}

} // namespace
} // namespace korvane
