#pragma once

#include "models/model.h"

namespace models {

// Load-time preparation of one object, run in this order once its lines have
// been read: face normals, the surfaces at each vertex, smoothed corner normals.

// Faces whose normals differ by at most 45 degrees are smoothed across a
// shared vertex: the cosine of 45 degrees, in 32-bit floats.
extern const float smoothingThreshold;

// Each surface's unit normal from its first three corners. A surface that has
// no such normal (fewer than three corners, a corner naming no vertex, or
// collinear corners) gets (0, 0, 0).
void computeFaceNormals(ModelObject& object);
// Lists each surface at every vertex its corners name, once per corner;
// corners naming no vertex are left out.
void linkVertexSurfaces(ModelObject& object);
// Each corner's normal: its face normal plus the normals of the surfaces at
// its vertex that lie within the smoothing angle, normalised. A sum of length
// zero stays (0, 0, 0).
void computeCornerNormals(ModelObject& object);

}  // namespace models
