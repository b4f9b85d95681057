#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/image.h"
#include "base/int_pair_table.h"
#include "base/vec3.h"
#include "textures/texture.h"

namespace models {

struct ModelMaterial {
    float diffuse[3] = {0, 0, 0};
    float ambient[3] = {0, 0, 0};
    float emission[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    int32_t shininess = 0;
    float transparency = 0;   // kept, never drawn
};

struct SurfaceRef {
    int32_t vertexIndex = 0;
    float u = 0;
    float v = 0;
    base::Vec3 normal;              // smoothed corner normal, set at load
};

struct ModelSurface {
    int32_t materialIndex = 0;
    std::vector<SurfaceRef> refs;
    base::Vec3 normal;              // face normal, set at load
};

struct ModelVertex {
    base::Vec3 position;
    std::vector<int32_t> surfaceIndices;   // one entry per corner that uses it, ascending
};

struct ModelObject {
    base::Vec3 location;
    std::string textureFile;
    uint32_t texture = 0;     // GL name, 0 for none; owned by nobody, ends with the context
    std::vector<ModelVertex> vertices;
    std::vector<ModelSurface> surfaces;
};

// A model file as read ahead of the GL context: its records and the
// pictures of its objects' texture files (one per object, empty for none).
// Owns the pictures until Model::load takes them.
struct ModelFileContent {
    ModelFileContent() = default;
    ~ModelFileContent();
    ModelFileContent(const ModelFileContent&) = delete;
    ModelFileContent& operator=(const ModelFileContent&) = delete;

    std::string fileName;
    bool opened = false;
    base::DataFileProblem problem = base::DataFileProblem::missing;   // why it was not read
    std::vector<ModelMaterial> materials;
    std::vector<ModelObject> objects;
    std::vector<base::RgbaImage> textures;
};

// A polygon model read from an AC3D text file, drawn in immediate mode.
class Model {
public:
    Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    virtual void draw(bool sphereMapAll, int32_t sphereMapMaterial, uint32_t textureOverride);
    virtual void drawNormals();

    // Reads the file, loads the object textures (texturePrefix joined before
    // each name), then computes the extent. A missing file goes to the
    // missing-file reporter (models/model_reader.h).
    void load(const char* fileName, const char* texturePrefix);
    // The same from a file read ahead (readModelFileContent): the missing
    // file's message, the records taken over, the object textures made, the
    // extent computed. Needs the GL context.
    void load(ModelFileContent& content);
    // Gives every object whose textureFile equals textureFile exactly a new
    // mipmapped texture made from the image.
    void replaceTexture(const char* textureFile, const base::RgbaImage& image);
    void computeExtent();

    std::vector<ModelMaterial> materials;
    std::vector<ModelObject> objects;
    base::Vec3 extent;
};

// The circuit board: a model plus the trace network painted into its texture
// and followed by the sparks.
class BoardModel : public Model {
public:
    BoardModel();   // attaches the constant trace tables, makes boardTexture's name
    ~BoardModel();

    // Paints the 1024 x 1024 board from the trace tables into boardTexture.
    void generateBoardTexture();
    // Its upload half, for a board painted ahead (paintBoardImage).
    void uploadBoardTexture(const base::RgbaImage& image);
    // Length of path p in doubled units, and the point at distance d along it
    // as (Y, 0, X); see timeline/trace_paths.h.
    float pathLength(int32_t p) const;
    base::Vec3 pointAtDistance(int32_t p, float d) const;

    base::IntPairTable padPoints;
    base::IntPairTable tracePoints;
    base::IntPairTable traceLinks;
    base::IntGrid tracePaths;
    textures::Texture boardTexture;
};

}  // namespace models
