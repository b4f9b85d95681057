// Writes the soundtrack module: reads the score and renders the sound set
// into an Extended Module. invite_soundtrack_generator <score> <output>
#include <cstdio>
#include <string>

#include "chip_instruments.h"
#include "score.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <score> <output module>\n", argv[0]);
        return 2;
    }
    const std::vector<XmInstrument> instruments = makeChipInstruments();
    Score score;
    std::string error;
    if (!readScore(argv[1], instruments, score, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!writeXm(argv[2], arrangeModule(score, instruments))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
