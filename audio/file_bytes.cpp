#include "audio/file_bytes.h"

namespace audio {

DataFileProblem readSoundFile(const char* path, DataFileBytes& bytes)
{
    return readDataFile(path, dataFileLimit::soundtrack, bytes);
}

}  // namespace audio
