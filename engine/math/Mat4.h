#pragma once

#include "math/Vec2.h"

namespace cocos2d {

// A 4 x 4 float matrix stored column-major, as OpenGL takes it: m[column * 4 + row].
struct Mat4 {
    float m[16];

    Mat4();  // identity

    static const Mat4 IDENTITY;

    static Mat4 translation(float x, float y, float z);
    static Mat4 scale(float x, float y, float z);
    // The projection glOrtho would give: maps [left, right] x [bottom, top] x [-near, -far] onto clip space.
    static Mat4 orthographic(float left, float right, float bottom, float top, float zNear, float zFar);

    Mat4 operator*(const Mat4& rhs) const;  // this applied after rhs
    bool operator==(const Mat4& rhs) const;
    bool operator!=(const Mat4& rhs) const { return !(*this == rhs); }

    // Affine 2D inverse is all the scene graph needs, but a full inverse keeps it honest for any node.
    // Returns false (and leaves out untouched) for a singular matrix.
    bool inverse(Mat4& out) const;

    // Transforms the point (x, y, 0, 1) and returns its x and y.
    Vec2 transformPoint(const Vec2& p) const;
};

} // namespace cocos2d
