#include "KorvaneApp/Shell/ShellSymbols.h"

#include "UI/SymbolImage.h"

#include <QPainter>
#include <QPixmap>
#include <array>
#include <utility>

namespace korvane {

std::optional<Image> shellSymbol(std::string_view name, double pointSize) {
    if (auto image = SymbolImage::named(name, pointSize)) {
        return image;
    }
    if (name == "sidebar.left") {
        auto trailing = SymbolImage::named("sidebar.trailing", pointSize);
        if (!trailing) {
            return std::nullopt;
        }
        // The drawing maps x to left + right - x, so with a rect from 2 to 18 the point at 2 lands
        // on 18. The mirrored symbol thus stays inside the same rect.
        return Image::drawn(trailing->size(), true,
                            [trailing = *trailing](QPainter& painter, const QRectF& rect) {
                                painter.save();
                                painter.translate(rect.left() + rect.right(), 0);
                                painter.scale(-1, 1);
                                trailing.paint(painter, rect);
                                painter.restore();
                            });
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> nearest{{
        {"book.closed", "doc.text"},
        {"arrow.up.circle", "tray.and.arrow.up"},
        {"externaldrive", "internaldrive"},
        {"questionmark.circle", "questionmark.bubble"},
        {"rectangle.portrait.and.arrow.right", "arrow.up.right"},
        {"doc.badge.gearshape", "gearshape"},
    }};
    for (const auto& [wanted, drawn] : nearest) {
        if (wanted == name) {
            return SymbolImage::named(drawn, pointSize);
        }
    }
    return std::nullopt;
}

QIcon shellSymbolIcon(std::string_view name, const QColor& tint, double pointSize) {
    auto image = shellSymbol(name, pointSize);
    if (!image) {
        return {};
    }
    // The tint is fixed in the pixels here, so another tint needs a new icon.
    return QIcon(QPixmap::fromImage(image->render(2, tint)));
}

} // namespace korvane
