#include "models/model.h"

#include <cstdlib>

#include "base/gl.h"
#include "models/trace_tables.h"

namespace models {

namespace {

// The board's tables free their data only when they own it; the constant
// trace tables never do.
void releaseTable(base::IntPairTable& table)
{
    if (table.owns) std::free(const_cast<int32_t*>(table.pairs));
    table.pairs = nullptr;
    table.count = 0;
}

void releaseTable(base::IntGrid& grid)
{
    if (grid.owns) std::free(grid.pixels);
    grid.pixels = nullptr;
    grid.count = 0;
}

}  // namespace

void Model::replaceTexture(const char* textureFile, const base::RgbaImage& image)
{
    if (textureFile == nullptr) return;
    for (ModelObject& object : objects) {
        // A name held before is not deleted: object textures end with the context.
        if (object.textureFile == textureFile) object.texture = textures::makeMipmappedTexture(image);
    }
}

BoardModel::BoardModel()
    : padPoints(padPointTable()),
      tracePoints(tracePointTable()),
      traceLinks(traceLinkTable()),
      tracePaths(tracePathGrid())
{
}

BoardModel::~BoardModel()
{
    // The texture goes first, while the tables it was painted from still
    // stand; then the tables in reverse order of attachment.
    GLuint name = boardTexture.name;
    glDeleteTextures(1, &name);
    boardTexture.name = 0;
    releaseTable(tracePaths);
    releaseTable(traceLinks);
    releaseTable(tracePoints);
    releaseTable(padPoints);
}

}  // namespace models
