#include "models/model_preparation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

const float smoothingThreshold = std::cos(std::numbers::pi_v<float> / 4.0f);

namespace {

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool isFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// v scaled to unit length, or (0, 0, 0) when it has no direction a float can
// carry (zero length, or a length that over- or underflows).
Vec3 normalised(Vec3 v)
{
    float length = std::sqrt(dot(v, v));
    if (!(length > 0.0f) || !std::isfinite(length)) return {};
    Vec3 unit = v * (1.0f / length);
    return isFinite(unit) ? unit : Vec3{};
}

// The vertex a corner names, or null when the index lies outside the list.
const ModelVertex* vertexAt(const ModelObject& object, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= object.vertices.size()) return nullptr;
    return &object.vertices[index];
}

// Unit normal of the triangle p0 p1 p2, counter-clockwise seen from its front.
Vec3 triangleNormal(Vec3 p0, Vec3 p1, Vec3 p2)
{
    Vec3 n = normalised(cross(p1 - p0, p2 - p0));
    if (n.x != 0.0f || n.y != 0.0f || n.z != 0.0f) return n;
    // Zero in floats: collinear corners, or coordinates so large or so small
    // that the products left the float range. Doubles tell the two apart.
    double ax = double(p1.x) - p0.x, ay = double(p1.y) - p0.y, az = double(p1.z) - p0.z;
    double bx = double(p2.x) - p0.x, by = double(p2.y) - p0.y, bz = double(p2.z) - p0.z;
    double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length > 0.0) || !std::isfinite(length)) return {};
    return {float(nx / length), float(ny / length), float(nz / length)};
}

}  // namespace

void computeFaceNormals(ModelObject& object)
{
    for (ModelSurface& surface : object.surfaces) {
        surface.normal = {};
        if (surface.refs.size() < 3) continue;
        const ModelVertex* v0 = vertexAt(object, surface.refs[0].vertexIndex);
        const ModelVertex* v1 = vertexAt(object, surface.refs[1].vertexIndex);
        const ModelVertex* v2 = vertexAt(object, surface.refs[2].vertexIndex);
        if (v0 == nullptr || v1 == nullptr || v2 == nullptr) continue;
        surface.normal = triangleNormal(v0->position, v1->position, v2->position);
    }
}

void linkVertexSurfaces(ModelObject& object)
{
    for (size_t i = 0; i < object.surfaces.size(); ++i) {
        for (const SurfaceRef& ref : object.surfaces[i].refs) {
            if (vertexAt(object, ref.vertexIndex) == nullptr) continue;
            object.vertices[ref.vertexIndex].surfaceIndices.push_back(static_cast<int32_t>(i));
        }
    }
}

void computeCornerNormals(ModelObject& object)
{
    const size_t surfaceCount = object.surfaces.size();
    for (size_t i = 0; i < surfaceCount; ++i) {
        ModelSurface& surface = object.surfaces[i];
        for (SurfaceRef& ref : surface.refs) {
            Vec3 sum = surface.normal;
            if (const ModelVertex* vertex = vertexAt(object, ref.vertexIndex)) {
                for (int32_t j : vertex->surfaceIndices) {
                    if (j < 0 || static_cast<size_t>(j) >= surfaceCount || static_cast<size_t>(j) == i) continue;
                    // Always against this surface's own normal, not the sum so far.
                    const Vec3 other = object.surfaces[j].normal;
                    if (dot(other, surface.normal) >= smoothingThreshold) sum = sum + other;
                }
            }
            ref.normal = normalised(sum);
        }
    }
}

void Model::computeExtent()
{
    // Floats as the model is drawn; the same bounds in doubles stand in for an
    // axis whose float size overflows (coordinates near the float limit).
    bool any = false;
    Vec3 low, high;
    double lowD[3] = {}, highD[3] = {};
    for (const ModelObject& object : objects) {
        for (const ModelSurface& surface : object.surfaces) {
            for (const SurfaceRef& ref : surface.refs) {
                const ModelVertex* vertex = vertexAt(object, ref.vertexIndex);
                if (vertex == nullptr) continue;
                Vec3 p = vertex->position + object.location;
                double pd[3] = {double(vertex->position.x) + object.location.x,
                                double(vertex->position.y) + object.location.y,
                                double(vertex->position.z) + object.location.z};
                if (!any) {
                    low = high = p;
                    for (int k = 0; k < 3; ++k) lowD[k] = highD[k] = pd[k];
                    any = true;
                    continue;
                }
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
                for (int k = 0; k < 3; ++k) {
                    lowD[k] = std::min(lowD[k], pd[k]);
                    highD[k] = std::max(highD[k], pd[k]);
                }
            }
        }
    }
    if (!any) {
        extent = {};
        return;
    }
    Vec3 size = high - low;
    float* axes[3] = {&size.x, &size.y, &size.z};
    for (int k = 0; k < 3; ++k) {
        if (std::isfinite(*axes[k])) continue;
        double sizeD = highD[k] - lowD[k];
        *axes[k] = sizeD <= double(FLT_MAX) ? float(sizeD) : FLT_MAX;
    }
    extent = size;
}
