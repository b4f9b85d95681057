/*
 * Formats pixel words as C++ array definitions in a side file, one buffered line at a time, and
 * moves it to the requested path only once the writes and the close have succeeded.
 */
#include "pixel_source.h"

#include <cstdio>

bool writePixelSource(const std::string& path, const std::vector<NamedPixels>& pictures)
{
    std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "picture generator: cannot write %s\n", temporary.c_str());
        return false;
    }
    std::fputs("// Made by the picture generator (tools/pictures) during the build.\n"
               "// Change the generator, not this file.\n\n"
               "#include \"textures/builtin_pictures.h\"\n\n"
               "namespace textures {\n",
               file);
    constexpr size_t perLine = 16;
    for (const NamedPixels& picture : pictures) {
        std::fprintf(file, "\nconst uint32_t %s[%s] = {\n", picture.name, picture.extent);
        // A word takes 11 characters (0x, eight digits, comma), so 16 words and the newline fill
        // 177 of these 178; fwrite is given the length, so no terminator is needed.
        char line[perLine * 11 + 2];
        for (size_t i = 0; i < picture.words.size(); i += perLine) {
            char* out = line;
            for (size_t j = i; j < i + perLine && j < picture.words.size(); ++j) {
                static const char digits[] = "0123456789abcdef";
                uint32_t w = picture.words[j];
                *out++ = '0';
                *out++ = 'x';
                for (int shift = 28; shift >= 0; shift -= 4) *out++ = digits[(w >> shift) & 15u];
                *out++ = ',';
            }
            *out++ = '\n';
            std::fwrite(line, 1, size_t(out - line), file);
        }
        std::fputs("};\n", file);
    }
    std::fputs("\n}  // namespace textures\n", file);
    // The stream's error flag stays set after a failed write, so one check covers the output
    // above.
    bool ok = std::ferror(file) == 0;
    // fclose stands first so the file is closed even after an error; its final flush can fail too.
    ok = std::fclose(file) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "picture generator: writing %s failed\n", path.c_str());
        std::remove(temporary.c_str());
    }
    return ok;
}
