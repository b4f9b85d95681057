#pragma once

#include "base/data_file.h"

namespace audio {

// A sound file's bytes, read whole through the data file reader with the
// soundtrack's limit (base/data_file.h); the decoders take their input from
// memory.
DataFileProblem readSoundFile(const char* path, DataFileBytes& bytes);

}  // namespace audio
