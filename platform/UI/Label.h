#pragma once

#include "UI/DynamicColor.h"
#include "UI/Font.h"

#include <QFont>
#include <QWidget>
#include <string>
#include <vector>

namespace korvane {

// One run of styled text: what a label shows when its caller styles the whole text at once.
struct AttributedText {
    std::string text;
    Font font;
    DynamicColor color;
    double kern = 0; // extra space after each character, in points
    bool underline = false;
};

// A text label that draws itself: one line that truncates (tail, head, middle) or clips, or
// wrapped lines up to a limit, with the last visible line truncated when asked. Colours are
// dynamic and follow the label's effective appearance.
class Label : public QWidget {
public:
    enum class LineBreakMode {
        byWordWrapping,
        byCharWrapping,
        byClipping,
        byTruncatingHead,
        byTruncatingTail,
        byTruncatingMiddle
    };
    enum class Alignment { leading, center, trailing };

    explicit Label(const std::string& text = {}, QWidget* parent = nullptr);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    void setAttributedText(const AttributedText& attributed);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const DynamicColor& textColor() const { return color_; }
    void setTextColor(const DynamicColor& color);
    double kern() const { return kern_; }
    bool underline() const { return underline_; }
    void setUnderline(bool underline);

    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    int maximumNumberOfLines() const { return maximumNumberOfLines_; } // 0: no limit
    void setMaximumNumberOfLines(int lines);
    void setTruncatesLastVisibleLine(bool truncates);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment alignment);
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; } // 0: none
    void setPreferredMaxLayoutWidth(double width);
    // Below 750 the label gives up width to its neighbours in a layout (down to nothing)
    // instead of insisting on its natural width.
    int horizontalCompressionResistance() const { return compressionResistance_; }
    void setHorizontalCompressionResistance(int priority);

    // Text the user can select with the pointer (a drag, a double click for a word) and copy
    // (Ctrl+C, or Copy in its menu), as a refusal's message or a path is copied. A selectable
    // label takes the keyboard on a click, so that Ctrl+C reaches it, but it is no Tab stop.
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable);
    // The selected part of the text as the text has it (where an ellipsis stands for what the
    // label could not show, selecting the ellipsis selects that), and the whole text selected.
    std::string selectedText() const;
    void selectAll();
    void copySelection() const;

    // The name screen readers hear; the text itself when empty.
    void setAccessibilityLabel(const std::string& label);
    std::string accessibilityLabel() const;

    bool wraps() const;
    // The lines as they are drawn at `width` (truncation applied); the label's own width when
    // `width` is negative.
    std::vector<std::string> displayedLines(double width = -1) const;
    // The size of the text laid out at `width` (0 or less: on one line, unwrapped).
    QSizeF measure(double width) const;
    double lineHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // One line as drawn and the part of the text it stands for: the text from `start` to `end`,
    // of which the line shows the first `head` units and, after an ellipsis of its own, the last
    // `tail` (without an ellipsis, `head` is the line's length).
    struct Span {
        int start = 0;
        int end = 0;
        int head = 0;
        int tail = 0;
        bool ellipsis = false;
    };
    struct Elided {
        QString text;
        int head = 0;
        int tail = 0;
        bool ellipsis = false;
    };
    QFont drawingFont() const;
    double singleLineWidth(const QString& text) const;
    Elided elide(const QString& text, double width, LineBreakMode mode) const;
    std::vector<QString> layoutLines(double width, std::vector<Span>* spans = nullptr) const;
    // Where line `index` of the drawn lines starts, and the text offset nearest to a point.
    QPointF lineOrigin(std::size_t index) const;
    int offsetAt(QPointF point) const;
    void select(int anchor, int cursor);
    // The lines shown at a width and the width of each, with what they were laid out from.
    struct LaidOut {
        double width = 0;
        QFont font;
        bool tabularDigits = false;
        std::string text;
        LineBreakMode mode = LineBreakMode::byTruncatingTail;
        int maximumLines = 0;
        bool truncates = false;
        std::vector<QString> lines;
        std::vector<double> widths;
        std::vector<Span> spans;
    };
    // Shaping the text is the dearest part of a paint and of a measure: the lines are kept for
    // the last two widths asked (a label is measured unconstrained, then painted at its width)
    // and laid out again only when what they come from has changed.
    const LaidOut& laidOut(double width) const;
    void changed();

    std::string text_;
    Font font_ = Font::system(13, FontWeight::regular());
    DynamicColor color_;
    double kern_ = 0;
    bool underline_ = false;
    LineBreakMode lineBreakMode_ = LineBreakMode::byTruncatingTail;
    int maximumNumberOfLines_ = 0;
    bool truncatesLastVisibleLine_ = false;
    Alignment alignment_ = Alignment::leading;
    double preferredMaxLayoutWidth_ = 0;
    int compressionResistance_ = 750;
    std::string accessibilityLabel_;
    bool selectable_ = false;
    // The selection as offsets into the text (UTF-16 units); empty when they are equal.
    int anchor_ = 0;
    int cursor_ = 0;
    mutable std::vector<LaidOut> laidOut_;
};

} // namespace korvane
