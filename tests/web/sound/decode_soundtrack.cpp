// Decodes a soundtrack as the Windows and the browser builds do (our Ogg
// Vorbis and WAV reader) and writes it as a 16-bit stereo WAV file, which the
// Linux capture then plays sample for sample: the native reference for the
// browser's sound. Usage: decode_soundtrack IN OUT.wav
#include <cstdio>

#include "audio/vorbis_wav_reader.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: decode_soundtrack IN OUT.wav\n");
        return 2;
    }
    audio::DecodedSound sound;
    if (!audio::readVorbisOrWav(argv[1], sound)) {
        std::fprintf(stderr, "decode_soundtrack: %s does not decode\n", argv[1]);
        return 1;
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 1;
    const unsigned bytes = static_cast<unsigned>(sound.stereo.size() * 2);
    auto word = [&](unsigned v, int n) {
        for (int i = 0; i < n; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), out);
    };
    std::fputs("RIFF", out);
    word(36 + bytes, 4);
    std::fputs("WAVEfmt ", out);
    word(16, 4);
    word(1, 2);
    word(2, 2);
    word(sound.rate, 4);
    word(sound.rate * 4, 4);
    word(4, 2);
    word(16, 2);
    std::fputs("data", out);
    word(bytes, 4);
    for (int16_t s : sound.stereo) word(static_cast<uint16_t>(s), 2);
    return std::fclose(out) == 0 ? 0 : 1;
}
