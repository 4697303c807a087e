/*
 * Checks how markdown text becomes blocks of styled runs, and how those blocks become a Qt text
 * document. Most tests send a literal through the local render helper, which applies one fixed
 * style, and then compare text, fonts, colours and spacing with exact values. Two tests go further
 * and write the rendering into a QTextDocument, where formats or network access can be observed.
 * The later tests cut and lengthen the input to check that a resumed or split rendering shows the
 * same as a plain one.
 */
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/MarkdownInline.h"
#include "KorvaneApp/Widgets/TobrinMarkdown.h"

#include <QPainter>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The base font size, the first two colours and the line height return as literals in the
// expectations below, so a change here must be made there too.
TobrinMarkdown::Style style() {
    return {Brand::font(14, FontWeight::regular()), DynamicColor(QColor(0x11, 0x11, 0x11)),
            DynamicColor(QColor(0x77, 0x77, 0x77)), DynamicColor(QColor(0xEE, 0xEE, 0xEE)), 1.55};
}

// Decodes as UTF-8 because some literals hold characters outside ASCII, such as the bullets and
// digits of other scripts.
TobrinMarkdown::Rendered render(const char* text) {
    return TobrinMarkdown::render(QString::fromUtf8(text), style());
}

// A DynamicColor depends on the appearance; resolving it for light gives a plain QColor that can
// be compared.
QColor colour(const DynamicColor& c) {
    return c.resolve(AppearanceName::light);
}

// These repeat the first two colours of style(). They differ from each other, so a run painted in
// the wrong one fails its comparison.
const QColor text(0x11, 0x11, 0x11);
const QColor secondary(0x77, 0x77, 0x77);

} // namespace

TEST(TobrinMarkdown, EmptyAndBlankTextsRenderNothing) {
    EXPECT_TRUE(render("").blocks.empty());
    EXPECT_TRUE(render("\n  \n\t\n").blocks.empty());
}

TEST(TobrinMarkdown, HeadingsOnlyWithOneToSixMarksAndASpace) {
    auto one = render("# Title");
    ASSERT_EQ(one.blocks.size(), 1u);
    EXPECT_EQ(one.plainText(), "Title");
    EXPECT_EQ(one.blocks[0].runs[0].font, Brand::font(18.5, FontWeight::semibold()));
    // Up to three leading spaces are shown to be accepted here, while the size still follows the
    // number of marks: 18.5 for one, 17 for two, 14 for four.
    EXPECT_EQ(render("   ## Indented").blocks[0].runs[0].font, Brand::font(17, FontWeight::semibold()));
    EXPECT_EQ(render("#### Four").blocks[0].runs[0].font, Brand::font(14, FontWeight::semibold()));
    // Not headings: the marks stay as characters of a paragraph.
    for (const char* line : {"#Title", "#", "####### Seven"}) {
        // The three lines fail for different reasons: no space after the mark, nothing after the
        // mark, and seven marks where six is the limit.
        auto r = render(line);
        ASSERT_EQ(r.blocks.size(), 1u) << line;
        EXPECT_EQ(r.plainText(), QString::fromUtf8(line)) << line;
        EXPECT_EQ(r.blocks[0].runs[0].font, style().font) << line;
    }
    // Strong emphasis inside a heading stays at the heading's size.
    auto strong = render("# A **b**");
    // The last run is the strong "b". It must have the heading's 18.5 points, not the 14 that
    // strong text has in a paragraph.
    EXPECT_EQ(strong.blocks[0].runs.back().font, Brand::font(18.5, FontWeight::semibold()));
}

TEST(TobrinMarkdown, ListItemsByMarkerAndIndentation) {
    struct Case {
        const char* line;
        // An empty level means that the line is no list item; its marker and text are then not
        // compared.
        std::optional<int> level;
        const char* marker;
        const char* text;
    };
    // One leading space gives level 0, two give 1 and four give 2, so a level takes two spaces.
    // Two tabs give level 3. A number may have up to three digits and its marker is always shown
    // with a dot, so "3)" becomes "3." while "1234." is no item. A space must follow the marker.
    for (const Case& c : std::initializer_list<Case>{
             {"- word", 0, "•", "word"},
             {"* word", 0, "•", "word"},
             {"+ word", 0, "•", "word"},
             {" - word", 0, "•", "word"},
             {"    - word", 2, "•", "word"},
             {"\t\t- word", 3, "•", "word"},
             {"3) third", 0, "3.", "third"},
             {"12. twelfth", 0, "12.", "twelfth"},
             // Numbers of any script, counted as characters: one beyond the Basic Multilingual
             // Plane takes two UTF-16 units.
             {"\u0661. item", 0, "\u0661.", "item"},
             {"\U0001D7CF. item", 0, "\U0001D7CF.", "item"},
             {"  \U0001D7CF\U0001D7D0\U0001D7D1) item", 1, "\U0001D7CF\U0001D7D0\U0001D7D1.", "item"},
             {"\U0001D7CF\U0001D7D0\U0001D7D1\U0001D7D2. x", std::nullopt, "", ""},
             {"- - -", 0, "•", "- -"},
             {"1234. x", std::nullopt, "", ""},
             {"-word", std::nullopt, "", ""},
             {"1.x", std::nullopt, "", ""},
         }) {
        auto item = TobrinMarkdown::listItem(QString::fromUtf8(c.line));
        ASSERT_EQ(item.has_value(), c.level.has_value()) << c.line;
        // Both sides are empty here, so reading the item or the expected level would dereference
        // an empty optional.
        if (!item) {
            continue;
        }
        EXPECT_EQ(item->level, *c.level) << c.line;
        EXPECT_EQ(item->marker, QString::fromUtf8(c.marker)) << c.line;
        EXPECT_EQ(item->text, QString::fromUtf8(c.text)) << c.line;
    }

    auto r = render("- one\n    - two");
    ASSERT_EQ(r.blocks.size(), 2u);
    // The marker and a tab form the first run, in the secondary colour; the tab moves the item's
    // text to the tab stop.
    EXPECT_EQ(r.blocks[0].text(), "•\tone");
    EXPECT_EQ(colour(r.blocks[0].runs[0].color), secondary);
    EXPECT_EQ(colour(r.blocks[0].runs[1].color), text);
    const auto& nested = r.blocks[1].paragraph;
    // Four spaces make level 2. Its first line starts at 40 and its text at 56, leaving 16 for the
    // marker. The tab stop equals the head indent, so wrapped lines align with the text after the
    // marker.
    EXPECT_EQ(nested.headIndent, 56);
    EXPECT_EQ(nested.firstLineHeadIndent, 40);
    EXPECT_EQ(nested.tabStops, std::vector<double>{56});
    EXPECT_EQ(nested.spacingBefore, 3);
    EXPECT_EQ(nested.lineHeightMultiple, 1.55);
}

TEST(TobrinMarkdown, RulesQuotesAndTheirLooks) {
    // Three or more marks make a rule, even when the kinds are mixed as in the second line. Two
    // marks stay text.
    for (const char* line : {"---", "*_-", "_____"}) {
        auto r = render(line);
        EXPECT_EQ(r.plainText(), QStringLiteral("\u2014")) << line;
        EXPECT_EQ(colour(r.blocks[0].runs[0].color), secondary) << line;
    }
    EXPECT_EQ(render("--").plainText(), "--");

    auto quote = render("> some *word* and `code`");
    ASSERT_EQ(quote.blocks.size(), 1u);
    EXPECT_EQ(quote.plainText(), "some word and code");
    EXPECT_EQ(quote.blocks[0].paragraph.headIndent, 14);
    EXPECT_EQ(quote.blocks[0].paragraph.firstLineHeadIndent, 14);
    const auto& runs = quote.blocks[0].runs;
    // The four runs are "some ", "word", " and " and "code"; the indexes below rely on this split.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(colour(runs[0].color), secondary);
    EXPECT_TRUE(runs[1].italic);
    // Code inside a quote keeps the ink colour.
    EXPECT_EQ(colour(runs[3].color), Brand::assistantText().resolve(AppearanceName::light));
    EXPECT_EQ(runs[3].font, Brand::monoFont(13, FontWeight::regular()));
    // One quote mark is taken off; a second one stays as a character of the text.
    EXPECT_EQ(render("> > nested").plainText(), "> nested");
}

TEST(TobrinMarkdown, FencedCode) {
    // An info string opens a block; markdown and leading spaces inside stay literal; blank
    // lines are code lines; an unclosed fence is still code.
    auto r = render("intro\n```swift\n  **not bold**\n\n# no heading\n```\nafter\n```\nopen");
    // The blocks are "intro", the fenced code, "after" and the unclosed "open". The info string
    // "swift" appears in none of them.
    ASSERT_EQ(r.blocks.size(), 4u);
    EXPECT_EQ(r.blocks[1].text(), "  **not bold**\n\n# no heading");
    // A single run shows that the stars were not read as strong emphasis.
    EXPECT_EQ(r.blocks[1].runs.size(), 1u);
    EXPECT_EQ(r.blocks[1].runs[0].font, Brand::monoFont(12.5, FontWeight::regular()));
    EXPECT_TRUE(r.blocks[1].runs[0].background);
    EXPECT_EQ(r.blocks[1].paragraph.spacingBefore, 8);
    EXPECT_EQ(r.blocks[3].text(), "open");
    EXPECT_TRUE(r.blocks[3].runs[0].background);

    // An empty block adds only the separating line feed; a fence with nothing after writes nothing.
    EXPECT_EQ(render("a\n```\n```").plainText(), "a\n");
    EXPECT_EQ(render("a\n```").plainText(), "a");
}

TEST(TobrinMarkdown, SpacingBetweenBlocks) {
    auto r = render("one\ntwo\n\nthree\n\n# Head\n## Next\n```\ncode\n```");
    std::vector<double> spacing;
    for (const auto& block : r.blocks) {
        spacing.push_back(block.paragraph.spacingBefore);
    }
    // In order: the first block has no space above it, "two" follows directly with 3, "three"
    // comes after a blank line with 10, the two headings have 14 and 10, and the code has 8. Blank
    // lines thus act through spacing and make no block of their own.
    EXPECT_EQ(spacing, (std::vector<double>{0, 3, 10, 14, 10, 8}));
    EXPECT_EQ(r.plainText(), "one\ntwo\nthree\nHead\nNext\ncode");
}

TEST(TobrinMarkdown, BlockStartsTheInlineReaderWouldTakeStayParagraphText) {
    // Each of these would start a block in a document parser; here they are paragraphs that
    // show every character, edge spaces included.
    for (const char* line : {"1234. x", "[a]: b", "<b>x</b>", "    indented", "  two spaces  ",
                             "<div>html</div>", "=== not setext", "\tTabbed"}) {
        auto r = render(line);
        const QString expected = QString::fromUtf8(line);
        ASSERT_EQ(r.blocks.size(), 1u) << line;
        EXPECT_EQ(r.plainText(), expected) << line;
        // A zero indent shows that the line was taken neither as a quote nor as a list item.
        EXPECT_EQ(r.blocks[0].paragraph.headIndent, 0) << line;
        for (const auto& run : r.blocks[0].runs) {
            EXPECT_FALSE(run.link) << line;
        }
    }
}

TEST(TobrinMarkdown, InlineRuns) {
    auto r = render("a *em* **strong** ~~gone~~ `x` [link](https://example.test/p) ![alt](http://h/x.png)");
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.plainText(), "a em strong gone x link alt");
    // Each flag is set only by a run whose text matches exactly, so a run that is missing or
    // merged with its neighbour leaves its flag false and fails the check after the loop.
    bool em = false, strong = false, struck = false, code = false, link = false;
    for (const auto& run : r.blocks[0].runs) {
        if (run.text == "em") {
            em = run.italic;
        }
        if (run.text == "strong") {
            strong = run.font == Brand::font(14, FontWeight::semibold());
        }
        if (run.text == "gone") {
            struck = run.strikethrough;
        }
        if (run.text == "x") {
            code = run.font == Brand::monoFont(13, FontWeight::regular());
        }
        if (run.text == "link") {
            link = run.link == QStringLiteral("https://example.test/p");
        }
        if (run.text == "alt") {
            EXPECT_FALSE(run.link);
        }
    }
    EXPECT_TRUE(em && strong && struck && code && link);

    // Character references read as their characters; an unknown name stays as written.
    EXPECT_EQ(render("a &amp; b &#x41;&#66; &nosuch; &lt;b&gt;").plainText(), "a & b AB &nosuch; <b>");

    // Emphasis at the start of a line reads as it would there.
    auto spans = parseMarkdownInline("*lead* and _under_");
    // The spans are "lead", " and " and "under", so the emphasised ones are at 0 and 2.
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_TRUE(spans[0].emphasis);
    EXPECT_EQ(spans[0].text, "lead");
    EXPECT_TRUE(spans[2].emphasis);
}

TEST(TobrinMarkdown, WrittenDocumentCarriesTheFormats) {
    QTextDocument document;
    TobrinMarkdown::write(render("Para [l](https://a.test)\n- item\n```\nx\ny\n```"), document,
                          AppearanceName::light,
                          TobrinMarkdown::LinkLook{DynamicColor(QColor(0, 0, 255)), true});
    // One block each for the paragraph, the item and the code; a block for each code line would
    // make four.
    ASSERT_EQ(document.blockCount(), 3);
    QTextBlock para = document.firstBlock();
    // Qt takes a proportional height in percent, so the style's 1.55 becomes 155.
    EXPECT_EQ(para.blockFormat().lineHeight(), 155);
    EXPECT_EQ(para.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    bool anchored = false;
    for (auto it = para.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        if (f.isAnchor()) {
            anchored = f.anchorHref() == "https://a.test" && f.foreground().color() == QColor(0, 0, 255) &&
                       f.fontUnderline();
        }
    }
    EXPECT_TRUE(anchored);
    QTextBlock item = para.next();
    // The negative text indent pulls the first line back to 20 - 16 = 4, where the marker stands.
    // The tab position of 16 then carries the item's text from 4 to 20, in line with the wrapped
    // lines.
    EXPECT_EQ(item.blockFormat().leftMargin(), 20);
    EXPECT_EQ(item.blockFormat().textIndent(), -16);
    ASSERT_EQ(item.blockFormat().tabPositions().size(), 1);
    EXPECT_EQ(item.blockFormat().tabPositions()[0].position, 16);
    // The code block's lines stay one paragraph.
    EXPECT_EQ(item.next().text(), QStringLiteral("x\u2028y"));
}

TEST(TobrinMarkdown, AnImageIsNeverFetched) {
    QTcpServer server;
    // No port is given, so the system picks a free one, and the addresses below are built from it.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // One arg call replaces both places marked %1, so the markdown image and the HTML tag point at
    // the same server.
    const QString markdown =
        QStringLiteral("![a](http://127.0.0.1:%1/x.png)\n<img src=\"http://127.0.0.1:%1/y.png\">")
            .arg(server.serverPort());
    auto r = TobrinMarkdown::render(markdown, style());
    EXPECT_EQ(r.blocks[0].text(), "a");
    QTextDocument document;
    TobrinMarkdown::write(r, document, AppearanceName::light);
    // A text document asks for image resources while it is laid out and painted, so the test
    // forces both before it looks for a connection.
    document.setTextWidth(300);
    (void)document.size();
    QImage image(300, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    document.drawContents(&painter);
    painter.end();
    // Waits up to 20 milliseconds and returns true if a connection is pending, so false means that
    // nothing reached the server.
    EXPECT_FALSE(server.waitForNewConnection(20));
}

namespace {

// What a rendering shows, block by block: its text and where it stands.
std::vector<std::tuple<QString, double, double>> shape(const TobrinMarkdown::Rendered& r) {
    std::vector<std::tuple<QString, double, double>> out;
    for (const auto& block : r.blocks) {
        // Fonts, colours and links are left out, so two renderings with equal shapes may still
        // differ in these.
        out.emplace_back(block.text(), block.paragraph.spacingBefore, block.paragraph.headIndent);
    }
    return out;
}

} // namespace

// A streaming reply is read on from where its last rendering stopped: whatever point the text was
// cut at, the extended rendering is the one of the whole text, and it keeps the blocks before the
// point unchanged.
TEST(TobrinMarkdown, ExtendingARenderingReadsOnlyItsLastLinesAgain) {
    // Between them the texts hold headings, nested items, a quote, a rule, closed and open fences
    // and CRLF line ends, so cuts also fall inside marks and between a carriage return and its
    // line feed.
    const char* texts[] = {
        "intro\n\n# Head\n- one\n- two\n  - deeper\n\n> quoted **bold**\n---\nplain",
        "text\n```\ncode one\n\ncode two\n```\nafter\n\n1. first\n2. second",
        "a\r\nb\r\n\r\n```\nopen code",
    };
    for (const char* text : texts) {
        const QString all = QString::fromUtf8(text);
        const auto whole = TobrinMarkdown::render(all, style());
        // Both ends count: a cut at 0 extends an empty rendering, and a cut at the full size
        // extends one with nothing added.
        for (qsizetype cut = 0; cut <= all.size(); ++cut) {
            SCOPED_TRACE(all.left(cut).toStdString());
            const auto before = TobrinMarkdown::render(all.left(cut), style());
            // The second argument is the whole text, not just the added part. A cut after two of a
            // fence's three backticks shows why the last lines are read again: the next character
            // changes what the line is.
            const auto extended = TobrinMarkdown::extend(before, all, style());
            EXPECT_EQ(shape(extended), shape(whole));
            // Stops the test here because the loop below uses keptBlocks to index the earlier
            // blocks.
            ASSERT_LE(extended.keptBlocks, before.blocks.size());
            for (std::size_t i = 0; i < extended.keptBlocks; ++i) {
                EXPECT_EQ(extended.blocks[i].text(), before.blocks[i].text());
            }
        }
    }
}

// Long blocks come in pieces a document lays out one by one; what they show is unchanged, and
// a line too long for inline markup shows its characters.
TEST(TobrinMarkdown, LongBlocksComeInPiecesAndHugeLinesAsTheyAre) {
    QStringList lines;
    for (int i = 0; i < 200; ++i) {
        lines << QStringLiteral("line %1").arg(i);
    }
    const QString code = QStringLiteral("```\n") + lines.join(u'\n') + QStringLiteral("\n```");
    const auto r = TobrinMarkdown::render(code, style());
    // 200 lines make three full pieces, 192 lines, and a last one of 8.
    ASSERT_EQ(r.blocks.size(), 4u); // 64 lines a piece
    EXPECT_EQ(r.plainText(), lines.join(u'\n'));
    // A piece that continues a block has no space above it, so no gap shows where the block was
    // split.
    EXPECT_EQ(r.blocks[1].paragraph.spacingBefore, 0);

    const QString huge = QString(3 * TobrinMarkdown::pieceCharacters, u'w');
    const auto line = TobrinMarkdown::render(QStringLiteral("before\n") + huge, style());
    // The line "before" is one block, and the huge line makes three full pieces.
    ASSERT_EQ(line.blocks.size(), 4u);
    EXPECT_EQ(line.blocks[1].text().size(), TobrinMarkdown::pieceCharacters);
    EXPECT_EQ(line.blocks[2].paragraph.spacingBefore, 0);

    // Twice the limit plus one character, so the line is too long for inline markup and its stars
    // must stay visible.
    const QString stars = QString(TobrinMarkdown::inlineMarkupLimit, u'*') + u'x' +
                          QString(TobrinMarkdown::inlineMarkupLimit, u'*');
    QString shown;
    for (const auto& block : TobrinMarkdown::render(stars, style()).blocks) {
        // Joins the pieces directly, so the comparison does not depend on how many there are.
        shown += block.text();
    }
    EXPECT_EQ(shown, stars);
}
