#include "textures/post_effects.h"

#include <cmath>
#include <cstdlib>

#include "base/gl.h"
#include "base/gl_defaults.h"
#include "base/gl_scope.h"

namespace textures {

namespace {

// The 2D set-up both effects draw in: window pixels, no depth test, textured,
// additive. Members are acquired in declaration order and given back in
// reverse: colour, blending, texturing, depth test, then the two matrices.
class ScreenSpace {
public:
    explicit ScreenSpace(const base::Viewport& viewport)
        : pixels_(viewport.width, viewport.height), depth_(GL_DEPTH_TEST), texture_(GL_TEXTURE_2D), blend_(GL_BLEND)
    {
        glBlendFunc(GL_ONE, GL_ONE);
    }

private:
    base::PixelSpaceGuard pixels_;
    base::DisableGuard depth_;
    base::EnableGuard texture_;
    base::EnableGuard blend_;
    base::OpaqueWhiteOnExit colour_;
};

struct ScreenVec {
    float x;
    float y;
};

ScreenVec operator+(ScreenVec a, ScreenVec b) { return {a.x + b.x, a.y + b.y}; }
ScreenVec operator-(ScreenVec a, ScreenVec b) { return {a.x - b.x, a.y - b.y}; }
ScreenVec operator*(ScreenVec a, float s) { return {a.x * s, a.y * s}; }

// A vertex whose texture coordinates are its own window position, so the
// bound copy is sampled exactly where it is drawn.
void sampledVertex(ScreenVec p, float width, float height)
{
    glTexCoord2f(p.x / width, p.y / height);
    glVertex2f(p.x, p.y);
}

// The blur passes drawn per frame: copy k keeps the frame after k passes.
constexpr int maxBlurPasses = screenCopyCount;
// Bands reach this many steps to each side of the sharp line through the origin.
constexpr int focusSteps = screenCopyCount - 1;

// Both filters of the bound copy.
void setCopyFilter(GLint filter)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

}  // namespace

void copyScreenTo(Texture& texture, const base::Viewport& viewport)
{
    if (texture.width != 0 && texture.height != 0) {
        glBindTexture(GL_TEXTURE_2D, texture.name);
        // A viewport of another size than the storage stretches the copy
        // over it, and the quads then sample between texels: only the
        // linear filter gives those their mix. It stays on from then on.
        if (texture.width != viewport.width || texture.height != viewport.height) setCopyFilter(GL_LINEAR);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport.x, viewport.y, viewport.width, viewport.height);
        return;
    }
    // Storage is made once, at the viewport size of the first copy.
    texture.width = viewport.width;
    texture.height = viewport.height;
    glBindTexture(GL_TEXTURE_2D, texture.name);
    // At the storage's own size every quad samples its copy at texel
    // centres (whole-pixel shifts, bands sampled where they are drawn),
    // where the nearest texel is all the linear filter would take, at a
    // good deal less work per pixel.
    setCopyFilter(GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, viewport.x, viewport.y, texture.width, texture.height, 0);
}

void drawScreenQuad(const base::Viewport& viewport, float dx, float dy)
{
    const auto width = static_cast<float>(viewport.width);
    const auto height = static_cast<float>(viewport.height);
    const float s0 = dx / width;
    const float t0 = dy / height;
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(s0, t0);
    glVertex3f(0, 0, 0);
    glTexCoord2f(s0 + 1, t0);
    glVertex3f(width, 0, 0);
    glTexCoord2f(s0, t0 + 1);
    glVertex3f(0, height, 0);
    glTexCoord2f(s0 + 1, t0 + 1);
    glVertex3f(width, height, 0);
    glEnd();
}

namespace {

// Passes 0 .. count - 1 of the chain, in the screen set-up. The last pass
// draws its quads only when the screen it leaves is wanted.
void blurPasses(Texture (&copies)[screenCopyCount], int count, bool blurLastPass, const base::Viewport& viewport)
{
    ScreenSpace screen(viewport);
    glColor3f(0.25f, 0.25f, 0.25f);
    if (count > maxBlurPasses) count = maxBlurPasses;
    for (int k = 0; k < count; ++k) {
        const auto r = static_cast<float>(k + 1);
        copyScreenTo(copies[k], viewport);
        if (k == count - 1 && !blurLastPass) break;
        glClear(GL_COLOR_BUFFER_BIT);
        // Each quad adds a quarter: the average of the copy shifted r pixels
        // right, left, up and down.
        drawScreenQuad(viewport, -r, 0);
        drawScreenQuad(viewport, r, 0);
        drawScreenQuad(viewport, 0, -r);
        drawScreenQuad(viewport, 0, r);
    }
}

}  // namespace

void buildBlurChain(Texture (&copies)[screenCopyCount], int count, const base::Viewport& viewport)
{
    blurPasses(copies, count, true, viewport);
}

ScreenPoint projectToViewport(base::Vec3 p, const base::Viewport& viewport)
{
    GLdouble projection[16];
    GLdouble modelview[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    float c[16];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int i = 0; i < 4; ++i) sum += projection[i * 4 + row] * modelview[column * 4 + i];
            c[column * 4 + row] = static_cast<float>(sum);
        }
    }
    const float clipX = c[0] * p.x + c[4] * p.y + c[8] * p.z + c[12];
    const float clipY = c[1] * p.x + c[5] * p.y + c[9] * p.z + c[13];
    const float clipW = c[3] * p.x + c[7] * p.y + c[11] * p.z + c[15];
    return {(clipX / clipW + 1) * 0.5f * static_cast<float>(viewport.width),
            (clipY / clipW + 1) * 0.5f * static_cast<float>(viewport.height)};
}

void composeFocusBlur(Texture (&copies)[screenCopyCount], const base::Viewport& viewport)
{
    glClear(GL_COLOR_BUFFER_BIT);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const base::Vec3 eye = {-(m[0] * m[12] + m[1] * m[13] + m[2] * m[14]), -(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]),
                      -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14])};
    // The camera's ground position mirrored through the origin: a point
    // beyond the origin, so depth grows from O towards it on screen.
    const base::Vec3 mirrored = {-eye.x, 0, -eye.z};
    const ScreenPoint o = projectToViewport({0, 0, 0}, viewport);
    const ScreenPoint a = projectToViewport(mirrored, viewport);
    const float depthO = m[14];
    const float depthA = m[2] * mirrored.x + m[6] * mirrored.y + m[10] * mirrored.z + m[14];

    const ScreenVec origin = {o.x, o.y};
    const ScreenVec d = ScreenVec{a.x, a.y} - origin;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const auto width = static_cast<float>(viewport.width);
    const auto height = static_cast<float>(viewport.height);

    ScreenSpace screen(viewport);
    // With the mirrored point on top of the origin (camera straight above or
    // below it, or level and aimed at it) there is no direction to blur
    // along: show the sharp frame. Also catches a non-finite projection.
    if (!(length > 1e-6f)) {
        glBindTexture(GL_TEXTURE_2D, copies[0].name);
        glColor3f(1, 1, 1);
        drawScreenQuad(viewport, 0, 0);
        return;
    }
    const ScreenVec u = d * (1 / length);
    const float diag = 0.6f * std::sqrt(width * width + height * height);
    // The band step follows the screen length per unit of depth; no depth
    // difference (or a negative one) leaves the shortest step.
    const float depthSpan = depthO - depthA;
    float focus = diag;
    if (depthSpan > 1e-6f) {
        const float f = 0.1f * diag * length / depthSpan;
        if (std::isfinite(f) && f > diag) focus = f;
    }
    const ScreenVec step = u * (focus * 0.083333336f);
    const ScreenVec half = ScreenVec{u.y, -u.x} * diag;

    for (int band = -focusSteps; band <= focusSteps; ++band) {
        glBindTexture(GL_TEXTURE_2D, copies[std::abs(band)].name);
        const ScreenVec before = origin + step * static_cast<float>(band - 1);
        const ScreenVec centre = origin + step * static_cast<float>(band);
        const ScreenVec after = origin + step * static_cast<float>(band + 1);
        // Weight 0 at band - 1, 1 at band, 0 at band + 1: neighbouring bands
        // sum to 1, mixing the two nearest blur levels.
        glBegin(GL_TRIANGLE_STRIP);
        glColor3f(0, 0, 0);
        sampledVertex(before - half, width, height);
        sampledVertex(before + half, width, height);
        glColor3f(1, 1, 1);
        sampledVertex(centre - half, width, height);
        sampledVertex(centre + half, width, height);
        glColor3f(0, 0, 0);
        sampledVertex(after - half, width, height);
        sampledVertex(after + half, width, height);
        glEnd();
    }
}

void drawDepthOfField(Texture (&copies)[screenCopyCount], const base::Viewport& viewport)
{
    // The focus blur starts by clearing the screen and reads only the
    // copies, so the chain's last pass has nothing to draw after its copy.
    blurPasses(copies, screenCopyCount, false, viewport);
    composeFocusBlur(copies, viewport);
}

}  // namespace textures
