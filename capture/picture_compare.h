#pragma once

#include <cstdint>

#include "png/png_file.h"

// How far a rendered frame is from a reference picture, over the colour
// channels (alpha is ignored).
struct PictureDifference {
    bool sameSize = false;
    int32_t largest = 0;         // the largest channel difference, 0 to 255
    double mean = 0;             // mean of each pixel's largest channel difference
    double fractionOff = 1;      // share of pixels whose largest difference exceeds the threshold
};

// A frame matches when few of its pixels are off by much. The threshold
// absorbs the rasteriser's rounding and filtering (a few levels at edges and
// in blurs); the fraction absorbs an edge landing one pixel over. A moved
// model, a missing effect or a wrong colour changes far more pixels by far
// more.
struct PictureTolerance {
    int32_t threshold = 40;
    double fraction = 0.01;
};

PictureDifference comparePictures(const Picture& a, const Picture& b, int32_t threshold);
bool withinTolerance(const PictureDifference& d, const PictureTolerance& tolerance);

// |a - b| per channel, brightened four times, opaque RGB: a picture to look
// at when a comparison fails.
Picture differencePicture(const Picture& a, const Picture& b);
