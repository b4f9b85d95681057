/*
 * Writes a mesh model as AC3D text in one forward pass: header, material lines, then a world whose
 * kids are the mesh objects. Counts go out ahead of the items they announce, taken from the same
 * containers the loops walk, so the two agree. Surfaces refer to materials by number, so the order
 * of the material list matters.
 */
#include "ac3d_writer.h"

#include <cstdio>

namespace {

// Nine significant digits survive the reader's 32-bit float parsing exactly.
void put(std::FILE* f, double value) { std::fprintf(f, " %.9g", value == 0.0 ? 0.0 : value); }

void putColour(std::FILE* f, const char* word, const double (&rgb)[3])
{
    std::fprintf(f, " %s", word);
    for (double c : rgb) put(f, c);
}

}  // namespace

bool writeAc3d(const std::string& path, const MeshModel& model)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "AC3Db\n");
    for (const MeshMaterial& m : model.materials) {
        std::fprintf(f, "MATERIAL \"%s\"", m.name.c_str());
        putColour(f, "rgb", m.diffuse);
        putColour(f, " amb", m.ambient);
        putColour(f, " emis", m.emission);
        putColour(f, " spec", m.specular);
        std::fprintf(f, "  shi %d  trans", m.shininess);
        put(f, m.transparency);
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "OBJECT world\nkids %zu\n", model.objects.size());
    for (const MeshObject& object : model.objects) {
        std::fprintf(f, "OBJECT poly\nname \"%s\"\n", object.name().c_str());
        if (!object.texture().empty()) std::fprintf(f, "texture \"%s\"\n", object.texture().c_str());
        // With a zero offset, the vertices must already be in the model's own space.
        std::fprintf(f, "loc 0 0 0\nnumvert %zu\n", object.vertices().size());
        for (const P3& p : object.vertices()) {
            put(f, p.x);
            put(f, p.y);
            put(f, p.z);
            std::fprintf(f, "\n");
        }
        std::fprintf(f, "numsurf %zu\n", object.surfaces().size());
        for (const MeshSurface& s : object.surfaces()) {
            std::fprintf(f, "SURF 0x10\nmat %d\nrefs %zu\n", s.material, s.corners.size());
            // Texture coordinates belong to the corner, so surfaces sharing a vertex can map it
            // differently.
            for (const MeshCorner& c : s.corners) {
                std::fprintf(f, "%d", c.vertex);
                put(f, c.uv.u);
                put(f, c.uv.v);
                std::fprintf(f, "\n");
            }
        }
        std::fprintf(f, "kids 0\n");
    }
    // Closing flushes buffered text, so a failure there also returns false.
    return std::fclose(f) == 0;
}

MeshMaterial material(const char* name, double r, double g, double b, double specular, int shininess)
{
    // Emission and transparency keep their zero defaults.
    MeshMaterial m;
    m.name = name;
    m.diffuse[0] = r, m.diffuse[1] = g, m.diffuse[2] = b;
    m.ambient[0] = r * 0.3, m.ambient[1] = g * 0.3, m.ambient[2] = b * 0.3;
    m.specular[0] = m.specular[1] = m.specular[2] = specular;
    m.shininess = shininess;
    return m;
}
