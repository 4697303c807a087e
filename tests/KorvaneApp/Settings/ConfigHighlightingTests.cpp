/*
 * Checks how a YAML text is split into coloured kinds and where its comments lie. One test turns
 * the kind of each UTF-16 unit into a letter and compares the result with a pattern written by
 * hand. The other checks the comment ranges by position and by the text they cut out.
 */
#include "KorvaneApp/Settings/ConfigHighlighting.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using K = ConfigTokenKind;

// The kinds of the text as one letter a unit: . plain, s scalar, q quoted, k key, c comment.
std::string kinds(const QString& text) {
    // One letter for one unit keeps the pattern as long as the text, so a failing case shows the
    // place where the kinds part.
    std::string out;
    for (K kind : configTokenKinds(text)) {
        out.push_back(kind == K::plain    ? '.'
                      : kind == K::scalar ? 's'
                      : kind == K::quoted ? 'q'
                      : kind == K::key    ? 'k'
                                          : 'c');
    }
    return out;
}

} // namespace

TEST(ConfigHighlighting, EdgeCases) {
    struct Case {
        const char16_t* text;
        std::string expected;
    };
    // A number, true or null is a scalar only as the whole value: "22" is one, while "22 ssh" and
    // "trueish" stay plain. A # opens a comment at the start or after a space, so "a#b: c" has
    // none.
    const Case cases[] = {
        {u"port: 22", "kkkk..ss"},
        {u"port: 22 # ssh", "kkkk..ss.ccccc"},
        {u"port: 22 ssh", "kkkk........"},
        {u"- true", "..ssss"},
        {u"flag: trueish", "kkkk........."},
        {u"name: \"a # b\"", "kkkk..qqqqqqq"},
        {u"name: 'it''s'", "kkkk..qqqqqqq"},
        {u"current: staging", "kkkkkkk........."},
        {u"\"quoted\": 5", "..........s"},
        {u"# port: 22", "cccccccccc"},
        {u"a#b: c", "......"},
        {u"a: b #c", "k....cc"},
        {u"Hello, world.", "............."},
        {u"x: ~\ny: null\nz: -1.5", "k..s\nk..ssss\nk..ssss"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        std::string expected = c.expected;
        // The patterns break their lines where the text does, for reading. The break itself is a
        // plain unit of the text, so it is compared as a dot.
        for (char& ch : expected) {
            if (ch == '\n') {
                ch = '.';
            }
        }
        EXPECT_EQ(kinds(text), expected) << text.toStdString();
    }
}

TEST(ConfigHighlighting, CommentRangesInUTF16Units) {
    // "é" and the emoji take one and two UTF-16 units before the comment.
    const QString text = QString::fromUtf16(u"name: é😀 # note\r\nnext: 1 # a # b\n#top");
    const auto ranges = yamlCommentRanges(text);
    ASSERT_EQ(ranges.size(), 3u);
    // "name: " takes units 0 to 5, é unit 6, the emoji 7 and 8, the space 9, so the comment starts
    // at 10. Its length of 6 stops before the \r.
    EXPECT_EQ(ranges[0], (ConfigTextRange{10, 6}));
    EXPECT_EQ(text.mid(ranges[1].location, ranges[1].length), QStringLiteral("# a # b"));
    EXPECT_EQ(text.mid(ranges[2].location, ranges[2].length), QStringLiteral("#top"));
    EXPECT_TRUE(yamlCommentRanges(QStringLiteral("key: \"# not\"")).empty());
}
