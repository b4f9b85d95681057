/*
 * Encodes an in-memory 8-bit picture to a PNG file and decodes one back through libpng. Both
 * directions keep the same shape: open a File, create the libpng structs, arm a jump point, then
 * make the libpng calls in the order the library requires. An error inside libpng goes through
 * onPngError, which stores the message and jumps back to that point, where the structs are
 * destroyed and false is returned. Writing passes its bytes through onPngWrite, so that a system
 * error becomes a libpng error, and a failure after the file has been opened removes the partial
 * regular file.
 */
#include "png/png_file.h"

#include <png.h>

#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace png {

namespace {

// libpng reports errors by long jump; the message is kept for the caller.
struct PngErrorSink {
    // Not owned; the string must outlive the png struct that reports through it.
    std::string* error;
};

// Must not return, because libpng does not expect to continue after an error; the text is copied
// first, since the jump abandons the calling frames.
void onPngError(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<PngErrorSink*>(png_get_error_ptr(png));
    if (sink != nullptr && sink->error != nullptr) *sink->error = message;
    png_longjmp(png, 1);
}

// Drops warnings; a null handler would make libpng fall back to its default one.
void onPngWarning(png_structp, png_const_charp) {}

// The file a PNG is written to, with the system's reason for a failed write
// kept, so that "No space left on device" reaches the user.
struct PngOutput {
    std::FILE* file;
    int error = 0;
};

void onPngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    // A short count is a failure too; png_error does not return, so it unwinds to the jump point
    // in writePng.
    if (std::fwrite(data, 1, length, out->file) != length) {
        out->error = errno != 0 ? errno : EIO;
        png_error(png, std::strerror(out->error));
    }
}

void onPngFlush(png_structp png)
{
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (std::fflush(out->file) != 0) {
        out->error = errno != 0 ? errno : EIO;
        png_error(png, std::strerror(out->error));
    }
}

// A file left half-written would look like a frame; only a regular file
// is removed (never a device named as the output).
void removeRegularFile(const char* path)
{
    struct stat info {};
    // lstat does not follow links, so an output named through a symbolic link is left in place.
    if (lstat(path, &info) == 0 && S_ISREG(info.st_mode)) std::remove(path);
}

// Owns an open file.
class File {
public:
    File(const char* path, const char* mode) : file_(std::fopen(path, mode)) {}
    ~File()
    {
        if (file_ != nullptr) std::fclose(file_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* get() const { return file_; }
    // Closing flushes the last buffered bytes, so its result matters when writing. Clearing the
    // pointer keeps the destructor from closing twice, and a second call returns false.
    bool close()
    {
        const bool good = file_ != nullptr && std::fclose(file_) == 0;
        file_ = nullptr;
        return good;
    }

private:
    std::FILE* file_;
};

}  // namespace

bool writePng(const char* path, const Picture& picture, int level, std::string& error)
{
    if (picture.channels != 3 && picture.channels != 4) {
        error = "a PNG needs 3 or 4 channels";
        return false;
    }
    // Widening the first factor makes the whole product size_t; 640 x 480 with 4 channels needs
    // 1228800 bytes.
    if (picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height * picture.channels) {
        error = "the picture's pixels do not fill its size";
        return false;
    }
    // Opening with "wb" truncates an existing file, so the checks above come first and leave it
    // untouched when they fail.
    File file(path, "wb");
    if (file.get() == nullptr) {
        error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    // Kept apart from error so that the path can be put in front of libpng's message.
    std::string reason;
    PngErrorSink sink{&reason};
    PngOutput output{file.get()};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onPngError, onPngWarning);
    if (png == nullptr) {
        error = "libpng could not start";
        file.close();
        removeRegularFile(path);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp yields 0 when armed and 1 when onPngError jumps back, so this block serves every
    // later libpng error up to the struct's destruction.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = std::string("cannot write ") + path + ": " + (reason.empty() ? "libpng failed" : reason);
        file.close();
        removeRegularFile(path);
        return false;
    }
    png_set_write_fn(png, &output, onPngWrite, onPngFlush);
    png_set_compression_level(png, level);
    // Frames are photographs of a 3D scene: the Paeth and Sub filters pay for
    // themselves; trying every filter costs time for little.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_PAETH);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 picture.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(picture.width) * picture.channels;
    for (int32_t y = 0; y < picture.height; ++y) png_write_row(png, picture.pixels.data() + stride * y);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Cleared so that a nonzero flushError can only come from the flush; it is saved at once
    // because closing may change errno.
    errno = 0;
    const bool flushed = std::fflush(file.get()) == 0;
    const int flushError = errno;
    // close() stands first so that it runs even after a failed flush; the flush's error takes
    // precedence in the message.
    if (!file.close() || !flushed) {
        error = std::string("cannot finish writing ") + path + ": " +
                std::strerror(flushError != 0 ? flushError : (errno != 0 ? errno : EIO));
        removeRegularFile(path);
        return false;
    }
    return true;
}

bool readPng(const char* path, Picture& picture, std::string& error)
{
    File file(path, "rb");
    if (file.get() == nullptr) {
        error = std::string("cannot open ") + path;
        return false;
    }
    unsigned char signature[8];
    // A file shorter than 8 bytes is refused here as well.
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = std::string(path) + " is not a PNG file";
        return false;
    }
    PngErrorSink sink{&error};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, onPngError, onPngWarning);
    if (png == nullptr) {
        error = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Declared before the jump point, so that a long jump back to it skips
    // no destructor and their storage is released on every exit.
    Picture result;
    std::vector<png_bytep> rows;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error.empty()) error = "libpng failed";
        return false;
    }
    png_init_io(png, file.get());
    // The signature was already consumed by the fread above, so libpng must start after it.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // Palette, low-depth grey and transparency chunks become full 8-bit channels; together with
    // the next two calls this leaves RGB or RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // Has to follow the conversions, so that the channel count and row size read below describe
    // the converted rows: 100 RGBA pixels give a stride of 400.
    png_read_update_info(png, info);
    result.width = static_cast<int32_t>(png_get_image_width(png, info));
    result.height = static_cast<int32_t>(png_get_image_height(png, info));
    result.channels = png_get_channels(png, info);
    const size_t stride = png_get_rowbytes(png, info);
    // Raised through png_error to share the cleanup at the jump point.
    if (result.channels != 3 && result.channels != 4) png_error(png, "unexpected channel count");
    result.pixels.resize(stride * static_cast<size_t>(result.height));
    rows.resize(static_cast<size_t>(result.height));
    // The pointers stay valid because pixels is not resized again before the read.
    for (int32_t y = 0; y < result.height; ++y) rows[static_cast<size_t>(y)] = result.pixels.data() + stride * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // The caller's picture changes only here, so a failed read leaves it as it was.
    picture = std::move(result);
    return true;
}

}  // namespace png
