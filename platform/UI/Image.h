#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPainter;
class QRectF;

namespace korvane {

// An image as views use it: a size in points and a way to draw itself at any scale. A
// template image is drawn as a mask in the tint its view gives it (symbols, the drawn glyphs);
// other images keep their own colours.
class Image {
public:
    using Drawing = std::function<void(QPainter&, const QRectF&)>;

    Image() = default;
    static Image drawn(QSizeF size, bool isTemplate, Drawing drawing);
    static Image fromQImage(const QImage& image, bool isTemplate);

    bool isNull() const { return !drawing_; }
    QSizeF size() const { return size_; }
    bool isTemplate() const { return template_; }
    const std::string& accessibilityDescription() const { return accessibilityDescription_; }
    void setAccessibilityDescription(std::string description) {
        accessibilityDescription_ = std::move(description);
    }

    // Draws into `target`; a template image is filled with `tint` (black without one).
    void paint(QPainter& painter, const QRectF& target, std::optional<QColor> tint = std::nullopt) const;
    // The image rendered at `scale` device pixels per point.
    QImage render(double scale = 1, std::optional<QColor> tint = std::nullopt) const;

private:
    QSizeF size_;
    bool template_ = false;
    std::shared_ptr<const Drawing> drawing_;
    std::string accessibilityDescription_;
};

} // namespace korvane
