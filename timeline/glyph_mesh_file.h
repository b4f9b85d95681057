#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/data_file.h"
#include "timeline/glyph_mesh.h"

namespace timeline {

// The letters' font as a file: the 256 glyph meshes and their metrics, made
// at build time on the build machine (tools/glyph_meshes/, from the font the
// Linux program finds) for the browser build, which has no font files,
// FreeType or GLU tessellator; it reads the file and compiles the same
// display lists (compileOutlineFont in glyph_lists.h). The Linux program
// does not read it: it builds its font from the font file at start-up, and
// the Windows program takes GDI's glyphs.
//
// Layout, little-endian, floats as IEEE 754 single bits:
//   magic "GLYPHMSH" (8 bytes), u32 version (1), u32 glyph count (256);
//   then for each code 0 to 255:
//     f32 black box x, black box y, origin x, origin y, advance x, advance y;
//     u32 flags (bit 0: tessellated; no other bit is set);
//     u32 cap point count (a multiple of 3), u32 wall count;
//     the cap points (f32 x, y each);
//     the walls (f32 from x, from y, to x, to y, normal x, normal y each);
//   and nothing after the last glyph.
//
// The file is read as untrusted input: every count is checked against the
// bytes that remain before anything is allocated, so memory stays within a
// small multiple of the file's size, and a file that is truncated, too long,
// of another version or holding a value that is not finite gives no font
// (the letters draw nothing, as when no font is found).

constexpr char glyphMeshFileMagic[8] = {'G', 'L', 'Y', 'P', 'H', 'M', 'S', 'H'};
constexpr uint32_t glyphMeshFileVersion = 1;
// Far above any font's meshes (a bold sans gives about 1 MB); a longer file
// is refused before it is read to its end.
constexpr size_t glyphMeshFileMaxBytes = static_cast<size_t>(base::dataFileLimit::glyphMesh);

// The file's bytes for the glyphs; empty when glyphs.found is false.
std::vector<uint8_t> glyphMeshBytes(const OutlineGlyphs& glyphs);
// The glyphs from the file's bytes. False, with glyphs.found false and every
// mesh and metric empty, when the bytes are not a whole glyph mesh file.
bool readGlyphMeshes(const uint8_t* data, size_t size, OutlineGlyphs& glyphs);

// The same through a file. Writing: false when it cannot be written whole
// (nothing is left behind then) or glyphs.found is false. Reading: false,
// and no font, when the file is missing, unreadable, longer than
// glyphMeshFileMaxBytes or not a whole glyph mesh file.
bool writeGlyphMeshFile(const char* path, const OutlineGlyphs& glyphs);
bool readGlyphMeshFile(const char* path, OutlineGlyphs& glyphs);

}  // namespace timeline
