/*
 * Turns a tracker module into a source of interleaved stereo floats, rendered as they are asked
 * for. open() loads the file and passes its bytes to decode(), which creates the library's module,
 * sets looping and ramping, and wraps it in a ModuleSource that destroys it at the end. From then
 * on the play position lives in the module: read() advances it and rewind() sets it back to the
 * start.
 */
#include "audio/linux/module_source.h"

#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "audio/file_bytes.h"

namespace audio {

namespace {

// Ramping off clicks wherever a sample starts, stops or jumps in volume;
// the library's own recommended ramp is gentle and keeps attacks crisp.
constexpr int32_t rampRecommended = -1;
constexpr int32_t rampOff = 0;

}  // namespace

std::unique_ptr<ModuleSource> ModuleSource::open(const char* path, const ModuleOptions& options)
{
    if (!path || options.rate == 0) return nullptr;
    base::DataFileBytes bytes;
    if (readSoundFile(path, bytes) != base::DataFileProblem::none) return nullptr;
    try {
        return decode(bytes.begin(), bytes.size, options);
    } catch (const std::bad_alloc&) {
        // Memory running out becomes null here, like the other failures; direct callers of
        // decode() get the exception.
        return nullptr;
    }
}

std::unique_ptr<ModuleSource> ModuleSource::decode(const unsigned char* bytes, size_t size, const ModuleOptions& options)
{
    if (!bytes || size == 0 || options.rate == 0) return nullptr;
    openmpt_module* module = openmpt_module_create_from_memory2(bytes, size, openmpt_log_func_silent,
                                                                nullptr, openmpt_error_func_ignore, nullptr, nullptr,
                                                                nullptr, nullptr);
    if (!module) return nullptr;
    // -1 repeats the song without end; 0 plays it once, after which read() comes up short.
    openmpt_module_set_repeat_count(module, options.loop ? -1 : 0);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                    options.rampVolume ? rampRecommended : rampOff);
    uint64_t length = unknownLength;
    if (options.prescan) {
        const double seconds = openmpt_module_get_duration_seconds(module);
        // 2.5 seconds at 44100 Hz make 110250 frames; a zero or non-finite duration leaves the
        // length unknown.
        if (std::isfinite(seconds) && seconds > 0.0) length = static_cast<uint64_t>(std::llround(seconds * options.rate));
    }
    return std::unique_ptr<ModuleSource>(new ModuleSource(module, options.rate, length));
}

ModuleSource::ModuleSource(openmpt_module* module, uint32_t rate, uint64_t length)
    : module_(module), rate_(rate), length_(length)
{
}

ModuleSource::~ModuleSource()
{
    openmpt_module_destroy(module_);
    module_ = nullptr;
}

size_t ModuleSource::read(float* stereo, size_t frames)
{
    size_t done = 0;
    // One call may render fewer frames than asked, so ask again for the rest. A frame is two
    // floats: after 100 frames, writing resumes at stereo + 200.
    while (done < frames) {
        size_t got = openmpt_module_read_interleaved_float_stereo(module_, static_cast<int32_t>(rate_), frames - done,
                                                                  stereo + done * 2);
        if (got == 0) break;   // the song has ended
        done += got;
    }
    return done;
}

void ModuleSource::rewind() { openmpt_module_set_position_seconds(module_, 0.0); }

std::unique_ptr<SoundSource> openModuleSource(const char* path, const ModuleOptions& options)
{
    return ModuleSource::open(path, options);
}

std::unique_ptr<SoundSource> decodeModuleSource(const unsigned char* bytes, size_t size, const ModuleOptions& options)
{
    return ModuleSource::decode(bytes, size, options);
}

}  // namespace audio
