#pragma once

#include "UI/DynamicColor.h"

#include <QPainterPath>
#include <QWidget>
#include <optional>

namespace korvane {

// Which corners of a rectangle are rounded: all four, or the top two of a picture at the top of
// a rounded card.
enum class RoundedCorners { all, top };

// The outline of `rect` with `corners` rounded by `radius` and the others square.
QPainterPath roundedRectPath(const QRectF& rect, double radius, RoundedCorners corners);

// The rounded card behind grouped content: it fills, strokes (solid or dashed) and rounds
// itself, and follows the appearance. Cards of the screens derive from it.
class SurfaceView : public QWidget {
public:
    explicit SurfaceView(QWidget* parent = nullptr);

    virtual std::optional<DynamicColor> fillColor() const { return fillColor_; }
    virtual void setFillColor(std::optional<DynamicColor> color);
    virtual std::optional<DynamicColor> strokeColor() const { return strokeColor_; }
    virtual void setStrokeColor(std::optional<DynamicColor> color);
    virtual double cornerRadius() const { return cornerRadius_; }
    virtual void setCornerRadius(double radius);
    virtual bool dashed() const { return dashed_; }
    virtual void setDashed(bool dashed);

    // What the card draws now: its solid border's width and the dashed border's path.
    double borderWidth() const;
    QPainterPath dashPath() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<DynamicColor> fillColor_;
    std::optional<DynamicColor> strokeColor_;
    double cornerRadius_ = 14;
    bool dashed_ = false;
};

} // namespace korvane
