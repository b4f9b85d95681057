/*
 * Turns a module in memory into the bytes of an Extended Module file and saves them. encodeXm
 * writes the song header and order table, then passes the patterns and instruments to their
 * helpers, which append to the same buffer. Fields are found by position, so the order and width
 * of the writes must not change. Callers must pass values that fit their fields, as wider ones
 * lose their high bits.
 */
#include "xm_writer.h"

#include <algorithm>
#include <cstdio>

namespace {

// Multi-byte values go out low byte first on any host: u16(0x0104) appends 04 01.
struct Bytes {
    std::vector<uint8_t> out;
    void u8(unsigned v) { out.push_back(static_cast<uint8_t>(v)); }
    void u16(unsigned v) { u8(v & 0xff), u8(v >> 8 & 0xff); }
    void u32(uint32_t v) { u16(v & 0xffff), u16(v >> 16); }
    void text(const std::string& s, size_t size, char pad = 0)
    {
        for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(i < s.size() ? s[i] : pad));
    }
    void zeros(size_t n) { out.insert(out.end(), n, 0); }
};

void pattern(Bytes& b, const XmPattern& p, int channels)
{
    Bytes data;
    for (int r = 0; r < p.rows; ++r) {
        for (int c = 0; c < channels; ++c) {
            const XmCell& cell = p.cells[static_cast<size_t>(r * channels + c)];
            // Bit 7 marks a packed cell and the low bits tell which fields follow; an absent field
            // reads as zero. Note 49 with instrument 1 alone packs to 83 31 01, an empty cell to
            // 80.
            unsigned mask = 0x80;
            if (cell.note) mask |= 1;
            if (cell.instrument) mask |= 2;
            if (cell.volume) mask |= 4;
            if (cell.effect) mask |= 8;
            if (cell.param) mask |= 16;
            data.u8(mask);
            if (cell.note) data.u8(cell.note);
            if (cell.instrument) data.u8(cell.instrument);
            if (cell.volume) data.u8(cell.volume);
            if (cell.effect) data.u8(cell.effect);
            if (cell.param) data.u8(cell.param);
        }
    }
    b.u32(9);
    b.u8(0);
    b.u16(static_cast<unsigned>(p.rows));
    b.u16(static_cast<unsigned>(data.out.size()));
    b.out.insert(b.out.end(), data.out.begin(), data.out.end());
}

void instrument(Bytes& b, const XmInstrument& ins)
{
    // Header size, counting this field and running through the 22 zeros after the fadeout.
    b.u32(263);
    b.text(ins.name, 22);
    b.u8(0);
    b.u16(1);
    b.u32(40);
    b.zeros(96);   // every note plays sample 0
    for (size_t i = 0; i < 12; ++i) {
        const XmEnvelopePoint p = i < ins.volumeEnvelope.size() ? ins.volumeEnvelope[i] : XmEnvelopePoint{};
        b.u16(p.tick);
        b.u16(p.value);
    }
    b.zeros(48);   // no panning envelope
    b.u8(static_cast<unsigned>(ins.volumeEnvelope.size()));
    b.u8(0);
    // No sustain is stored as 0, the same as point 0; bit 1 of the type byte below tells them
    // apart.
    b.u8(ins.sustainPoint < 0 ? 0u : static_cast<unsigned>(ins.sustainPoint));
    b.u8(0), b.u8(0);   // volume loop
    b.u8(0), b.u8(0), b.u8(0);
    unsigned type = ins.volumeEnvelope.empty() ? 0u : 1u;
    if (type && ins.sustainPoint >= 0) type |= 2;
    b.u8(type);
    b.u8(0);
    b.u8(ins.vibratoType), b.u8(ins.vibratoSweep), b.u8(ins.vibratoDepth), b.u8(ins.vibratoRate);
    b.u16(ins.fadeout);
    b.zeros(22);

    const XmSample& s = ins.sample;
    // Lengths are in bytes, two per 16-bit frame.
    b.u32(static_cast<uint32_t>(s.data.size() * 2));
    b.u32(s.loopStart * 2);
    b.u32(s.loopLength * 2);
    b.u8(s.volume);
    b.u8(static_cast<uint8_t>(s.finetune));
    b.u8((s.loopLength ? 1u : 0u) | 16u);
    b.u8(s.panning);
    b.u8(static_cast<uint8_t>(s.relativeNote));
    b.u8(0);
    b.text(ins.name, 22);
    // Samples are stored as differences modulo 65536, so a large jump still decodes: 30000 to
    // -30000 is written as 5536.
    int16_t previous = 0;
    for (int16_t v : s.data) {
        b.u16(static_cast<uint16_t>(static_cast<uint16_t>(v) - static_cast<uint16_t>(previous)));
        previous = v;
    }
}

}  // namespace

std::vector<uint8_t> encodeXm(const XmModule& m)
{
    Bytes b;
    b.text("Extended Module: ", 17);
    b.text(m.name, 20);
    b.u8(0x1a);
    b.text("invite soundtrack", 20);
    b.u16(0x0104);
    // Header size from this field on: 4 + 8 * 2 + 256.
    b.u32(276);
    b.u16(static_cast<unsigned>(m.orders.size()));
    b.u16(static_cast<unsigned>(m.restart));
    b.u16(static_cast<unsigned>(m.channels));
    b.u16(static_cast<unsigned>(m.patterns.size()));
    b.u16(static_cast<unsigned>(m.instruments.size()));
    b.u16(1);   // linear frequency table
    b.u16(static_cast<unsigned>(m.speed));
    b.u16(static_cast<unsigned>(m.bpm));
    for (size_t i = 0; i < 256; ++i) b.u8(i < m.orders.size() ? m.orders[i] : 0);
    for (const XmPattern& p : m.patterns) pattern(b, p, m.channels);
    for (const XmInstrument& ins : m.instruments) instrument(b, ins);
    return b.out;
}

bool writeXm(const std::string& path, const XmModule& module)
{
    const std::vector<uint8_t> bytes = encodeXm(module);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first so that it happens even after a short write; it can also report a failed
    // flush.
    return std::fclose(f) == 0 && ok;
}
