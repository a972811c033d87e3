#pragma once

// Window geometry arithmetic of the host, free of any toolkit so the Windows layer and the tests
// share it. Logical pixels are 96-per-inch units.

#include <cstdint>

namespace native {

inline constexpr unsigned kBaseDpi = 96;

inline double dpiScale(unsigned dpi)
{
    return static_cast<double>(dpi) / kBaseDpi;
}

// Position and size of a new top-level window: each value times the scale, truncated toward zero.
inline int scaleToPhysical(int logical, double scale)
{
    return static_cast<int>(logical * scale);
}

// MulDiv(value, numerator, denominator): the 64-bit product divided and rounded half away from zero.
inline int mulDivRounded(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    const std::int64_t half = (denominator > 0 ? denominator : -denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = (product < 0 ? -product : product) + half;
    const std::int64_t quotient = magnitude / (denominator > 0 ? denominator : -denominator);
    return static_cast<int>(negative ? -quotient : quotient);
}

struct PhysicalRect {
    int x;
    int y;
    int width;
    int height;
};

struct PhysicalSize {
    int width;
    int height;
};

inline PhysicalRect initialWindowRect(int x, int y, int width, int height, unsigned dpi)
{
    const double scale = dpiScale(dpi);
    return {scaleToPhysical(x, scale), scaleToPhysical(y, scale), scaleToPhysical(width, scale),
            scaleToPhysical(height, scale)};
}

inline constexpr int kMinimumLogicalWidth = 1024;
inline constexpr int kMinimumLogicalHeight = 640;

inline PhysicalSize minimumTrackSize(unsigned dpi)
{
    return {mulDivRounded(kMinimumLogicalWidth, static_cast<int>(dpi), kBaseDpi),
            mulDivRounded(kMinimumLogicalHeight, static_cast<int>(dpi), kBaseDpi)};
}

} // namespace native
