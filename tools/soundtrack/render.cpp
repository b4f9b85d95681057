// Renders a module to a 44.1 kHz stereo WAV file, once through (no loop),
// or for the given number of seconds (looping). A listening and measuring
// aid: invite_soundtrack_render <module> <output.wav> [seconds]
#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <module> <output.wav> [seconds]\n", argv[0]);
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    if (!f) return 1;
    std::vector<char> bytes;
    // c is an int so that EOF stays distinct from a byte of 0xff.
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<char>(c));
    std::fclose(f);
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    if (!mod) return 1;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 0;
    // -1 repeats the module without end, so the frame limit below is what stops the loop. Without
    // a time the module plays once and then returns no frames.
    if (seconds > 0) openmpt_module_set_repeat_count(mod, -1);
    std::printf("duration %.3f s\n", openmpt_module_get_duration_seconds(mod));
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(argv[2], SFM_WRITE, &info);
    if (!out) return 1;
    std::vector<int16_t> buffer(2 * 1024);
    long total = 0;
    // -1 stands for no limit; 2.5 seconds make 110250 frames.
    const long limit = seconds > 0 ? static_cast<long>(seconds * 44100) : -1;
    for (;;) {
        size_t frames = 1024;
        // Trims the last block to the limit: of 110250 frames, 107 full blocks leave 682, and the
        // round after that asks for 0 and ends.
        if (limit >= 0 && total + static_cast<long>(frames) > limit) frames = static_cast<size_t>(limit - total);
        if (frames == 0) break;
        const size_t got = openmpt_module_read_interleaved_stereo(mod, 44100, frames, buffer.data());
        if (got == 0) break;
        sf_writef_short(out, buffer.data(), static_cast<sf_count_t>(got));
        total += static_cast<long>(got);
    }
    // Closing completes the WAV header with the final length, so it has to follow the last write.
    sf_close(out);
    openmpt_module_destroy(mod);
    return 0;
}
