#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/gl.h"
#include "base/gl_defaults.h"
#include "base/gl_scope.h"
#include "base/program_records.h"
#include "scene/camera_lights.h"
#include "scene/demo_scene.h"
#include "scene/letter_flight.h"
#include "textures/post_effects.h"
#include "textures/procedural_textures.h"
#include "timeline/captions.h"
#include "timeline/timeline.h"

namespace scene {

// The frame draw: one pass over the scene in a fixed order. Between the steps
// texturing, lighting and blending are off, the depth test is on and the
// modelview matrix is current and holds the camera's view.

namespace {

// Where the board (and the sparks on it) sits in the world.
constexpr base::Vec3 boardPlacement = {-10.2f, 0, 17.5f};
constexpr base::Vec3 boardCentring = {-3.5f, 0, -8};

// Grey 218 of 255: the background of both logo pictures, so they fade in
// over their own background.
constexpr float overlayGrey = 0.85490197f;

// Corners of a sky face in its pixel coordinates with their texture
// coordinates, in triangle-strip order; the half-pixel margin puts them on
// the edges of the cube.
struct SkyCorner {
    float s, t, a, b;
};
constexpr SkyCorner skyCorners[4] = {
    {0, 0, -0.5f, -0.5f},
    {1, 0, 255.5f, -0.5f},
    {0, 1, -0.5f, 255.5f},
    {1, 1, 255.5f, 255.5f},
};
constexpr float skyHalfSize = 400;

void translate(base::Vec3 v) { glTranslatef(v.x, v.y, v.z); }

base::Vec3 cross(base::Vec3 a, base::Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// World position of the camera from a view matrix (column-major).
base::Vec3 cameraPosition(const GLfloat (&m)[16])
{
    return {-(m[12] * m[0] + m[13] * m[1] + m[14] * m[2]), -(m[12] * m[4] + m[13] * m[5] + m[14] * m[6]),
            -(m[12] * m[8] + m[13] * m[9] + m[14] * m[10])};
}

void drawSky(textures::Texture (&faces)[6], const timeline::TimelineState& state)
{
    base::MatrixGuard spin;
    if (state.skySpin) {
        // Turn about the axis across model1's forward and the view direction,
        // one turn per second, back to rest at the next phase start.
        const base::Vec3 forward = {state.model1Turn[8], state.model1Turn[9], state.model1Turn[10]};
        const base::Vec3 axis = cross(forward * -1.0f, state.target - state.eye);
        // A zero axis gives no direction to turn about.
        if (axis.x != 0 || axis.y != 0 || axis.z != 0) glRotatef(360 * state.phaseTime, axis.x, axis.y, axis.z);
    }
    base::MatrixGuard cube;
    base::EnableGuard texturing(GL_TEXTURE_2D);
    glScalef(skyHalfSize, skyHalfSize, skyHalfSize);
    // Keep the camera's rotation and the spin but centre the cube on the camera.
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    m[12] = 0;
    m[13] = 0;
    m[14] = 0;
    glLoadMatrixf(m);
    for (int32_t face = 0; face < 6; ++face) {
        glBindTexture(GL_TEXTURE_2D, faces[face].name);
        glBegin(GL_TRIANGLE_STRIP);
        for (const SkyCorner& c : skyCorners) {
            const base::Vec3 p = textures::cubeFacePoint(face, c.a, c.b);
            glTexCoord2f(c.s, c.t);
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
    }
}

void drawBoard(models::BoardModel& board, const textures::Texture& sphereMap)
{
    {
        // Chrome: neither tests nor writes depth, so it paints over the sky.
        base::MatrixGuard matrix;
        base::EnableGuard texturing(GL_TEXTURE_2D);
        base::DisableGuard depth(GL_DEPTH_TEST);
        translate(boardPlacement);
        translate(boardCentring);
        board.draw(true, -1, sphereMap.name);
    }
    {
        // The painted pattern, blended over the chrome by its alpha; writes depth.
        base::MatrixGuard matrix;
        base::EnableGuard texturing(GL_TEXTURE_2D);
        base::EnableGuard blending(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        translate(boardPlacement);
        translate(boardCentring);
        board.draw(false, -1, board.boardTexture.name);
    }
}

void drawModel1(models::Model& model, const timeline::TimelineState& state)
{
    base::MatrixGuard matrix;
    base::EnableGuard texturing(GL_TEXTURE_2D);
    base::EnableGuard lighting(GL_LIGHTING);
    translate(state.model1Pos);
    glMultMatrixf(state.model1Turn);
    model.draw(false, -1, 0);
}

// A model that may ride along on model1: its pose then becomes model1's,
// and stays so in the state for the steps after it.
void takeModel1Pose(base::Vec3& pos, float (&turn)[16], const timeline::TimelineState& state)
{
    pos = state.model1Pos;
    std::copy(std::begin(state.model1Turn), std::end(state.model1Turn), std::begin(turn));
}

void drawModel3(models::Model& model, const textures::Texture& sphereMap, timeline::TimelineState& state)
{
    base::MatrixGuard matrix;
    base::EnableGuard lighting(GL_LIGHTING);
    if (state.model3Follows) takeModel1Pose(state.model3Pos, state.model3Turn, state);
    // Centred on its own origin in y: lowered by half its height, its top
    // stands at model3Pos.y, the height at which model1 lands on it.
    glTranslatef(state.model3Pos.x, state.model3Pos.y - 0.5f * model.extent.y, state.model3Pos.z);
    glMultMatrixf(state.model3Turn);
    // Texturing stays off: only its chrome material is sphere-mapped.
    model.draw(false, 1, sphereMap.name);
}

void drawModel5(models::Model& model, const textures::Texture& sphereMap, timeline::TimelineState& state)
{
    base::MatrixGuard matrix;
    base::EnableGuard lighting(GL_LIGHTING);
    if (state.model5Follows) takeModel1Pose(state.model5Pos, state.model5Turn, state);
    translate(state.model5Pos);
    glMultMatrixf(state.model5Turn);
    model.draw(false, 3, sphereMap.name);
}

// The depth-of-field runs while the board is shown, the view is tilted less
// than about 37 degrees from level, and the camera is off the origin.
bool focusBlurWanted(const timeline::TimelineState& state)
{
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const base::Vec3 c = cameraPosition(m);
    return state.showBoard && std::fabs(m[5] - 1) < 0.2f && c.x * c.x + c.y * c.y + c.z * c.z > 1;
}

// Softens the whole frame by one pixel: the average of the frame shifted one
// pixel in each of the four directions.
void closingBlur(textures::Texture& copy, const base::Viewport& viewport)
{
    base::PixelSpaceGuard pixels(viewport.width, viewport.height);
    base::DisableGuard depth(GL_DEPTH_TEST);
    base::EnableGuard texturing(GL_TEXTURE_2D);
    base::EnableGuard blending(GL_BLEND);
    base::OpaqueWhiteOnExit colour;
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(0.25f, 0.25f, 0.25f);
    textures::copyScreenTo(copy, viewport);
    glClear(GL_COLOR_BUFFER_BIT);
    textures::drawScreenQuad(viewport, -1, 0);
    textures::drawScreenQuad(viewport, 1, 0);
    textures::drawScreenQuad(viewport, 0, -1);
    textures::drawScreenQuad(viewport, 0, 1);
}

// A picture at its own pixel size in the window's lower-left corner.
void drawPicture(const textures::Texture& picture, float alpha)
{
    const auto width = static_cast<float>(picture.width);
    const auto height = static_cast<float>(picture.height);
    glColor4f(1, 1, 1, alpha);
    glBindTexture(GL_TEXTURE_2D, picture.name);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(width, 0);
    glTexCoord2f(0, 1);
    glVertex2f(0, height);
    glTexCoord2f(1, 1);
    glVertex2f(width, height);
    glEnd();
}

void drawTitleOverlay(const textures::Texture& logo, const textures::Texture& logoTitled, const timeline::TimelineState& state,
                      const base::Viewport& viewport)
{
    base::MatrixGuard view;
    base::PixelSpaceGuard pixels(viewport.width, viewport.height);
    base::DisableGuard depth(GL_DEPTH_TEST);
    base::EnableGuard blending(GL_BLEND);
    base::OpaqueWhiteOnExit colour;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The grey layer covers the whole window, whatever the pictures' size.
    const auto width = static_cast<float>(viewport.width);
    const auto height = static_cast<float>(viewport.height);
    glColor4f(overlayGrey, overlayGrey, overlayGrey, state.greyAlpha);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(0, 0, 0);
    glVertex3f(width, 0, 0);
    glVertex3f(0, height, 0);
    glVertex3f(width, height, 0);
    glEnd();

    base::EnableGuard texturing(GL_TEXTURE_2D);
    drawPicture(logo, state.logoAlpha);
    drawPicture(logoTitled, state.logoTitledAlpha);
}

}  // namespace

int32_t DemoScene::drawFrame(int32_t clockMs, const base::Viewport& viewport)
{
    base::FrameClock clock;
    clock.timeMs = clockMs;
    music.syncClock(clock);
    const int32_t timeMs = clock.timeMs;

    setCameraLights();

    timeline::TimelineState state = timeline::evaluateTimeline(timeMs, model3.extent.y);
    if (state.captionTable == 1 || state.captionTable == 2) timeline::buildLetters(state.captionTable, letters);

    // Before the first scene eye and target coincide and nothing is drawn in
    // 3D; that look-at has no direction, so the identity view stays.
    if (!(state.eye == state.target)) {
        gluLookAt(state.eye.x, state.eye.y, state.eye.z, state.target.x, state.target.y, state.target.z, 0, 1, 0);
    }

    if (state.showSky) drawSky(skyFaces, state);
    if (state.showBoard) {
        drawBoard(board, sphereMap);
        drawSparks(letters, timeMs, board, model4);
    }
    if (state.showModel1) drawModel1(model1, state);
    if (state.showModel3) drawModel3(model3, sphereMap, state);
    if (state.showModel5) drawModel5(model5, sphereMap, state);

    if (focusBlurWanted(state)) textures::drawDepthOfField(screenCopies, viewport);

    // The letters start from model5's position as drawn above.
    drawLetters(letters, timeMs, state.model5Pos, board, font);

    if (!letters.empty()) closingBlur(screenCopies[0], viewport);
    if (state.showOverlay) drawTitleOverlay(logo, logoTitled, state, viewport);
    return timeMs;
}

int32_t drawLoopFrame(DemoScene& scene, int32_t width, int32_t height, int32_t timeMs)
{
    glLoadIdentity();
    const base::Viewport viewport = base::setViewport(0, 0, width, height);
    base::clearBuffers(true, true, true);
    return scene.drawFrame(timeMs, viewport);
}

}  // namespace scene
