#pragma once

#include <string>
#include <vector>

#include "xm_writer.h"

// The score: a text file of clips (named rows of steps for one instrument)
// and placements of them in time, read into one long grid of cells that is
// then cut into patterns. Times are rows (50 ms each at the song's tempo)
// or seconds with an "s" ("15.3s"), optionally plus rows ("15.3s+2").
struct Score {
    std::string name;
    int bpm = 150;
    int speed = 3;
    int channels = 8;
    int length = 0;    // rows
    int restart = 0;   // row the song loops back to
    std::vector<XmCell> cells;   // length * channels
};

// Reads the score; on failure returns false with "file:line: reason" in error.
bool readScore(const std::string& path, const std::vector<XmInstrument>& instruments, Score& score,
               std::string& error);

// Cuts the grid into patterns of at most 64 rows, with a pattern starting at
// the restart row, and fills in the order list and restart position.
XmModule arrangeModule(const Score& score, std::vector<XmInstrument> instruments);
