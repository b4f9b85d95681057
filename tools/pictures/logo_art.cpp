#include "logo_art.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "distance_field.h"
#include "textures/builtin_pictures.h"

namespace {

// The logos are painted at four times their size and averaged down, which
// gives every edge, outline and highlight its anti-aliasing.
constexpr int scale = 4;

const Rgb backgroundGrey = rgb8(218, 218, 218);

struct LetteringStyle {
    float outline;           // width of the dark outline, in picture pixels
    float bevel;             // radius of the rounded edge of the face
    Rgb fillTop, fillMiddle, fillBottom;
    Rgb outlineTop, outlineBottom;
    float shadowX, shadowY;  // offset of the shadow
    float shadowSigma;
    float shadowOpacity;
    Rgb shadowColour;
};

const LetteringStyle titleStyle{
    4.5f, 6.0f,
    rgb8(255, 214, 92), rgb8(255, 140, 18), rgb8(228, 66, 0),
    rgb8(74, 32, 10), rgb8(34, 12, 4),
    3.0f, 5.0f, 4.0f, 0.45f, rgb8(60, 44, 36),
};

const LetteringStyle scriptStyle{
    3.0f, 3.5f,
    rgb8(255, 206, 84), rgb8(255, 132, 16), rgb8(222, 60, 0),
    rgb8(74, 32, 10), rgb8(34, 12, 4),
    2.0f, 3.5f, 3.0f, 0.40f, rgb8(60, 44, 36),
};

// One line of lettering at picture scale: its signed distance field (in
// high-resolution pixels), a smoothed copy for the face's slope, its soft
// shadow and the rows its ink spans.
struct Lettering {
    Plane distance, smoothDistance, shadow;
    int inkTop = 0, inkBottom = 0;
    const LetteringStyle* style = nullptr;
};

Plane softShadow(const Plane& distance, const LetteringStyle& s)
{
    Plane body(distance.width, distance.height);
    for (size_t i = 0; i < body.values.size(); ++i)
        body.values[i] = clamp01(s.outline * scale - distance.values[i] + 0.5f);
    return gaussianBlur(shifted(body, int(std::lround(s.shadowX * scale)), int(std::lround(s.shadowY * scale))),
                        s.shadowSigma * scale);
}

int inkWidth(const Plane& text, int margin) { return text.width - 2 * margin; }

// Sets the text so that its ink is `width` picture pixels wide, centred at
// (cx, cy) in picture pixels.
bool setLine(Lettering& lettering, const FontFace& face, const char* text, float emboldenPerEm, float trackingPerEm,
             float width, float cx, float cy)
{
    constexpr int margin = 4;
    TextStyle style;
    style.pixelSize = 100.0f * scale;
    style.embolden = emboldenPerEm * style.pixelSize;
    style.tracking = trackingPerEm * style.pixelSize;
    Plane trial = renderTextLine(face, text, style, margin);
    if (trial.values.empty()) return false;
    float factor = width * scale / float(inkWidth(trial, margin));
    style.pixelSize *= factor;
    style.embolden *= factor;
    style.tracking *= factor;
    Plane line = renderTextLine(face, text, style, margin);
    if (line.values.empty()) return false;

    Plane coverage(textures::logoColumns * scale, textures::logoRows * scale);
    placeCentred(coverage, line, int(std::lround(cx * scale)), int(std::lround(cy * scale)));
    lettering.distance = signedDistance(coverage);
    // The face's slope comes from a smoothed copy: the distance field's small
    // steps between high-resolution pixels would otherwise show as streaks.
    lettering.smoothDistance = gaussianBlur(lettering.distance, 0.6f * scale);
    lettering.shadow = softShadow(lettering.distance, *lettering.style);
    lettering.inkTop = INT_MAX;
    lettering.inkBottom = -1;
    for (int y = 0; y < coverage.height; ++y)
        for (int x = 0; x < coverage.width; ++x)
            if (coverage.at(x, y) >= 0.5f) {
                lettering.inkTop = std::min(lettering.inkTop, y);
                lettering.inkBottom = std::max(lettering.inkBottom, y);
            }
    return lettering.inkBottom >= 0;
}

Rgb threeStopGradient(Rgb top, Rgb middle, Rgb bottom, float t)
{
    return t < 0.5f ? mix(top, middle, t * 2.0f) : mix(middle, bottom, t * 2.0f - 1.0f);
}

void paintShadow(Canvas& canvas, const Lettering& lettering)
{
    const LetteringStyle& s = *lettering.style;
    for (size_t i = 0; i < lettering.shadow.values.size(); ++i) {
        float a = lettering.shadow.values[i] * s.shadowOpacity;
        if (a > 0.0f) canvas.pixels[i] = mix(canvas.pixels[i], s.shadowColour, a);
    }
}

// The face is lit as a rounded cushion: its height rises along a quarter
// circle of radius `bevel` from the edge inwards, lit from the upper left.
void paintFace(Canvas& canvas, const Lettering& lettering)
{
    const LetteringStyle& s = *lettering.style;
    const Plane& d = lettering.distance;
    const Plane& smooth = lettering.smoothDistance;
    const float lx = -0.45f, ly = -0.65f, lz = 0.62f;
    const float lightLength = std::sqrt(lx * lx + ly * ly + lz * lz);
    const float hx = lx / lightLength, hy = ly / lightLength, hz = lz / lightLength + 1.0f;
    const float halfLength = std::sqrt(hx * hx + hy * hy + hz * hz);
    const float inkHeight = float(lettering.inkBottom - lettering.inkTop);

    for (int y = 0; y < canvas.height; ++y) {
        float t = clamp01(float(y - lettering.inkTop) / inkHeight);
        Rgb outlineColour = mix(s.outlineTop, s.outlineBottom, t);
        Rgb fillColour = threeStopGradient(s.fillTop, s.fillMiddle, s.fillBottom, t);
        for (int x = 0; x < canvas.width; ++x) {
            float dist = d.at(x, y);
            float outlineCover = clamp01(s.outline * scale - dist + 0.5f);
            if (outlineCover <= 0.0f) continue;
            Rgb& c = canvas.at(x, y);
            c = mix(c, outlineColour, outlineCover);
            float faceCover = clamp01(0.5f - dist);
            if (faceCover <= 0.0f) continue;

            float q = clamp01(-dist / (s.bevel * scale));
            float rise = 1.0f - q;
            float slope = std::min(3.0f, rise / std::sqrt(std::max(1e-4f, 1.0f - rise * rise)));
            float gx = 0.5f * (smooth.clamped(x + 1, y) - smooth.clamped(x - 1, y));
            float gy = 0.5f * (smooth.clamped(x, y + 1) - smooth.clamped(x, y - 1));
            float nx = slope * gx, ny = slope * gy, nz = 1.0f;
            float nLength = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= nLength, ny /= nLength, nz /= nLength;
            float diffuse = std::max(0.0f, (nx * lx + ny * ly + nz * lz) / lightLength);
            float facing = std::max(0.0f, (nx * hx + ny * hy + nz * hz) / halfLength);
            float specular = std::pow(facing, 24.0f) * 0.55f;
            // Scaled so that the flat top of a stroke shows the gradient's
            // own colour.
            Rgb lit = fillColour * (0.55f + 0.68f * diffuse) + Rgb{1, 1, 0.9f} * specular;
            c = mix(c, lit, faceCover);
        }
    }
}

Canvas paint(const Lettering* const* layers, int count)
{
    Canvas canvas(textures::logoColumns * scale, textures::logoRows * scale, backgroundGrey);
    for (int i = 0; i < count; ++i) paintShadow(canvas, *layers[i]);
    for (int i = 0; i < count; ++i) paintFace(canvas, *layers[i]);
    return downsample(canvas, scale);
}

}  // namespace

LogoPictures paintLogos(const FontFace& displayFace, const FontFace& scriptFace)
{
    LogoPictures pictures;
    Lettering title, script;
    title.style = &titleStyle;
    script.style = &scriptStyle;
    if (!setLine(title, displayFace, "Vantorix #2", 0.035f, 0.01f, 440.0f, 256.0f, 100.0f)) return pictures;
    if (!setLine(script, scriptFace, "Murnelle", 0.0f, 0.0f, 250.0f, 256.0f, 192.0f)) return pictures;
    const Lettering* plain[] = {&title};
    const Lettering* both[] = {&title, &script};
    pictures.logo = paint(plain, 1);
    pictures.titled = paint(both, 2);
    return pictures;
}
