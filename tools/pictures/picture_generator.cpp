// Paints the five pictures the program carries and writes them as a C++
// source of constant pixel words; with --png, also as PNG files to look at.
//
//   picture_generator --source OUT.cpp [--png DIR]
//                     [--display-font FILE] [--script-font FILE]

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "font_files.h"
#include "glow_art.h"
#include "logo_art.h"
#include "mirror_ball_art.h"
#include "pixel_source.h"
#include "png/png_file.h"
#include "text_mask.h"
#include "textures/builtin_pictures.h"

namespace {

// A rounded bold face for the logo and a script face for the title.
const FontRequest displayFont{"/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf", "Quicksand:bold", "Quicksand",
                              "fonts-quicksand"};
const FontRequest scriptFont{"/usr/share/fonts/opentype/dancingscript/DancingScript-Bold.otf",
                             "Dancing Script:bold", "Dancing Script", "fonts-dancingscript"};

struct Options {
    std::string source, pngFolder, displayFontFile, scriptFontFile;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        std::string* value = nullptr;
        if (std::strcmp(arg, "--source") == 0) value = &options.source;
        else if (std::strcmp(arg, "--png") == 0) value = &options.pngFolder;
        else if (std::strcmp(arg, "--display-font") == 0) value = &options.displayFontFile;
        else if (std::strcmp(arg, "--script-font") == 0) value = &options.scriptFontFile;
        if (value == nullptr || i + 1 >= argc) {
            std::fprintf(stderr, "picture generator: unexpected argument %s\n", arg);
            return false;
        }
        *value = argv[++i];
    }
    if (options.source.empty() && options.pngFolder.empty()) {
        std::fprintf(stderr, "usage: picture_generator --source OUT.cpp [--png DIR]\n");
        return false;
    }
    return true;
}

struct CarriedPicture {
    NamedPixels pixels;
    const char* pngName;
    int columns, rows;
    bool bottomRowFirst;
};

// Writes the pixel words (0xAABBGGRR) as an 8-bit RGB PNG, upright: when the
// words are stored bottom row first, the rows are turned back. The PNG shows
// exactly the bytes the program carries.
bool writeCarriedPng(const std::string& path, const CarriedPicture& p)
{
    png::Picture rgb{p.columns, p.rows, 3, {}};
    rgb.pixels.reserve(p.pixels.words.size() * 3);
    for (int y = 0; y < p.rows; ++y) {
        const int row = p.bottomRowFirst ? p.rows - 1 - y : y;
        for (int x = 0; x < p.columns; ++x) {
            const uint32_t w = p.pixels.words[size_t(row) * size_t(p.columns) + size_t(x)];
            rgb.pixels.push_back(static_cast<uint8_t>(w & 0xffu));
            rgb.pixels.push_back(static_cast<uint8_t>((w >> 8) & 0xffu));
            rgb.pixels.push_back(static_cast<uint8_t>((w >> 16) & 0xffu));
        }
    }
    std::string error;
    if (png::writePng(path.c_str(), rgb, 9, error)) return true;
    std::fprintf(stderr, "picture generator: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) return 2;
    if (options.displayFontFile.empty()) options.displayFontFile = findFontFile(displayFont);
    if (options.scriptFontFile.empty()) options.scriptFontFile = findFontFile(scriptFont);
    if (options.displayFontFile.empty() || options.scriptFontFile.empty()) return 1;

    FreeTypeLibrary library;
    FontFace display(library, options.displayFontFile);
    FontFace script(library, options.scriptFontFile);
    if (!display.ok() || !script.ok()) return 1;
    LogoPictures logos = paintLogos(display, script);
    if (logos.logo.pixels.empty() || logos.titled.pixels.empty()) {
        std::fprintf(stderr, "picture generator: the logo lettering could not be set\n");
        return 1;
    }

    // The logos show upright where texture row 0 is drawn at the bottom; the
    // mirror ball's row 0 must be its downward-facing side, which is where
    // sphere-map coordinates look for the reflection of the floor.
    std::vector<CarriedPicture> pictures;
    pictures.push_back({{"logoPixels", "logoRows * logoColumns", toPixelWords(logos.logo, true)}, "logo.png",
                        textures::logoColumns, textures::logoRows, true});
    pictures.push_back({{"logoTitledPixels", "logoRows * logoColumns", toPixelWords(logos.titled, true)},
                        "logo_titled.png", textures::logoColumns, textures::logoRows, true});
    pictures.push_back({{"vignettePixels", "vignetteRows * vignetteColumns", toPixelWords(paintVignette(), false)},
                        "vignette.png", textures::vignetteColumns, textures::vignetteRows, false});
    pictures.push_back({{"mirrorBallPixels", "mirrorBallRows * mirrorBallColumns",
                         toPixelWords(paintMirrorBall(), true)},
                        "mirror_ball.png", textures::mirrorBallColumns, textures::mirrorBallRows, true});
    pictures.push_back({{"starburstPixels", "starburstRows * starburstColumns", toPixelWords(paintStarburst(), false)},
                        "starburst.png", textures::starburstColumns, textures::starburstRows, false});

    for (const CarriedPicture& p : pictures) {
        if (p.pixels.words.size() != size_t(p.columns) * size_t(p.rows)) {
            std::fprintf(stderr, "picture generator: %s has the wrong size\n", p.pixels.name);
            return 1;
        }
    }
    if (!options.pngFolder.empty()) {
        for (const CarriedPicture& p : pictures)
            if (!writeCarriedPng(options.pngFolder + "/" + p.pngName, p)) return 1;
    }
    if (!options.source.empty()) {
        std::vector<NamedPixels> arrays;
        for (const CarriedPicture& p : pictures) arrays.push_back(p.pixels);
        if (!writePixelSource(options.source, arrays)) return 1;
    }
    return 0;
}
