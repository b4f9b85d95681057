// Judges a frame that the browser build drew against the Linux capture's
// frame of the same moment, in the terms of the picture comparison
// (capture/picture_compare.h): both reduced 4 times, as the picture tests
// compare whole frames, within its tolerance; at full size, a mean
// difference of at most 3 levels, which is what a blur lost or added moves
// (a reduced frame averages it away); and nearer the capture's frame of its
// own moment than those of the other moments given (other scenes), by at
// least half: its mean difference to its own is less than half of that to
// any other.
//
// The full-size bound: chromium's WebGL 2 on SwiftShader against llvmpipe
// gives 0.04 (title), 0.22 (models), 1.41 (the board's depth of field),
// 1.70 (letters), 1.64 (sparks); the browser build without its depth of
// field gives 5.60, 4.14 and 4.79 on the last three.
//   invite_web_frame_check WEB.png OWN.png [OTHER.png...]
// Prints the figures, writes the difference picture (4 times brighter, full
// size) as WEB.png's name with ".diff.png", and exits 0 when the frame
// matches, 1 when it does not, 2 when a picture cannot be read.
#include <cstdio>
#include <string>

#include "capture/frame_pixels.h"
#include "capture/picture_compare.h"
#include "png/png_file.h"

namespace {

constexpr int32_t reduction = 4;
constexpr double fullSizeMeanDifference = 3.0;

bool readRgb(const char* path, png::Picture& picture)
{
    std::string error;
    if (!png::readPng(path, picture, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    if (picture.channels == 4) picture = capture::dropAlpha(picture);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WEB.png OWN.png [OTHER.png...]\n", argv[0]);
        return 2;
    }
    png::Picture web, own;
    if (!readRgb(argv[1], web) || !readRgb(argv[2], own)) return 2;
    if (web.width != own.width || web.height != own.height) {
        std::printf("the browser's frame is %d x %d, the capture's %d x %d\n", web.width, web.height, own.width,
                    own.height);
        return 1;
    }
    if (web.width % reduction != 0 || web.height % reduction != 0) {
        std::printf("a %d x %d frame cannot be reduced %d times\n", web.width, web.height, reduction);
        return 1;
    }
    std::string error;
    const std::string diffPath = std::string(argv[1]) + ".diff.png";
    if (!png::writePng(diffPath.c_str(), capture::differencePicture(web, own), 6, error))
        std::fprintf(stderr, "%s\n", error.c_str());

    const png::Picture small = capture::downsample(web, reduction);
    const capture::PictureTolerance tolerance;
    const capture::PictureDifference d = capture::comparePictures(small, capture::downsample(own, reduction), tolerance.threshold);
    const bool within = capture::withinTolerance(d, tolerance);
    std::printf("against its own moment: largest %d, mean %.3f, off %.4f, mean shift %+.3f %+.3f %+.3f "
                "(levels %.1f %.1f %.1f), histogram %.4f: %s\n",
                d.largest, d.mean, d.fractionOff, d.meanShift[0], d.meanShift[1], d.meanShift[2], d.meanLevel[0],
                d.meanLevel[1], d.meanLevel[2], d.histogramShift, within ? "within the tolerance" : "OUTSIDE the tolerance");

    const capture::PictureDifference full = capture::comparePictures(web, own, tolerance.threshold);
    const bool sharpAsOwn = full.mean <= fullSizeMeanDifference;
    std::printf("at full size: largest %d, mean %.3f, off %.4f: %s\n", full.largest, full.mean, full.fractionOff,
                sharpAsOwn ? "within the tolerance" : "OUTSIDE the tolerance (mean above 3)");

    bool nearest = true;
    for (int i = 3; i < argc; ++i) {
        png::Picture other;
        if (!readRgb(argv[i], other)) return 2;
        if (other.width != web.width || other.height != web.height) {
            std::printf("%s is %d x %d, not the frame's size\n", argv[i], other.width, other.height);
            return 2;
        }
        const capture::PictureDifference o = capture::comparePictures(small, capture::downsample(other, reduction), tolerance.threshold);
        const bool farther = d.mean * 2 < o.mean;
        std::printf("against %s: mean %.3f%s\n", argv[i], o.mean, farther ? "" : ": NOT twice as far as its own");
        nearest = nearest && farther;
    }
    return within && sharpAsOwn && nearest ? 0 : 1;
}
