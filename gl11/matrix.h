#pragma once

#include <array>

// 4 x 4 matrices as GL keeps them: column-major floats, m[col * 4 + row].
// The builders give the matrices GL 1.1 and GLU multiply onto the current
// one, worked out as those calls define them.
namespace gl11 {

using Mat4 = std::array<float, 16>;

Mat4 identity();
Mat4 multiply(const Mat4& a, const Mat4& b);  // a * b
Mat4 translation(float x, float y, float z);
Mat4 scaling(float x, float y, float z);
Mat4 rotation(float degrees, float x, float y, float z);  // identity for a zero axis
Mat4 ortho(double left, double right, double bottom, double top, double zNear, double zFar);
Mat4 frustum(double left, double right, double bottom, double top, double zNear, double zFar);
Mat4 perspective(double fovy, double aspect, double zNear, double zFar);
Mat4 lookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ, double upX,
            double upY, double upZ);

// The matrix normals are carried by: the inverse transpose of the upper
// 3 x 3 (column-major); zero when that part cannot be inverted.
std::array<float, 9> normalMatrix(const Mat4& m);

// Inline: immediate mode transforms every vertex it streams.
inline void transformPoint(const Mat4& m, const float in[4], float out[4])
{
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
}

inline void transformNormal(const std::array<float, 9>& n, const float in[3], float out[3])
{
    for (int row = 0; row < 3; ++row) out[row] = n[row] * in[0] + n[3 + row] * in[1] + n[6 + row] * in[2];
}

}  // namespace gl11
