/*
 * Builds the pieces of an inspector column: headings, wrapping text, titled sections, fact tiles,
 * name and value rows, and a view that flows its children over several lines. The block builders
 * return boxes without a parent, so the caller has to put them into a layout, and widgets passed
 * in are adopted by the box they are added to. arrangeFlow is plain arithmetic that
 * InspectorFlowView uses both to measure and to place, which keeps its reported height and its
 * real layout in step. Colours are handed in by the caller, and the views that paint themselves
 * resolve them at each paint.
 */
#include "KorvaneApp/LibraryScreen/InspectorBlocks.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "Text/Text.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

// Fills rows from left to right and starts a new one when the next item would pass the width.
// Widths 100, 80 and 60, all 20 high, in 200 with spacing 8: the second ends at 188 and fits, the
// third would end at 256 and goes to y = 28, for a height of 48.
FlowArrangement arrangeFlow(const std::vector<QSizeF>& sizes, double width, double spacing) {
    FlowArrangement out;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const QSizeF& size : sizes) {
        // The x > 0 test keeps an item wider than the whole row from leaving an empty row above
        // it; it stays at the row's start and its frame is cut to the width.
        if (x > 0 && x + size.width() > width) {
            y += rowHeight + spacing;
            rowHeight = 0;
            x = 0;
        }
        out.frames.emplace_back(x, y, std::min(width, size.width()), size.height());
        rowHeight = std::max(rowHeight, size.height());
        // Advances by the full width, not the cut one, so whatever follows an oversized item moves
        // to the next row.
        x += size.width() + spacing;
    }
    out.height = sizes.empty() ? 0 : y + rowHeight;
    return out;
}

InspectorFlowView::InspectorFlowView(QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth only when the size policy says so; without this the wrapped
    // rows would not count towards the height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void InspectorFlowView::addView(QWidget* view) {
    view->setParent(this);
    views_.push_back(view);
    // Setting a parent hides a widget, so it has to be shown again. Doing it before setParent
    // would open a parentless view as a window of its own.
    view->show();
    arrange();
}

// Size hints are read afresh each time, so a child whose hint has changed is measured correctly at
// the next arrangement.
FlowArrangement InspectorFlowView::arrangement(double width) const {
    std::vector<QSizeF> sizes;
    sizes.reserve(views_.size());
    for (const QWidget* view : views_) {
        sizes.emplace_back(view->sizeHint());
    }
    return arrangeFlow(sizes, width, spacing);
}

int InspectorFlowView::heightForWidth(int width) const {
    // Rounded up, so a fractional height never cuts off the last row.
    return static_cast<int>(std::ceil(arrangement(width).height));
}

QSize InspectorFlowView::sizeHint() const {
    // A view that has no width yet is measured at defaultWidth, as in arrange.
    const double width = this->width() > 0 ? this->width() : defaultWidth;
    return {-1, static_cast<int>(std::ceil(std::max(lastHeight_, arrangement(width).height)))};
}

QSize InspectorFlowView::minimumSizeHint() const {
    // Zero width lets the column become narrower than its items, which then wrap, while the height
    // still asks for room for all rows.
    return {0, sizeHint().height()};
}

void InspectorFlowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void InspectorFlowView::arrange() {
    const FlowArrangement flow = arrangement(width() > 0 ? width() : defaultWidth);
    for (std::size_t i = 0; i < views_.size(); ++i) {
        // Frames come in the order of views_, one for each view, so the index pairs them.
        views_[i]->setGeometry(flow.frames[i].toRect());
    }
    // updateGeometry makes the parent lay out again, which can resize this view and lead back
    // here. Reporting only a real change of height lets that settle, and lastHeight_ is stored
    // first because sizeHint reads it.
    if (std::abs(flow.height - lastHeight_) > 0.5) {
        lastHeight_ = flow.height;
        updateGeometry();
    }
}

JourneyLinkButton::JourneyLinkButton(std::int64_t journeyID, const std::string& title,
                                     const DynamicColor& color, QWidget* parent)
    : QPushButton(parent)
    , journeyID_(journeyID)
    , title_(title)
    , color_(color) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Brand::font(12.5, FontWeight::medium()).qfont());
    setText(QString::fromStdString(title));
    setAccessibleName(QString::fromStdString("Open journey " + title));
    setToolTip(QString::fromStdString("Open " + title));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize JourneyLinkButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The spare 2 matter: paintEvent shortens the text at width() - 1, so a button at exactly the
    // text's width would lose its last letters to an ellipsis.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2,
            static_cast<int>(std::ceil(metrics.height())) + 2};
}

// Replaces the push button's own drawing, so the title alone is painted, shortened at the end when
// the button is narrower than its hint.
void JourneyLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_.resolve(this));
    const QFontMetricsF metrics(font());
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, width() - 1);
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

InspectorRoundedBox::InspectorRoundedBox(DynamicColor fill, double radius, QWidget* parent)
    : QWidget(parent)
    , fill_(std::move(fill))
    , radius_(radius) {}

void InspectorRoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without this the default pen would draw an outline around the fill.
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_.resolve(this));
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

Label* inspectorHeading(const std::string& title, const DynamicColor& color) {
    auto* label = new Label();
    label->setAttributedText(
        {Text::uppercased(title), Brand::monoFont(9.5, FontWeight::medium()), color, 0.8, false});
    label->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    return label;
}

FittingLabel* inspectorWrappingLabel(const std::string& text, const Font& font, const DynamicColor& color) {
    FittingLabel* label = makeWrappingLabel(text, font, color);
    // The titles, values and failure messages built here all pass through this function and so
    // share one wrapping measure.
    label->setPreferredMaxLayoutWidth(240);
    return label;
}

QWidget* inspectorTitleBlock(const std::string& title, const std::string& summary, const DynamicColor& main,
                             const DynamicColor& quiet) {
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(inspectorWrappingLabel(title, Brand::font(15, FontWeight::semibold()), main));
    column->addWidget(inspectorWrappingLabel(summary, Brand::monoFont(11, FontWeight::regular()), quiet));
    return box;
}

FittingLabel* inspectorValueLabel(const std::string& value, bool mono, const DynamicColor& color) {
    const Font font =
        mono ? Brand::monoFont(11.5, FontWeight::regular()) : Brand::font(12.5, FontWeight::regular());
    FittingLabel* label = inspectorWrappingLabel(value, font, color);
    // Unlike other labels, a value is there to be copied.
    label->setSelectable(true);
    return label;
}

QWidget* inspectorSpinner() {
    auto* spinner = new SpinnerView(16, 3.5, 7, 1.6, 12);
    // With reduced motion the spinner is still returned but stands still. The setting is read
    // once, when the spinner is made.
    if (!AccessibilitySettings::reduceMotion()) {
        spinner->start();
    }
    return spinner;
}

QWidget* inspectorFailureBlock(const std::string& message, const DynamicColor& color, QWidget* again) {
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(inspectorWrappingLabel(message, Brand::font(12, FontWeight::regular()), color));
    // The caller's own widget, adopted by the box; the alignment keeps it at its natural width
    // instead of stretching across the column.
    column->addWidget(again, 0, Qt::AlignLeft);
    return box;
}

QWidget* inspectorSection(const std::string& title, const std::optional<std::string>& symbol,
                          const std::vector<QWidget*>& views, const DynamicColor& headingColor) {
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    Label* label = inspectorHeading(title, headingColor);
    if (symbol) {
        auto* header = new QWidget();
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        auto* icon = new ImageView();
        icon->setImage(SymbolImage::named(*symbol, 10, FontWeight::medium()));
        icon->setTint(headingColor);
        icon->setFixedSize(12, 12);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        // The label takes all the width beside the fixed icon, so a long title is shortened at its
        // end and the icon keeps its size.
        row->addWidget(label, 1, Qt::AlignVCenter);
        column->addWidget(header);
    } else {
        column->addWidget(label);
    }
    for (QWidget* view : views) {
        column->addWidget(view);
        // Shown only after the layout has given it a parent, for the same reason as in addView.
        view->show();
    }
    AccessibilityTraits traits;
    traits.role = QAccessible::Grouping;
    Accessibility::setTraits(box, traits);
    // The heading is drawn in capitals, but assistive tools get the title as it was passed in.
    box->setAccessibleName(QString::fromStdString(title));
    return box;
}

QWidget* inspectorFactTile(const std::string& name, const std::optional<std::string>& value,
                           const InspectorFactStyle& style) {
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Only an absent value becomes a dash in the quiet colour; an empty string counts as a value
    // and shows as blank.
    auto* shown = new Label(value.value_or("\u2014"));
    shown->setFont(Brand::monoFont(style.valueSize, FontWeight::medium()));
    shown->setTextColor(value ? style.main : style.quiet);
    shown->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    auto* caption = new Label();
    caption->setAttributedText(
        {Text::uppercased(name), Brand::monoFont(9, FontWeight::regular()), style.quiet, 0.6, false});
    column->addWidget(shown);
    column->addWidget(caption);
    AccessibilityTraits traits;
    traits.role = QAccessible::StaticText;
    Accessibility::setTraits(box, traits);
    // Value and caption are offered as one text, and the dash is put into words: a tile "Codec"
    // without a value reads "Codec: unknown".
    box->setAccessibleName(QString::fromStdString(name + ": " + value.value_or("unknown")));
    return box;
}

QWidget* inspectorFactsCard(const std::vector<std::vector<QWidget*>>& lines, int spacing,
                            const DynamicColor& fill) {
    auto* container = new InspectorRoundedBox(fill, 8);
    auto* rows = new QVBoxLayout(container);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(12);
    for (const auto& cells : lines) {
        auto* line = new QHBoxLayout();
        line->setSpacing(spacing);
        for (QWidget* cell : cells) {
            // Equal stretch shares out each line by itself, so lines with different numbers of
            // cells do not line up in columns.
            line->addWidget(cell, 1);
        }
        rows->addLayout(line);
    }
    return container;
}

void addInspectorRow(QBoxLayout& column, const std::string& name, int nameWidth,
                     const DynamicColor& nameColor, const std::vector<QWidget*>& values) {
    auto* line = new QHBoxLayout();
    line->setSpacing(10);
    auto* label = new Label(name);
    label->setFont(Brand::font(12.5, FontWeight::regular()));
    label->setTextColor(nameColor);
    label->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    // Rows given the same nameWidth have their values start at the same x, and a longer name is
    // shortened.
    label->setFixedWidth(nameWidth);
    // Kept at the top, so the name stays level with the first value when several are stacked.
    line->addWidget(label, 0, Qt::AlignTop);
    auto* stack = new QVBoxLayout();
    stack->setSpacing(3);
    for (QWidget* value : values) {
        stack->addWidget(value);
    }
    line->addLayout(stack, 1);
    column.addLayout(line);
}

void placeInspectorColumn(QWidget* host, QScrollArea* scrollArea, QWidget* document, QVBoxLayout* stack) {
    // The host must not have a layout yet, since Qt does not replace an existing one.
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollArea);
    scrollArea->setFrameShape(QFrame::NoFrame);
    // The document follows the viewport's width, so with the horizontal bar off its text wraps
    // instead of running out of sight.
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->viewport()->setAutoFillBackground(false);
    scrollArea->setAutoFillBackground(false);
    scrollArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scrollArea->setWidget(document);
    // Has to come after setWidget, which turns this property on and would paint a background over
    // the transparent area.
    document->setAutoFillBackground(false);
    stack->setContentsMargins(18, 16, 18, 24);
    stack->setSpacing(18);
    // Keeps a short column at the top instead of spreading its sections over the viewport's
    // height.
    stack->setAlignment(Qt::AlignTop);
}

} // namespace korvane
