/*
 * Builds 4 x 4 matrices as plain column-major values, with no state kept between calls. The
 * projection builders work in double precision and round to float once at the end, while
 * translation, scaling and rotation stay in float. Results are combined with multiply, whose
 * right-hand factor acts on a point first; lookAt is put together that way. normalMatrix derives
 * the 3 x 3 matrix for normals from a finished one.
 */
#include "gl11/matrix.h"

#include <cmath>

namespace gl11 {

namespace {

constexpr double pi = 3.14159265358979323846;

Mat4 fromDoubles(const double (&d)[16])
{
    Mat4 m;
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(d[i]);
    return m;
}

}  // namespace

Mat4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Column col of the result is a applied to column col of b. The sums go into a separate matrix, so
// a caller may assign the result back over either argument.
Mat4 multiply(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            r[col * 4 + row] = a[0 * 4 + row] * b[col * 4 + 0] + a[1 * 4 + row] * b[col * 4 + 1] +
                               a[2 * 4 + row] * b[col * 4 + 2] + a[3 * 4 + row] * b[col * 4 + 3];
        }
    }
    return r;
}

Mat4 translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

Mat4 scaling(float x, float y, float z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }

// For 90 degrees about z, c is about 0 and s is 1, so the first column is (0, 1, 0): x turns to y.
Mat4 rotation(float degrees, float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) return identity();
    x /= length;
    y /= length;
    z /= length;
    const float radians = degrees * static_cast<float>(pi / 180.0);
    const float c = std::cos(radians), s = std::sin(radians), t = 1 - c;
    return {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
            t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
            t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
            0,                 0,                 0,                 1};
}

Mat4 ortho(double l, double r, double b, double t, double n, double f)
{
    const double m[16] = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -2 / (f - n), 0,
                          -(r + l) / (r - l), -(t + b) / (t - b), -(f + n) / (f - n), 1};
    return fromDoubles(m);
}

// The -1 makes w equal to -z, the distance in front of the eye. At z = -n the depth row gives -n
// and w gives n, so the near plane divides to -1; at z = -f it divides to 1. Opposite planes must
// differ, as their differences are divisors.
Mat4 frustum(double l, double r, double b, double t, double n, double f)
{
    const double m[16] = {2 * n / (r - l),   0, 0, 0, 0, 2 * n / (t - b), 0, 0, (r + l) / (r - l),
                          (t + b) / (t - b), -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    return fromDoubles(m);
}

Mat4 perspective(double fovy, double aspect, double zNear, double zFar)
{
    const double radians = fovy / 2 * pi / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // All three are divisors below. Identity leaves the matrix it is multiplied onto unchanged.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return identity();
    // A fovy of 90 has a half angle of 45 degrees and a cotangent of 1.
    const double cotangent = std::cos(radians) / sine;
    const double m[16] = {cotangent / aspect, 0, 0, 0, 0, cotangent, 0, 0, 0, 0, -(zFar + zNear) / deltaZ, -1,
                          0, 0, -2 * zNear * zFar / deltaZ, 0};
    return fromDoubles(m);
}

Mat4 lookAt(double ex, double ey, double ez, double cx, double cy, double cz, double ux, double uy, double uz)
{
    auto normalize = [](double (&v)[3]) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (l == 0) return;
        for (double& c : v) c /= l;
    };
    // out must be neither a nor b, since it is written while they are still being read.
    auto cross = [](const double (&a)[3], const double (&b)[3], double (&out)[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    double forward[3] = {cx - ex, cy - ey, cz - ez};
    double up[3] = {ux, uy, uz};
    normalize(forward);
    double side[3];
    cross(forward, up, side);
    normalize(side);
    // Rebuilt from two perpendicular unit vectors, so the caller's up need be neither unit length
    // nor square to the view. An up parallel to the view leaves side and up zero.
    cross(side, forward, up);
    const double m[16] = {side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
                          side[2], up[2], -forward[2], 0, 0,       0,     0,           1};
    const Mat4 turn = fromDoubles(m);
    // The translation acts first and brings the eye to the origin, about which turn then rotates.
    return multiply(turn, translation(static_cast<float>(-ex), static_cast<float>(-ey), static_cast<float>(-ez)));
}

// Scaling x by 2 gives A = 1 and det = 2, so normals have their x halved, which keeps them
// perpendicular to the stretched surface.
std::array<float, 9> normalMatrix(const Mat4& m)
{
    // Cofactors of the upper 3 x 3 over its determinant: the inverse
    // transposed.
    const float a = m[0], b = m[4], c = m[8];
    const float d = m[1], e = m[5], f = m[9];
    const float g = m[2], h = m[6], i = m[10];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    const float det = a * A + b * B + c * C;
    if (det == 0) return {};
    const float k = 1 / det;
    // A..I are the cofactors row by row; the inverse transpose is the
    // cofactor matrix over the determinant, stored here column by column.
    return {A * k, D * k, G * k, B * k, E * k, H * k, C * k, F * k, I * k};
}

}  // namespace gl11
