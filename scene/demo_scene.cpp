#include "scene/demo_scene.h"

#include "base/image.h"
#include "textures/builtin_pictures.h"
#include "textures/procedural_textures.h"

namespace {
// A built-in picture wrapped for the moment of its use; releasing the
// record frees nothing.
void uploadPicture(Texture& texture, const uint32_t* pixels, int32_t rows, int32_t columns)
{
    RgbaImage image = wrapImage(pixels, rows, columns);
    texture.upload(image, 1);
    releaseImage(image);
}

void replaceWithPicture(Model& model, const char* textureFile, const uint32_t* pixels, int32_t rows, int32_t columns)
{
    RgbaImage image = wrapImage(pixels, rows, columns);
    model.replaceTexture(textureFile, image);
    releaseImage(image);
}
}  // namespace

DemoScene::DemoScene() : DemoScene(ScenePreparation{}) {}

// The members are constructed in declaration order before this body runs:
// the sky holders, the board (tables attached, texture name made), the four
// models, the three picture holders, the font, the screen copies, the music.
// The body then makes the GL side of each piece in start-up's order.
DemoScene::DemoScene(ScenePreparation&& preparation)
{
    PreparedScene& prepared = preparation.result();
    makeGraphics(prepared);
    music.play(soundtrackFile, prepared.music);
}

DemoScene::DemoScene(ScenePreparation&& preparation, const MusicTrack& playing)
{
    makeGraphics(preparation.result());
    music = playing;
}

void DemoScene::makeGraphics(PreparedScene& prepared)
{
    uploadSkyFaces(skyFaces, prepared.skyFaces);
    releaseImage(prepared.skyFaces);
    board.load(prepared.board);
    board.uploadBoardTexture(prepared.boardImage);
    releaseImage(prepared.boardImage);
    createOutlineFont(font, prepared.glyphs.get());
    music.channel = 0;

    model1.load(prepared.model1);
    replaceWithPicture(model1, "arm.tga", vignettePixels, vignetteRows, vignetteColumns);
    model3.load(prepared.model3);
    model5.load(prepared.model5);
    model4.load(prepared.model4);
    replaceWithPicture(model4, "starburst2.png.tga", starburstPixels, starburstRows, starburstColumns);

    uploadPicture(sphereMap, mirrorBallPixels, mirrorBallRows, mirrorBallColumns);
    uploadPicture(logo, logoPixels, logoRows, logoColumns);
    uploadPicture(logoTitled, logoTitledPixels, logoRows, logoColumns);
}

// The music goes first; the members then go in reverse order of
// declaration as the destructor returns.
DemoScene::~DemoScene()
{
    if (!music.closed) music.close();
}
