#pragma once

#include "UI/DynamicColor.h"

#include <QPushButton>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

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

} // namespace korvane
