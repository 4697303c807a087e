/*
 * Lays out, measures and paints a text, and lets the user select and copy from it. `layoutLines`
 * cuts the text into lines, each with a span that ties its columns back to offsets in the full
 * text. `laidOut` caches that result per width, and measuring, painting and hit testing read from
 * it, so they agree on where a line breaks. The selection is a pair of offsets into the full text,
 * not into the drawn lines, so it survives a new width. Setters that affect the size go through
 * `changed`; purely visual ones just repaint.
 */
#include "UI/Label.h"

#include "UI/Accessibility.h"
#include "UI/SystemColor.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr QChar kEllipsis(0x2026);

// ASCII digits only, matching the loops from '0' to '9' that find the widest digit; digits of
// other scripts are measured and drawn as ordinary text.
bool isDigit(QChar c) {
    return c >= QChar('0') && c <= QChar('9');
}

} // namespace

Label::Label(const std::string& text, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , color_(SystemColor::label()) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    AccessibilityTraits traits;
    traits.role = QAccessible::StaticText;
    // Read through a callback, so later changes of the text are picked up without setting the
    // traits again.
    traits.label = [this] { return accessibilityLabel(); };
    Accessibility::setTraits(this, std::move(traits));
}

void Label::setText(const std::string& text) {
    if (text_ == text) {
        return;
    }
    text_ = text;
    // The offsets point into the old text and would mark arbitrary characters in the new one.
    anchor_ = cursor_ = 0;
    changed();
}

void Label::setAttributedText(const AttributedText& a) {
    // A change of style alone keeps the selection, since its offsets still fit the same text.
    if (a.text != text_) {
        anchor_ = cursor_ = 0;
    }
    text_ = a.text;
    font_ = a.font;
    color_ = a.color;
    kern_ = a.kern;
    underline_ = a.underline;
    changed();
}

void Label::setFont(const Font& font) {
    font_ = font;
    changed();
}

void Label::setTextColor(const DynamicColor& color) {
    color_ = color;
    update();
}

void Label::setUnderline(bool underline) {
    underline_ = underline;
    update();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    // A wrapping label's height depends on its width, so its vertical size may vary; a label on
    // one line stays at its hint.
    setSizePolicy(QSizePolicy::Preferred, wraps() ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    changed();
}

void Label::setMaximumNumberOfLines(int lines) {
    // Zero means no limit, and negative numbers are taken as zero.
    maximumNumberOfLines_ = std::max(0, lines);
    changed();
}

void Label::setTruncatesLastVisibleLine(bool truncates) {
    truncatesLastVisibleLine_ = truncates;
    update();
}

void Label::setAlignment(Alignment alignment) {
    alignment_ = alignment;
    update();
}

void Label::setPreferredMaxLayoutWidth(double width) {
    preferredMaxLayoutWidth_ = std::max(0.0, width);
    changed();
}

void Label::setHorizontalCompressionResistance(int priority) {
    compressionResistance_ = priority;
    updateGeometry();
}

void Label::setAccessibilityLabel(const std::string& label) {
    accessibilityLabel_ = label;
}

std::string Label::accessibilityLabel() const {
    return accessibilityLabel_.empty() ? text_ : accessibilityLabel_;
}

bool Label::wraps() const {
    return lineBreakMode_ == LineBreakMode::byWordWrapping || lineBreakMode_ == LineBreakMode::byCharWrapping;
}

// Measuring, layout and painting must use this font rather than `font_` directly, or the letter
// spacing would be missing from one of them and the widths would disagree.
QFont Label::drawingFont() const {
    QFont f = font_.qfont();
    if (kern_ != 0) {
        f.setLetterSpacing(QFont::AbsoluteSpacing, kern_);
    }
    f.setUnderline(underline_);
    return f;
}

double Label::lineHeight() const {
    // Rounded up to a whole number so that stacked lines start at even steps; `paintEvent` shares
    // out the remainder above and below the glyphs.
    return std::ceil(QFontMetricsF(drawingFont()).height());
}

double Label::singleLineWidth(const QString& text) const {
    QFontMetricsF fm(drawingFont());
    if (!font_.tabularDigits()) {
        return fm.horizontalAdvance(text);
    }
    // Equal-width digits: every digit takes the widest digit's advance, so changing numbers
    // do not make the text jitter.
    double digit = 0;
    for (char c = '0'; c <= '9'; ++c) {
        digit = std::max(digit, fm.horizontalAdvance(QChar(c)));
    }
    double width = 0;
    QString run;
    for (QChar c : text) {
        if (isDigit(c)) {
            // Text between digits is measured as a whole run, not letter by letter, so kerning
            // inside it counts. With a widest digit of 8 and a colon of 4, "10:42" measures 36
            // whichever digits it holds.
            width += fm.horizontalAdvance(run) + digit;
            run.clear();
        } else {
            run.append(c);
        }
    }
    return width + fm.horizontalAdvance(run);
}

// Finds by binary search the most characters that fit beside an ellipsis. The result also says how
// many characters survive before and after the ellipsis, which the spans need to map columns to
// offsets.
Label::Elided Label::elide(const QString& text, double width, LineBreakMode mode) const {
    const int n = static_cast<int>(text.size());
    // The small tolerance keeps rounding in the measured widths from eliding a text that fits
    // exactly.
    if (singleLineWidth(text) <= width + 0.01 || mode == LineBreakMode::byClipping) {
        return {text, n, 0, false};
    }
    // Grapheme-safe enough for the texts we show: never split a surrogate pair.
    auto fits = [&](const Elided& e) { return singleLineWidth(e.text) <= width + 0.01; };
    int lo = 0;
    int hi = n;
    auto candidate = [&](int keep) -> Elided {
        switch (mode) {
        case LineBreakMode::byTruncatingHead:
            return {QString(kEllipsis) + text.right(keep), 0, keep, true};
        case LineBreakMode::byTruncatingMiddle: {
            // The head gets the odd character: keeping 5 leaves 3 in front and 2 behind.
            int head = (keep + 1) / 2;
            return {text.left(head) + kEllipsis + text.right(keep - head), head, keep - head, true};
        }
        default: {
            QString head = text.left(keep);
            // Spaces before the ellipsis are dropped, so fewer characters may remain than were
            // asked for. Keeping 6 of "Hello world" yields "Hello" and the ellipsis, and the head
            // is reported as 5.
            while (!head.isEmpty() && head.back().isSpace()) {
                head.chop(1);
            }
            const int kept = static_cast<int>(head.size());
            return {head + kEllipsis, kept, 0, true};
        }
        }
    };
    while (lo < hi) {
        // Rounded up so that the search ends: with `lo` 3 and `hi` 4 the middle is 4, whereas
        // rounding down would give 3 again and `lo` would never move.
        int mid = (lo + hi + 1) / 2;
        if (fits(candidate(mid))) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    // When no character fits, the bare ellipsis is returned even if it is wider than the space.
    return lo == 0 ? Elided{QString(kEllipsis), 0, 0, true} : candidate(lo);
}

// A width of zero or less means unconstrained: nothing is elided or wrapped, and only line feeds
// break a wrapping label. When `spans` is given it receives one entry per returned line, in the
// same order.
std::vector<QString> Label::layoutLines(double width, std::vector<Span>* spans) const {
    QString text = QString::fromStdString(text_);
    const int length = static_cast<int>(text.size());
    auto span = [&](int start, int end, int head, int tail, bool ellipsis) {
        if (spans) {
            spans->push_back({start, end, head, tail, ellipsis});
        }
    };
    if (!wraps()) {
        QString line = text;
        // One character replaces one character, so columns of this line still match offsets in the
        // text.
        line.replace(QChar('\n'), QChar(' '));
        if (width <= 0) {
            span(0, length, length, 0, false);
            return {line};
        }
        Elided shown = elide(line, width, lineBreakMode_);
        span(0, length, shown.head, shown.tail, shown.ellipsis);
        return {shown.text};
    }
    // A text layout breaks lines at the line separator, not at a line feed, so the line feeds of
    // the text are turned into separators first.
    text.replace(QChar('\n'), QChar::LineSeparator);
    if (width <= 0) {
        std::vector<QString> lines;
        int start = 0;
        for (const QString& part : text.split(QChar::LineSeparator)) {
            const int size = static_cast<int>(part.size());
            span(start, start + size, size, 0, false);
            // The extra one steps over the separator: "ab", line feed, "cde" gives the spans 0 to
            // 2 and 3 to 6.
            start += size + 1;
            lines.push_back(part);
        }
        return lines;
    }
    std::vector<QString> lines;
    QTextLayout layout(text, drawingFont());
    QTextOption option;
    option.setWrapMode(lineBreakMode_ == LineBreakMode::byCharWrapping
                           ? QTextOption::WrapAnywhere
                           : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The line is filled only when its width is set, so its start and length are read after
        // this.
        line.setLineWidth(width);
        bool last = maximumNumberOfLines_ > 0 && static_cast<int>(lines.size()) + 1 == maximumNumberOfLines_;
        const int start = line.textStart();
        if (last) {
            // The last permitted line starts from everything that is left, so the ellipsis appears
            // only if the remainder does not fit on it.
            QString rest = text.mid(start);
            bool more = start + line.textLength() < text.size();
            if (truncatesLastVisibleLine_) {
                rest.replace(QChar::LineSeparator, QChar(' '));
                Elided shown = elide(rest, width, LineBreakMode::byTruncatingTail);
                lines.push_back(shown.text);
                span(start, length, shown.head, 0, shown.ellipsis);
            } else if (more) {
                // Without truncation the last line ends at its ordinary break and the text after
                // it is not shown.
                lines.push_back(text.mid(start, line.textLength()));
                span(start, start + line.textLength(), line.textLength(), 0, false);
            } else {
                lines.push_back(rest);
                span(start, length, length - start, 0, false);
            }
            break;
        }
        lines.push_back(text.mid(start, line.textLength()));
        span(start, start + line.textLength(), line.textLength(), 0, false);
    }
    layout.endLayout();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QString& l = lines[i];
        // Blanks at a break would widen the line and shift centred or trailing text. The span
        // shrinks with them: "foo " at offsets 0 to 4 becomes "foo" at 0 to 3.
        while (l.endsWith(QChar(' ')) || l.endsWith(QChar::LineSeparator)) {
            l.chop(1);
            if (spans && !(*spans)[i].ellipsis) {
                Span& chopped = (*spans)[i];
                chopped.head = static_cast<int>(l.size());
                chopped.end = chopped.start + chopped.head;
            }
        }
    }
    // Callers read the first line and its span, so at least one of each is returned.
    if (lines.empty()) {
        lines.push_back(QString());
        span(0, 0, 0, 0, false);
    }
    return lines;
}

// The returned reference points into the cache and holds only until a call that misses, since that
// call may erase or move entries. Callers that keep it while calling `lineOrigin` rely on both
// asking for the same width.
const Label::LaidOut& Label::laidOut(double width) const {
    const QFont font = drawingFont();
    for (const LaidOut& laid : laidOut_) {
        // The key holds each input of the layout, with letter spacing and underline inside the
        // font, so the setters need not clear the cache. An input added to `layoutLines` must be
        // added here too.
        if (laid.width == width && laid.font == font && laid.tabularDigits == font_.tabularDigits() &&
            laid.text == text_ && laid.mode == lineBreakMode_ && laid.maximumLines == maximumNumberOfLines_ &&
            laid.truncates == truncatesLastVisibleLine_) {
            return laid;
        }
    }
    LaidOut laid{.width = width,
                 .font = font,
                 .tabularDigits = font_.tabularDigits(),
                 .text = text_,
                 .mode = lineBreakMode_,
                 .maximumLines = maximumNumberOfLines_,
                 .truncates = truncatesLastVisibleLine_,
                 .lines = {},
                 .widths = {},
                 .spans = {}};
    laid.lines = layoutLines(width, &laid.spans);
    for (const QString& line : laid.lines) {
        laid.widths.push_back(singleLineWidth(line));
    }
    // Two entries let the layout for the size hint and the one for the actual width stay side by
    // side. The entry stored first goes first, however recently it was used.
    if (laidOut_.size() >= 2) {
        laidOut_.erase(laidOut_.begin());
    }
    laidOut_.push_back(std::move(laid));
    return laidOut_.back();
}

std::vector<std::string> Label::displayedLines(double width) const {
    std::vector<std::string> out;
    // A negative width stands for the label's current one, while zero asks for the unconstrained
    // lines.
    for (const QString& l : layoutLines(width < 0 ? this->width() : width)) {
        out.push_back(l.toStdString());
    }
    return out;
}

QSizeF Label::measure(double width) const {
    const LaidOut& laid = laidOut(width);
    double w = 0;
    for (const double lineWidth : laid.widths) {
        w = std::max(w, lineWidth);
    }
    if (width > 0) {
        // A clipped line or a bare ellipsis can be wider than the space, but the label does not
        // ask for more than it was offered.
        w = std::min(w, width);
    }
    return {std::ceil(w), lineHeight() * static_cast<double>(laid.lines.size())};
}

QSize Label::sizeHint() const {
    // Zero asks for the natural size, so a label that does not wrap hints at the width of its full
    // text.
    double width = 0;
    if (wraps() && preferredMaxLayoutWidth_ > 0) {
        width = preferredMaxLayoutWidth_;
    }
    QSizeF s = measure(width);
    return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

QSize Label::minimumSizeHint() const {
    QSize hint = sizeHint();
    // Below 750 a layout may squeeze the label to no width at all, and its text is then elided or
    // clipped; from 750 up the full hint is the minimum. The height is kept either way.
    if (compressionResistance_ < 750) {
        hint.setWidth(0);
    }
    return hint;
}

bool Label::hasHeightForWidth() const {
    return wraps();
}

int Label::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(measure(width > 0 ? width : 0).height()));
}

bool Label::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

void Label::changed() {
    updateGeometry();
    update();
}

QPointF Label::lineOrigin(std::size_t index) const {
    const LaidOut& laid = laidOut(width());
    const double lh = lineHeight();
    // A single line is centred vertically, while several start at the top edge. At height 30 and
    // line height 16 a lone line begins at 7.
    const double top = laid.lines.size() == 1 ? (height() - lh) / 2 : 0;
    const double w = index < laid.widths.size() ? laid.widths[index] : 0;
    double x = 0;
    if (alignment_ == Alignment::center) {
        x = (width() - w) / 2;
    } else if (alignment_ == Alignment::trailing) {
        x = width() - w;
    }
    return {x, top + lh * static_cast<double>(index)};
}

namespace {

// The text offset a column of a drawn line stands for, and the column an offset falls in (an
// offset hidden behind the line's ellipsis falls on the ellipsis: before it as a start, after it
// as an end).
template <typename Span> int offsetOfColumn(const Span& span, int column) {
    if (!span.ellipsis || column <= span.head) {
        return std::min(span.start + column, span.end);
    }
    // For "Hello world" shown as "Hel…ld" the head is 3 and the tail 2: column 4, just after the
    // ellipsis, stands for offset 9, and column 5 for offset 10.
    return span.end - span.tail + std::max(0, column - span.head - 1);
}

// The reverse of `offsetOfColumn`, with offsets outside the line clamped to its ends. In "Hel…ld"
// the hidden offset 5 becomes column 3 as a start and 4 as an end, so a selection reaching into
// the hidden part covers the ellipsis.
template <typename Span> int columnOfOffset(const Span& span, int offset, bool asEnd) {
    if (!span.ellipsis) {
        return std::clamp(offset - span.start, 0, span.head);
    }
    if (offset <= span.start + span.head) {
        return std::max(0, offset - span.start);
    }
    if (offset >= span.end - span.tail) {
        return span.head + 1 + std::min(span.tail, offset - (span.end - span.tail));
    }
    return asEnd ? span.head + 1 : span.head;
}

} // namespace

// Picks the line by height and then the character boundary nearest to the point. Points above or
// below the text count as the first or last line, so a drag may leave the label and still select.
int Label::offsetAt(QPointF point) const {
    const LaidOut& laid = laidOut(width());
    if (laid.lines.empty()) {
        return 0;
    }
    const double lh = lineHeight();
    const double top = lineOrigin(0).y();
    const auto index = static_cast<std::size_t>(std::clamp(
        static_cast<int>(std::floor((point.y() - top) / lh)), 0, static_cast<int>(laid.lines.size()) - 1));
    const QString& line = laid.lines[index];
    const double x = point.x() - lineOrigin(index).x();
    int best = 0;
    double bestDistance = std::abs(x);
    for (int column = 1; column <= line.size(); ++column) {
        // Never between the two halves of a surrogate pair.
        if (column < line.size() && line.at(column).isLowSurrogate()) {
            continue;
        }
        // Measured with the same width function as the layout, so equal-width digits are hit where
        // they are drawn.
        const double distance = std::abs(singleLineWidth(line.left(column)) - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = column;
        }
    }
    return offsetOfColumn(laid.spans[index], best);
}

void Label::setSelectable(bool selectable) {
    selectable_ = selectable;
    // Focus by click is what brings the copy and select-all keys here, and losing it is what
    // clears the selection.
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    if (selectable) {
        setCursor(Qt::IBeamCursor);
    } else {
        unsetCursor();
    }
    select(0, 0);
}

// The anchor stays where the selection began and the cursor follows the pointer, so the anchor may
// be the larger of the two. Readers sort them first, and equal values mean that nothing is
// selected.
void Label::select(int anchor, int cursor) {
    if (anchor == anchor_ && cursor == cursor_) {
        return;
    }
    anchor_ = anchor;
    cursor_ = cursor;
    update();
}

std::string Label::selectedText() const {
    // Offsets count QString's UTF-16 units, not the bytes of `text_`: an "é" may be one unit but
    // two bytes. Cutting from the full text also means that parts hidden by an ellipsis are
    // copied.
    const QString text = QString::fromStdString(text_);
    const int from = std::clamp(std::min(anchor_, cursor_), 0, static_cast<int>(text.size()));
    const int to = std::clamp(std::max(anchor_, cursor_), 0, static_cast<int>(text.size()));
    return text.mid(from, to - from).toStdString();
}

void Label::selectAll() {
    if (selectable_) {
        select(0, static_cast<int>(QString::fromStdString(text_).size()));
    }
}

void Label::copySelection() const {
    const std::string selected = selectedText();
    // With nothing selected the clipboard keeps what it had.
    if (!selected.empty()) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(selected));
    }
}

void Label::mousePressEvent(QMouseEvent* event) {
    if (!selectable_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const int at = offsetAt(event->position());
    // Both ends land on the same offset, which drops the old selection and sets the anchor for a
    // drag.
    select(at, at);
    event->accept();
}

void Label::mouseMoveEvent(QMouseEvent* event) {
    if (!selectable_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    select(anchor_, offsetAt(event->position()));
    event->accept();
}

void Label::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!selectable_ || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer: the run of letters and digits around it.
    const QString text = QString::fromStdString(text_);
    int from = std::clamp(offsetAt(event->position()), 0, static_cast<int>(text.size()));
    int to = from;
    // In "foo bar" a double click at offset 5 grows to 4 and 7. Where no letter or digit touches
    // the offset, both ends stay equal and the selection is cleared.
    while (from > 0 && text.at(from - 1).isLetterOrNumber()) {
        --from;
    }
    while (to < text.size() && text.at(to).isLetterOrNumber()) {
        ++to;
    }
    select(from, to);
    event->accept();
}

void Label::keyPressEvent(QKeyEvent* event) {
    if (selectable_ && event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    if (selectable_ && event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Label::contextMenuEvent(QContextMenuEvent* event) {
    if (!selectable_) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // `popup` returns at once, so the menu has to outlive this method; it deletes itself when
    // closed, or goes with the label as its child.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QStringLiteral("Copy"), this, [this] { copySelection(); });
    copy->setEnabled(anchor_ != cursor_);
    menu->addAction(QStringLiteral("Select All"), this, [this] { selectAll(); });
    menu->popup(event->globalPos());
    event->accept();
}

void Label::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // The selection goes with the keyboard, as a field's does; its own menu keeps it.
    if (event->reason() != Qt::PopupFocusReason) {
        select(0, 0);
    }
}

void Label::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = drawingFont();
    p.setFont(f);
    QFontMetricsF fm(f);
    const LaidOut& laid = laidOut(width());
    const std::vector<QString>& lines = laid.lines;
    double lh = lineHeight();
    // The highlight is filled before the text is drawn, so the glyphs lie on top of it.
    if (anchor_ != cursor_) {
        const int from = std::min(anchor_, cursor_);
        const int to = std::max(anchor_, cursor_);
        QColor highlight = palette().color(QPalette::Highlight);
        highlight.setAlphaF(0.3f);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Span& span = laid.spans[i];
            if (to <= span.start || from > span.end) {
                continue;
            }
            const int a = columnOfOffset(span, from, false);
            const int b = columnOfOffset(span, to, true);
            // A selection that begins exactly at a line's end passes the test above but covers no
            // column here.
            if (b <= a) {
                continue;
            }
            const QPointF origin = lineOrigin(i);
            const double left = singleLineWidth(lines[i].left(a));
            const double right = singleLineWidth(lines[i].left(b));
            p.fillRect(QRectF(origin.x() + left, origin.y(), right - left, lh), highlight);
        }
    }
    p.setPen(color_.resolve(this));
    double digit = 0;
    for (char c = '0'; c <= '9'; ++c) {
        digit = std::max(digit, fm.horizontalAdvance(QChar(c)));
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QPointF origin = lineOrigin(i);
        double x = origin.x();
        const double y = origin.y();
        // The rounding of the line height is split evenly: with ascent 12.4, font height 15.5 and
        // line height 16 the baseline lies 12.65 below the line's top.
        double baseline = y + fm.ascent() + (lh - fm.height()) / 2;
        if (!font_.tabularDigits()) {
            p.drawText(QPointF(x, baseline), line);
        } else {
            QString run;
            auto flush = [&] {
                p.drawText(QPointF(x, baseline), run);
                x += fm.horizontalAdvance(run);
                run.clear();
            };
            for (QChar c : line) {
                if (isDigit(c)) {
                    // The run before the digit has to be drawn first, because that moves `x` to
                    // where the digit's cell begins.
                    flush();
                    double adv = fm.horizontalAdvance(c);
                    // Each digit is centred in a cell as wide as the widest one: an advance of 5
                    // in a cell of 8 starts 1.5 in. The step is the full cell, as in
                    // `singleLineWidth`, so the highlight and the glyphs line up.
                    p.drawText(QPointF(x + (digit - adv) / 2, baseline), QString(c));
                    x += digit;
                } else {
                    run.append(c);
                }
            }
            // Draws what follows the last digit, or the whole line when it holds none.
            flush();
        }
    }
}

} // namespace korvane
