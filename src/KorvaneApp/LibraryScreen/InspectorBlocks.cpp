#include "KorvaneApp/LibraryScreen/InspectorBlocks.h"

#include "KorvaneApp/Kit/Brand.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace korvane {

FlowArrangement arrangeFlow(const std::vector<QSizeF>& sizes, double width, double spacing) {
    FlowArrangement out;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const QSizeF& size : sizes) {
        if (x > 0 && x + size.width() > width) {
            y += rowHeight + spacing;
            rowHeight = 0;
            x = 0;
        }
        out.frames.emplace_back(x, y, std::min(width, size.width()), size.height());
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    out.height = sizes.empty() ? 0 : y + rowHeight;
    return out;
}

InspectorFlowView::InspectorFlowView(QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void InspectorFlowView::addView(QWidget* view) {
    view->setParent(this);
    views_.push_back(view);
    view->show();
    arrange();
}

FlowArrangement InspectorFlowView::arrangement(double width) const {
    std::vector<QSizeF> sizes;
    sizes.reserve(views_.size());
    for (const QWidget* view : views_)
        sizes.emplace_back(view->sizeHint());
    return arrangeFlow(sizes, width, spacing);
}

int InspectorFlowView::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(arrangement(width).height));
}

QSize InspectorFlowView::sizeHint() const {
    const double width = this->width() > 0 ? this->width() : defaultWidth;
    return {-1, static_cast<int>(std::ceil(std::max(lastHeight_, arrangement(width).height)))};
}

QSize InspectorFlowView::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void InspectorFlowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void InspectorFlowView::arrange() {
    const FlowArrangement flow = arrangement(width() > 0 ? width() : defaultWidth);
    for (std::size_t i = 0; i < views_.size(); ++i)
        views_[i]->setGeometry(flow.frames[i].toRect());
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
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2,
            static_cast<int>(std::ceil(metrics.height())) + 2};
}

void JourneyLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_.resolve(this));
    const QFontMetricsF metrics(font());
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, width() - 1);
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace korvane
