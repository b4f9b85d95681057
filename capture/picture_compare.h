#pragma once

#include <cstdint>

#include "png/png_file.h"

namespace capture {

// How far a rendered frame is from a reference picture, over the colour
// channels (alpha is ignored).
struct PictureDifference {
    bool sameSize = false;
    int32_t largest = 0;         // the largest channel difference, 0 to 255
    double mean = 0;             // mean of each pixel's largest channel difference
    double fractionOff = 1;      // share of pixels whose largest difference exceeds the threshold

    // The whole picture's level and colour, which an even shift of every
    // pixel moves although no single pixel goes far.
    double meanShift[3] = {255, 255, 255};  // mean of a minus mean of b, per channel (R, G, B), in levels
    double meanLevel[3] = {0, 0, 0};        // the mean of both pictures' means, per channel
    double histogramShift = 1;   // share of the pixels that sit in another coarse bin (8 bins of
                                 // 32 levels), the largest over the three channels: the mix of
                                 // dark, middle and light, which a mean can keep while it changes
};

// A frame matches when few of its pixels are off by much, and its level and
// colour as a whole are the reference's. The threshold absorbs the
// rasteriser's rounding and filtering (a few levels at edges and in blurs);
// the fraction absorbs an edge landing one pixel over. A moved model, a
// missing effect or a wrong colour changes far more pixels by far more. A
// brightness change is a share of the level, so the bound on each channel's
// mean shift grows with that channel's level: meanShift levels plus meanShare
// of the level.
//
// The level bounds were measured on every quarter second of the demo (frames
// 4 times reduced, and parts at full size) between Mesa's two software
// rasterisers, llvmpipe and softpipe: their largest difference (a whole-frame
// shift of 1.08 levels, 1.9 levels on a 128 x 64 part full of lit letters,
// histogram 0.077) lies inside them, and llvmpipe's thread counts and
// repeated runs give the same pixels. A frame 5 % brighter or darker lies
// outside them wherever its mean level is above 29 of 255. The histogram's
// bound also lets through noise of 12 levels on every pixel, which moves a
// fifth of the pixels across a bin edge.
struct PictureTolerance {
    int32_t threshold = 40;
    double fraction = 0.01;
    double meanShift = 1.0;
    double meanShare = 0.015;
    double histogramShift = 0.3;
    // A bound on the mean difference: what a blur lost or added does to a
    // picture at full size, moving every pixel of a texture a little and
    // none far. Unbounded here: a reduced frame averages that change away,
    // and noise of 12 levels on every pixel must pass.
    double meanDifference = 255;
};

PictureDifference comparePictures(const png::Picture& a, const png::Picture& b, int32_t threshold);
bool withinTolerance(const PictureDifference& d, const PictureTolerance& tolerance);

// |a - b| per channel, brightened four times, opaque RGB: a picture to look
// at when a comparison fails.
png::Picture differencePicture(const png::Picture& a, const png::Picture& b);

}  // namespace capture
