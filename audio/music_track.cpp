#include "audio/music_track.h"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/fade_out.h"
#include "audio/file_bytes.h"
#include "audio/sound_source.h"
#include "base/program_records.h"
#include "platform/clock.h"

namespace audio {

namespace {

constexpr uint32_t outputRate = 44100;
constexpr uint32_t streamFlags = audio::flag::loop;
constexpr uint32_t moduleFlags = audio::flag::loop | audio::flag::rampVolume | audio::flag::prescan;
constexpr uint32_t moduleRate = 0;   // the output's

}  // namespace

OpenedSoundtrack openSoundtrack(const char* path)
{
    OpenedSoundtrack opened;
    base::DataFileBytes bytes;
    opened.problem = audio::readSoundFile(path, bytes);
    if (opened.problem != base::DataFileProblem::none) return opened;
    try {
        opened.stream = audio::decodeStreamSource(bytes.begin(), bytes.size, (streamFlags & audio::flag::loop) != 0);
        if (opened.stream) return opened;
        audio::ModuleOptions options;
        options.rate = outputRate;
        options.loop = (moduleFlags & audio::flag::loop) != 0;
        options.rampVolume = (moduleFlags & audio::flag::rampVolume) != 0;
        options.prescan = (moduleFlags & audio::flag::prescan) != 0;
        opened.module = audio::decodeModuleSource(bytes.begin(), bytes.size, options);
    } catch (const std::bad_alloc&) {
        opened.stream.reset();
        opened.module.reset();
        opened.problem = base::DataFileProblem::noMemory;
    }
    return opened;
}

void MusicTrack::play(const char* path)
{
    OpenedSoundtrack opened = openSoundtrack(path);
    play(path, opened);
}

void MusicTrack::play(const char* path, OpenedSoundtrack& opened)
{
    audio::AudioEngine& engine = audio::engine();
    // Result ignored: without a device every creation below fails and the
    // timer keeps the clock; an engine already running (offline, for a
    // capture) is used as it stands.
    engine.init(audio::Output::device, outputRate);

    // A file the reader refused is not opened again by another way; the
    // status line names it instead, and the timer keeps the clock. A
    // missing soundtrack stays as silent as it always was.
    if (opened.problem != base::DataFileProblem::none && opened.problem != base::DataFileProblem::missing) {
        channel = 0;
        std::printf("%s\n", base::dataFileStatus(opened.problem, path, base::dataFileLimit::soundtrack).c_str());
        std::fflush(stdout);
        return;
    }

    // In the order of the audio library's openings: a file stream, an
    // internet stream, a module.
    channel = opened.stream ? engine.addSource(std::move(opened.stream), streamFlags) : 0;
    if (channel == 0) channel = engine.openUrlStream(path, streamFlags);
    if (channel == 0) {
        // The module was loaded for the output rate this track asks for; an
        // engine already running at another rate loads its own.
        if (opened.module && engine.outputRate() == outputRate)
            channel = engine.addSource(std::move(opened.module), moduleFlags);
        else
            channel = engine.loadModule(path, moduleFlags, moduleRate);
        engine.play(channel, false);
        return;
    }

    const uint64_t length = engine.lengthBytes(channel);
    const uint64_t downloaded = engine.downloadPosition(channel);
    if (downloaded == audio::noPosition) std::printf("streaming file [%" PRIu64 " bytes]", length);
    else if (length == audio::noPosition) std::printf("streaming internet file");
    else std::printf("streaming internet file [%" PRIu64 " bytes]", length);
    std::fflush(stdout);
    engine.play(channel, false);
}

void MusicTrack::syncClock(base::FrameClock& clock)
{
    audio::AudioEngine& engine = audio::engine();
    const uint64_t bytes = engine.positionBytes(channel);
    const double seconds = engine.bytesToSeconds(channel, bytes);
    // No channel, no position: a negative time, and the timer's value stays.
    if (!(seconds >= 0.0)) return;
    const double ms = seconds * 1000.0;
    clock.timeMs = ms < 2147483647.0 ? static_cast<int32_t>(ms) : INT32_MAX;
}

namespace {

// The byte position a seek to ms moves the channel to; noPosition without one.
uint64_t seekBytes(uint32_t channel, uint32_t ms)
{
    const double secondsPerByte = audio::engine().bytesToSeconds(channel, audio::bytesPerFrame) / audio::bytesPerFrame;
    if (!(secondsPerByte > 0.0)) return audio::noPosition;
    const uint64_t frames = static_cast<uint64_t>(ms / 1000.0 / secondsPerByte / audio::bytesPerFrame);
    return frames * audio::bytesPerFrame;
}

}  // namespace

bool MusicTrack::seek(uint32_t ms)
{
    const uint64_t bytes = seekBytes(channel, ms);
    return bytes != audio::noPosition && audio::engine().setPositionBytes(channel, bytes);
}

bool MusicTrack::clockAfterSeek(uint32_t ms, base::FrameClock& clock) const
{
    audio::AudioEngine& engine = audio::engine();
    const uint64_t bytes = seekBytes(channel, ms);
    if (bytes == audio::noPosition) return false;
    const double seconds = engine.bytesToSeconds(channel, engine.soundPositionBytes(channel, bytes));
    if (!(seconds >= 0.0)) return false;
    // As syncClock reads it.
    const double heardMs = seconds * 1000.0;
    clock.timeMs = heardMs < 2147483647.0 ? static_cast<int32_t>(heardMs) : INT32_MAX;
    return true;
}

void MusicTrack::beginFadeOut() { audio::startSlideDownAndFade(audio::engine(), channel); }

bool MusicTrack::fadeOutFinished() const { return !audio::engine().isSliding(channel); }

void MusicTrack::close()
{
    audio::engine().shutdown();
    channel = 0;
    closed = true;
}

void MusicTrack::fadeOutAndClose()
{
    if (closed) return;
    audio::AudioEngine& engine = audio::engine();
    if (engine.isOffline()) {
        // Offline, time passes only as sound is rendered: sleeping would wait
        // for ever. The farewell is rendered and dropped; a capture that wants
        // it renders it itself before.
        std::vector<float> dropped;
        audio::renderSlideDownAndFade(engine, channel, dropped);
    } else {
        audio::slideDownAndFade(engine, channel, platform::sleepMs);
    }
    close();
}

}  // namespace audio
