#include "scene/demo_scene.h"

#include "base/image.h"
#include "textures/builtin_pictures.h"
#include "textures/procedural_textures.h"

namespace scene {

namespace {
// A built-in picture wrapped for the moment of its use; releasing the
// record frees nothing.
void uploadPicture(textures::Texture& texture, const uint32_t* pixels, int32_t rows, int32_t columns)
{
    base::RgbaImage image = base::wrapImage(pixels, rows, columns);
    texture.upload(image, 1);
    base::releaseImage(image);
}

void replaceWithPicture(models::Model& model, const char* textureFile, const uint32_t* pixels, int32_t rows, int32_t columns)
{
    base::RgbaImage image = base::wrapImage(pixels, rows, columns);
    model.replaceTexture(textureFile, image);
    base::releaseImage(image);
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

DemoScene::DemoScene(ScenePreparation&& preparation, const audio::MusicTrack& playing)
{
    makeGraphics(preparation.result());
    music = playing;
}

void DemoScene::makeGraphics(PreparedScene& prepared)
{
    textures::uploadSkyFaces(skyFaces, prepared.skyFaces);
    base::releaseImage(prepared.skyFaces);
    board.load(prepared.board);
    board.uploadBoardTexture(prepared.boardImage);
    base::releaseImage(prepared.boardImage);
    timeline::createOutlineFont(font, prepared.glyphs.get());
    music.channel = 0;

    model1.load(prepared.model1);
    replaceWithPicture(model1, "arm.tga", textures::vignettePixels, textures::vignetteRows, textures::vignetteColumns);
    model3.load(prepared.model3);
    model5.load(prepared.model5);
    model4.load(prepared.model4);
    replaceWithPicture(model4, "starburst2.png.tga", textures::starburstPixels, textures::starburstRows, textures::starburstColumns);

    uploadPicture(sphereMap, textures::mirrorBallPixels, textures::mirrorBallRows, textures::mirrorBallColumns);
    uploadPicture(logo, textures::logoPixels, textures::logoRows, textures::logoColumns);
    uploadPicture(logoTitled, textures::logoTitledPixels, textures::logoRows, textures::logoColumns);
}

// The music goes first; the members then go in reverse order of
// declaration as the destructor returns.
DemoScene::~DemoScene()
{
    if (!music.closed) music.close();
}

}  // namespace scene
