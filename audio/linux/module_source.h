#pragma once

#include <cstdint>
#include <memory>

#include "audio/sound_source.h"

struct openmpt_module;

namespace audio {

// A tracker module (MOD, S3M, XM, IT and the other formats the module
// library plays), rendered on demand at a rate of our choosing.
class ModuleSource final : public SoundSource {
public:
    // Null when the file is missing or not a module.
    static std::unique_ptr<ModuleSource> open(const char* path, const ModuleOptions& options);
    // The same from the file's bytes; may throw std::bad_alloc.
    static std::unique_ptr<ModuleSource> decode(const unsigned char* bytes, size_t size, const ModuleOptions& options);
    ~ModuleSource() override;
    ModuleSource(const ModuleSource&) = delete;
    ModuleSource& operator=(const ModuleSource&) = delete;

    uint32_t rate() const override { return rate_; }
    // One pass, when scanned; unknownLength otherwise.
    uint64_t lengthFrames() const override { return length_; }
    size_t read(float* stereo, size_t frames) override;
    void rewind() override;

private:
    ModuleSource(openmpt_module* module, uint32_t rate, uint64_t length);

    openmpt_module* module_;
    uint32_t rate_;
    uint64_t length_;
};

}  // namespace audio
