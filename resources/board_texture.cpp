#include "models/model.h"
#include "resources/procedural_textures.h"

void BoardModel::generateBoardTexture()
{
    RgbaImage image = makeOwnedImage(1024, 1024);
    // Without a scratch image there is nothing to paint; the board then keeps
    // an empty texture.
    if (image.pixels == nullptr) return;
    paintBoardImage(image, padPoints, tracePoints, traceLinks);
    boardTexture.upload(image, 2);
    releaseImage(image);
}
