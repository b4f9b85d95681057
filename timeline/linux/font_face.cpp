/*
 * Finds a font file for the letters and turns its characters into shapes measured in em units.
 * fontconfig proposes a file for each pattern, and the first one that FreeType opens and that
 * covers the captions' characters wins. After a successful open, loadGlyph maps a byte code to
 * Unicode, reads the outline in font units, has flattenOutline cut it into polygons and measures
 * the black box from those polygons.
 */
#include "timeline/linux/font_face.h"

#include <algorithm>

#include <fontconfig/fontconfig.h>

namespace timeline {

namespace {

// Windows-1252 codes 0x80 to 0x9F; the rest of the page is Latin-1.
const uint32_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Asked of the font configuration in this order; each names a bold face.
const char* const letterFontPatterns[] = {
    "Verdana:bold",
    "DejaVu Sans:bold",
    "sans-serif:bold",
};

FontFile matchFont(const char* patternText)
{
    FontFile file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(patternText));
    if (pattern == nullptr) return file;
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Both substitutions must run before FcFontMatch: they apply the configuration's rules and
    // fill in the properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // fontconfig returns the closest font it has, not necessarily the family asked for.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
            // The string belongs to match, so it is copied before match is destroyed.
            file.path = reinterpret_cast<const char*>(path);
        }
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) file.index = index;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// The captions need every printable ASCII character.
bool coversCaptions(const FontFace& face)
{
    for (uint32_t c = 33; c < 127; ++c) {
        if (!face.hasCharacter(c)) return false;
    }
    return true;
}

}  // namespace

FontFile findLetterFontFile()
{
    for (const char* patternText : letterFontPatterns) {
        FontFile file = matchFont(patternText);
        if (file.path.empty()) continue;
        FontFace face;
        // This face closes at the end of each round; the caller gets only path and index and opens
        // the file again.
        if (face.open(file.path.c_str(), file.index) && coversCaptions(face)) return file;
    }
    return {};
}

uint32_t windows1252ToUnicode(unsigned char code)
{
    // Code 0x99 takes entry 25, 0x2122, while 0xE9 lies outside the table and passes unchanged.
    if (code >= 0x80 && code < 0xA0) return windows1252High[code - 0x80];
    return code;
}

FontFace::~FontFace()
{
    // The face goes first: FT_Done_FreeType also frees the library's remaining faces, which would
    // leave face_ dangling.
    if (face_ != nullptr) FT_Done_Face(face_);
    face_ = nullptr;
    if (library_ != nullptr) FT_Done_FreeType(library_);
    library_ = nullptr;
}

bool FontFace::open(const char* fileName, int faceIndex)
{
    // An open face is not replaced. After a failed open face_ is null again and the library is
    // kept, so another file can be tried.
    if (face_ != nullptr || fileName == nullptr) return false;
    if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        return false;
    }
    if (FT_New_Face(library_, fileName, faceIndex, &face_) != 0) {
        face_ = nullptr;
        return false;
    }
    // loadGlyph divides by units_per_EM, so a face with zero is refused here.
    if (!FT_IS_SCALABLE(face_) || face_->units_per_EM == 0) {
        FT_Done_Face(face_);
        face_ = nullptr;
        return false;
    }
    return true;
}

bool FontFace::hasCharacter(uint32_t unicode) const
{
    return face_ != nullptr && FT_Get_Char_Index(face_, unicode) != 0;
}

bool FontFace::loadGlyph(unsigned char code, GlyphShape& shape) const
{
    shape = GlyphShape{};
    if (face_ == nullptr) return false;
    // Index 0, the face's missing-glyph shape, stands in for characters it lacks.
    const FT_UInt index = FT_Get_Char_Index(face_, windows1252ToUnicode(code));
    // Unscaled loading gives coordinates in font units, so no character size has to be set first.
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    const FT_GlyphSlot slot = face_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;

    const int unitsPerEm = face_->units_per_EM;
    shape.outline = flattenOutline(slot->outline, unitsPerEm);

    GlyphMetricsFloat& m = shape.metrics;
    m.gmfCellIncX = static_cast<float>(slot->metrics.horiAdvance) / static_cast<float>(unitsPerEm);
    m.gmfCellIncY = 0.0f;
    // The bounds start at the first point; starting from 0 would stretch the box to the origin. A
    // glyph without contours keeps a zero box but still has its advance.
    bool first = true;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const auto& contour : shape.outline.contours) {
        for (const GlyphPoint& p : contour) {
            minX = first ? p.x : std::min(minX, p.x);
            maxX = first ? p.x : std::max(maxX, p.x);
            minY = first ? p.y : std::min(minY, p.y);
            maxY = first ? p.y : std::max(maxY, p.y);
            first = false;
        }
    }
    // The black box as drawn, with its upper-left corner as the origin point.
    m.gmfBlackBoxX = maxX - minX;
    m.gmfBlackBoxY = maxY - minY;
    m.gmfptGlyphOrigin = {minX, maxY};
    return true;
}

const char* FontFace::familyName() const
{
    return face_ != nullptr && face_->family_name != nullptr ? face_->family_name : "";
}

}  // namespace timeline
