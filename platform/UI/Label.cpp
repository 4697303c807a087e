#include "UI/Label.h"

#include "UI/Accessibility.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace korvane {

namespace {

constexpr QChar kEllipsis(0x2026);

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
    traits.label = [this] { return accessibilityLabel(); };
    Accessibility::setTraits(this, std::move(traits));
}

void Label::setText(const std::string& text) {
    if (text_ == text) {
        return;
    }
    text_ = text;
    changed();
}

void Label::setAttributedText(const AttributedText& a) {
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
    setSizePolicy(QSizePolicy::Preferred, wraps() ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    changed();
}

void Label::setMaximumNumberOfLines(int lines) {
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

QFont Label::drawingFont() const {
    QFont f = font_.qfont();
    if (kern_ != 0) {
        f.setLetterSpacing(QFont::AbsoluteSpacing, kern_);
    }
    f.setUnderline(underline_);
    return f;
}

double Label::lineHeight() const {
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
            width += fm.horizontalAdvance(run) + digit;
            run.clear();
        } else {
            run.append(c);
        }
    }
    return width + fm.horizontalAdvance(run);
}

QString Label::elide(const QString& text, double width, LineBreakMode mode) const {
    if (singleLineWidth(text) <= width + 0.01 || mode == LineBreakMode::byClipping) {
        return text;
    }
    // Grapheme-safe enough for the texts we show: never split a surrogate pair.
    auto fits = [&](const QString& s) { return singleLineWidth(s) <= width + 0.01; };
    int n = static_cast<int>(text.size());
    int lo = 0;
    int hi = n;
    auto candidate = [&](int keep) {
        switch (mode) {
        case LineBreakMode::byTruncatingHead:
            return QString(kEllipsis) + text.right(keep);
        case LineBreakMode::byTruncatingMiddle: {
            int head = (keep + 1) / 2;
            return text.left(head) + kEllipsis + text.right(keep - head);
        }
        default:
            return text.left(keep).trimmed() + kEllipsis;
        }
    };
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        if (fits(candidate(mid))) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo == 0 ? QString(kEllipsis) : candidate(lo);
}

std::vector<QString> Label::layoutLines(double width) const {
    QString text = QString::fromStdString(text_);
    if (!wraps()) {
        QString line = text;
        line.replace(QChar('\n'), QChar(' '));
        if (width <= 0) {
            return {line};
        }
        return {elide(line, width, lineBreakMode_)};
    }
    // A text layout breaks lines at the line separator, not at a line feed, so the line feeds of
    // the text are turned into separators first.
    text.replace(QChar('\n'), QChar::LineSeparator);
    if (width <= 0) {
        std::vector<QString> lines;
        for (const QString& part : text.split(QChar::LineSeparator))
            lines.push_back(part);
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
        line.setLineWidth(width);
        bool last = maximumNumberOfLines_ > 0 && static_cast<int>(lines.size()) + 1 == maximumNumberOfLines_;
        if (last) {
            QString rest = text.mid(line.textStart());
            bool more = line.textStart() + line.textLength() < text.size();
            if (more || truncatesLastVisibleLine_) {
                rest.replace(QChar::LineSeparator, QChar(' '));
                lines.push_back(truncatesLastVisibleLine_
                                    ? elide(rest, width, LineBreakMode::byTruncatingTail)
                                    : text.mid(line.textStart(), line.textLength()));
            } else {
                lines.push_back(rest);
            }
            break;
        }
        lines.push_back(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    for (QString& l : lines) {
        while (l.endsWith(QChar(' ')) || l.endsWith(QChar::LineSeparator)) {
            l.chop(1);
        }
    }
    if (lines.empty()) {
        lines.push_back(QString());
    }
    return lines;
}

const Label::LaidOut& Label::laidOut(double width) const {
    const QFont font = drawingFont();
    for (const LaidOut& laid : laidOut_)
        if (laid.width == width && laid.font == font && laid.tabularDigits == font_.tabularDigits() &&
            laid.text == text_ && laid.mode == lineBreakMode_ && laid.maximumLines == maximumNumberOfLines_ &&
            laid.truncates == truncatesLastVisibleLine_)
            return laid;
    LaidOut laid{.width = width,
                 .font = font,
                 .tabularDigits = font_.tabularDigits(),
                 .text = text_,
                 .mode = lineBreakMode_,
                 .maximumLines = maximumNumberOfLines_,
                 .truncates = truncatesLastVisibleLine_,
                 .lines = layoutLines(width),
                 .widths = {}};
    for (const QString& line : laid.lines)
        laid.widths.push_back(singleLineWidth(line));
    if (laidOut_.size() >= 2)
        laidOut_.erase(laidOut_.begin());
    laidOut_.push_back(std::move(laid));
    return laidOut_.back();
}

std::vector<std::string> Label::displayedLines(double width) const {
    std::vector<std::string> out;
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
        w = std::min(w, width);
    }
    return {std::ceil(w), lineHeight() * static_cast<double>(laid.lines.size())};
}

QSize Label::sizeHint() const {
    double width = 0;
    if (wraps() && preferredMaxLayoutWidth_ > 0) {
        width = preferredMaxLayoutWidth_;
    }
    QSizeF s = measure(width);
    return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

QSize Label::minimumSizeHint() const {
    QSize hint = sizeHint();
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

void Label::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = drawingFont();
    p.setFont(f);
    p.setPen(color_.resolve(this));
    QFontMetricsF fm(f);
    const LaidOut& laid = laidOut(width());
    const std::vector<QString>& lines = laid.lines;
    double lh = lineHeight();
    double y = lines.size() == 1 ? (height() - lh) / 2 : 0;
    double digit = 0;
    for (char c = '0'; c <= '9'; ++c) {
        digit = std::max(digit, fm.horizontalAdvance(QChar(c)));
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        double w = laid.widths[i];
        double x = 0;
        if (alignment_ == Alignment::center) {
            x = (width() - w) / 2;
        } else if (alignment_ == Alignment::trailing) {
            x = width() - w;
        }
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
                    flush();
                    double adv = fm.horizontalAdvance(c);
                    p.drawText(QPointF(x + (digit - adv) / 2, baseline), QString(c));
                    x += digit;
                } else {
                    run.append(c);
                }
            }
            flush();
        }
        y += lh;
    }
}

} // namespace korvane
