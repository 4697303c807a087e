#pragma once

#include "UI/Appearance.h"

#include <QColor>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace korvane {

// A colour that is only a colour once it knows the appearance it is drawn in. Views keep
// dynamic colours and resolve them against their own effective appearance each time they
// refresh, so that switching between light and dark needs no rebuilding.
class DynamicColor {
public:
    using Provider = std::function<QColor(AppearanceName)>;

    // The clear colour (transparent black).
    DynamicColor();
    // A colour that is the same in every appearance.
    DynamicColor(const QColor& fixed);
    // `dark` wherever the appearance counts as dark (dark, translucent dark or high-contrast
    // dark), `light` elsewhere.
    DynamicColor(const QColor& light, const QColor& dark);
    explicit DynamicColor(Provider provider);

    // An opaque sRGB colour from a 24-bit 0xRRGGBB value.
    static QColor hex(std::uint32_t rgb);
    // Whether the appearance counts as dark for dynamic colours.
    static bool isDark(AppearanceName appearance);

    QColor resolve(AppearanceName appearance) const;
    QColor resolve(const QWidget* widget) const;
    // The same colour with its alpha replaced, in every appearance.
    DynamicColor withAlpha(double alpha) const;

private:
    std::shared_ptr<const Provider> provider_;
};

// Component-wise blend of two sRGB colours: `fraction` 0 gives `base`, 1 gives `target`.
QColor blendColor(const QColor& base, const QColor& target, double fraction);

} // namespace korvane
