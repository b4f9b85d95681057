#pragma once

#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "timeline/glyph_mesh.h"
#include "timeline/outline_font.h"

namespace timeline {

// The geometry of one extruded letter, built in memory without GL: a glyph
// outline flattened into closed polygons, the cap triangles that fill them
// and the wall quads around them. Everything is in em units (em height 1.0).

// Closed polygons of one glyph; the last point joins back to the first.
struct GlyphContours {
    std::vector<std::vector<GlyphPoint>> contours;
    bool evenOdd = false;   // fill rule: odd winding, else non-zero
};

// Flattens an outline given in font units into polygons in em units
// (divided by unitsPerEm). Conic and cubic arcs are cut into straight pieces
// that stay within toleranceUnits font units of the curve; one font unit is
// the finest step the outline itself can express.
GlyphContours flattenOutline(const FT_Outline& outline, int unitsPerEm, float toleranceUnits = 1.0f);

// Fills the contours by their fill rule (GLU tessellator) and puts a wall on
// every edge, with normals pointing away from the filled side.
GlyphMesh buildGlyphMesh(const GlyphContours& glyph);

// The signed area enclosed by one contour, positive when it runs
// counter-clockwise.
double signedArea(const std::vector<GlyphPoint>& contour);

// Whether the point lies in the filled part of the glyph, by its fill rule.
bool insideGlyph(const GlyphContours& glyph, GlyphPoint point);

}  // namespace timeline
