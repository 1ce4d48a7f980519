#pragma once

#include <cmath>
#include <limits>

// Device pixels per logical unit. The layouts are written for a sheet of
// 800 x 1131 logical units (1131 x 800 in landscape); the factors are single
// precision, as the printed output has always been computed with them, and a
// device value is the exact product truncated toward zero, never rounded.
struct PageScale {
    static constexpr float kPer800 = 0.00125f;       // 1/800, 0x3AA3D70A
    static constexpr float kPer1131 = 0.0008841733f; // nearest float to 1/1131, 0x3A67C7DE

    float sx = 1.0f;
    float sy = 1.0f;

    static PageScale Portrait(int horzRes, int vertRes)
    {
        return {static_cast<float>(horzRes * static_cast<double>(kPer800)),
                static_cast<float>(vertRes * static_cast<double>(kPer1131))};
    }
    static PageScale Landscape(int horzRes, int vertRes)
    {
        return {static_cast<float>(horzRes * static_cast<double>(kPer1131)),
                static_cast<float>(vertRes * static_cast<double>(kPer800))};
    }

    int X(int logical) const { return Truncate(logical, sx); }
    int Y(int logical) const { return Truncate(logical, sy); }

    // The product of an int and a float is exact in double. Past the ends of
    // int it saturates: only rows far below the foot of the page get there (a
    // record with millions of lines), and they print nowhere either way, but
    // converting such a value to int would be undefined.
    static int Truncate(int logical, float factor)
    {
        constexpr double kLowest = std::numeric_limits<int>::min();
        constexpr double kHighest = std::numeric_limits<int>::max();
        const double product = std::trunc(static_cast<double>(logical) * static_cast<double>(factor));
        if (product >= kHighest)
            return std::numeric_limits<int>::max();
        if (product <= kLowest)
            return std::numeric_limits<int>::min();
        if (std::isnan(product)) // only from a factor that is not a number
            return 0;
        return static_cast<int>(product);
    }
};
