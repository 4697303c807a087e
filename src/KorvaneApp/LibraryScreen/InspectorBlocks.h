#pragma once

#include "UI/DynamicColor.h"
#include "UI/Font.h"

#include <QPushButton>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;

class QBoxLayout;

namespace korvane {

class FittingLabel;
class Label;

// Where a wrapping row of views goes in a width: left to right, `spacing` apart, a new row when
// the next does not fit (a view wider than the width is cut to it, alone on its row).
struct FlowArrangement {
    std::vector<QRectF> frames;
    double height = 0;
};
FlowArrangement arrangeFlow(const std::vector<QSizeF>& sizes, double width, double spacing = 5);

// The document an inspector's scroll area scrolls: it grows downward from the top.
class InspectorDocumentView : public QWidget {
public:
    using QWidget::QWidget;
};

// Views laid out left to right in wrapping rows, 5 points apart (the tag chips). Its height
// follows the rows its width gives.
class InspectorFlowView : public QWidget {
public:
    static constexpr double spacing = 5;
    // The width arranged for while the view has none yet.
    static constexpr double defaultWidth = 260;

    explicit InspectorFlowView(QWidget* parent = nullptr);

    void addView(QWidget* view);
    double lastHeight() const { return lastHeight_; }
    FlowArrangement arrangement(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    std::vector<QWidget*> views_;
    double lastHeight_ = 0;
};

// A borderless link that stands for one journey and carries its id.
class JourneyLinkButton : public QPushButton {
public:
    JourneyLinkButton(std::int64_t journeyID, const std::string& title, const DynamicColor& color,
                      QWidget* parent = nullptr);

    std::int64_t journeyID() const { return journeyID_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    std::int64_t journeyID_;
    std::string title_;
    DynamicColor color_;
};

// A rounded, filled rectangle behind its children (the facts cards and the tag chips).
class InspectorRoundedBox : public QWidget {
public:
    InspectorRoundedBox(DynamicColor fill, double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor fill_;
    double radius_;
};

// A section's heading: the title in upper case, small, spaced monospaced letters.
Label* inspectorHeading(const std::string& title, const DynamicColor& color);
// The inspectors' wrapping text, wrapped at 240 points until it knows its width.
FittingLabel* inspectorWrappingLabel(const std::string& text, const Font& font, const DynamicColor& color);
// A titled group of views, each as wide as the group, the heading (with an optional symbol
// before it) above them; an accessibility group named by the title.
QWidget* inspectorSection(const std::string& title, const std::optional<std::string>& symbol,
                          const std::vector<QWidget*>& views, const DynamicColor& headingColor);

// The block of the title over the file's summary line (name, size and kind).
QWidget* inspectorTitleBlock(const std::string& title, const std::string& summary, const DynamicColor& main,
                             const DynamicColor& quiet);
// A Details row's value, there to be copied: in the monospaced font for `mono` values.
FittingLabel* inspectorValueLabel(const std::string& value, bool mono, const DynamicColor& color);
// The spinner of a detail load still outstanding; it turns unless motion is reduced.
QWidget* inspectorSpinner();
// A failed detail load: its message over the button that tries again.
QWidget* inspectorFailureBlock(const std::string& message, const DynamicColor& color, QWidget* again);

// One fact of a facts card: its value above its upper-case caption; "—" in the quiet colour
// when the value is missing. Read out as "Name: value" ("unknown" when missing).
struct InspectorFactStyle {
    double valueSize = 13;
    DynamicColor main;
    DynamicColor quiet;
};
QWidget* inspectorFactTile(const std::string& name, const std::optional<std::string>& value,
                           const InspectorFactStyle& style);
// The card of facts: its lines one below the other (12 apart), each line's tiles sharing its
// width `spacing` apart, on a rounded fill.
QWidget* inspectorFactsCard(const std::vector<std::vector<QWidget*>>& lines, int spacing,
                            const DynamicColor& fill);

// A row of a Details section: the name in a column `nameWidth` wide, then the values one below
// the other. Added to `column`.
void addInspectorRow(QBoxLayout& column, const std::string& name, int nameWidth,
                     const DynamicColor& nameColor, const std::vector<QWidget*>& values);

// An inspector's column: `document` in a frameless scroll area that fills `host` and scrolls only
// up and down, both see-through (the host paints the ground), its blocks stacked by `stack` with
// the inspectors' margins and spacing from the top.
void placeInspectorColumn(QWidget* host, QScrollArea* scrollArea, QWidget* document, QVBoxLayout* stack);

} // namespace korvane
