#pragma once

#include <cstdint>
#include <memory>

#include "audio/sound_source.h"
#include "base/data_file.h"

namespace base {
struct FrameClock;
}

namespace audio {

// The soundtrack's file opened ahead of play, as play opens it but without
// the engine, so it may run on any thread: decoded whole when it reads as a
// sound file, else loaded as a tracker module at the output rate.
// The file is read once, through the data file reader: a file it refuses
// is neither a stream nor a module, and play() says why on the status line
// (a missing file stays silent).
struct OpenedSoundtrack {
    std::unique_ptr<audio::SoundSource> stream;
    std::unique_ptr<audio::SoundSource> module;
    base::DataFileProblem problem = base::DataFileProblem::none;
};
OpenedSoundtrack openSoundtrack(const char* path);

// The soundtrack channel; its play position is the demo's clock.
class MusicTrack {
public:
    // Opens the file as a stream, then as an internet stream, then as a
    // tracker module, and starts it looping.
    void play(const char* path);
    // The same with the file opened ahead (openSoundtrack (path)); takes
    // what it uses.
    void play(const char* path, OpenedSoundtrack& opened);
    // Puts the play position into clock.timeMs when there is one.
    void syncClock(base::FrameClock& clock);
    // Moves the play position to ms into the soundtrack (the clock then
    // reads ms); before or after play. False without a channel.
    bool seek(uint32_t ms);
    // What the clock reads after seek(ms) (into clock.timeMs), found
    // without moving the play position or reading the sound. False without
    // a channel.
    bool clockAfterSeek(uint32_t ms, base::FrameClock& clock) const;
    // Slides the pitch down and fades out, waits for both, frees the engine.
    // Does nothing once close() has run.
    void fadeOutAndClose();

    // The same farewell in steps, for a loop that must not block: start it,
    // look whether it is over (both slides done and heard; true at once
    // without a channel), then free the engine.
    void beginFadeOut();
    bool fadeOutFinished() const;
    void close();

    uint32_t channel = 0;   // 0: none
    bool closed = false;
};

}  // namespace audio
