// Model files of any content, along the whole path a model file takes at
// start-up: the reader and the load-time preparation, the object textures
// (readTga and makeMipmappedTexture in a headless GL context), the extent,
// and a draw of the model and of its normals. Everything must stay inside
// its lists, give no NaN, every record made must stand for text of the file
// (memory grows with the file, whatever its counts say), and the corner
// normals must be those of the smoothing as first written, bit for bit.
//
// The textures are looked up in a folder of the run's own (as the prefix
// Model::load is given), which holds a few texture files the dictionary
// names: a whole one, a truncated one, one too large for any texture and one
// far too short for its size. Texture names that would leave that folder are
// cleared before the textures load, so no file outside it is read (a name
// such as ../../dev/stdin would block).
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "models/model.h"
#include "models/model_reader.h"
#include "base/gl.h"
#include "platform/linux/offscreen_gl.h"
#include "tests/models/reference_corner_normals.h"

namespace {

void check(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "model reader fuzz: %s\n", what);
    std::abort();
}

bool isFinite(base::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A stored normal is either unit length or (0, 0, 0).
bool isNormal(base::Vec3 n)
{
    if (!isFinite(n)) return false;
    float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return length == 0.0f || std::fabs(length - 1.0f) < 1e-3f;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::vector<uint8_t> tgaHeader(int width, int height, int bits)
{
    std::vector<uint8_t> h(18, 0);
    h[2] = 2;
    h[12] = uint8_t(width & 255);
    h[13] = uint8_t(width >> 8);
    h[14] = uint8_t(height & 255);
    h[15] = uint8_t(height >> 8);
    h[16] = uint8_t(bits);
    return h;
}

// The run's folder, made once, with the model file and the texture files;
// it and its files go at exit.
struct Sandbox {
    std::string folder, model;
    std::vector<std::string> files;

    Sandbox()
    {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/model_reader_fuzz_XXXXXX";
        check(mkdtemp(folder.data()) != nullptr, "cannot make a folder");
        model = folder + "/model.ac";
        files = {model, folder + "/a.tga", folder + "/short.tga", folder + "/huge.tga", folder + "/hollow.tga"};
        std::vector<uint8_t> whole = tgaHeader(2, 2, 24);
        for (int i = 0; i < 12; ++i) whole.push_back(uint8_t(40 * i));
        writeFile(files[1], whole);
        std::vector<uint8_t> cut = tgaHeader(5, 3, 32);
        for (int i = 0; i < 30; ++i) cut.push_back(uint8_t(i));
        writeFile(files[2], cut);
        writeFile(files[3], tgaHeader(65535, 65535, 32));
        writeFile(files[4], tgaHeader(16384, 16384, 32));
    }
    ~Sandbox()
    {
        for (const std::string& file : files) std::remove(file.c_str());
        rmdir(folder.c_str());
    }
};

Sandbox& sandbox()
{
    static Sandbox made;
    return made;
}

platform::OffscreenGl* context()
{
    static platform::OffscreenGl* gl = [] {
        auto* made = new platform::OffscreenGl;
        if (!made->open(32, 32)) {
            std::fprintf(stderr, "model reader fuzz: no GL context (%s), no textures or drawing\n", made->error());
            delete made;
            return static_cast<platform::OffscreenGl*>(nullptr);
        }
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
        return made;
    }();
    return gl;
}

// Lines of the file that are not blank: every vertex, corner, surface and
// object made before the file ends stands for at least one of them.
size_t recordLines(const uint8_t* data, size_t size)
{
    size_t lines = 0;
    bool blank = true;
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = data[i];
        if (c == '\n') {
            lines += blank ? 0 : 1;
            blank = true;
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') {
            blank = false;
        }
    }
    return lines + (blank ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sandbox& box = sandbox();
    platform::OffscreenGl* gl = context();
    writeFile(box.model, std::vector<uint8_t>(data, data + size));

    // Model::load, with the names cleared that would leave the folder.
    models::Model model;
    models::readModelFile(model, box.model.c_str());
    for (models::ModelObject& object : model.objects) {
        if (object.textureFile.find('/') != std::string::npos) object.textureFile.clear();
    }
    if (gl != nullptr) models::loadTextures(model, box.folder.c_str());
    model.computeExtent();

    check(!std::isnan(model.extent.x) && !std::isnan(model.extent.y) && !std::isnan(model.extent.z), "NaN extent");
    check(model.extent.x >= 0 && model.extent.y >= 0 && model.extent.z >= 0, "negative extent");
    // Each count may make up to maxRecordsPastEnd zero records once the file
    // has ended; a file ends once, but the counts of an object, of its
    // vertices or surfaces and of a surface's corners can all be open then.
    size_t records = 0;
    const size_t allowance = 4 * size_t(models::maxRecordsPastEnd) + 4;
    records += model.objects.size();
    for (const models::ModelObject& object : model.objects) {
        check(isFinite(object.location), "location not finite");
        records += object.vertices.size() + object.surfaces.size();
        for (const models::ModelVertex& vertex : object.vertices) {
            check(isFinite(vertex.position), "position not finite");
            int32_t previous = -1;
            for (int32_t s : vertex.surfaceIndices) {
                check(s >= previous && s >= 0 && size_t(s) < object.surfaces.size(), "vertex link out of order");
                previous = s;
            }
        }
        models::ModelObject reference = object;
        referenceCornerNormals(reference);
        for (size_t i = 0; i < object.surfaces.size(); ++i) {
            for (size_t r = 0; r < object.surfaces[i].refs.size(); ++r) {
                check(std::memcmp(&object.surfaces[i].refs[r].normal, &reference.surfaces[i].refs[r].normal,
                                  sizeof(base::Vec3)) == 0,
                      "a corner normal differs from the reference smoothing");
            }
        }
        for (const models::ModelSurface& surface : object.surfaces) {
            records += surface.refs.size();
            check(isNormal(surface.normal), "face normal neither unit nor zero");
            for (const models::SurfaceRef& ref : surface.refs) check(isNormal(ref.normal), "corner normal neither unit nor zero");
        }
        if (gl != nullptr && object.texture != 0) {
            // Only the whole and the truncated file may give a texture.
            // The name is opened as a C string: what stands before a NUL.
            const char* opened = object.textureFile.c_str();
            check(std::strcmp(opened, "a.tga") == 0 || std::strcmp(opened, "short.tga") == 0,
                  "a texture from an unfit file");
            check(glIsTexture(object.texture) == GL_TRUE, "not a texture name");
        }
    }
    check(records <= recordLines(data, size) + allowance, "more records than the file has lines");

    if (gl != nullptr) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        model.draw(false, 1, 0);
        model.draw(true, -1, 0);
        model.drawNormals();
        glFinish();
        check(glGetError() == GL_NO_ERROR, "a GL error");
        for (const models::ModelObject& object : model.objects) {
            if (object.texture == 0) continue;
            GLuint n = object.texture;
            glDeleteTextures(1, &n);
        }
    }
    return 0;
}
