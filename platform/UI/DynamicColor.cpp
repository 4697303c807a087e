/*
 * Resolves a colour for an appearance by calling a stored function. Each constructor ends in one
 * such function, so fixed, light/dark and custom colours take the same path. Copies share it
 * through a pointer to const, and the widget overload only looks up the effective appearance
 * first.
 */
#include "UI/DynamicColor.h"

#include <QWidget>
#include <algorithm>

namespace korvane {

DynamicColor::DynamicColor()
    : DynamicColor(QColor(0, 0, 0, 0)) {}

DynamicColor::DynamicColor(const QColor& fixed)
    : provider_(std::make_shared<const Provider>([fixed](AppearanceName) { return fixed; })) {}

DynamicColor::DynamicColor(const QColor& light, const QColor& dark)
    : provider_(std::make_shared<const Provider>(
          [light, dark](AppearanceName a) { return isDark(a) ? dark : light; })) {}

// The provider must hold a callable: resolve() calls it unchecked, and an empty std::function
// throws std::bad_function_call.
DynamicColor::DynamicColor(Provider provider)
    : provider_(std::make_shared<const Provider>(std::move(provider))) {}

QColor DynamicColor::hex(std::uint32_t rgb) {
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

bool DynamicColor::isDark(AppearanceName appearance) {
    return Appearance::bestMatch(appearance, {AppearanceName::dark, AppearanceName::translucentDark,
                                              AppearanceName::highContrastDark})
        .has_value();
}

QColor DynamicColor::resolve(AppearanceName appearance) const {
    return (*provider_)(appearance);
}

QColor DynamicColor::resolve(const QWidget* widget) const {
    return resolve(Appearance::effective(widget));
}

DynamicColor DynamicColor::withAlpha(double alpha) const {
    // Capturing the shared provider rather than `this` lets the result outlive this colour.
    auto inner = provider_;
    return DynamicColor(Provider([inner, alpha](AppearanceName a) {
        QColor c = (*inner)(a);
        c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
        return c;
    }));
}

QColor blendColor(const QColor& base, const QColor& target, double fraction) {
    QColor a = base.toRgb();
    QColor b = target.toRgb();
    // An invalid colour on either side returns `base` as it was given, even if `base` is the
    // invalid one.
    if (!a.isValid() || !b.isValid()) {
        return base;
    }
    double f = std::clamp(fraction, 0.0, 1.0);
    // For example, 0.2 towards 0.6 at 0.25 gives 0.3.
    auto mix = [f](float x, float y) { return static_cast<float>(x + (y - x) * f); };
    QColor out;
    out.setRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                mix(a.alphaF(), b.alphaF()));
    return out;
}

} // namespace korvane
