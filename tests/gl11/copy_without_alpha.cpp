// A screen copy into an RGBA texture from a framebuffer without alpha, as a
// canvas made without one is: ES refuses an RGBA copy there, GL 1.1 makes
// the copy with alpha 1. Drawn through the layer into an RGB framebuffer of
// ES's own, copied, then drawn from the copy.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstdint>
#include <vector>

#include "egl_pair.h"
#include "gl11/gl11.h"

namespace {

constexpr int size = 32;

// The layer's context on ES, with an RGB framebuffer of 8 bits a channel
// bound in place of the pbuffer (which has alpha).
class Gl11CopyWithoutAlpha : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!pair_.open(size, size))
            GTEST_SKIP() << "no headless OpenGL and OpenGL ES 3 contexts on this machine: " << pair_.error();
        pair_.useEs();
        glGenRenderbuffers(2, renderbuffers_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, size, size);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size, size);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[1]);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        GLint alphaBits = -1;
        glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
        ASSERT_EQ(alphaBits, 0) << "the framebuffer has alpha after all";
        context_ = gl11::createContext();
        gl11::makeCurrent(context_);
    }

    void TearDown() override
    {
        if (context_ == nullptr) return;
        gl11::destroyContext(context_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(2, renderbuffers_);
    }

    EglPair pair_;
    GLuint renderbuffers_[2] = {};
    GLuint framebuffer_ = 0;
    gl11::Context* context_ = nullptr;
};

// The texture drawn over the whole viewport, untinted.
void drawTexture(gl11::GLuint texture)
{
    gl11::glClearColor(0, 0, 0, 1);
    gl11::glClear(GL_COLOR_BUFFER_BIT);
    gl11::glEnable(GL_TEXTURE_2D);
    gl11::glBindTexture(GL_TEXTURE_2D, texture);
    gl11::glColor4f(1, 1, 1, 1);
    gl11::glBegin(GL_TRIANGLE_STRIP);
    gl11::glTexCoord2f(0, 0);
    gl11::glVertex2f(-1, -1);
    gl11::glTexCoord2f(1, 0);
    gl11::glVertex2f(1, -1);
    gl11::glTexCoord2f(0, 1);
    gl11::glVertex2f(-1, 1);
    gl11::glTexCoord2f(1, 1);
    gl11::glVertex2f(1, 1);
    gl11::glEnd();
    gl11::glDisable(GL_TEXTURE_2D);
}

TEST_F(Gl11CopyWithoutAlpha, GivesTheColoursAndAlphaOne)
{
    gl11::glViewport(0, 0, size, size);
    gl11::glClearColor(0.8f, 0.4f, 0.2f, 1);
    gl11::glClear(GL_COLOR_BUFFER_BIT);
    gl11::GLuint texture = 0;
    gl11::glGenTextures(1, &texture);
    gl11::glBindTexture(GL_TEXTURE_2D, texture);
    gl11::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl11::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl11::glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, size, size, 0);
    EXPECT_EQ(gl11::glGetError(), static_cast<gl11::GLenum>(GL_NO_ERROR));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "ES refused the copy";

    // Blended by its alpha over black, the copy shows its colours only when
    // that alpha is 1.
    gl11::glEnable(GL_BLEND);
    gl11::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawTexture(texture);
    gl11::glDisable(GL_BLEND);
    std::vector<uint8_t> pixels(size * size * 4);
    gl11::glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int i : {0, size * size / 2 + size / 2, size * size - 1}) {
        EXPECT_NEAR(pixels[4 * i + 0], 204, 1) << "pixel " << i;
        EXPECT_NEAR(pixels[4 * i + 1], 102, 1) << "pixel " << i;
        EXPECT_NEAR(pixels[4 * i + 2], 51, 1) << "pixel " << i;
    }
    gl11::glDeleteTextures(1, &texture);
}

}  // namespace
