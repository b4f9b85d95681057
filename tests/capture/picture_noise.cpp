// Measures how far two renderings of the same frames lie apart, in the terms
// of the picture comparison: the figures from which its tolerance is chosen.
//   invite_picture_noise REDUCTION FOLDER_A FOLDER_B [GAIN_PERCENT]
// compares every frame_NNNNNN.png of FOLDER_A with the same name in FOLDER_B
// (both as invite-capture writes them), each reduced REDUCTION times, and
// prints one line per frame, the largest figures over all of them and how
// many frames the default tolerance lets pass. With GAIN_PERCENT, FOLDER_B's
// frames are first made that much brighter (negative: darker), every channel
// scaled and rounded: how a shift of the whole level shows in the figures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture/frame_pixels.h"
#include "capture/picture_compare.h"
#include "png/png_file.h"

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s REDUCTION FOLDER_A FOLDER_B [GAIN_PERCENT]\n", argv[0]);
        return 2;
    }
    const int32_t reduction = std::atoi(argv[1]);
    const int32_t threshold = capture::PictureTolerance{}.threshold;
    capture::PictureDifference worst;
    worst.fractionOff = 0;
    worst.histogramShift = 0;
    for (double& s : worst.meanShift) s = 0;
    const double gain = argc == 5 ? 1.0 + std::atof(argv[4]) / 100.0 : 1.0;
    int frames = 0, passed = 0;
    for (int n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", n);
        png::Picture a, b;
        std::string error;
        if (!png::readPng((std::string(argv[2]) + name).c_str(), a, error)) break;
        if (!png::readPng((std::string(argv[3]) + name).c_str(), b, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (uint8_t& v : b.pixels) v = static_cast<uint8_t>(std::clamp(std::lround(v * gain), 0L, 255L));
        a = capture::downsample(capture::dropAlpha(a), reduction);
        b = capture::downsample(capture::dropAlpha(b), reduction);
        const capture::PictureDifference d = capture::comparePictures(a, b, threshold);
        std::printf("%s largest %3d mean %.3f off %.4f meanShift %+.3f %+.3f %+.3f histogram %.4f\n",
                    name + 1, d.largest, d.mean, d.fractionOff, d.meanShift[0], d.meanShift[1], d.meanShift[2],
                    d.histogramShift);
        worst.largest = std::max(worst.largest, d.largest);
        worst.mean = std::max(worst.mean, d.mean);
        worst.fractionOff = std::max(worst.fractionOff, d.fractionOff);
        for (int c = 0; c < 3; ++c) worst.meanShift[c] = std::max(worst.meanShift[c], std::fabs(d.meanShift[c]));
        worst.histogramShift = std::max(worst.histogramShift, d.histogramShift);
        ++frames;
        passed += capture::withinTolerance(d, capture::PictureTolerance{});
    }
    std::printf("largest over %d frames: largest %d mean %.3f off %.4f |meanShift| %.3f %.3f %.3f histogram %.4f; "
                "%d pass\n",
                frames, worst.largest, worst.mean, worst.fractionOff, worst.meanShift[0], worst.meanShift[1],
                worst.meanShift[2], worst.histogramShift, passed);
    return frames > 0 ? 0 : 1;
}
