// Sound files of any content along the soundtrack's file-stream path: the
// sound file library's decoder behind StreamSource (any rate, channel count
// and length a header claims), then a channel of an offline engine at the
// program's 44100 Hz: played, slid in rate and faded as the demo does.
// Everything read must be a finite sample in range, the decoded length must
// be what reading gives and within what the file's size allows, a looping source must wrap, and the engine's
// position must stay inside the sound.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/sound_source.h"
#include "audio/stream_source.h"
#include "fuzz/scratch_file.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "stream source fuzz: %s\n", what);
    std::abort();
}

void checkFrames(const std::vector<float>& stereo, size_t frames)
{
    for (size_t i = 0; i < frames * 2; ++i) {
        float s = stereo[i];
        if (!std::isfinite(s) || s < -1.0f || s >= 1.0f) fail("a sample out of range");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScratchFile scratch("stream_source_fuzz", data, size);
    if (!scratch.written) return 0;
    const std::string& path = scratch.path;

    // The source alone: read to the end in uneven pieces, then once more
    // after a rewind, and past the end of a looping one.
    for (bool loop : {false, true}) {
        std::unique_ptr<audio::SoundSource> source = audio::openStreamSource(path.c_str(), loop);
        if (!source) return 0;   // not a sound file, or no frames in it
        if (source->rate() == 0) fail("rate 0");
        const uint64_t length = source->lengthFrames();
        if (length == 0 || length == audio::unknownLength) fail("no length");
        if (length > audio::decodedFrameLimit(size)) fail("more frames than the file may decode to");
        std::vector<float> stereo(2 * 1031);
        uint64_t total = 0;
        for (size_t piece = 1;; piece = piece % 1031 + 97) {
            size_t got = source->read(stereo.data(), piece);
            if (got > piece) fail("more frames than asked for");
            checkFrames(stereo, got);
            total += got;
            if (loop ? total >= length + 5 : got < piece) break;
        }
        if (!loop && total != length) fail("the length is not what reading gives");
        if (!loop && source->read(stereo.data(), 7) != 0) fail("frames after the end");
        source->rewind();
        if (source->read(stereo.data(), 1) != 1) fail("no first frame after a rewind");
    }

    // A channel of an offline engine, as the soundtrack plays: its rate slid
    // down while it fades out.
    audio::AudioEngine engine;
    if (!engine.init(audio::Output::offline, 44100)) fail("no offline engine");
    uint32_t channel = engine.openFileStream(path.c_str(), 0);
    if (channel == 0) fail("the engine cannot open what the source could");
    const uint64_t lengthBytes = engine.lengthBytes(channel);
    if (!engine.play(channel, true)) fail("cannot play");
    std::vector<float> mixed(2 * 4096);
    for (int block = 0; block < 4; ++block) {
        if (block == 1) engine.slideAttribute(channel, audio::Attribute::frequency, 1000.0f, 50);
        if (block == 2) engine.slideAttribute(channel, audio::Attribute::volume, -1.0f, 20);
        size_t got = engine.render(mixed.data(), 4096);
        if (got != 4096) fail("the offline engine rendered short");
        for (float s : mixed)
            if (!std::isfinite(s)) fail("a mixed sample not finite");
        uint64_t at = engine.positionBytes(channel);
        if (at != audio::noPosition && at > lengthBytes) fail("position past the end");
    }
    engine.shutdown();
    return 0;
}
