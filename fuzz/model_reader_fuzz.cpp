// Model files of any content: the reader and the load-time preparation must
// stay inside their lists and give no NaN. Textures are not loaded, so no GL
// context is needed.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "models/model.h"
#include "models/model_reader.h"

namespace {

const std::string& inputPath()
{
    static const std::string path = "/tmp/invite_model_fuzz_" + std::to_string(getpid()) + ".ac";
    return path;
}

void check(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "model reader fuzz: %s\n", what);
    std::abort();
}

bool isFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A stored normal is either unit length or (0, 0, 0).
bool isNormal(Vec3 n)
{
    if (!isFinite(n)) return false;
    float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return length == 0.0f || std::fabs(length - 1.0f) < 1e-3f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(inputPath().c_str(), "wb");
    if (file == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    // Model::load without its texture step.
    Model model;
    readModelFile(model, inputPath().c_str());
    model.computeExtent();

    check(!std::isnan(model.extent.x) && !std::isnan(model.extent.y) && !std::isnan(model.extent.z), "NaN extent");
    check(model.extent.x >= 0 && model.extent.y >= 0 && model.extent.z >= 0, "negative extent");
    for (const ModelObject& object : model.objects) {
        check(isFinite(object.location), "location not finite");
        for (const ModelVertex& vertex : object.vertices) {
            check(isFinite(vertex.position), "position not finite");
            int32_t previous = -1;
            for (int32_t s : vertex.surfaceIndices) {
                check(s >= previous && s >= 0 && size_t(s) < object.surfaces.size(), "vertex link out of order");
                previous = s;
            }
        }
        for (const ModelSurface& surface : object.surfaces) {
            check(isNormal(surface.normal), "face normal neither unit nor zero");
            for (const SurfaceRef& ref : surface.refs) check(isNormal(ref.normal), "corner normal neither unit nor zero");
        }
    }
    return 0;
}
