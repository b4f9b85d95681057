// The Ogg Vorbis decoder (stb_vorbis), compiled once here. It is a single
// C file meant to be built inside one translation unit; it defines short
// macros of its own, so nothing else shares this one. Reading only: no
// stdio pull, the caller hands it the file's bytes.
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>
