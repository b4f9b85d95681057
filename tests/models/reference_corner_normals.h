#pragma once

#include <cmath>
#include <cstddef>

#include "models/model.h"
#include "models/model_preparation.h"

// The corner smoothing as it was first written, kept as the reference the
// faster one must match bit for bit: per corner, its face normal, then every
// surface listed at its vertex (in list order, skipping its own entries) whose
// normal lies within the smoothing angle of the face's own, then normalised.
// Its time grows with the square of a vertex's share count.
inline void referenceCornerNormals(models::ModelObject& object)
{
    auto dot = [](base::Vec3 a, base::Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto isFinite = [](base::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    auto normalised = [&](base::Vec3 v) {
        float length = std::sqrt(dot(v, v));
        if (!(length > 0.0f) || !std::isfinite(length)) return base::Vec3{};
        base::Vec3 unit = v * (1.0f / length);
        return isFinite(unit) ? unit : base::Vec3{};
    };
    const size_t surfaceCount = object.surfaces.size();
    for (size_t i = 0; i < surfaceCount; ++i) {
        models::ModelSurface& surface = object.surfaces[i];
        for (models::SurfaceRef& ref : surface.refs) {
            base::Vec3 sum = surface.normal;
            if (ref.vertexIndex >= 0 && static_cast<size_t>(ref.vertexIndex) < object.vertices.size()) {
                for (int32_t j : object.vertices[static_cast<size_t>(ref.vertexIndex)].surfaceIndices) {
                    if (j < 0 || static_cast<size_t>(j) >= surfaceCount || static_cast<size_t>(j) == i) continue;
                    const base::Vec3 other = object.surfaces[static_cast<size_t>(j)].normal;
                    if (dot(other, surface.normal) >= models::smoothingThreshold) sum = sum + other;
                }
            }
            ref.normal = normalised(sum);
        }
    }
}
