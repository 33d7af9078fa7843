#pragma once
// Directions in two-degree units (0..179, unit d = 2d degrees, 0 along +y,
// 45 along +x) and the integer trigonometry of the game: sine and cosine
// scaled by 1024, truncated toward zero. The table is built with the
// constant 3.1415927 rather than pi, which is why it is not quite symmetric
// (sine of 90 degrees is 1023); game results depend on those exact values.
#include <cstdint>

class OrvelRadian {
public:
    static constexpr int kDirections = 180;
    static constexpr int32_t kScale = 1024;

    OrvelRadian();

    // Any direction, negatives included, is taken modulo 180.
    static int32_t sr_Sin(int d);
    static int32_t sr_Cos(int d);
    // Whole degrees, wrapped into 0..359, to the direction unit below.
    static int sr_degree2sr(int degrees);
    // A difference of two directions brought into 0..180.
    static int sr_Wrap(int difference);
    // Any direction wrapped into 0..179.
    static int sr_Direction(int d);
};

// Built before anything else runs; the functions above also work before it.
extern const OrvelRadian g_OrvelRadian;

// Rotates (x, y) by direction d: x' = (x cos - y sin) / 1024,
// y' = (y cos + x sin) / 1024, truncated toward zero.
void RotateByRadianTable(int32_t& x, int32_t& y, int d);

// Any vector type with x and y members.
template <class Vector>
void RotateByRadianTable(Vector& v, int d) {
    int32_t x = v.x, y = v.y;
    RotateByRadianTable(x, y, d);
    v.x = x;
    v.y = y;
}
