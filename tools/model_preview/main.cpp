// A looking aid for the model data, not part of the demo. Renders into PNG
// pictures (512 x 256, as the demo's window):
//  - each model file alone, loaded with Model::load and drawn with
//    Model::draw under the frame's lights, the chrome sphere-mapped with the
//    built-in mirror ball, the board in its two passes with its painted
//    texture;
//  - frames of the demo itself at chosen moments: the whole DemoScene built
//    as the program builds it and drawn by its frame draw, the clock set by
//    hand instead of the soundtrack.
// Run in the build folder (the scene reads data/): invite_model_preview <output folder>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/gl.h"
#include "base/gl_defaults.h"
#include "base/image.h"
#include "models/model.h"
#include "platform/linux/offscreen_gl.h"
#include "png/png_file.h"
#include "scene/camera_lights.h"
#include "scene/demo_scene.h"
#include "shell/frame_clock.h"
#include "textures/builtin_pictures.h"
#include "textures/texture.h"
#include "timeline/timeline.h"

namespace {

bool save(const std::string& path)
{
    std::vector<uint8_t> px(512 * 256 * 3);
    glReadPixels(0, 0, 512, 256, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    png::Picture flipped{512, 256, 3, std::vector<uint8_t>(px.size())};
    for (size_t y = 0; y < 256; ++y)
        std::copy(px.begin() + static_cast<long>((255 - y) * 512 * 3),
                  px.begin() + static_cast<long>((256 - y) * 512 * 3),
                  flipped.pixels.begin() + static_cast<long>(y * 512 * 3));
    std::string error;
    const bool ok = png::writePng(path.c_str(), flipped, 6, error);
    if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
    return ok;
}

// The frame's lights (directional, fixed to the camera), then the camera.
void begin(base::Vec3 eye, base::Vec3 target)
{
    glClearColor(0.16f, 0.22f, 0.24f, 1);
    base::clearBuffers(true, true, true);
    glLoadIdentity();
    scene::setCameraLights();
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, 1, 0);
}

void lit(models::Model& m, int32_t sphereMaterial, uint32_t sphereMap, bool textured)
{
    glEnable(GL_LIGHTING);
    if (textured) glEnable(GL_TEXTURE_2D);
    m.draw(false, sphereMaterial, sphereMap);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
}

// The board as the frame draws it: chrome over everything, then the painted
// pattern blended by its alpha.
void drawBoard(models::BoardModel& board, uint32_t sphereMap)
{
    glPushMatrix();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glTranslatef(-13.7f, 0, 9.5f);
    board.draw(true, -1, sphereMap);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    board.draw(false, -1, board.boardTexture.name);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

void modelShots(const std::string& out)
{
    models::BoardModel board;
    models::Model arm, button, spark, chip;
    board.load("data/data2.dat", "");
    board.generateBoardTexture();
    arm.load("data/data1.dat", "");
    button.load("data/data3.dat", "");
    chip.load("data/data5.dat", "");
    spark.load("data/data4.dat", "");
    arm.replaceTexture("arm.tga", base::wrapImage(textures::vignettePixels, textures::vignetteRows, textures::vignetteColumns));
    spark.replaceTexture("starburst2.png.tga", base::wrapImage(textures::starburstPixels, textures::starburstRows, textures::starburstColumns));
    textures::Texture ball;
    ball.upload(base::wrapImage(textures::mirrorBallPixels, textures::mirrorBallRows, textures::mirrorBallColumns), 1);
    const float h = button.extent.y;

    begin({8, 6, 11}, {0, 3.5f, 0});
    lit(arm, -1, 0, true);
    save(out + "/model1_grip.png");
    begin({30, 22, 46}, {-5, 20, 0});
    lit(arm, -1, 0, true);
    save(out + "/model1_whole.png");

    begin({95, 110, 170}, {0, 0, 0});
    drawBoard(board, ball.name);
    save(out + "/model2.png");
    begin({14, 9, 24}, {2, 0, 4});
    drawBoard(board, ball.name);
    save(out + "/model2_close.png");

    begin({5, 4.5f, 7}, {0, 0, 0});
    lit(button, 1, ball.name, false);
    save(out + "/model3.png");

    begin({5, 4.5f, 7}, {0, 0.3f, 0});
    lit(chip, 3, ball.name, false);
    save(out + "/model5.png");

    begin({2.6f, 1.9f, 3.8f}, {0, 0, 0});
    glClearColor(0, 0, 0, 1);
    base::clearBuffers(true, true, false);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    spark.draw(false, -1, 0);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    save(out + "/model4.png");

    // The end of the landing: the button pressed to 0.75 h and turned a
    // quarter, the chip set down on it at h, the arm above.
    begin({7, 6, 9}, {0, 1.8f, 0});
    drawBoard(board, ball.name);
    glPushMatrix();
    glTranslatef(0, 0.75f * h - 0.5f * h, 0);
    glRotatef(-90, 0, 1, 0);
    lit(button, 1, ball.name, false);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(0, h, 0);
    lit(chip, 3, ball.name, false);
    lit(arm, -1, 0, true);
    glPopMatrix();
    save(out + "/landing.png");
}

void frameShots(const std::string& out)
{
    const float moments[] = {4.6f, 5.5f, 7.3f, 9.2f, 13.5f, 16.0f, 20.6f, 22.6f, 27.0f, 30.0f, 33.2f, 37.4f, 44.0f, 62.0f};
    // The program clears to black, and the blur passes clear between their
    // copies: any other clear colour would pile up in them.
    glClearColor(0, 0, 0, 0);
    auto scene = std::make_unique<scene::DemoScene>();
    // Pictures at set moments: without a channel the frame keeps the clock
    // it is given.
    scene->music.channel = 0;
    int shot = 0;
    for (float t : moments) {
        // The frames before matter only to the letters' list; draw the
        // moment itself twice so that nothing from the last one remains.
        for (int pass = 0; pass < 2; ++pass) {
            scene::drawLoopFrame(*scene, 512, 256, static_cast<int32_t>(t * 1000));
        }
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%02d_%05.1fs.png", shot++, static_cast<double>(t));
        save(out + name);
    }
    scene.reset();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>   (run in the build folder)\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    platform::OffscreenGl gl;
    if (!gl.open(512, 256)) {
        std::fprintf(stderr, "%s\n", gl.error());
        return 1;
    }
    base::applyGlDefaults();
    base::setViewport(0, 0, 512, 256);
    modelShots(out);
    frameShots(out);
    return 0;
}
