#pragma once

#include "UI/Label.h"

namespace korvane {

// A wrapping label that wraps at whatever width layout gives it and then reports the height
// of its text at that width.
class FittingLabel : public Label {
public:
    explicit FittingLabel(const std::string& text = {}, QWidget* parent = nullptr);

    // Whether a layout at `boundsWidth` must re-wrap a label whose preferred width is
    // `preferredWidth`: only a positive width that moved by more than half a point.
    static bool needsRefit(double boundsWidth, double preferredWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// A wrapping label of `text` in `font` and `color` that yields width to its neighbours.
FittingLabel* makeWrappingLabel(const std::string& text, const Font& font, const DynamicColor& color,
                                QWidget* parent = nullptr);

} // namespace korvane
