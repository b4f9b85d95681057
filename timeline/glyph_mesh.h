#pragma once

#include <vector>

#include "timeline/outline_font.h"

namespace timeline {

// The letters' font as plain data, without GL: every glyph's extruded mesh
// in em units (em height 1.0) and its metrics. Linux builds it from the font
// at start-up (linux/glyph_lists.h); glyph_mesh_file.h keeps it in a file;
// glyph_lists.h compiles it into the display lists.

// One wall quad of the extrusion, standing on the edge from -> to of a
// contour and reaching from z = 0 down to z = -depth.
struct GlyphWall {
    GlyphPoint from;
    GlyphPoint to;
    GlyphPoint normal;      // unit, pointing out of the letter (z component 0)
};

struct GlyphMesh {
    // The front cap as triangles, three points each, counter-clockwise seen
    // from +z. The back cap is the same triangles at z = -depth, reversed.
    std::vector<GlyphPoint> capTriangles;
    std::vector<GlyphWall> walls;
    bool tessellated = true;   // false when the tessellator reported an error
};

// Every glyph of the letters' font, ready to be compiled into lists: the
// work of the font that needs no GL context, so it may run on any thread.
struct OutlineGlyphs {
    bool found = false;   // false: no font, the letters draw nothing
    GlyphMesh meshes[256];
    GlyphMetricsFloat metrics[256];
};

}  // namespace timeline
