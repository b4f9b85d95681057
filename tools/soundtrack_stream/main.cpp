// Renders the soundtrack module through the program's own audio engine,
// offline, to a 44.1 kHz 16-bit stereo WAV file, as the program plays it.
// The Windows build ships it encoded as Ogg Vorbis, since no module player
// is built for Windows.
//
// The song loops to its very start, but its second pass does not sound like
// its first at once: the notes of the closing turnaround ring on into it.
// One pass looped as it stands would cut them off at every round. So the
// file holds the first pass and, after it, the second pass's opening up to
// where the passes sound alike again (about six seconds); a looping play
// goes back to that frame (the LOOPSTART comment of the Ogg stream) and so
// plays what the module plays, round after round. Positions are counted
// modulo one pass, so the clock comes round with the song's.
//   invite_soundtrack_stream <module> <output.wav> <output.ffmetadata>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "audio/audio_engine.h"

namespace {

constexpr uint32_t rate = 44100;
// As the program loads the module (audio/music_track.cpp).
constexpr uint32_t moduleFlags = audio::flag::loop | audio::flag::rampVolume | audio::flag::prescan;
// Frames that differ by no more than this many 16-bit steps sound alike.
constexpr int alikeSteps = 2;
// Two passes of 16-bit stereo in memory, and a WAV file under 4 GiB.
constexpr uint64_t maxPassFrames = uint64_t{1} << 28;

void put16(std::FILE* f, uint32_t v)
{
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void put32(std::FILE* f, uint32_t v)
{
    put16(f, v & 0xFFFF);
    put16(f, v >> 16);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <module> <output.wav> <output.ffmetadata>\n", argv[0]);
        return 2;
    }
    audio::AudioEngine engine;
    if (!engine.init(audio::Output::offline, rate)) return 1;
    const uint32_t channel = engine.loadModule(argv[1], moduleFlags, 0);
    const uint64_t lengthBytes = engine.lengthBytes(channel);
    if (channel == 0 || lengthBytes == audio::noPosition || lengthBytes == 0) {
        std::fprintf(stderr, "%s: cannot load %s as a module of known length\n", argv[0], argv[1]);
        return 1;
    }
    const uint64_t pass = lengthBytes / audio::bytesPerFrame;
    if (pass > maxPassFrames) {
        std::fprintf(stderr, "%s: %s is too long\n", argv[0], argv[1]);
        return 1;
    }
    engine.play(channel, false);
    // Two passes; the second differs from the first up to its last frame
    // that is not the same to within rounding.
    std::vector<int16_t> sound(static_cast<size_t>(pass) * 4);
    engine.render(sound.data(), static_cast<size_t>(pass) * 2);
    uint64_t loopStart = 0;
    for (uint64_t f = 0; f < pass; ++f)
        for (size_t side = 0; side < 2; ++side) {
            const int first = sound[static_cast<size_t>(f) * 2 + side];
            const int second = sound[static_cast<size_t>(pass + f) * 2 + side];
            if (std::abs(first - second) > alikeSteps) loopStart = f + 1;
        }
    const uint64_t frames = pass + loopStart;

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    const auto dataBytes = static_cast<uint32_t>(frames * audio::bytesPerFrame);
    std::fwrite("RIFF", 1, 4, out);
    put32(out, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, out);
    put32(out, 16);
    put16(out, 1);   // PCM
    put16(out, 2);
    put32(out, rate);
    put32(out, rate * 4);
    put16(out, 4);
    put16(out, 16);
    std::fwrite("data", 1, 4, out);
    put32(out, dataBytes);
    std::vector<unsigned char> bytes(static_cast<size_t>(frames) * 4);
    for (size_t i = 0; i < static_cast<size_t>(frames) * 2; ++i) {
        const auto u = static_cast<uint16_t>(sound[i]);
        bytes[i * 2] = static_cast<unsigned char>(u);
        bytes[i * 2 + 1] = static_cast<unsigned char>(u >> 8);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    const bool ok = !std::ferror(out);
    if (std::fclose(out) != 0 || !ok) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    std::FILE* meta = std::fopen(argv[3], "wb");
    if (!meta || std::fprintf(meta, ";FFMETADATA1\nLOOPSTART=%llu\n", static_cast<unsigned long long>(loopStart)) < 0 ||
        std::fclose(meta) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    std::printf("one pass: %llu frames (%.3f s); the loop goes back to frame %llu (%.3f s)\n",
                static_cast<unsigned long long>(pass), static_cast<double>(pass) / rate,
                static_cast<unsigned long long>(loopStart), static_cast<double>(loopStart) / rate);
    return 0;
}
