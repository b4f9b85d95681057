#include "models/model.h"
#include "textures/procedural_textures.h"

namespace models {

void BoardModel::generateBoardTexture()
{
    base::RgbaImage image = base::makeOwnedImage(1024, 1024);
    // Without a scratch image there is nothing to paint; the board then keeps
    // an empty texture.
    if (image.pixels == nullptr) return;
    textures::paintBoardImage(image, padPoints, tracePoints, traceLinks);
    uploadBoardTexture(image);
    base::releaseImage(image);
}

void BoardModel::uploadBoardTexture(const base::RgbaImage& image)
{
    // A painting that could not be made leaves the texture empty.
    if (image.pixels == nullptr) return;
    boardTexture.upload(image, 2);
}

}  // namespace models
