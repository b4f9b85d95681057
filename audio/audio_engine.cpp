#include "audio/audio_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "audio/resampler.h"
#include "audio/sound_source.h"

namespace audio {

namespace {

// Source frames fetched from a decoder at a time.
constexpr size_t feedFrames = 512;
// Output frames mixed at a time: offline renders are cut into blocks of
// this size so that the position marks stay close together.
constexpr size_t mixBlockFrames = 1024;
// The playback rate a slide can reach, in multiples of the output rate.
constexpr double maxRateRatio = 16.0;
constexpr double minFrequency = 1.0;

int16_t toSample16(float x)
{
    x = std::clamp(x, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lrint(x * 32767.0f));
}

bool startsWith(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *prefix) return false;
    }
    return true;
}

}  // namespace

double nowSeconds()
{
    using namespace std::chrono;
    static const steady_clock::time_point epoch = steady_clock::now();
    return duration<double>(steady_clock::now() - epoch).count();
}

struct Slide {
    bool active = false;
    double from = 0.0;
    double to = 0.0;
    uint64_t length = 0;   // output frames
    uint64_t done = 0;
    bool stopAtEnd = false;
    uint64_t delay = 0;    // output frames before it starts
};

// The source position at an output frame. Marks are taken at the edges of
// every mixed block, so the frame being heard can be mapped back to the
// position in the decoded sound even while the playback rate slides.
struct PositionMark {
    uint64_t outputFrame = 0;
    double sourceFrame = 0.0;
};

struct Channel {
    explicit Channel(uint32_t outputRate) : resampler(outputRate) {}

    uint32_t handle = 0;
    std::unique_ptr<SoundSource> source;
    bool loop = false;
    bool playing = false;

    double frequency = 0.0;
    uint64_t step = 0;
    double volume = 1.0;
    Slide slides[2];              // by Attribute
    uint64_t slideEndFrame = 0;   // output frame where the latest slide ended

    Resampler resampler;
    std::vector<float> feed = std::vector<float>(feedFrames * 2);
    size_t feedNext = feedFrames;
    uint64_t framesRead = 0;
    // Where a sound that does not loop runs out, once the decoder has said so.
    uint64_t endFrame = unknownLength;

    // Marks reach back further than any device queues ahead of the speaker
    // (the browser's: 4 s at most, in blocks of 512 frames or more).
    static constexpr size_t markCapacity = 512;
    PositionMark marks[markCapacity];
    size_t markCount = 0;
    size_t markNewest = 0;

    StereoFrame nextSourceFrame()
    {
        if (feedNext == feedFrames) {
            size_t got = source->read(feed.data(), feedFrames);
            if (got < feedFrames && endFrame == unknownLength) endFrame = framesRead + got;
            std::fill(feed.begin() + static_cast<std::ptrdiff_t>(got * 2), feed.end(), 0.0f);
            framesRead += got;
            feedNext = 0;
        }
        StereoFrame f{feed[feedNext * 2], feed[feedNext * 2 + 1]};
        ++feedNext;
        return f;
    }

    void rewind()
    {
        source->rewind();
        feedNext = feedFrames;
        framesRead = 0;
        endFrame = unknownLength;
        resampler.reset();
        for (uint32_t i = 0; i < Resampler::framesToPrime; ++i) resampler.push(nextSourceFrame());
        markCount = 0;
    }

    bool hasEnded() const { return endFrame != unknownLength && resampler.wholeFrames() >= endFrame; }

    // As though it had played from its start to frame at its own rate:
    // each output frame then moves on by one source frame, so the window
    // holds the frames before, at and after it, whichever way it got there.
    void seek(uint64_t frame)
    {
        rewind();
        const uint64_t length = source->lengthFrames();
        if (!loop && length != unknownLength) frame = std::min(frame, length);
        if (frame > 0) {
            if (skipTo(frame - 1)) {
                // The window as rewinding at frame - 1 primes it, then one step.
                feedNext = feedFrames;
                framesRead = frame - 1;
                resampler.resetAt(frame - 1);
                for (uint32_t i = 0; i < Resampler::framesToPrime; ++i) resampler.push(nextSourceFrame());
                frame = 1;
            } else {
                rewind();   // read through from the start
            }
        }
        const uint64_t oneFrame = resampler.unitsPerFrame();
        for (uint64_t f = 0; f < frame; ++f)
            for (uint32_t n = resampler.advance(oneFrame); n > 0; --n) resampler.push(nextSourceFrame());
    }

    // The source moved from its start to frame without reading it, where
    // it can be; false, the source anywhere, where it cannot.
    bool skipTo(uint64_t frame)
    {
        source->rewind();
        for (uint64_t done = 0; done < frame;) {
            const size_t ask = static_cast<size_t>(std::min<uint64_t>(frame - done, size_t{1} << 30));
            const size_t passed = source->skip(ask);
            if (passed == 0) return false;
            done += passed;
        }
        return true;
    }

    // Whether takeBackTo can put it back exactly: with no slide under way
    // and playing at the output rate, a frame of output is a whole frame of
    // the source.
    bool canTakeBack() const
    {
        return !slides[0].active && !slides[1].active && step == resampler.unitsPerFrame();
    }

    // Back to where it stood at output frame at, as though what was mixed
    // after it had not been; the position marks up to it stay.
    void takeBackTo(uint64_t at)
    {
        if (!playing) return;
        const double position = sourceAt(static_cast<double>(at));
        PositionMark kept[markCapacity];
        size_t n = 0;
        for (size_t age = markCount; age-- > 0;) {
            const PositionMark& m = markBack(age);
            if (m.outputFrame <= at) kept[n++] = m;
        }
        seek(static_cast<uint64_t>(std::llround(position)));
        for (size_t i = 0; i < n; ++i) {
            markNewest = (markNewest + 1) % markCapacity;
            marks[markNewest] = kept[i];
        }
        markCount = n;
        mark(at);
    }

    void setFrequency(double hz)
    {
        frequency = hz;
        step = resampler.stepFor(hz);
    }

    void mark(uint64_t outputFrame)
    {
        if (markCount > 0 && marks[markNewest].outputFrame == outputFrame) {
            marks[markNewest].sourceFrame = resampler.position();
            return;
        }
        markNewest = (markNewest + 1) % markCapacity;
        marks[markNewest] = {outputFrame, resampler.position()};
        markCount = std::min(markCount + 1, markCapacity);
    }

    const PositionMark& markBack(size_t age) const
    {
        return marks[(markNewest + markCapacity - age) % markCapacity];
    }

    // The unwrapped source position at a (fractional) output frame.
    double sourceAt(double outputFrame) const
    {
        if (markCount == 0) return resampler.position();   // not mixed yet
        for (size_t age = 0; age < markCount; ++age) {
            const PositionMark& m = markBack(age);
            if (static_cast<double>(m.outputFrame) > outputFrame) continue;
            if (age == 0) return m.sourceFrame;   // nothing played past the newest mark
            const PositionMark& next = markBack(age - 1);
            const double span = static_cast<double>(next.outputFrame - m.outputFrame);
            const double t = (outputFrame - static_cast<double>(m.outputFrame)) / span;
            return m.sourceFrame + (next.sourceFrame - m.sourceFrame) * t;
        }
        return markBack(markCount - 1).sourceFrame;   // before the oldest mark
    }

    // A source position as a position in the decoded sound.
    double inSound(double sourceFrame) const
    {
        const uint64_t length = source->lengthFrames();
        if (length != unknownLength && length > 0) {
            const double l = static_cast<double>(length);
            // A loop that goes back to a later frame than the first repeats
            // with its own length: the opening before it is one pass's start.
            if (loop) return std::fmod(sourceFrame, l - static_cast<double>(source->loopStartFrame()));
            sourceFrame = std::min(sourceFrame, l);
        }
        if (endFrame != unknownLength) sourceFrame = std::min(sourceFrame, static_cast<double>(endFrame));
        return sourceFrame;
    }

    // Advances the slides by one output frame; true when a fade-out has just
    // reached silence.
    bool stepSlides(uint64_t frameAfter)
    {
        bool stop = false;
        for (int a = 0; a < 2; ++a) {
            Slide& s = slides[a];
            if (!s.active) continue;
            if (s.delay > 0) {
                // Starts from wherever the attribute stands when its wait ends.
                if (--s.delay == 0) s.from = a == static_cast<int>(Attribute::frequency) ? frequency : volume;
                continue;
            }
            ++s.done;
            const bool last = s.done >= s.length;
            const double v =
                last ? s.to : s.from + (s.to - s.from) * static_cast<double>(s.done) / static_cast<double>(s.length);
            if (a == static_cast<int>(Attribute::frequency)) setFrequency(v);
            else volume = v;
            if (last) {
                s.active = false;
                slideEndFrame = std::max(slideEndFrame, frameAfter);
                stop = stop || s.stopAtEnd;
            }
        }
        return stop;
    }

    void mixInto(float* stereo, size_t frames, uint64_t firstFrame)
    {
        const bool sliding = slides[0].active || slides[1].active;
        if (!playing && !sliding) return;
        if (playing) mark(firstFrame);
        for (size_t i = 0; i < frames; ++i) {
            const uint64_t frameAfter = firstFrame + i + 1;
            const bool fadedOut = sliding && stepSlides(frameAfter);
            if (!playing) continue;
            const StereoFrame s = resampler.current();
            const float gain = static_cast<float>(volume);
            stereo[i * 2] += s.left * gain;
            stereo[i * 2 + 1] += s.right * gain;
            for (uint32_t n = resampler.advance(step); n > 0; --n) resampler.push(nextSourceFrame());
            if (fadedOut || (!loop && hasEnded())) {
                playing = false;
                mark(frameAfter);
            }
        }
        if (playing) mark(firstFrame + frames);
    }
};

AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine() { shutdown(); }

bool AudioEngine::fail(AudioError error) const
{
    error_ = error;
    return false;
}

AudioError AudioEngine::lastError() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

bool AudioEngine::init(Output output, uint32_t rate, uint32_t bufferFrames)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (initialised_) return fail(AudioError::alreadyInitialised);
        if (rate == 0 || rate > 384000) return fail(AudioError::badValue);
    }
    std::unique_ptr<SoundDevice> device;
    if (output == Output::device) {
        // No lock here: the device thread takes it in every fill.
        device = openSoundDevice(rate, bufferFrames, mutex_, &AudioEngine::deviceFill, this);
        if (!device) {
            std::lock_guard<std::mutex> lock(mutex_);
            return fail(AudioError::noDevice);
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        initialised_ = true;
        output_ = output;
        rate_ = rate;
        framesMixed_ = 0;
        scratch_.assign(mixBlockFrames * 2, 0.0f);
        device_ = std::move(device);
        error_ = AudioError::none;
    }
    // From here on the device's thread pulls blocks.
    if (device_) device_->start();
    return true;
}

void AudioEngine::shutdown()
{
    // Stopping waits for the device thread, which may be waiting for the
    // lock: stop first, then take the lock.
    if (device_) device_->stop();
    std::lock_guard<std::mutex> lock(mutex_);
    device_.reset();
    channels_.clear();
    initialised_ = false;
    rate_ = 0;
    framesMixed_ = 0;
}

bool AudioEngine::isInitialised() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return initialised_;
}

bool AudioEngine::isOffline() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return initialised_ && output_ == Output::offline;
}

uint32_t AudioEngine::outputRate() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return rate_;
}

Channel* AudioEngine::find(uint32_t handle) const
{
    if (handle == 0) return nullptr;
    for (const auto& c : channels_)
        if (c->handle == handle) return c.get();
    return nullptr;
}

uint32_t AudioEngine::addChannel(std::unique_ptr<Channel> channel)
{
    channel->handle = nextHandle_++;
    if (nextHandle_ == 0) nextHandle_ = 1;
    channel->setFrequency(channel->source->rate());
    channel->rewind();
    const uint32_t handle = channel->handle;
    channels_.push_back(std::move(channel));
    error_ = AudioError::none;
    return handle;
}

uint32_t AudioEngine::openFileStream(const char* path, uint32_t flags)
{
    uint32_t rate = 0;
    if (!readyRate(rate)) return 0;
    // Decoded without the lock: the device must not wait for the disk.
    return addSource(openStreamSource(path, (flags & flag::loop) != 0), flags);
}

uint32_t AudioEngine::openUrlStream(const char* url, uint32_t flags)
{
    static_cast<void>(flags);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_) {
        fail(AudioError::notInitialised);
        return 0;
    }
    // Only http and https name an internet stream, so a local path never
    // reaches the network.
    if (!url || !(startsWith(url, "http://") || startsWith(url, "https://"))) {
        fail(AudioError::notUrl);
        return 0;
    }
    // The soundtrack is a local file: no network library is linked in, and
    // an internet stream never opens.
    fail(AudioError::noNetwork);
    return 0;
}

uint32_t AudioEngine::loadModule(const char* path, uint32_t flags, uint32_t rate)
{
    uint32_t outRate = 0;
    if (!readyRate(outRate)) return 0;
    ModuleOptions options;
    options.rate = rate != 0 ? rate : outRate;
    options.loop = (flags & flag::loop) != 0;
    options.rampVolume = (flags & flag::rampVolume) != 0;
    options.prescan = (flags & flag::prescan) != 0;
    // Loaded and scanned without the lock, as a stream is decoded.
    std::unique_ptr<SoundSource> source = openModuleSource(path, options);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source) {
        fail(AudioError::cannotOpen);
        return 0;
    }
    auto channel = std::make_unique<Channel>(outRate);
    channel->source = std::move(source);
    channel->loop = options.loop;
    return addChannel(std::move(channel));
}

uint32_t AudioEngine::addSource(std::unique_ptr<SoundSource> source, uint32_t flags)
{
    uint32_t rate = 0;
    if (!readyRate(rate)) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source) {
        fail(AudioError::cannotOpen);
        return 0;
    }
    auto channel = std::make_unique<Channel>(rate);
    channel->source = std::move(source);
    channel->loop = (flags & flag::loop) != 0;
    return addChannel(std::move(channel));
}

bool AudioEngine::readyRate(uint32_t& rate) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_) return fail(AudioError::notInitialised);
    rate = rate_;
    return true;
}

bool AudioEngine::play(uint32_t handle, bool restart)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Channel* c = find(handle);
    if (!c) return fail(AudioError::badChannel);
    if (restart || (!c->loop && c->hasEnded())) c->rewind();
    c->playing = true;
    return true;
}

bool AudioEngine::isPlaying(uint32_t handle) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Channel* c = find(handle);
    return c && c->playing;
}

uint64_t AudioEngine::lengthBytes(uint32_t handle) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Channel* c = find(handle);
    if (!c) {
        fail(AudioError::badChannel);
        return noPosition;
    }
    const uint64_t frames = c->source->lengthFrames();
    return frames == unknownLength ? noPosition : frames * bytesPerFrame;
}

uint64_t AudioEngine::downloadPosition(uint32_t handle) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!find(handle)) fail(AudioError::badChannel);
    // Every channel we open is a local file: nothing is downloaded.
    return noPosition;
}

double AudioEngine::heardFrames(double now) const
{
    // Offline, the listener is the caller: everything rendered is heard.
    if (!device_) return static_cast<double>(framesMixed_);
    return device_->heardFrames(now);
}

double AudioEngine::heardPosition(const Channel& channel) const
{
    return channel.inSound(channel.sourceAt(heardFrames(nowSeconds())));
}

uint64_t AudioEngine::positionBytes(uint32_t handle) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Channel* c = find(handle);
    if (!c) {
        fail(AudioError::badChannel);
        return noPosition;
    }
    return static_cast<uint64_t>(std::floor(heardPosition(*c))) * bytesPerFrame;
}

uint64_t AudioEngine::soundPositionBytes(uint32_t handle, uint64_t playedBytes) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Channel* c = find(handle);
    if (!c || playedBytes == noPosition) {
        fail(c ? AudioError::badValue : AudioError::badChannel);
        return noPosition;
    }
    // A seek stops short of the end of a sound that does not loop.
    uint64_t frame = playedBytes / bytesPerFrame;
    const uint64_t length = c->source->lengthFrames();
    if (!c->loop && length != unknownLength) frame = std::min(frame, length);
    return static_cast<uint64_t>(std::floor(c->inSound(static_cast<double>(frame)))) * bytesPerFrame;
}

double AudioEngine::bytesToSeconds(uint32_t handle, uint64_t bytes) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Channel* c = find(handle);
    if (!c) {
        fail(AudioError::badChannel);
        return -1.0;
    }
    if (bytes == noPosition) {
        fail(AudioError::badValue);
        return -1.0;
    }
    return static_cast<double>(bytes) / (static_cast<double>(bytesPerFrame) * c->source->rate());
}

bool AudioEngine::slideAttribute(uint32_t handle, Attribute attribute, float value, uint32_t ms, uint32_t afterMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Channel* c = find(handle);
    if (!c) return fail(AudioError::badChannel);
    if (!std::isfinite(value)) return fail(AudioError::badValue);
    Slide s;
    if (attribute == Attribute::frequency) {
        // 0 or below asks for the channel's own rate back.
        const double hz = value > 0.0f ? static_cast<double>(value) : static_cast<double>(c->source->rate());
        s.from = c->frequency;
        s.to = std::clamp(hz, minFrequency, maxRateRatio * rate_);
    } else {
        s.from = c->volume;
        s.stopAtEnd = value < 0.0f;
        s.to = s.stopAtEnd ? 0.0 : std::min(static_cast<double>(value), 1.0);
    }
    s.length = static_cast<uint64_t>(std::llround(static_cast<double>(ms) * rate_ / 1000.0));
    // Whole frames, as an offline render that waits afterMs renders them.
    s.delay = uint64_t{afterMs} * rate_ / 1000;
    Slide& slot = c->slides[static_cast<int>(attribute)];
    if (s.length == 0 && s.delay == 0) {
        slot.active = false;
        if (attribute == Attribute::frequency) c->setFrequency(s.to);
        else c->volume = s.to;
        if (s.stopAtEnd && c->playing) {
            c->playing = false;
            c->mark(framesMixed_);
        }
        return true;
    }
    // A delayed jump is a slide of one frame once its wait is over.
    s.length = std::max<uint64_t>(s.length, 1);
    s.active = true;
    slot = s;
    return true;
}

bool AudioEngine::setPositionBytes(uint32_t handle, uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Channel* c = find(handle);
    if (!c) return fail(AudioError::badChannel);
    if (bytes == noPosition) return fail(AudioError::badValue);
    c->seek(bytes / bytesPerFrame);
    return true;
}

bool AudioEngine::takeBackQueued()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!device_) return false;
    for (const auto& c : channels_)
        if (c->playing && !c->canTakeBack()) return false;
    const uint64_t from = device_->takeBack();
    if (from == SoundDevice::noTakeBack || from >= framesMixed_) return false;
    for (const auto& c : channels_) c->takeBackTo(from);
    framesMixed_ = from;
    return true;
}

void AudioEngine::fillAhead()
{
    // The device takes the lock itself around the fill.
    if (device_) device_->fillAhead();
}

bool AudioEngine::decodeAhead(uint32_t handle, size_t frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Channel* c = find(handle);
    return c != nullptr && c->source->decodeAhead(frames);
}

bool AudioEngine::isSliding(uint32_t handle) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Channel* c = find(handle);
    if (!c) return false;
    if (c->slides[0].active || c->slides[1].active) return true;
    // Mixed to its end, but the end is still on its way to the speaker.
    return heardFrames(nowSeconds()) < static_cast<double>(c->slideEndFrame);
}

double AudioEngine::attribute(uint32_t handle, Attribute attribute) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Channel* c = find(handle);
    if (!c) {
        fail(AudioError::badChannel);
        return -1.0;
    }
    return attribute == Attribute::frequency ? c->frequency : c->volume;
}

void AudioEngine::mixBlock(float* stereo, size_t frames)
{
    std::fill(stereo, stereo + frames * 2, 0.0f);
    for (const auto& c : channels_) c->mixInto(stereo, frames, framesMixed_);
    framesMixed_ += frames;
}

size_t AudioEngine::render(float* stereo, size_t frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialised_ || output_ != Output::offline) {
        fail(AudioError::notInitialised);
        return 0;
    }
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(mixBlockFrames, frames - done);
        mixBlock(stereo + done * 2, n);
        done += n;
    }
    return frames;
}

size_t AudioEngine::render(int16_t* stereo, size_t frames)
{
    float block[mixBlockFrames * 2];
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(mixBlockFrames, frames - done);
        if (render(block, n) != n) return done;   // not an offline engine
        for (size_t i = 0; i < n * 2; ++i) stereo[done * 2 + i] = toSample16(block[i]);
        done += n;
    }
    return frames;
}

void AudioEngine::fillDevice(int16_t* stereo, size_t frames)
{
    // Called by the device with the lock held.
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(mixBlockFrames, frames - done);
        mixBlock(scratch_.data(), n);
        for (size_t i = 0; i < n * 2; ++i) stereo[done * 2 + i] = toSample16(scratch_[i]);
        done += n;
    }
}

void AudioEngine::deviceFill(void* engine, int16_t* stereo, size_t frames)
{
    static_cast<AudioEngine*>(engine)->fillDevice(stereo, frames);
}

DeviceTiming AudioEngine::deviceTiming() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const double now = nowSeconds();
    if (device_) return device_->timing(now);
    DeviceTiming t;
    t.nowSeconds = now;
    t.heardFrames = heardFrames(now);
    t.framesHanded = framesMixed_;
    return t;
}

AudioEngine& engine()
{
    static AudioEngine theEngine;
    return theEngine;
}

}  // namespace audio
