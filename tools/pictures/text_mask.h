#pragma once

#include <string>

#include "canvas.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// The FreeType library instance; owns it for the generator's run.
class FreeTypeLibrary {
public:
    FreeTypeLibrary();
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    bool ok() const { return library_ != nullptr; }
    FT_LibraryRec_* get() const { return library_; }

private:
    FT_LibraryRec_* library_ = nullptr;
};

// One typeface opened from a file; owns the FreeType face.
class FontFace {
public:
    FontFace(const FreeTypeLibrary& library, const std::string& path);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    bool ok() const { return face_ != nullptr; }
    FT_FaceRec_* get() const { return face_; }

private:
    FT_FaceRec_* face_ = nullptr;
};

struct TextStyle {
    float pixelSize = 100;   // FreeType pixel size (em height)
    float embolden = 0;      // outline growth in pixels, added to each advance
    float tracking = 0;      // extra space between letters in pixels
};

// A line of text as anti-aliased coverage (0..1), cropped to its ink and a
// margin of `margin` pixels on every side. Empty plane on failure.
Plane renderTextLine(const FontFace& font, const char* text, const TextStyle& style, int margin);

// Puts the coverage into a larger plane with its centre at (cx, cy), taking
// the maximum where both have ink.
void placeCentred(Plane& target, const Plane& text, int cx, int cy);
