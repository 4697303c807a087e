/*
 * Converts between sRGB bytes and linear light and raises signed values to a power, for the
 * encoder and decoder alike.
 */
#pragma once

#include <cmath>

// The colour arithmetic both directions of BlurHash share, in single precision.
namespace korvane::BlurHashMath {

inline constexpr float pi = 3.14159265358979f;

inline float sRGBToLinear(int value) {
    const float v = static_cast<float>(value) / 255.0f;
    if (v <= 0.04045f) {
        return v / 12.92f;
    }
    return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

inline int linearTosRGB(float value) {
    // Clamping first keeps the result within 0 to 255; the added 0.5 makes the truncating cast
    // round.
    const float v = value < 0 ? 0.0f : (value > 1 ? 1.0f : value);
    if (v <= 0.0031308f) {
        return static_cast<int>(v * 12.92f * 255.0f + 0.5f);
    }
    return static_cast<int>((1.055f * std::pow(v, 0.41666666f) - 0.055f) * 255.0f + 0.5f);
}

inline float signPow(float value, float exponent) {
    // The power is taken of the magnitude because a negative base with a fractional exponent gives
    // NaN.
    return std::copysign(std::pow(std::abs(value), exponent), value);
}

} // namespace korvane::BlurHashMath
