#include "glow_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "textures/builtin_pictures.h"

namespace {

// Both pictures are functions of the distance from the centre along each
// axis. Each pixel is evaluated at its canonical position (the larger
// distance first), so mirrored pixels get bit-identical values.
template <typename Shade>
Canvas paintSymmetric(int size, Shade shade)
{
    Canvas canvas(size, size);
    float half = float(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float ax = std::fabs(float(x) + 0.5f - half);
            float ay = std::fabs(float(y) + 0.5f - half);
            float v = shade(std::max(ax, ay), std::min(ax, ay));
            canvas.at(x, y) = Rgb{v, v, v};
        }
    }
    return canvas;
}

}  // namespace

Canvas paintVignette()
{
    const float half = float(textures::vignetteColumns) * 0.5f;
    // The fall-off covers the outer half of the way from the centre to each
    // edge; the product of the two axes rounds the dark corners.
    return paintSymmetric(textures::vignetteColumns, [half](float a, float b) {
        auto fade = [half](float distance) {
            float toEdge = (half - distance) / half;
            return smoothstep(0.0f, 0.5f, toEdge);
        };
        return fade(a) * fade(b);
    });
}

namespace {

struct Ray {
    float angle;      // radians from the positive x axis
    float length;     // pixels from the centre
    float width;      // half width at the centre, pixels
    float strength;
};

float rayLight(const Ray& ray, float x, float y)
{
    float c = std::cos(ray.angle), s = std::sin(ray.angle);
    float along = x * c + y * s;
    if (along <= 0.0f || along >= ray.length) return 0.0f;
    float across = -x * s + y * c;
    float t = along / ray.length;
    float width = ray.width * (1.0f - 0.6f * t) + 0.25f;
    float fade = (1.0f - t) * (1.0f - t);
    return ray.strength * fade * std::exp(-(across * across) / (width * width));
}

float starLight(const std::vector<Ray>& rays, float x, float y)
{
    float r2 = x * x + y * y;
    float r = std::sqrt(r2);
    float light = 1.2f * std::exp(-r2 / (3.5f * 3.5f)) + 0.6f * std::exp(-r2 / (10.0f * 10.0f)) +
                  0.3f / (1.0f + r2 / (7.0f * 7.0f));
    for (const Ray& ray : rays) light += rayLight(ray, x, y);
    // Nothing reaches the border: the glow ends before the picture does.
    return light * (1.0f - smoothstep(44.0f, 62.0f, r));
}

}  // namespace

Canvas paintStarburst()
{
    // Long rays on the axes, shorter ones on the diagonals, thin short ones
    // in between: a set that is its own mirror image in every direction.
    std::vector<Ray> rays;
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    for (int k = 0; k < 4; ++k) {
        float base = quarter * float(k);
        rays.push_back({base, 62.0f, 1.1f, 1.0f});
        rays.push_back({base + quarter * 0.5f, 42.0f, 0.9f, 0.7f});
        rays.push_back({base + quarter * 0.25f, 26.0f, 0.6f, 0.45f});
        rays.push_back({base + quarter * 0.75f, 26.0f, 0.6f, 0.45f});
    }
    // Sixteen samples per pixel on a grid symmetric about the pixel centre.
    return paintSymmetric(textures::starburstColumns, [&rays](float a, float b) {
        float sum = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                sum += starLight(rays, a + (float(i) - 1.5f) * 0.25f, b + (float(j) - 1.5f) * 0.25f);
        float light = sum / 16.0f;
        return 1.0f - std::exp(-1.8f * light);
    });
}
