/*
 * Renders one line of text with FreeType into a coverage plane and stamps such planes onto larger
 * ones. FreeTypeLibrary and FontFace hold the raw handles, with null standing for failure;
 * renderTextLine paints glyph after glyph onto a scratch plane and then crops it to the ink. The
 * library must outlive the faces opened from it, since FreeType releases them along with it.
 */
#include "text_mask.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstddef>
#include <climits>
#include <cmath>
#include <cstdio>

FreeTypeLibrary::FreeTypeLibrary()
{
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
}

FreeTypeLibrary::~FreeTypeLibrary()
{
    if (library_ != nullptr) FT_Done_FreeType(library_);
    library_ = nullptr;
}

FontFace::FontFace(const FreeTypeLibrary& library, const std::string& path)
{
    if (!library.ok() || FT_New_Face(library.get(), path.c_str(), 0, &face_) != 0) {
        std::fprintf(stderr, "picture generator: cannot open font %s\n", path.c_str());
        face_ = nullptr;
    }
}

FontFace::~FontFace()
{
    if (face_ != nullptr) FT_Done_Face(face_);
    face_ = nullptr;
}

namespace {

// FreeType measures in 1/64 pixel: 1.5 pixels become 96.
FT_Pos to26_6(float pixels) { return FT_Pos(std::lround(pixels * 64.0f)); }

// Draws every glyph onto a scratch plane large enough for any line we set,
// with the pen starting at (origin, baseline).
struct GlyphPainter {
    Plane& plane;
    void paint(const FT_Bitmap& bitmap, int left, int top)
    {
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            int y = top + int(row);
            if (y < 0 || y >= plane.height) continue;
            // The pitch is signed, so the row is made signed before the multiplication; an
            // unsigned product would wrap for a negative pitch.
            const unsigned char* line = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                int x = left + int(column);
                if (x < 0 || x >= plane.width) continue;
                // Neighbouring glyphs may overlap once emboldened: their
                // union is the ink.
                float& v = plane.at(x, y);
                v = std::max(v, float(line[column]) / 255.0f);
            }
        }
    }
};

}  // namespace

Plane renderTextLine(const FontFace& font, const char* text, const TextStyle& style, int margin)
{
    FT_Face face = font.get();
    if (face == nullptr) return {};
    // Unhinted outlines: at these sizes hinting only distorts, and unhinted
    // rendering depends on nothing but the font file.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(style.pixelSize))) != 0) return {};

    int size = int(style.pixelSize);
    // Size 100 and three characters give 700 by 300 pixels, with the pen starting at x = 100 and
    // the baseline at y = 200. The painter drops ink that falls outside.
    Plane scratch(size * int(std::char_traits<char>::length(text)) + 4 * size, 3 * size);
    GlyphPainter painter{scratch};
    FT_Pos penX = to26_6(float(size));
    int baseline = 2 * size;
    FT_UInt previous = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // Each byte is one character code, so codes above 255 cannot be reached. The cast keeps
        // bytes above 127 from turning negative.
        FT_UInt index = FT_Get_Char_Index(face, FT_ULong(static_cast<unsigned char>(*p)));
        // Index 0 is FreeType's missing glyph and also marks the start of the line; neither has a
        // pair to kern.
        if (previous != 0 && index != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kern{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &kern) == 0) penX += kern.x;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return {};
        FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && style.embolden > 0) {
            FT_Outline_Embolden(&slot->outline, to26_6(style.embolden));
        }
        // The pen's fractional position moves the outline, so glyphs keep
        // their exact spacing instead of snapping to whole pixels.
        FT_Outline_Translate(&slot->outline, penX & 63, 0);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return {};
        // The shift takes the whole pixels, the translation above the rest: a pen at 6500 gives
        // pixel 101 and 36/64. bitmap_top counts upwards from the baseline while y grows
        // downwards, hence the subtraction.
        painter.paint(slot->bitmap, int(penX >> 6) + slot->bitmap_left, baseline - slot->bitmap_top);
        penX += slot->advance.x + to26_6(style.embolden + style.tracking);
        previous = index;
    }

    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = 0; y < scratch.height; ++y)
        for (int x = 0; x < scratch.width; ++x)
            if (scratch.at(x, y) > 0) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    // No pixel has ink, as with a text of blanks.
    if (maxX < 0) return {};
    // Both ends of the box are included: ink from 10 to 19 with a margin of 4 makes 18 columns.
    Plane result(maxX - minX + 1 + 2 * margin, maxY - minY + 1 + 2 * margin);
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) result.at(x - minX + margin, y - minY + margin) = scratch.at(x, y);
    return result;
}

void placeCentred(Plane& target, const Plane& text, int cx, int cy)
{
    // A text 5 wide centred on 10 covers 8 to 12; what falls outside the target is clipped below.
    int left = cx - text.width / 2, top = cy - text.height / 2;
    for (int y = 0; y < text.height; ++y) {
        int ty = top + y;
        if (ty < 0 || ty >= target.height) continue;
        for (int x = 0; x < text.width; ++x) {
            int tx = left + x;
            if (tx >= 0 && tx < target.width) target.at(tx, ty) = std::max(target.at(tx, ty), text.at(x, y));
        }
    }
}
