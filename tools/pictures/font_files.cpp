/*
 * Resolves a font request in two steps: a regular file at the fixed path ends the search before
 * fontconfig is loaded, otherwise fontconfig is asked. Failure travels between the functions as an
 * empty string.
 */
#include "font_files.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <strings.h>
#include <sys/stat.h>

namespace {

bool isFile(const char* path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts, while a directory or a
    // dangling link does not.
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Only a match of the family asked for counts: fontconfig always answers with
// some font, and a stand-in face would change the pictures silently.
std::string matchWithFontconfig(const FontRequest& request)
{
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request.pattern));
    if (pattern != nullptr) {
        // Both substitutions must precede FcFontMatch, which expects a completed pattern.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match != nullptr) {
            // These pointers borrow strings owned by match, so the path is copied into file before
            // match is destroyed.
            FcChar8* family = nullptr;
            FcChar8* path = nullptr;
            if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
                strcasecmp(reinterpret_cast<const char*>(family), request.family) == 0)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return file;
}

}  // namespace

std::string findFontFile(const FontRequest& request)
{
    if (isFile(request.fixedPath)) return request.fixedPath;
    std::string file = matchWithFontconfig(request);
    // Empty stands for a failed configuration load, an unparsable pattern or a different family
    // alike.
    if (file.empty())
        std::fprintf(stderr, "picture generator: no font \"%s\" (install the Debian package %s)\n",
                     request.pattern, request.debianPackage);
    return file;
}
