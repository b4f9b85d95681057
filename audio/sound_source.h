#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace audio {

// A length or position that is not known (all bits set).
constexpr uint64_t unknownLength = ~uint64_t{0};

// The decoded sound of one channel, read forward in stereo float frames at
// the sound's own rate. A looping source wraps to its start by itself, so a
// reader only ever sees one endless run of frames.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    // Frames per second of the decoded sound.
    virtual uint32_t rate() const = 0;
    // Frames in one pass of the sound, or unknownLength.
    virtual uint64_t lengthFrames() const = 0;
    // Writes up to frames interleaved left/right frames; fewer only at the
    // end of a sound that does not loop (0 once it has ended).
    virtual size_t read(float* stereo, size_t frames) = 0;
    // Back to the first frame.
    virtual void rewind() = 0;
    // Where a looping source goes on from when it reaches its end. The
    // frames before it are an opening heard once; positions count passes of
    // the loop from the start (the position modulo the loop's length), as
    // the position of a song that comes round to its start would.
    virtual uint64_t loopStartFrame() const { return 0; }
    // Moves on by up to frames exactly as read would, without the frames;
    // returns how many it passed. A source that cannot do better than
    // reading them returns 0 having passed none, and the caller reads.
    virtual size_t skip(size_t frames)
    {
        static_cast<void>(frames);
        return 0;
    }
    // A sound decoded as it plays: decodes up to frames more ahead of what
    // has been read; false once the whole is decoded (at once for a source
    // decoded when it was opened, or rendered as it is read).
    virtual bool decodeAhead(size_t frames)
    {
        static_cast<void>(frames);
        return false;
    }
};

struct ModuleOptions {
    uint32_t rate = 44100;
    bool loop = false;         // play on from the song's restart point
    bool rampVolume = false;   // soften every volume change inside the song
    bool prescan = false;      // measure the length of one pass up front
};

// The decoders each system has; null when the file is missing, unreadable,
// empty or not of a kind the system plays.
//   linux/: sound files through libsndfile (WAV, FLAC, Ogg Vorbis, Opus, MP3;
//     sound_file_source.cpp) and tracker modules through libopenmpt
//     (module_source.cpp).
//   win32/sound_sources.cpp: Ogg Vorbis and WAV through our own reader
//     (vorbis_wav_reader.h); no module player is built, so openModuleSource
//     always gives null and the soundtrack ships rendered as Ogg Vorbis.
// Each reads its file through readSoundFile (audio/file_bytes.h), so what a
// file costs is bounded by the soundtrack's limit, and gives null, never an
// abort, when memory runs out.
// A sound file, decoded whole when it is opened.
std::unique_ptr<SoundSource> openStreamSource(const char* path, bool loop);
// A tracker module, rendered on demand at options.rate.
std::unique_ptr<SoundSource> openModuleSource(const char* path, const ModuleOptions& options);
// The same from the file's bytes, read beforehand. These may throw
// std::bad_alloc when memory runs out.
std::unique_ptr<SoundSource> decodeStreamSource(const unsigned char* bytes, size_t size, bool loop);
std::unique_ptr<SoundSource> decodeModuleSource(const unsigned char* bytes, size_t size, const ModuleOptions& options);

}  // namespace audio
