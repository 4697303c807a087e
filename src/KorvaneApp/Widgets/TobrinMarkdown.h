#pragma once

#include "UI/Appearance.h"
#include "UI/DynamicColor.h"
#include "UI/Font.h"

#include <QString>
#include <optional>
#include <vector>

class QTextDocument;

namespace korvane {

// The assistant's markdown as styled text: a line-by-line block reader of its own (fenced code,
// headings, bullet and numbered items, quotes, rules, paragraphs) with the inline markdown of
// each line read by `parseMarkdownInline`. Lines are never joined and blocks never nest;
// whatever is not recognised is a paragraph showing its characters. Reply text reaches a
// document only as text runs with formats, never as HTML or through a document's own
// markdown reader.
class TobrinMarkdown {
public:
    struct Style {
        Font font;              // body font; every size is derived from its point size
        DynamicColor text;      // paragraphs, headings, list item text, code
        DynamicColor secondary; // list markers, quotes, rules
        DynamicColor codeBackground;
        double lineHeight = 1.55; // line height multiple of every paragraph
    };

    struct ParagraphStyle {
        double lineHeightMultiple = 1;
        double spacingBefore = 0;
        double headIndent = 0;
        double firstLineHeadIndent = 0;
        std::vector<double> tabStops; // left-aligned, from the paragraph's leading edge
        double defaultTabInterval = 0;
        bool operator==(const ParagraphStyle&) const = default;
    };

    struct Run {
        QString text;
        Font font;
        bool italic = false;
        DynamicColor color;
        std::optional<DynamicColor> background;
        std::optional<QString> link;
        bool strikethrough = false;
    };

    // One paragraph of the result; paragraphs are separated by line feeds that carry nothing.
    struct Block {
        ParagraphStyle paragraph;
        std::vector<Run> runs;
        QString text() const;
    };

    // Where a longer text that begins with the rendered one can be read on from: the start of the
    // last line read outside a code block, and the reader's state there.
    struct ResumePoint {
        qsizetype offset = 0; // in the text, UTF-16 units
        std::size_t blocks = 0;
        bool afterBlank = false;
        bool written = false;
    };

    struct Rendered {
        std::vector<Block> blocks;
        ResumePoint resume;
        // The leading blocks known to be those of the rendering this one extends.
        std::size_t keptBlocks = 0;
        QString plainText() const;
    };

    // A code block is shown in pieces of at most this many lines, and a line longer than this many
    // characters in pieces of this length: each piece is laid out on its own, so a long block
    // grows without laying out all of it again and is written to a document in steps.
    static constexpr qsizetype pieceLines = 64;
    static constexpr qsizetype pieceCharacters = 4096;
    // A line longer than this shows its characters as they are: no reply writes inline markup
    // that long, and reading it would only cost time.
    static constexpr qsizetype inlineMarkupLimit = 16384;

    struct Heading {
        int level;
        QString text;
    };
    struct ListItem {
        int level;
        QString marker;
        QString text;
    };

    static Rendered render(const QString& text, const Style& style);
    // The rendering of `text`, which begins with the text `before` was rendered from: only what
    // follows its resume point is read again.
    static Rendered extend(const Rendered& before, const QString& text, const Style& style);
    // One line's inline markdown in the font and colour given.
    static std::vector<Run> inlineRuns(const QString& text, const Font& font, const DynamicColor& color);
    static std::optional<Heading> heading(const QString& trimmed);
    static std::optional<ListItem> listItem(const QString& raw);
    static ParagraphStyle paragraphStyle(bool outputEmpty, double indent, double spacing, double lineHeight);

    // How links look: the text view that shows the document decides.
    struct LinkLook {
        DynamicColor color;
        bool underline = true;
    };
    // Replaces the document's content with the rendered text, its colours resolved for
    // `appearance`: text inserted run by run with character and block formats.
    static void write(const Rendered& rendered, QTextDocument& document, AppearanceName appearance,
                      const std::optional<LinkLook>& links = std::nullopt);
    // Appends `blocks` to a document that holds `written` blocks of a rendering (none: empty).
    static void append(const Block* blocks, std::size_t count, std::size_t written, QTextDocument& document,
                       AppearanceName appearance, const std::optional<LinkLook>& links);
};

} // namespace korvane
