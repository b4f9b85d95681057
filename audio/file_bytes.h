#pragma once

#include "base/data_file.h"

namespace audio {

// A sound file's bytes, read whole through the data file reader with the
// soundtrack's limit (base/data_file.h); the decoders take their input from
// memory.
base::DataFileProblem readSoundFile(const char* path, base::DataFileBytes& bytes);

}  // namespace audio
