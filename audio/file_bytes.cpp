/*
 * Applies the soundtrack's limit to the shared reader and passes its verdict on.
 */
#include "audio/file_bytes.h"

namespace audio {

base::DataFileProblem readSoundFile(const char* path, base::DataFileBytes& bytes)
{
    return base::readDataFile(path, base::dataFileLimit::soundtrack, bytes);
}

}  // namespace audio
