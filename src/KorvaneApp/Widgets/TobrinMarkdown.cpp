/*
 * Turns assistant markdown into a flat list of styled paragraphs, then copies those into a
 * QTextDocument. The text is walked line by line: a line either toggles fenced code, is collected
 * as code, marks a blank, or becomes a block at once through the writer, which splits long blocks
 * into pieces. Before each line read outside a fence the reader records a resume point, so a
 * growing reply can be rendered again from its last open line while the earlier blocks are kept.
 * Writing to a document is a separate step that needs only the finished blocks, an appearance to
 * resolve colours for, and the number of blocks the document already holds.
 */
#include "KorvaneApp/Widgets/TobrinMarkdown.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/MarkdownInline.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <span>

namespace korvane {

namespace {

// Spaces and tabs, as the blocks are trimmed: line breaks are not.
bool isSpaceOrTab(QChar c) {
    // Separator_Space takes in the no-break space and the ideographic space as well as the plain
    // one, so a line holding only those counts as blank. A carriage return is not among them.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedLine(const QString& line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isSpaceOrTab(line[begin])) {
        ++begin;
    }
    while (end > begin && isSpaceOrTab(line[end - 1])) {
        --end;
    }
    return line.mid(begin, end - begin);
}

// Expects a trimmed line. Spaces between the marks are not accepted, so "- - -" is no rule here;
// writeLine has by then already taken it as a list item.
bool isRule(const QString& trimmed) {
    if (trimmed.size() < 3) {
        return false;
    }
    return std::all_of(trimmed.begin(), trimmed.end(),
                       [](QChar c) { return c == u'-' || c == u'*' || c == u'_'; });
}

TobrinMarkdown::ParagraphStyle plainParagraph(double lineHeight, double spacing) {
    TobrinMarkdown::ParagraphStyle p;
    p.lineHeightMultiple = lineHeight;
    p.spacingBefore = spacing;
    return p;
}

// How much of `text` from `at` goes into a piece of `room` units: never half of a surrogate pair.
qsizetype pieceLength(const QString& text, qsizetype at, qsizetype room) {
    qsizetype length = std::min(room, text.size() - at);
    if (length > 1 && at + length < text.size() && text[at + length - 1].isHighSurrogate()) {
        --length;
    }
    return length;
}

// The state of one reading pass. It holds the style by reference, so the style must outlive it.
// What a line becomes depends on the flags left by the lines before it, which is why extend has to
// restore them before reading on.
struct Writer {
    explicit Writer(const TobrinMarkdown::Style& s)
        : style(s) {}

    const TobrinMarkdown::Style& style;
    TobrinMarkdown::Rendered out;
    bool inCode = false;
    bool afterBlank = false;
    QStringList codeLines;
    // Whether anything, a separator included, has been written: the next block is then
    // separated from it by a line feed and gets its spacing before.
    bool written = false;

    void add(TobrinMarkdown::Block block) {
        const bool hasText = std::any_of(block.runs.begin(), block.runs.end(),
                                         [](const TobrinMarkdown::Run& r) { return !r.text.isEmpty(); });
        // An empty block written first leaves the output empty; later it is the separator alone.
        if (!written && !hasText) {
            return;
        }
        written = true;
        out.blocks.push_back(std::move(block));
    }

    // Writes the collected lines as one or more monospaced blocks. Lines gather in `piece` until
    // another would pass the line or character limit; 100 short lines, for example, give pieces of
    // 64 and 36 lines.
    void writeCode() {
        // Taken before the loop below, because add() sets `written` with the first piece that has
        // text.
        const bool first = !written;
        // Pieces of whole lines, and a line too long for one piece in pieces of its own.
        QStringList pieces;
        QStringList piece;
        qsizetype pieceSize = 0;
        auto endPiece = [&] {
            if (!piece.isEmpty()) {
                pieces << piece.join(u'\n');
            }
            piece.clear();
            pieceSize = 0;
        };
        for (const QString& line : std::as_const(codeLines)) {
            // The test for at == 0 lets an empty line through once, so blank lines in code
            // survive. The minimum step of 1 then ends the loop for it, where a step of 0 would
            // repeat forever.
            for (qsizetype at = 0, length = 0; at == 0 || at < line.size(); at += length) {
                length = std::max<qsizetype>(1, pieceLength(line, at, TobrinMarkdown::pieceCharacters));
                const QString part = line.mid(at, length);
                if (piece.size() >= TobrinMarkdown::pieceLines ||
                    pieceSize + part.size() > TobrinMarkdown::pieceCharacters) {
                    endPiece();
                }
                piece << part;
                // The extra 1 stands for the line feed that join puts between parts, so a joined
                // piece never exceeds pieceCharacters. A line of 5000 characters gives parts of
                // 4096 and 904; the second no longer fits and starts a new piece.
                pieceSize += part.size() + 1;
            }
        }
        endPiece();
        if (pieces.isEmpty()) { // an empty block still separates what stands around it
            pieces << QString();
        }
        bool firstPiece = true;
        for (const QString& text : std::as_const(pieces)) {
            TobrinMarkdown::Block block;
            // Only the first piece is set off from what stands above. Later pieces get no spacing,
            // so the parts of one code block sit directly under each other.
            block.paragraph = plainParagraph(style.lineHeight, !firstPiece ? 0 : (first ? 0 : 8));
            TobrinMarkdown::Run run;
            run.text = text;
            run.font = Brand::monoFont(style.font.pointSize() - 1.5, FontWeight::regular());
            run.color = style.text;
            run.background = style.codeBackground;
            block.runs.push_back(std::move(run));
            add(std::move(block));
            firstPiece = false;
        }
        // Without this the next fenced block would begin with the lines of this one.
        codeLines.clear();
    }

    // A paragraph longer than a piece goes on in further paragraphs of the same look.
    void addInPieces(TobrinMarkdown::Block block) {
        qsizetype size = 0;
        for (const auto& run : block.runs) {
            size += run.text.size();
        }
        if (size <= TobrinMarkdown::pieceCharacters) {
            add(std::move(block));
            return;
        }
        // The pieces fill up across run boundaries: a run that does not fit is cut, and each part
        // keeps the font, colour and link of its run.
        TobrinMarkdown::Block piece{block.paragraph, {}};
        qsizetype pieceSize = 0;
        for (auto& run : block.runs) {
            for (qsizetype at = 0; at < run.text.size();) {
                const qsizetype room = TobrinMarkdown::pieceCharacters - pieceSize;
                TobrinMarkdown::Run part = run;
                part.text = run.text.mid(at, std::max<qsizetype>(1, pieceLength(run.text, at, room)));
                at += part.text.size();
                pieceSize += part.text.size();
                piece.runs.push_back(std::move(part));
                if (pieceSize >= TobrinMarkdown::pieceCharacters) {
                    add(std::move(piece));
                    piece = TobrinMarkdown::Block{block.paragraph, {}};
                    piece.paragraph.spacingBefore = 0;
                    // A continuation starts where wrapped lines do. A top-level list item, with
                    // its marker at 4 and its text at 20, goes on at 20 and does not step back to
                    // the marker.
                    piece.paragraph.firstLineHeadIndent = piece.paragraph.headIndent;
                    pieceSize = 0;
                }
            }
        }
        // When the text ends exactly at a piece boundary, the last piece has already been added
        // and the fresh one is empty.
        if (!piece.runs.empty()) {
            add(std::move(piece));
        }
    }

    // The order of the tests decides what a line is, the first match winning. The list test gets
    // the raw line because its level comes from the leading white space; the others work on the
    // trimmed one.
    void writeLine(const QString& raw, const QString& trimmed) {
        const double spacing = afterBlank ? 10 : 3;
        const bool first = !written;
        TobrinMarkdown::Block block;
        const Font& font = style.font;
        if (auto heading = TobrinMarkdown::heading(trimmed)) {
            // Levels 1 to 3 are 4.5, 3 and 1.5 points larger than the body font; levels 4 to 6
            // keep its size and differ only by weight.
            const double size = font.pointSize() + std::max(0, 4 - heading->level) * 1.5;
            block.runs = TobrinMarkdown::inlineRuns(heading->text, Brand::font(size, FontWeight::semibold()),
                                                    style.text);
            block.paragraph = plainParagraph(style.lineHeight, first ? 0 : (afterBlank ? 14 : 10));
        } else if (auto item = TobrinMarkdown::listItem(raw)) {
            // Each level moves the text by 18: level 0 puts it at 20 with the marker at 4, level 1
            // at 38 with the marker at 22. The tab after the marker carries the text to the
            // indent, so wrapped lines align with it.
            const double indent = item->level * 18 + 20;
            TobrinMarkdown::Run marker;
            marker.text = item->marker + u'\t';
            marker.font = font;
            marker.color = style.secondary;
            block.runs.push_back(std::move(marker));
            for (auto& run : TobrinMarkdown::inlineRuns(item->text, font, style.text)) {
                block.runs.push_back(std::move(run));
            }
            block.paragraph = TobrinMarkdown::paragraphStyle(first, indent, spacing, style.lineHeight);
            block.paragraph.firstLineHeadIndent = indent - 16;
            block.paragraph.tabStops = {indent};
        } else if (trimmed.startsWith(u'>')) {
            // Only one mark is removed. A second one, as in ">> a", stays in the text.
            block.runs = TobrinMarkdown::inlineRuns(trimmedLine(trimmed.mid(1)), font, style.secondary);
            block.paragraph = TobrinMarkdown::paragraphStyle(first, 14, spacing, style.lineHeight);
            // paragraphStyle indents only the wrapped lines, so the first line has to be brought
            // to the same indent here.
            block.paragraph.firstLineHeadIndent = 14;
        } else if (isRule(trimmed)) {
            TobrinMarkdown::Run rule;
            rule.text = QStringLiteral("\u2014");
            rule.font = font;
            rule.color = style.secondary;
            block.runs.push_back(std::move(rule));
            block.paragraph = plainParagraph(style.lineHeight, first ? 0 : spacing);
        } else {
            // The raw line is used, so leading spaces of a paragraph stay visible.
            block.runs = TobrinMarkdown::inlineRuns(raw, font, style.text);
            block.paragraph = plainParagraph(style.lineHeight, first ? 0 : spacing);
        }
        addInPieces(std::move(block));
        afterBlank = false;
    }
};

} // namespace

QString TobrinMarkdown::Block::text() const {
    QString s;
    for (const Run& run : runs) {
        s += run.text;
    }
    return s;
}

QString TobrinMarkdown::Rendered::plainText() const {
    QStringList parts;
    for (const Block& block : blocks) {
        parts << block.text();
    }
    return parts.join(u'\n');
}

namespace {

// Reads `text` from `from` on, the writer holding the state it had there.
void readLines(Writer& writer, const QString& text, qsizetype from) {
    qsizetype lineStart = from;
    // The comparison includes the end of the text, so text ending in a line feed yields one last
    // empty line. That moves the resume point past the finished line: "a" resumes at 0 with no
    // blocks, "a\n" at 2 with one.
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0) {
            lineEnd = text.size();
        }
        // Inside a fence the point stays at the opening line, because the code lines gathered so
        // far are not part of it. A fence that is still open is therefore read again from its
        // start on each extension.
        if (!writer.inCode) {
            writer.out.resume = {lineStart, writer.out.blocks.size(), writer.afterBlank, writer.written};
        }
        QString raw = text.mid(lineStart, lineEnd - lineStart);
        // trimmedLine keeps a carriage return, so without this a blank line ending in CR LF would
        // become a paragraph. On the last line, which has no line feed yet, it is left alone.
        if (lineEnd < text.size() && raw.endsWith(u'\r')) {
            raw.chop(1);
        }
        lineStart = lineEnd + 1;
        const QString trimmed = trimmedLine(raw);
        // A line starting with the fence toggles the state whatever follows the backticks; the
        // rest of that line is dropped.
        if (trimmed.startsWith(QStringLiteral("```"))) {
            if (writer.inCode) {
                writer.writeCode();
            }
            writer.inCode = !writer.inCode;
            writer.afterBlank = false;
        } else if (writer.inCode) {
            writer.codeLines << raw;
        } else if (trimmed.isEmpty()) {
            writer.afterBlank = true;
        } else {
            writer.writeLine(raw, trimmed);
        }
    }
    // Code whose fence has not closed yet is shown as far as it has come. An opening fence with no
    // lines after it writes nothing, while a closed empty one goes through writeCode.
    if (writer.inCode && !writer.codeLines.isEmpty()) {
        writer.writeCode();
    }
}

} // namespace

TobrinMarkdown::Rendered TobrinMarkdown::render(const QString& text, const Style& style) {
    Writer writer(style);
    readLines(writer, text, 0);
    return std::move(writer.out);
}

TobrinMarkdown::Rendered TobrinMarkdown::extend(const Rendered& before, const QString& text,
                                                const Style& style) {
    const ResumePoint& resume = before.resume;
    // Only lengths are compared. The caller must make sure that the text begins with the earlier
    // one and that the style is the same, since kept blocks carry their old fonts and colours. The
    // fallback leaves keptBlocks at 0, meaning that nothing can be reused.
    if (resume.offset > text.size() || resume.blocks > before.blocks.size()) {
        return render(text, style);
    }
    Writer writer(style);
    // Blocks from the resume point on are dropped, because the line they came from is read again.
    // Extending "a\nb" to "a\nbc" keeps the block of "a" and builds the second anew.
    writer.out.blocks.assign(before.blocks.begin(), before.blocks.begin() + qsizetype(resume.blocks));
    writer.afterBlank = resume.afterBlank;
    writer.written = resume.written;
    readLines(writer, text, resume.offset);
    writer.out.keptBlocks = resume.blocks;
    return std::move(writer.out);
}

std::vector<TobrinMarkdown::Run> TobrinMarkdown::inlineRuns(const QString& text, const Font& font,
                                                            const DynamicColor& color) {
    std::vector<Run> runs;
    if (text.size() > inlineMarkupLimit) {
        Run run;
        run.text = text;
        run.font = font;
        run.color = color;
        runs.push_back(std::move(run));
        return runs;
    }
    for (const MarkdownInlineSpan& span : parseMarkdownInline(text.toStdString())) {
        Run run;
        run.text = QString::fromStdString(span.text);
        run.color = color;
        // Code takes its own font and ignores emphasis, strong and strikethrough; a link still
        // applies to it. The link colour is not set here but when the run is written to a
        // document.
        if (span.code) {
            run.font = Brand::monoFont(font.pointSize() - 1, FontWeight::regular());
            // Code keeps the ink colour wherever it stands, a quote's included.
            run.color = Brand::assistantText();
        } else {
            run.font = span.strong ? Brand::font(font.pointSize(), FontWeight::semibold()) : font;
            run.italic = span.emphasis;
            run.strikethrough = span.strikethrough;
        }
        if (span.link) {
            run.link = QString::fromStdString(*span.link);
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

std::optional<TobrinMarkdown::Heading> TobrinMarkdown::heading(const QString& trimmed) {
    qsizetype hashes = 0;
    while (hashes < trimmed.size() && trimmed[hashes] == u'#') {
        ++hashes;
    }
    // A space must follow the hashes, so "#tag", seven hashes, or hashes alone remain paragraphs.
    if (hashes < 1 || hashes > 6 || hashes >= trimmed.size() || trimmed[hashes] != u' ') {
        return std::nullopt;
    }
    return Heading{int(hashes), trimmed.mid(hashes + 1)};
}

std::optional<TobrinMarkdown::ListItem> TobrinMarkdown::listItem(const QString& raw) {
    int width = 0;
    qsizetype at = 0;
    while (at < raw.size() && (raw[at] == u' ' || raw[at] == u'\t')) {
        width += raw[at] == u'\t' ? 4 : 1;
        ++at;
    }
    // Two columns make a level, a tab counting as four, up to level 3: one tab gives level 2, and
    // six or more spaces give level 3.
    const int level = std::min(width / 2, 3);
    const QString rest = raw.mid(at);
    if (rest.size() >= 2 && (rest[0] == u'-' || rest[0] == u'*' || rest[0] == u'+') && rest[1] == u' ') {
        return ListItem{level, QStringLiteral("\u2022"), rest.mid(2)};
    }
    // Numbers are counted as characters, not as UTF-16 units: a digit beyond the Basic
    // Multilingual Plane (mathematical digits, for one) is a surrogate pair, neither half of which
    // is a number on its own.
    qsizetype end = 0;
    int numbers = 0;
    // Reads up to four numbers although three are the most allowed, so that a fourth is noticed:
    // "2024. x" stays a paragraph, while "12) x" becomes an item with the marker "12." and the
    // text "x".
    while (end < rest.size() && numbers < 4) {
        char32_t scalar = rest[end].unicode();
        qsizetype width = 1;
        if (rest[end].isHighSurrogate() && end + 1 < rest.size() && rest[end + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(rest[end], rest[end + 1]);
            width = 2;
        }
        if (!QChar::isNumber(scalar)) {
            break;
        }
        end += width;
        ++numbers;
    }
    if (numbers >= 1 && numbers <= 3 && end + 1 < rest.size() && (rest[end] == u'.' || rest[end] == u')') &&
        rest[end + 1] == u' ') {
        return ListItem{level, rest.left(end) + u'.', rest.mid(end + 2)};
    }
    return std::nullopt;
}

TobrinMarkdown::ParagraphStyle TobrinMarkdown::paragraphStyle(bool outputEmpty, double indent, double spacing,
                                                              double lineHeight) {
    ParagraphStyle p;
    p.lineHeightMultiple = lineHeight;
    // The first block of the output gets no spacing, so the text starts at the very top.
    p.spacingBefore = outputEmpty ? 0 : spacing;
    if (indent > 0) {
        p.headIndent = indent;
        p.tabStops = {indent};
        p.defaultTabInterval = indent;
    }
    return p;
}

void TobrinMarkdown::write(const Rendered& rendered, QTextDocument& document, AppearanceName appearance,
                           const std::optional<LinkLook>& links) {
    document.clear();
    append(rendered.blocks.data(), rendered.blocks.size(), 0, document, appearance, links);
}

void TobrinMarkdown::append(const Block* blocks, std::size_t count, std::size_t written,
                            QTextDocument& document, AppearanceName appearance,
                            const std::optional<LinkLook>& links) {
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // Groups the insertions into one change of the document instead of one for each run.
    cursor.beginEditBlock();
    bool first = written == 0;
    for (const Block& block : std::span(blocks, count)) {
        const ParagraphStyle& p = block.paragraph;
        QTextBlockFormat format;
        format.setLineHeight(p.lineHeightMultiple * 100, QTextBlockFormat::ProportionalHeight);
        format.setTopMargin(p.spacingBefore);
        format.setLeftMargin(p.headIndent);
        // The first line starts at its own indent: a hanging indent is a negative one.
        format.setTextIndent(p.firstLineHeadIndent - p.headIndent);
        // The document measures tab stops from where the first line starts.
        QList<QTextOption::Tab> tabs;
        for (double stop : p.tabStops) {
            // For a top-level list item the stop at 20 becomes 16, its first line starting at 4.
            // Stops at or before the first line's start are left out.
            if (stop > p.firstLineHeadIndent) {
                tabs << QTextOption::Tab(stop - p.firstLineHeadIndent, QTextOption::LeftTab);
            }
        }
        format.setTabPositions(tabs);
        // An empty QTextDocument already has one paragraph, so the first block takes that over;
        // inserting one would leave an empty line on top. This depends on `written` being 0 only
        // for an empty document.
        if (first) {
            cursor.setBlockFormat(format);
            cursor.setBlockCharFormat(QTextCharFormat());
        } else {
            cursor.insertBlock(format, QTextCharFormat());
        }
        first = false;
        for (const Run& run : block.runs) {
            QTextCharFormat chars;
            QFont font = run.font.qfont();
            font.setItalic(run.italic);
            font.setStrikeOut(run.strikethrough);
            chars.setFont(font, QTextCharFormat::FontPropertiesAll);
            // Colours are fixed for this appearance here, so text already in the document does not
            // follow a later change of it.
            chars.setForeground(run.color.resolve(appearance));
            if (run.background) {
                chars.setBackground(run.background->resolve(appearance));
            }
            if (run.link) {
                chars.setAnchor(true);
                chars.setAnchorHref(*run.link);
                // Comes after setFont and the run's own foreground, both of which would otherwise
                // override the link's look. Without a look given, the link keeps the run's colour
                // but is still an anchor.
                if (links) {
                    chars.setForeground(links->color.resolve(appearance));
                    chars.setFontUnderline(links->underline);
                }
            }
            // A code block's lines stay one paragraph under one format, and each block of the
            // rendering is one paragraph of the document.
            QString text = run.text;
            // insertText would start a new paragraph at either character, giving one block several
            // paragraphs, each with its top margin.
            text.replace(u'\n', QChar::LineSeparator);
            text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
            cursor.insertText(text, chars);
        }
    }
    cursor.endEditBlock();
}

} // namespace korvane
