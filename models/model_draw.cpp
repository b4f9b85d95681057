#include <algorithm>

#include "base/gl.h"
#include "models/model.h"

namespace models {

namespace {

// What a surface naming no material is drawn with: the zeroed record a
// material line with no readable values would give.
const ModelMaterial missingMaterial{};

const ModelMaterial& materialAt(const std::vector<ModelMaterial>& materials, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= materials.size()) return missingMaterial;
    return materials[index];
}

const ModelVertex* vertexAt(const ModelObject& object, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= object.vertices.size()) return nullptr;
    return &object.vertices[index];
}

void applyMaterial(const ModelMaterial& m)
{
    const GLfloat diffuse[4] = {m.diffuse[0], m.diffuse[1], m.diffuse[2], 1.0f};
    const GLfloat ambient[4] = {m.ambient[0], m.ambient[1], m.ambient[2], 1.0f};
    const GLfloat emission[4] = {m.emission[0], m.emission[1], m.emission[2], 1.0f};
    const GLfloat specular[4] = {m.specular[0], m.specular[1], m.specular[2], 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    // GL refuses a shininess outside 0..128 and would keep the previous
    // surface's; the nearest allowed value keeps the look predictable.
    glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.shininess, 0, 128));
}

}  // namespace

void Model::draw(bool sphereMapAll, int32_t sphereMapMaterial, uint32_t textureOverride)
{
    for (const ModelObject& object : objects) {
        const base::Vec3 at = object.location;
        for (const ModelSurface& surface : object.surfaces) {
            applyMaterial(materialAt(materials, surface.materialIndex));
            // A negative material number selects no surface, even one whose
            // own (out-of-range) index happens to match it.
            const bool sphere =
                sphereMapAll || (sphereMapMaterial >= 0 && surface.materialIndex == sphereMapMaterial);
            if (sphere) {
                glEnable(GL_TEXTURE_2D);
                glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
                glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
                glEnable(GL_TEXTURE_GEN_S);
                glEnable(GL_TEXTURE_GEN_T);
            }
            glBindTexture(GL_TEXTURE_2D, textureOverride != 0 ? textureOverride : object.texture);
            glBegin(GL_TRIANGLE_FAN);
            for (const SurfaceRef& ref : surface.refs) {
                // A corner naming no vertex is left out of the fan.
                const ModelVertex* vertex = vertexAt(object, ref.vertexIndex);
                if (vertex == nullptr) continue;
                glTexCoord2f(ref.u, ref.v);
                glNormal3f(ref.normal.x, ref.normal.y, ref.normal.z);
                const base::Vec3 p = vertex->position;
                glVertex3f(p.x + at.x, p.y + at.y, p.z + at.z);
            }
            glEnd();
            if (sphere) {
                glDisable(GL_TEXTURE_2D);
                glDisable(GL_TEXTURE_GEN_S);
                glDisable(GL_TEXTURE_GEN_T);
            }
        }
    }
}

void Model::drawNormals()
{
    for (const ModelObject& object : objects) {
        for (const ModelSurface& surface : object.surfaces) {
            if (surface.refs.size() < 3) continue;
            const ModelVertex* v0 = vertexAt(object, surface.refs[0].vertexIndex);
            const ModelVertex* v1 = vertexAt(object, surface.refs[1].vertexIndex);
            const ModelVertex* v2 = vertexAt(object, surface.refs[2].vertexIndex);
            if (v0 == nullptr || v1 == nullptr || v2 == nullptr) continue;
            // The face centre in object coordinates: the location is not added.
            const base::Vec3 c = ((v0->position + v1->position) + v2->position) * 0.33333334f;
            const base::Vec3 tip = c + surface.normal * 0.1f;
            glBegin(GL_LINES);
            glVertex3f(c.x, c.y, c.z);
            glVertex3f(tip.x, tip.y, tip.z);
            glEnd();
        }
    }
}

}  // namespace models
