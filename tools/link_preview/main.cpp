// Puts a picture in the middle of a black one of the size given, its own
// size kept: a letterbox (bars above and below) or a pillarbox (at the
// sides). The web page's preview image is the capture's 2:1 frame so boxed
// into the 1200 x 630 that link previews show.
//   invite_letterbox IN.png OUT.png WxH
#include <cstdio>
#include <string>

#include "png/png_file.h"

int main(int argc, char** argv)
{
    int width = 0, height = 0;
    char rest = 0;
    if (argc != 4 || std::sscanf(argv[3], "%dx%d%c", &width, &height, &rest) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: invite_letterbox IN.png OUT.png WxH\n");
        return 2;
    }
    png::Picture in;
    std::string error;
    if (!png::readPng(argv[1], in, error)) {
        std::fprintf(stderr, "invite_letterbox: %s\n", error.c_str());
        return 1;
    }
    if (in.width > width || in.height > height) {
        std::fprintf(stderr, "invite_letterbox: %s is %dx%d, larger than %dx%d\n", argv[1], in.width, in.height, width,
                     height);
        return 1;
    }
    png::Picture out;
    out.width = width;
    out.height = height;
    out.channels = 3;
    out.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    const int left = (width - in.width) / 2, top = (height - in.height) / 2;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const uint8_t* from = &in.pixels[(static_cast<size_t>(y) * static_cast<size_t>(in.width) + static_cast<size_t>(x)) *
                                             static_cast<size_t>(in.channels)];
            uint8_t* to = &out.pixels[(static_cast<size_t>(y + top) * static_cast<size_t>(width) + static_cast<size_t>(x + left)) * 3];
            to[0] = from[0];
            to[1] = from[in.channels >= 3 ? 1 : 0];
            to[2] = from[in.channels >= 3 ? 2 : 0];
        }
    }
    if (!png::writePng(argv[2], out, 9, error)) {
        std::fprintf(stderr, "invite_letterbox: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
