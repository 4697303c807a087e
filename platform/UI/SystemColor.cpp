/*
 * Holds one shared object per colour, built on the first call and returned by reference ever
 * after, so callers may keep the reference. Each pairs a light value with a dark one, in that
 * order: black label text turns white.
 */
#include "UI/SystemColor.h"

namespace korvane {

namespace {

// Channels run from 0 to 255 but alpha from 0 to 1, so alpha is set separately; QColor's
// constructor would take it as an integer.
QColor rgba(int r, int g, int b, double a) {
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(a));
    return c;
}

} // namespace

const DynamicColor& SystemColor::label() {
    static const DynamicColor c(rgba(0, 0, 0, 0.85), rgba(255, 255, 255, 0.85));
    return c;
}

const DynamicColor& SystemColor::secondaryLabel() {
    static const DynamicColor c(rgba(0, 0, 0, 0.5), rgba(255, 255, 255, 0.55));
    return c;
}

const DynamicColor& SystemColor::tertiaryFill() {
    // Being translucent, it tints what lies beneath: over white, red becomes 118 * 0.12 + 255 *
    // 0.88, about 239.
    static const DynamicColor c(rgba(118, 118, 128, 0.12), rgba(118, 118, 128, 0.24));
    return c;
}

const DynamicColor& SystemColor::quaternaryFill() {
    static const DynamicColor c(rgba(116, 116, 128, 0.08), rgba(118, 118, 128, 0.18));
    return c;
}

const DynamicColor& SystemColor::tertiaryLabel() {
    static const DynamicColor c(rgba(0, 0, 0, 0.26), rgba(255, 255, 255, 0.25));
    return c;
}

const DynamicColor& SystemColor::quaternaryLabel() {
    static const DynamicColor c(rgba(0, 0, 0, 0.1), rgba(255, 255, 255, 0.1));
    return c;
}

const DynamicColor& SystemColor::separator() {
    static const DynamicColor c(rgba(0, 0, 0, 0.1), rgba(255, 255, 255, 0.1));
    return c;
}

const DynamicColor& SystemColor::controlBackground() {
    static const DynamicColor c(DynamicColor::hex(0xFFFFFF), DynamicColor::hex(0x1E1E1E));
    return c;
}

const DynamicColor& SystemColor::controlAccent() {
    static const DynamicColor c(DynamicColor::hex(0x007AFF), DynamicColor::hex(0x0A84FF));
    return c;
}

const DynamicColor& SystemColor::orange() {
    static const DynamicColor c(DynamicColor::hex(0xFF9500), DynamicColor::hex(0xFF9F0A));
    return c;
}

} // namespace korvane
