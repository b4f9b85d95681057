/*
 * Runs the shared audio engine offline and hands out its mix in step with the video. open() starts
 * the run, follow() picks the track once the scene exists, and pullTo() advances the sound to an
 * absolute frame count.
 */
#include "capture/soundtrack_capture.h"

#include "audio/audio_engine.h"
#include "audio/fade_out.h"
#include "audio/music_track.h"

namespace capture {

SoundtrackCapture::~SoundtrackCapture() { close(); }

bool SoundtrackCapture::open(std::string& error)
{
    audio::AudioEngine& engine = audio::engine();
    // A run left over (a test's, say) would play to a device or hold channels.
    engine.shutdown();
    if (!engine.init(audio::Output::offline, rate)) {
        error = "the audio engine did not start offline";
        return false;
    }
    channel_ = 0;
    lengthMs_ = -1;
    pulled_ = 0;
    open_ = true;
    return true;
}

void SoundtrackCapture::follow(const audio::MusicTrack* track)
{
    audio::AudioEngine& engine = audio::engine();
    channel_ = track != nullptr ? track->channel : 0;
    lengthMs_ = -1;
    if (channel_ == 0) return;
    const uint64_t bytes = engine.lengthBytes(channel_);
    if (bytes == audio::noPosition) return;
    const double seconds = engine.bytesToSeconds(channel_, bytes);
    // The upper bound keeps the milliseconds within int32_t, whose maximum is 2147483647. Outside
    // it the length stays -1, unknown.
    if (seconds > 0 && seconds < 2147483.0) lengthMs_ = static_cast<int32_t>(seconds * 1000.0);
}

bool SoundtrackCapture::pullTo(int64_t total, std::vector<int16_t>& out, std::string& error)
{
    // total is a position, not an amount: with 735 pulled, a total of 1470 renders 735 more
    // frames, or 1470 samples. A total already reached adds nothing.
    if (total <= pulled_) return true;
    const size_t frames = static_cast<size_t>(total - pulled_);
    const size_t at = out.size();
    out.resize(at + frames * channels);
    // Without a track the engine mixes silence, so the file keeps its length.
    if (audio::engine().render(out.data() + at, frames) != frames) {
        error = "the audio engine rendered no sound";
        return false;
    }
    pulled_ = total;
    return true;
}

void SoundtrackCapture::farewell(const audio::Farewell& timing, const std::function<void(uint32_t ms)>& wait)
{
    audio::slideDownAndFade(audio::engine(), channel_, timing, wait);
}

void SoundtrackCapture::close()
{
    // Only a run that this object opened is shut down, and a second close does nothing.
    if (!open_) return;
    audio::engine().shutdown();
    open_ = false;
}

}  // namespace capture
