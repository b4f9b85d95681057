#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The parts of an Extended Module that the soundtrack uses: linear
// frequencies, one sample per instrument, volume envelopes, auto-vibrato.

struct XmCell {
    uint8_t note = 0;         // 1..96 (1 = C-0), 97 = key off, 0 = none
    uint8_t instrument = 0;   // 1-based, 0 = none
    uint8_t volume = 0;       // volume column byte (0x10..0x50 sets 0..64), 0 = none
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct XmPattern {
    int rows = 64;
    std::vector<XmCell> cells;   // rows * channels, row-major
};

struct XmEnvelopePoint {
    uint16_t tick = 0;
    uint16_t value = 0;   // 0..64
};

struct XmSample {
    std::vector<int16_t> data;   // 16-bit signed
    uint32_t loopStart = 0;      // in sample frames
    uint32_t loopLength = 0;     // 0: no loop
    uint8_t volume = 64;
    int8_t finetune = 0;
    int8_t relativeNote = 0;
    uint8_t panning = 128;
};

struct XmInstrument {
    std::string name;
    XmSample sample;
    std::vector<XmEnvelopePoint> volumeEnvelope;   // empty: none
    int sustainPoint = -1;                         // -1: none
    uint16_t fadeout = 0;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

struct XmModule {
    std::string name;
    int channels = 8;
    int speed = 3;   // ticks per row
    int bpm = 150;   // a tick lasts 2.5 / bpm seconds
    int restart = 0; // order position the song loops back to
    std::vector<uint8_t> orders;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

std::vector<uint8_t> encodeXm(const XmModule& module);
bool writeXm(const std::string& path, const XmModule& module);
