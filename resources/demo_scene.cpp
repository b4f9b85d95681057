#include "resources/demo_scene.h"

#include "resources/builtin_pictures.h"
#include "resources/image.h"
#include "resources/procedural_textures.h"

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

// The members are constructed in declaration order before this body runs:
// the sky holders, the board (tables attached, texture name made), the four
// models, the three picture holders, the font, the screen copies, the music.
DemoScene::DemoScene()
{
    generateSkyFaces(skyFaces);
    board.load("data/data2.dat", "");
    board.generateBoardTexture();
    createOutlineFont(font);
    music.channel = 0;

    model1.load("data/data1.dat", "");
    replaceWithPicture(model1, "arm.tga", vignettePixels, vignetteRows, vignetteColumns);
    model3.load("data/data3.dat", "");
    model5.load("data/data5.dat", "");
    model4.load("data/data4.dat", "");
    replaceWithPicture(model4, "starburst2.png.tga", starburstPixels, starburstRows, starburstColumns);

    uploadPicture(sphereMap, mirrorBallPixels, mirrorBallRows, mirrorBallColumns);
    uploadPicture(logo, logoPixels, logoRows, logoColumns);
    uploadPicture(logoTitled, logoTitledPixels, logoRows, logoColumns);

    music.play("data/data6.dat");
}

// The music fades out first; the members then go in reverse order of
// declaration as the destructor returns.
DemoScene::~DemoScene() { music.fadeOutAndClose(); }
