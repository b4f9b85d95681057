#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/sound_source.h"

namespace audio {

// A sound decoded whole: 16-bit stereo at its own rate.
struct DecodedSound {
    uint32_t rate = 0;
    std::vector<int16_t> stereo;   // interleaved left/right
    // Where a looping play goes back to at the end: an Ogg Vorbis comment
    // LOOPSTART=<frame> sets it (a song rendered with the start of its
    // second pass after its end, see tools/soundtrack_stream). 0: the start.
    uint64_t loopStart = 0;
};

// Ogg Vorbis and uncompressed WAV (8-, 16-, 24- and 32-bit integer, 32- and
// 64-bit float, plain or extensible), told apart by their first bytes, not
// by the file's name. Mono plays on both sides; of more channels the front
// pair plays. False, with out emptied, when the file is missing or refused
// by the data file reader (base/data_file.h), of another kind, damaged
// before its first sound, holds no sound, or memory runs out decoding it.
bool readVorbisOrWav(const char* path, DecodedSound& out);
// The same for a file's bytes.
bool decodeVorbisOrWav(const unsigned char* bytes, size_t size, DecodedSound& out);

// An Ogg Vorbis file (its bytes are copied) as a source that decodes as it
// is read: opening it decodes only its headers and its first frames, and
// the rest is decoded where the reader reaches it, or ahead of it in pieces
// (SoundSource::decodeAhead), into the frames decodeVorbisOrWav gives. For
// a page, which has no thread to decode on. Null for another kind of file
// and where decodeVorbisOrWav refuses it before its first sound; a stream
// that claims more frames than its size may hold is refused, one that
// decodes past them ends there. May throw std::bad_alloc.
std::unique_ptr<SoundSource> openVorbisAsItPlays(const unsigned char* bytes, size_t size, bool loop);

}  // namespace audio
