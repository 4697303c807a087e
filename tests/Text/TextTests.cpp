#include "Text/Text.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;

namespace {

TEST(Text, CanonicalEquivalence) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"caf\u00e9", "cafe\u0301", true},        // precomposed against base + combining mark
        {"\u212a", "K", true},                    // Kelvin sign is a singleton decomposition
        {"\u037e", ";", true},                    // Greek question mark against ASCII
        {"a\u0323\u0301", "a\u0301\u0323", true}, // combining marks in either order
        {"\ud55c", "\u1112\u1161\u11ab", true},   // Hangul syllable against its jamo
        {"\u00c5", "\u212b", true},               // Angstrom sign
        {"caf\u00e9", "cafe", false},
        {"abc", "abd", false},
        {"", "", true},
        {"", "\u0301", false},
        {"\ufb01", "fi", false}, // compatibility only, not canonical
        {"e\u0301", "e\u0300", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::canonicallyEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(Text::canonicallyEqual(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

TEST(Text, NormalizationForms) {
    EXPECT_EQ(Text::nfc("cafe\u0301"), "caf\u00e9");
    EXPECT_EQ(Text::nfd("caf\u00e9"), "cafe\u0301");
    EXPECT_EQ(Text::nfc("\u212a"), "K");
    EXPECT_EQ(Text::nfc("plain"), "plain");
    EXPECT_TRUE(Text::isNFC("caf\u00e9"));
    EXPECT_FALSE(Text::isNFC("cafe\u0301"));
    // Ill-formed bytes are read as U+FFFD rather than dropped or passed through.
    EXPECT_EQ(Text::nfc("a\xff"
                        "e\xcc\x81"),
              "a\ufffd\u00e9");
    EXPECT_TRUE(Text::canonicallyEqual("\xff", "\ufffd"));
}

TEST(Text, UTF8Validation) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii that is longer than one word", true},
        {"\xc3\xa9", true},
        {"\xe2\x82\xac", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF
        {"\xc0\x80", false},         // overlong NUL
        {"\xc1\xbf", false},         // overlong
        {"\xe0\x9f\xbf", false},     // overlong three-byte form
        {"\xed\xa0\x80", false},     // encoded surrogate
        {"\xf0\x8f\xbf\xbf", false}, // overlong four-byte form
        {"\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"\xe2\x82", false},     // truncated
        {"abcdefgh\x80", false}, // stray continuation after an ASCII word
        {"\xff", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::isValidUTF8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    }
}

TEST(Text, DecodingReportsMaximalSubparts) {
    struct Case {
        std::string bytes;
        char32_t scalar;
        std::size_t length;
        bool valid;
    };
    const Case cases[] = {
        {"A", U'A', 1, true},
        {"\xc3\xa9", 0xE9, 2, true},
        {"\xf0\x9f\x98\x80", 0x1F600, 4, true},
        {"\xe2\x82"
         "A",
         0xFFFD, 2, false},                 // lead and one good continuation form one subpart
        {"\xe0\x80\x80", 0xFFFD, 1, false}, // second byte out of range: the lead alone
        {"\xf0\x9f\x98", 0xFFFD, 3, false}, // truncated at the end of the text
        {"\x80", 0xFFFD, 1, false},
    };
    for (const auto& c : cases) {
        Text::DecodedScalar d = Text::decodeUTF8(c.bytes, 0);
        EXPECT_EQ(d.valid, c.valid) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(d.scalar, c.scalar) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(d.length, c.length) << ::testing::PrintToString(c.bytes);
    }
    std::string out;
    for (char32_t scalar :
         {U'A', char32_t(0xE9), char32_t(0x20AC), char32_t(0x1F600), char32_t(0xD800), char32_t(0x110000)}) {
        Text::appendUTF8(scalar, out);
    }
    EXPECT_EQ(out, "A\u00e9\u20ac\U0001F600\ufffd\ufffd");
}

TEST(Text, GraphemePrefixNeverSplitsACharacter) {
    const std::string family = "\U0001F469\u200D\U0001F469\u200D\U0001F467"; // joined by U+200D
    const std::string france = "\U0001F1EB\U0001F1F7", germany = "\U0001F1E9\U0001F1EA";
    struct Case {
        std::string text;
        std::size_t count;
        std::string prefix;
    };
    const Case cases[] = {
        {"abc", 0, ""},
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"", 1, ""},
        {"e\u0301x", 1, "e\u0301"},                         // a combining acute stays with its base
        {"a\u0323\u0301\u0302b", 1, "a\u0323\u0301\u0302"}, // several marks
        {"Zo\u00eb and", 3, "Zo\u00eb"},
        {family + "x", 1, family},
        {"a" + family + "x", 2, "a" + family},
        {"\U0001F44D\U0001F3FD!", 1, "\U0001F44D\U0001F3FD"}, // emoji with a skin-tone modifier
        {france + germany, 1, france},                        // a flag is a pair of indicators
        {france + germany, 2, france + germany},
        {france + "\U0001F1E9", 1, france},               // an indicator left over is a character of its own
        {"\u1112\u1161\u11ab!", 1, "\u1112\u1161\u11ab"}, // Hangul jamo make one syllable
        {"\r\nx", 1, "\r\n"},
        {"x\r\ny", 2, "x\r\n"},        // CR LF is one character after any start
        {"ab\u0301", 1, "a"},          // a mark belongs to the character after the cut
        {"ab\u0301", 2, "ab\u0301"},   // and stays with it when that one is taken
        {"\u00e9\u00e9", 1, "\u00e9"}, // more bytes than characters wanted
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::graphemePrefix(c.text, c.count), c.prefix) << c.text << " / " << c.count;
    }
    // A text that is not cut comes back whole, so callers can tell by its size.
    std::string text = "caf\u00e9";
    EXPECT_EQ(Text::graphemePrefix(text, 4).data(), text.data());
    EXPECT_EQ(Text::graphemePrefix(text, 4).size(), text.size());
}

TEST(Text, CharacterClassesAndLowerCasing) {
    for (char32_t c : {U'a', U'Z', U'\u00e9', U'\u0301', U'\u0663', U'\u216b', U'\u4e2d', U'\U0001D400'}) {
        EXPECT_TRUE(Text::isLetterMarkOrNumber(c)) << std::hex << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'-', U'_', U' ', U'.', U'\u00a0', U'\u200d', U'\U0001F600', char32_t(0xFFFD)}) {
        EXPECT_FALSE(Text::isLetterMarkOrNumber(c)) << std::hex << static_cast<unsigned>(c);
    }
    struct Case {
        std::string text, lower;
    };
    const Case cases[] = {
        {"GPT-Image-1", "gpt-image-1"},
        {"\u00c9T\u00c9", "\u00e9t\u00e9"},
        {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2"}, // a final sigma takes its final form
        {"\u0130", "i\u0307"},                                    // one character becomes two
        {"I", "i"},                                               // no Turkish rule
        {"\u1e9e", "\u00df"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::lowercased(c.text), c.lower) << c.text;
    }
    EXPECT_EQ(Text::uppercased("cr3"), "CR3");
    EXPECT_EQ(Text::uppercased("stra\u00dfe"), "STRASSE"); // one character becomes two
    EXPECT_EQ(Text::uppercased("i"), "I");                 // no Turkish rule
}

TEST(Text, NumericCharactersAndHorizontalTrimming) {
    for (char32_t c : {U'0', U'9', U'\u0663', U'\u00bd', U'\u216b', U'\uff15'}) {
        EXPECT_TRUE(Text::isNumeric(c)) << std::hex << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'a', U'+', U'.', U' ', U'\u0301'}) {
        EXPECT_FALSE(Text::isNumeric(c)) << std::hex << static_cast<unsigned>(c);
    }
    struct Case {
        std::string text, trimmed;
    };
    const Case cases[] = {
        {"  +02:00\t", "+02:00"},
        {"\u00a0\u3000x y\u2009", "x y"}, // no-break, ideographic and thin spaces are separators
        {"+02:00\n", "+02:00\n"},         // a line end stays
        {"\r\n x", "\r\n x"},
        {"   ", ""},
        {"", ""},
        {"\xff ", "\xff"}, // a broken byte ends the trim without being dropped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::trimmingSpacesAndTabs(c.text), c.trimmed) << c.text;
    }
}

TEST(Text, CapitalizingEachWord) {
    struct Case {
        std::string text, capitalized;
    };
    const Case cases[] = {
        {"free", "Free"},
        {"PRO", "Pro"},
        {"pro PLAN", "Pro Plan"},
        {"free-tier", "Free-tier"},           // only white space ends a word
        {"  two\twords\n", "  Two\tWords\n"}, // the spaces stay as they are
        {"\u00e9T\u00c9", "\u00c9t\u00e9"},
        {"\u01c6emal", "\u01c5emal"}, // the title-case form, not the upper-case one
        {"stra\u00dfe", "Stra\u00dfe"},
        {"\u00dfa", "Ssa"}, // one character becomes two
        {"1ST", "1st"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::capitalized(c.text), c.capitalized) << c.text;
    }
}

} // namespace

TEST(Text, SearchIgnoresCaseAndDiacriticsWithoutALanguage) {
    struct Case {
        const char* text;
        const char* search;
        bool found;
    };
    const Case cases[] = {
        {"Mon Café", "CAFE", true},     {"Mon Cafe\u0301", "café", true}, // decomposed accent in the text
        {"cafe", "CAFÉ", true},         {"Straße", "STRASSE", true},      // full case folding
        {"İstanbul", "istanbul", true}, {"Ångström", "angstrom", true},
        {"Tea", "cafe", false},         {"", "a", false},
        {"anything", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::containsIgnoringCaseAndDiacritics(c.text, c.search), c.found)
            << c.text << " / " << c.search;
    }
}

TEST(Text, FoldingCaseAndWidthKeepsDiacritics) {
    struct Case {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"Paris", "paris"},
        {"\uFF30\uFF21\uFF32\uFF29\uFF33", "paris"}, // full-width letters
        {"\u3000Ｎｏ．１", " no.1"},                 // ideographic space, full-width digits
        {"\uFF76\uFF9E", "\u30AC"},                  // half-width katakana with its mark
        {"Z\u00FCrich", "z\u00FCrich"},              // the diaeresis stays
        {"ZU\u0308RICH", "z\u00FCrich"},             // composed after folding
        {"Stra\u00DFe", "strasse"},                  // full case folding
        {"\uFB01", "fi"},                            // full case folding splits the ligature
        {"x\u00B2", "x\u00B2"},                      // a superscript is no width form
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::foldedCaseAndWidth(c.text), c.folded) << c.text;
    }
    EXPECT_NE(Text::foldedCaseAndWidth("Z\u00FCrich"), Text::foldedCaseAndWidth("Zurich"));
}

TEST(Text, TitleCasingKeepsTheRestOfEachWord) {
    struct Case {
        std::string text, titled;
    };
    const Case cases[] = {
        {"pro plan", "Pro Plan"},
        {"PRO plan", "PRO Plan"}, // letters after the first keep their case
        {"mIxed case", "MIxed Case"},
        {"  two\twords\n", "  Two\tWords\n"},
        {"\u00e9t\u00e9 plan", "\u00c9t\u00e9 Plan"},
        {"free-tier", "Free-tier"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(korvane::Text::titleCased(c.text), c.titled) << c.text;
    }
}
