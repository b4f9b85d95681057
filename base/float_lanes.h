#pragma once

// Four single-precision floats worked on side by side, for the texture
// generators' inner loops: SSE2 where the compiler targets it, plain loops
// elsewhere. Every operation is the correctly rounded IEEE one, lane by lane,
// so a lane gives bit for bit what the same expression gives on one float.

#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define INVITE_FLOAT_LANES_SSE2 1
#endif

namespace base {

#if defined(INVITE_FLOAT_LANES_SSE2)

struct Float4 {
    __m128 v;
};

inline Float4 splat4(float x) { return {_mm_set1_ps(x)}; }
inline Float4 load4(const float* p) { return {_mm_loadu_ps(p)}; }
inline void store4(float* p, Float4 a) { _mm_storeu_ps(p, a.v); }
inline Float4 operator+(Float4 a, Float4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline Float4 operator-(Float4 a, Float4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Float4 operator*(Float4 a, Float4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Float4 operator/(Float4 a, Float4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline Float4 sqrt4(Float4 a) { return {_mm_sqrt_ps(a.v)}; }
inline Float4 abs4(Float4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
// The lesser of a and b (no lane is ever NaN here).
inline Float4 min4(Float4 a, Float4 b) { return {_mm_min_ps(a.v, b.v)}; }
// Integer parts, rounded toward zero, as a cast of each lane would give them.
inline void truncate4(Float4 a, int32_t* out)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(a.v));
}

#else

struct Float4 {
    float v[4];
};

inline Float4 splat4(float x) { return {{x, x, x, x}}; }
inline Float4 load4(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline void store4(float* p, Float4 a)
{
    for (int k = 0; k < 4; ++k) p[k] = a.v[k];
}
#define INVITE_FLOAT_LANES_OP(op)                                              \
    inline Float4 operator op(Float4 a, Float4 b)                              \
    {                                                                          \
        return {{a.v[0] op b.v[0], a.v[1] op b.v[1], a.v[2] op b.v[2], a.v[3] op b.v[3]}}; \
    }
INVITE_FLOAT_LANES_OP(+)
INVITE_FLOAT_LANES_OP(-)
INVITE_FLOAT_LANES_OP(*)
INVITE_FLOAT_LANES_OP(/)
#undef INVITE_FLOAT_LANES_OP
inline Float4 sqrt4(Float4 a) { return {{std::sqrt(a.v[0]), std::sqrt(a.v[1]), std::sqrt(a.v[2]), std::sqrt(a.v[3])}}; }
inline Float4 abs4(Float4 a) { return {{std::fabs(a.v[0]), std::fabs(a.v[1]), std::fabs(a.v[2]), std::fabs(a.v[3])}}; }
inline Float4 min4(Float4 a, Float4 b)
{
    Float4 r;
    for (int k = 0; k < 4; ++k) r.v[k] = b.v[k] < a.v[k] ? b.v[k] : a.v[k];
    return r;
}
inline void truncate4(Float4 a, int32_t* out)
{
    for (int k = 0; k < 4; ++k) out[k] = static_cast<int32_t>(a.v[k]);
}

#endif

}  // namespace base
