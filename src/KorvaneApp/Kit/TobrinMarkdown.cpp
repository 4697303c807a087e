/*
 * Turns a line-based subset of Markdown into styled blocks of text runs, and writes those blocks
 * into a QTextDocument. Rendering splits the text into lines and hands them to a writer, which
 * carries the code fence and blank line state from one line to the next and emits a block per text
 * line or per fenced code block. Colours stay dynamic in the rendered result and become fixed only
 * when it is written for one appearance, so the same result can be written again for another.
 */
#include "KorvaneApp/Kit/TobrinMarkdown.h"

#include "KorvaneApp/Kit/Brand.h"
#include "KorvaneApp/Kit/MarkdownInline.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>

namespace korvane {

namespace {

// Spaces and tabs, as the blocks are trimmed: line breaks are not.
bool isSpaceOrTab(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedLine(const QString& line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isSpaceOrTab(line[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(line[end - 1]))
        --end;
    return line.mid(begin, end - begin);
}

// The three characters may be mixed, so -*_ counts as a rule, but spaces between them do not pass:
// - - - is taken as a list item before this test is reached.
bool isRule(const QString& trimmed) {
    if (trimmed.size() < 3)
        return false;
    return std::all_of(trimmed.begin(), trimmed.end(),
                       [](QChar c) { return c == u'-' || c == u'*' || c == u'_'; });
}

TobrinMarkdown::ParagraphStyle plainParagraph(double lineHeight, double spacing) {
    TobrinMarkdown::ParagraphStyle p;
    p.lineHeightMultiple = lineHeight;
    p.spacingBefore = spacing;
    return p;
}

// Collects the output of one render call. The render loop flips inCode and fills codeLines;
// writeCode empties them again, and writeLine uses up afterBlank.
struct Writer {
    explicit Writer(const TobrinMarkdown::Style& s)
        : style(s) {}

    // Held by reference, so the style must outlive the writer.
    const TobrinMarkdown::Style& style;
    TobrinMarkdown::Rendered out;
    bool inCode = false;
    // Set by blank lines outside code, which write no block themselves: they only widen the
    // spacing of the next text line.
    bool afterBlank = false;
    QStringList codeLines;
    // Whether anything, a separator included, has been written: the next block is then
    // separated from it by a line feed and gets its spacing before.
    bool written = false;

    void add(TobrinMarkdown::Block block) {
        const bool hasText = std::any_of(block.runs.begin(), block.runs.end(),
                                         [](const TobrinMarkdown::Run& r) { return !r.text.isEmpty(); });
        // An empty block written first leaves the output empty; later it is the separator alone.
        if (!written && !hasText)
            return;
        written = true;
        out.blocks.push_back(std::move(block));
    }

    void writeCode() {
        // Read before add(), which sets written: the first block of the output gets no space above
        // it.
        const bool first = !written;
        TobrinMarkdown::Block block;
        block.paragraph = plainParagraph(style.lineHeight, first ? 0 : 8);
        TobrinMarkdown::Run run;
        // All lines share one run, so one font and background cover them. A fence closed with no
        // lines inside gives an empty text, which add() drops at the start of the output and keeps
        // as a bare separator later.
        run.text = codeLines.join(u'\n');
        run.font = Brand::monoFont(style.font.pointSize() - 1.5, FontWeight::regular());
        run.color = style.text;
        run.background = style.codeBackground;
        block.runs.push_back(std::move(run));
        add(std::move(block));
        codeLines.clear();
    }

    // Picks the kind of one line; the first test that matches wins. List items come before rules,
    // so * * * becomes a bullet with the text * *. Headings, quotes and rules are tested on the
    // trimmed line, list items on the raw one because the leading white space sets their level.
    void writeLine(const QString& raw, const QString& trimmed) {
        const double spacing = afterBlank ? 10 : 3;
        const bool first = !written;
        TobrinMarkdown::Block block;
        const Font& font = style.font;
        if (auto heading = TobrinMarkdown::heading(trimmed)) {
            // Levels 1 to 3 grow by 4.5, 3 and 1.5 points; levels 4 to 6 keep the base size and
            // stand out by their weight.
            const double size = font.pointSize() + std::max(0, 4 - heading->level) * 1.5;
            block.runs = TobrinMarkdown::inlineRuns(heading->text, Brand::font(size, FontWeight::semibold()),
                                                    style.text);
            block.paragraph = plainParagraph(style.lineHeight, first ? 0 : (afterBlank ? 14 : 10));
        } else if (auto item = TobrinMarkdown::listItem(raw)) {
            // Level 0 puts the text at 20 and level 3 at 74. The marker starts 16 before that, and
            // the tab after it jumps to the stop at the indent, so wrapped lines align with the
            // text rather than with the marker.
            const double indent = item->level * 18 + 20;
            TobrinMarkdown::Run marker;
            marker.text = item->marker + u'\t';
            marker.font = font;
            marker.color = style.secondary;
            block.runs.push_back(std::move(marker));
            for (auto& run : TobrinMarkdown::inlineRuns(item->text, font, style.text))
                block.runs.push_back(std::move(run));
            block.paragraph = TobrinMarkdown::paragraphStyle(first, indent, spacing, style.lineHeight);
            block.paragraph.firstLineHeadIndent = indent - 16;
            block.paragraph.tabStops = {indent};
        } else if (trimmed.startsWith(u'>')) {
            // Only one > is taken off: >> a is shown as a quote with the text > a, not as a nested
            // one.
            block.runs = TobrinMarkdown::inlineRuns(trimmedLine(trimmed.mid(1)), font, style.secondary);
            block.paragraph = TobrinMarkdown::paragraphStyle(first, 14, spacing, style.lineHeight);
            block.paragraph.firstLineHeadIndent = 14;
        } else if (isRule(trimmed)) {
            TobrinMarkdown::Run rule;
            rule.text = QStringLiteral("\u2014");
            rule.font = font;
            rule.color = style.secondary;
            block.runs.push_back(std::move(rule));
            block.paragraph = plainParagraph(style.lineHeight, first ? 0 : spacing);
        } else {
            // The raw line goes to the inline parser, leading and trailing white space included.
            block.runs = TobrinMarkdown::inlineRuns(raw, font, style.text);
            block.paragraph = plainParagraph(style.lineHeight, first ? 0 : spacing);
        }
        add(std::move(block));
        afterBlank = false;
    }
};

} // namespace

QString TobrinMarkdown::Block::text() const {
    QString s;
    for (const Run& run : runs)
        s += run.text;
    return s;
}

// Blocks are joined by a single line feed, so blank source lines outside code leave no trace,
// while the line feeds inside a code block remain.
QString TobrinMarkdown::Rendered::plainText() const {
    QStringList parts;
    for (const Block& block : blocks)
        parts << block.text();
    return parts.join(u'\n');
}

// Goes through the lines once. The fence test comes first so that a fence can close a code block,
// and the code test comes before the blank one so that empty lines inside code are kept. Whatever
// follows the backticks on a fence line, such as a language name, is dropped.
TobrinMarkdown::Rendered TobrinMarkdown::render(const QString& text, const Style& style) {
    QString normalised = text;
    // Otherwise a carriage return would stay at the end of the raw lines and reach the output.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Writer writer(style);
    for (const QString& raw : normalised.split(u'\n')) {
        const QString trimmed = trimmedLine(raw);
        if (trimmed.startsWith(QStringLiteral("```"))) {
            if (writer.inCode)
                writer.writeCode();
            writer.inCode = !writer.inCode;
            // The code block has its own fixed spacing, so a blank line before the fence must not
            // carry over to the line after it.
            writer.afterBlank = false;
        } else if (writer.inCode) {
            writer.codeLines << raw;
        } else if (trimmed.isEmpty()) {
            writer.afterBlank = true;
        } else {
            writer.writeLine(raw, trimmed);
        }
    }
    // A fence still open at the end of the text shows the lines it has so far; with none it writes
    // nothing.
    if (writer.inCode && !writer.codeLines.isEmpty())
        writer.writeCode();
    return std::move(writer.out);
}

// Maps each parsed span to one run based on the given font and colour. A code span takes the
// monospaced font one point smaller and ignores strong, emphasis and strikethrough; a link is kept
// on either kind.
std::vector<TobrinMarkdown::Run> TobrinMarkdown::inlineRuns(const QString& text, const Font& font,
                                                            const DynamicColor& color) {
    std::vector<Run> runs;
    for (const MarkdownInlineSpan& span : parseMarkdownInline(text.toStdString())) {
        Run run;
        run.text = QString::fromStdString(span.text);
        run.color = color;
        if (span.code) {
            run.font = Brand::monoFont(font.pointSize() - 1, FontWeight::regular());
            // Code keeps the ink colour wherever it stands, a quote's included.
            run.color = Brand::assistantText();
        } else {
            run.font = span.strong ? Brand::font(font.pointSize(), FontWeight::semibold()) : font;
            run.italic = span.emphasis;
            run.strikethrough = span.strikethrough;
        }
        if (span.link)
            run.link = QString::fromStdString(*span.link);
        runs.push_back(std::move(run));
    }
    return runs;
}

// Expects a line already trimmed. ## Title gives level 2 and the text Title; #tag, seven hashes or
// hashes with nothing after them give none, and the line is then tried as another kind.
std::optional<TobrinMarkdown::Heading> TobrinMarkdown::heading(const QString& trimmed) {
    qsizetype hashes = 0;
    while (hashes < trimmed.size() && trimmed[hashes] == u'#')
        ++hashes;
    if (hashes < 1 || hashes > 6 || hashes >= trimmed.size() || trimmed[hashes] != u' ')
        return std::nullopt;
    return Heading{int(hashes), trimmed.mid(hashes + 1)};
}

// Expects the raw line: a space counts 1 and a tab 4 towards the width, and every two make a
// level, up to level 3. Two spaces give level 1, one tab level 2, and a width of six or more level
// 3.
std::optional<TobrinMarkdown::ListItem> TobrinMarkdown::listItem(const QString& raw) {
    int width = 0;
    qsizetype at = 0;
    while (at < raw.size() && (raw[at] == u' ' || raw[at] == u'\t')) {
        width += raw[at] == u'\t' ? 4 : 1;
        ++at;
    }
    const int level = std::min(width / 2, 3);
    const QString rest = raw.mid(at);
    if (rest.size() >= 2 && (rest[0] == u'-' || rest[0] == u'*' || rest[0] == u'+') && rest[1] == u' ')
        return ListItem{level, QStringLiteral("\u2022"), rest.mid(2)};
    // Numbers are counted as characters, not as UTF-16 units: a digit beyond the Basic
    // Multilingual Plane (mathematical digits, for one) is a surrogate pair, neither half of which
    // is a number on its own.
    qsizetype end = 0;
    int numbers = 0;
    // A fourth number is read only to be refused below: 123. can be a marker, while 1234. leaves
    // the line as a paragraph.
    while (end < rest.size() && numbers < 4) {
        char32_t scalar = rest[end].unicode();
        qsizetype width = 1;
        if (rest[end].isHighSurrogate() && end + 1 < rest.size() && rest[end + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(rest[end], rest[end + 1]);
            width = 2;
        }
        if (!QChar::isNumber(scalar))
            break;
        end += width;
        ++numbers;
    }
    if (numbers >= 1 && numbers <= 3 && end + 1 < rest.size() && (rest[end] == u'.' || rest[end] == u')') &&
        rest[end + 1] == u' ') {
        // The marker is normalised to a full stop, so 3) tea becomes the marker 3. with the text
        // tea.
        return ListItem{level, rest.left(end) + u'.', rest.mid(end + 2)};
    }
    return std::nullopt;
}

// Sets where wrapped lines start; the first line's indent is left to the caller, who sets it after
// this call. An indent of 0 leaves the head indent and tab stops at their defaults.
TobrinMarkdown::ParagraphStyle TobrinMarkdown::paragraphStyle(bool outputEmpty, double indent, double spacing,
                                                              double lineHeight) {
    ParagraphStyle p;
    p.lineHeightMultiple = lineHeight;
    p.spacingBefore = outputEmpty ? 0 : spacing;
    if (indent > 0) {
        p.headIndent = indent;
        p.tabStops = {indent};
        p.defaultTabInterval = indent;
    }
    return p;
}

// Replaces the whole content of the document. Colours are resolved for the given appearance here
// and stored as plain colours, so a change of appearance needs another call. Without a link look,
// links keep the colour of their run.
void TobrinMarkdown::write(const Rendered& rendered, QTextDocument& document, AppearanceName appearance,
                           const std::optional<LinkLook>& links) {
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    bool first = true;
    for (const Block& block : rendered.blocks) {
        const ParagraphStyle& p = block.paragraph;
        QTextBlockFormat format;
        // Qt takes proportional heights in percent: a multiple of 1.2 becomes 120.
        format.setLineHeight(p.lineHeightMultiple * 100, QTextBlockFormat::ProportionalHeight);
        format.setTopMargin(p.spacingBefore);
        format.setLeftMargin(p.headIndent);
        // The first line starts at its own indent: a hanging indent is a negative one.
        format.setTextIndent(p.firstLineHeadIndent - p.headIndent);
        // The document measures tab stops from where the first line starts.
        QList<QTextOption::Tab> tabs;
        // For a list item of level 0 the first line starts at 4 and the stop lies at 20, so the
        // tab is set at 16. A stop at or before the start would come out as zero or negative and
        // is left out.
        for (double stop : p.tabStops) {
            if (stop > p.firstLineHeadIndent)
                tabs << QTextOption::Tab(stop - p.firstLineHeadIndent, QTextOption::LeftTab);
        }
        format.setTabPositions(tabs);
        // A cleared document still holds one empty block. The first block formats that one;
        // inserting here would leave an empty paragraph on top.
        if (first) {
            cursor.setBlockFormat(format);
            cursor.setBlockCharFormat(QTextCharFormat());
        } else {
            // The empty character format keeps the look of the previous block's last run out of
            // the new block.
            cursor.insertBlock(format, QTextCharFormat());
        }
        first = false;
        for (const Run& run : block.runs) {
            QTextCharFormat chars;
            QFont font = run.font.qfont();
            font.setItalic(run.italic);
            font.setStrikeOut(run.strikethrough);
            chars.setFont(font, QTextCharFormat::FontPropertiesAll);
            chars.setForeground(run.color.resolve(appearance));
            if (run.background)
                chars.setBackground(run.background->resolve(appearance));
            if (run.link) {
                chars.setAnchor(true);
                chars.setAnchorHref(*run.link);
                if (links) {
                    chars.setForeground(links->color.resolve(appearance));
                    // Must follow setFont, which writes all font properties, the underline among
                    // them.
                    chars.setFontUnderline(links->underline);
                }
            }
            // A code block's lines stay one paragraph under one format.
            QString text = run.text;
            text.replace(u'\n', QChar::LineSeparator);
            cursor.insertText(text, chars);
        }
    }
    cursor.endEditBlock();
}

} // namespace korvane
