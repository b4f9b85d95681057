// The native reference for the browser's sound, from the soundtrack's file:
//   decode_soundtrack IN OUT.wav
//     decodes it as the Windows and the browser builds do (our Ogg Vorbis and
//     WAV reader) into a 16-bit stereo WAV file, which the Linux capture then
//     plays sample for sample (its own sound file library would scale an Ogg
//     Vorbis file to its peak);
//   decode_soundtrack IN OUT.wav FROM FAREWELL
//     plays it on the audio engine offline from soundtrack frame FROM, and at
//     frame FAREWELL (counted from the start) ends it with the farewell, as
//     the capture renders the exit: the farewell begun on any frame, where
//     the capture's --end begins it on a millisecond.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/fade_out.h"
#include "audio/stream_source.h"
#include "audio/vorbis_wav_reader.h"

namespace audio {

// The engine's per-system pieces: no device (it runs offline), and the
// browser build's decoders.
std::unique_ptr<SoundDevice> openSoundDevice(uint32_t, uint32_t, std::mutex&, DeviceFill, void*) { return nullptr; }
std::unique_ptr<SoundSource> openStreamSource(const char* path, bool loop)
{
    DecodedSound sound;
    if (!readVorbisOrWav(path, sound)) return nullptr;
    return StreamSource::make(sound.rate, std::move(sound.stereo), loop, sound.loopStart);
}
std::unique_ptr<SoundSource> openModuleSource(const char*, const ModuleOptions&) { return nullptr; }

}  // namespace audio

namespace {

bool writeWav(const char* path, uint32_t rate, const std::vector<int16_t>& stereo)
{
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    const auto bytes = static_cast<unsigned>(stereo.size() * 2);
    auto word = [&](unsigned v, int n) {
        for (int i = 0; i < n; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), out);
    };
    std::fputs("RIFF", out);
    word(36 + bytes, 4);
    std::fputs("WAVEfmt ", out);
    word(16, 4);
    word(1, 2);
    word(2, 2);
    word(rate, 4);
    word(rate * 4, 4);
    word(4, 2);
    word(16, 2);
    std::fputs("data", out);
    word(bytes, 4);
    for (int16_t s : stereo) word(static_cast<uint16_t>(s), 2);
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: decode_soundtrack IN OUT.wav [FROM FAREWELL]\n");
        return 2;
    }
    if (argc == 3) {
        audio::DecodedSound sound;
        if (!audio::readVorbisOrWav(argv[1], sound)) {
            std::fprintf(stderr, "decode_soundtrack: %s does not decode\n", argv[1]);
            return 1;
        }
        return writeWav(argv[2], sound.rate, sound.stereo) ? 0 : 1;
    }
    const uint64_t from = std::strtoull(argv[3], nullptr, 10);
    const uint64_t farewell = std::strtoull(argv[4], nullptr, 10);
    constexpr uint32_t rate = 44100;
    audio::AudioEngine& engine = audio::engine();
    if (farewell < from || !engine.init(audio::Output::offline, rate)) return 1;
    const uint32_t channel = engine.addSource(audio::openStreamSource(argv[1], true), audio::flag::loop);
    if (channel == 0 || !engine.play(channel, false) || !engine.setPositionBytes(channel, from * audio::bytesPerFrame)) {
        std::fprintf(stderr, "decode_soundtrack: %s does not play\n", argv[1]);
        return 1;
    }
    std::vector<int16_t> out(static_cast<size_t>(farewell - from) * 2);
    engine.render(out.data(), farewell - from);
    audio::renderSlideDownAndFade(engine, channel, out);
    engine.shutdown();
    return writeWav(argv[2], rate, out) ? 0 : 1;
}
