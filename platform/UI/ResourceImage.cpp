/*
 * Loads a named SVG once and returns an image that renders it again at each drawing, sized by its
 * view box.
 */
#include "UI/ResourceImage.h"

#include "UI/Resources.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

namespace korvane {

std::optional<Image> ResourceImage::named(const std::string& name) {
    auto folder = Resources::folder("images");
    // Refusing a slash keeps the lookup directly inside the images folder.
    if (!folder || name.empty() || name.find('/') != std::string::npos) {
        return std::nullopt;
    }
    QFile file(QString::fromStdString(*folder + "/" + name + ".svg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    auto renderer = std::make_shared<QSvgRenderer>(file.readAll());
    if (!renderer->isValid()) {
        return std::nullopt;
    }
    const QSizeF size = renderer->viewBoxF().size();
    // The lambda shares ownership of the renderer, which therefore lives as long as the drawing
    // function.
    return Image::drawn(size, false, [renderer](QPainter& p, const QRectF& r) { renderer->render(&p, r); });
}

} // namespace korvane
