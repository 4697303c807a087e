#pragma once

#include "UI/DynamicColor.h"
#include "UI/Image.h"

#include <QWidget>
#include <optional>

namespace korvane {

// Shows one image, scaled proportionally down to fit (never up), centred; a template image
// takes the view's tint, resolved against its effective appearance.
class ImageView : public QWidget {
public:
    explicit ImageView(QWidget* parent = nullptr);

    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image);
    const std::optional<DynamicColor>& tint() const { return tint_; }
    void setTint(std::optional<DynamicColor> tint);
    // The rectangle the image is drawn in, inside the view's bounds.
    QRectF imageRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<Image> image_;
    std::optional<DynamicColor> tint_;
};

} // namespace korvane
