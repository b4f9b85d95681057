/*
 * Checks the OpenGL setup helpers by reading state and pixels back from GL. One test changes some
 * state, calls applyGlDefaults and queries what it leaves; the other sets a viewport and judges
 * clearBuffers by the colour of one pixel.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/gl.h"
#include "base/gl_defaults.h"
#include "tests/support/gl_test_context.h"

class GlDefaultsTest : public GlTest {};

TEST_F(GlDefaultsTest, LeavesTheListedState)
{
    // White and a disabled depth test differ from what is expected below, so those checks pass
    // only if applyGlDefaults sets them itself.
    glClearColor(1, 1, 1, 1);
    glDisable(GL_DEPTH_TEST);
    base::applyGlDefaults();

    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (float c : clear) EXPECT_EQ(c, 0.0f);
    GLfloat depthClear = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClear);
    EXPECT_EQ(depthClear, 1.0f);
    GLint v = -1;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &v);
    EXPECT_EQ(v, 0);
    glGetIntegerv(GL_DEPTH_FUNC, &v);
    EXPECT_EQ(v, GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_SHADE_MODEL, &v);
    EXPECT_EQ(v, GL_SMOOTH);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &v);
    EXPECT_EQ(v, GL_NICEST);
    glGetIntegerv(GL_PACK_ALIGNMENT, &v);
    EXPECT_EQ(v, 1);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &v);
    EXPECT_EQ(v, 1);
    glGetIntegerv(GL_MATRIX_MODE, &v);
    EXPECT_EQ(v, GL_MODELVIEW);

    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Indices 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, so this expects the identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    // 45 degrees, 4:3, near 0.1, far 1000.
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    // f is the cotangent of half the 45 degree angle, about 2.414; divided by 4/3 it gives about
    // 1.811 for m[0].
    float f = 1.0f / std::tan(22.5f * 3.14159265f / 180.0f);
    EXPECT_NEAR(m[0], f / (4.0f / 3.0f), 1e-5);
    EXPECT_NEAR(m[5], f, 1e-5);
    EXPECT_NEAR(m[10], -(1000.0f + 0.1f) / (1000.0f - 0.1f), 1e-5);
    EXPECT_NEAR(m[14], -2.0f * 1000.0f * 0.1f / (1000.0f - 0.1f), 1e-5);
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlDefaultsTest, ViewportAndClear)
{
    base::applyGlDefaults();
    const base::Viewport set = base::setViewport(3, 4, 100, 50);
    EXPECT_EQ(set.x, 3);
    EXPECT_EQ(set.y, 4);
    EXPECT_EQ(set.width, 100);
    EXPECT_EQ(set.height, 50);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 3);
    EXPECT_EQ(vp[3], 50);

    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Setting the clear colour touches no pixel, so red must survive the empty mask until blue is
    // cleared in.
    glClearColor(0, 0, 1, 1);
    base::clearBuffers(false, false, false);   // an empty mask clears nothing
    GLubyte px[4];
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    base::clearBuffers(true, true, true);
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[2], 255);
}
