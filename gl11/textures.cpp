// Texture objects, their images and parameters, and GLU's mipmaps; what the
// layer knows of each texture to tell whether it is complete.

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include "gl11/mipmaps.h"

#include "gl11/enums.h"
#include "gl11/gl11.h"
#include "gl11/state.h"

namespace gl11 {

namespace {

// Runs at once even while a list is compiled, since the caller needs the names back. They are ES's
// own names, and a texture gets its record here only when it is first bound.
void genTextures(Context& c, int n, unsigned* names)
{
    if (refuseInsideBegin(c)) return;
    if (n < 0) {
        setError(c, GL_INVALID_VALUE);
        return;
    }
    ::glGenTextures(n, names);
}

// Like glGenTextures, never compiled into a list.
void deleteTextures(Context& c, int n, const unsigned* names)
{
    if (refuseInsideBegin(c)) return;
    if (n < 0) {
        setError(c, GL_INVALID_VALUE);
        return;
    }
    // Vertices still waiting may use one of these textures, so they are drawn while it exists.
    flush(c);
    for (int i = 0; i < n; ++i) {
        const unsigned name = names[i];
        // Name 0 is the default texture, which cannot be deleted; its record has to stay.
        if (name == 0) continue;
        c.textures.erase(name);
        // Deleting a bound texture binds 0 in its place, in GL and in ES alike. Both the program's
        // binding and the note of ES's follow, or a later texture given the same name would seem
        // to be bound already.
        if (c.gl.r.texture == name) c.gl.r.texture = 0;
        if (c.es.texture == name) c.es.texture = 0;
    }
    ::glDeleteTextures(n, names);
}

void bindTexture(Context& c, unsigned target, unsigned name)
{
    if (refuseInsideBegin(c) || compiledOnly<bindTexture>(c, target, name)) return;
    if (target != GL_TEXTURE_2D) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    // Makes a record for a name seen for the first time, 0 included, and leaves an existing one
    // with its levels and filter. ES is not told here: bindEsTexture does that when an upload or a
    // parameter needs the texture.
    c.textures.try_emplace(name);
    c.gl.r.texture = name;
}

void texParameter(Context& c, unsigned target, unsigned pname, int param)
{
    if (refuseInsideBegin(c) || compiledOnly<texParameter>(c, target, pname, param)) return;
    auto value = static_cast<unsigned>(param);
    bool valid = false;
    switch (pname) {
    case GL_TEXTURE_MIN_FILTER:
        // The four mipmap filters have consecutive values, so the range takes in exactly those.
        valid = value == GL_NEAREST || value == GL_LINEAR || (value >= GL_NEAREST_MIPMAP_NEAREST && value <= GL_LINEAR_MIPMAP_LINEAR);
        break;
    case GL_TEXTURE_MAG_FILTER: valid = value == GL_NEAREST || value == GL_LINEAR; break;
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
        valid = value == GL_REPEAT || value == GL_CLAMP || value == GL_CLAMP_TO_EDGE;
        // ES has no border to clamp towards: the edge stands in for it.
        if (value == GL_CLAMP) value = GL_CLAMP_TO_EDGE;
        break;
    default: break;
    }
    // A pname the switch does not know leaves valid false and ends here too.
    if (target != GL_TEXTURE_2D || !valid) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    // Filters and wrap modes belong to the texture object and are not part of RenderState, so
    // waiting vertices must be drawn before they change.
    flush(c);
    bindEsTexture(c, c.gl.r.texture);
    ::glTexParameteri(GL_TEXTURE_2D, pname, static_cast<GLint>(value));
    // Of these parameters only the minifying filter decides whether the texture needs its mipmaps,
    // so textureComplete needs no other.
    if (pname == GL_TEXTURE_MIN_FILTER) c.textures[c.gl.r.texture].minFilter = value;
}

// Client pixels as the unpack modes describe them, as tightly packed rows.
// Swapped bytes and bit order have nothing to change in bytes of colour.
std::vector<uint8_t> unpackImage(const Context& c, int width, int height, unsigned format, const void* pixels)
{
    const size_t k = static_cast<size_t>(componentsOfFormat(format));
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    std::vector<uint8_t> tight(w * h * k);
    // No pixels give an empty vector, which the callers hand on as a null pointer.
    if (pixels == nullptr) return {};
    // A row length of 0 means that rows are as long as the image is wide.
    const size_t rowLength = c.pixels.unpack[2] > 0 ? static_cast<size_t>(c.pixels.unpack[2]) : w;
    const size_t alignment = static_cast<size_t>(c.pixels.unpack[5]);
    // Rounds a row up to the alignment: 5 RGB pixels are 15 bytes, and with alignment 4 each row
    // starts 16 bytes after the last.
    const size_t stride = (rowLength * k + alignment - 1) / alignment * alignment;
    const auto* from = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(c.pixels.unpack[3]) * stride +
                       static_cast<size_t>(c.pixels.unpack[4]) * k;
    // Copies only the image's own bytes of each row, which drops the padding and whatever a longer
    // row length adds.
    for (size_t row = 0; row < h; ++row) std::memcpy(&tight[row * w * k], from + row * stride, w * k);
    return tight;
}

// A level of the bound texture from tightly packed bytes (none: undefined
// texels), turned to the texture's components as GL does.
void uploadLevel(Context& c, int level, int components, int width, int height, const uint8_t* tight,
                 int tightComponents)
{
    // Waiting vertices may use the image about to be replaced.
    flush(c);
    bindEsTexture(c, c.gl.r.texture);
    std::vector<uint8_t> converted;
    // ES does not convert between RGB and RGBA on upload, so it is done here: 10, 20, 30 becomes
    // 10, 20, 30, 255 for a texture with alpha, and a texture without alpha drops the fourth byte.
    if (tight != nullptr && tightComponents != components) {
        const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
        converted.resize(n * static_cast<size_t>(components));
        for (size_t i = 0; i < n; ++i) {
            for (int k = 0; k < components; ++k)
                converted[i * components + k] = k < tightComponents ? tight[i * tightComponents + k] : 255;
        }
        // The pointer now leads into converted, which is declared outside this block so that it
        // lives until the upload.
        tight = converted.data();
    }
    const GLenum format = components == 4 ? GL_RGBA : GL_RGB;
    ::glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, tight);
    noteLevel(c, level, width, height, components);
}

// A texture image a list keeps, given again when the list runs.
void replayImage(Context& c, const DisplayList&, const ListOp& op)
{
    // The order and types must match the pack call in texImage2D. The image goes to the texture
    // bound when the list runs, not the one bound while it was compiled.
    const auto [level, components, width, height, given] = listop::unpack<int, int, int, int, int>(op);
    uploadLevel(c, level, components, width, height, op.image.empty() ? nullptr : op.image.data(), given);
}

void texImage2D(Context& c, unsigned target, int level, int internalFormat, int width, int height, int border,
                unsigned format, unsigned type, const void* pixels)
{
    // Unlike the calls that go through compiledOnly first, this one checks its arguments before
    // recording, so a bad image sets its error at once and leaves no record.
    if (refuseInsideBegin(c)) return;
    const int components = componentsOf(internalFormat);
    const int given = componentsOfFormat(format);
    if (target != GL_TEXTURE_2D || given == 0 || type != GL_UNSIGNED_BYTE) {
        setError(c, GL_INVALID_ENUM);
        return;
    }
    if (level < 0 || components == 0 || width < 0 || height < 0 || border != 0) {
        setError(c, GL_INVALID_VALUE);
        return;
    }
    // Read now, while the caller's memory and the unpack modes are those of this call; a list
    // keeps the tight bytes and does not depend on either later.
    std::vector<uint8_t> tight = unpackImage(c, width, height, format, pixels);
    if (compilingCalls(c)) {
        ListOp op;
        op.replay = replayImage;
        listop::pack(op, level, components, width, height, given);
        // Copied rather than moved, because with GL_COMPILE_AND_EXECUTE the upload below still
        // needs the bytes.
        op.image = tight;
        if (compiledOnly(c, std::move(op))) return;
    }
    uploadLevel(c, level, components, width, height, tight.empty() ? nullptr : tight.data(), given);
}

// GLU's mipmaps: level 0 as given (rescaled to powers of two), then each
// level the box-filtered half of the one above, down to 1 x 1, each given to
// the texture as glTexImage2D.
int build2DMipmaps(Context& c, unsigned target, int components, int width, int height, unsigned format,
                   unsigned type, const void* data)
{
    // Errors of the size, format and type are returned as GLU codes and do not touch the context's
    // error.
    if (width < 1 || height < 1) return GLU_INVALID_VALUE;
    const int given = componentsOfFormat(format);
    if (given == 0 || type != GL_UNSIGNED_BYTE) return GLU_INVALID_ENUM;
    std::vector<uint8_t> level = unpackImage(c, width, height, format, data);
    // Sides that are not powers of two are first rescaled, as GLU does.
    const int w2 = nearestPowerOfTwo(width), h2 = nearestPowerOfTwo(height);
    if (w2 != width || h2 != height) {
        level = scaleImage(level.data(), width, height, w2, h2, given);
        width = w2;
        height = h2;
    }
    // The levels are already tight, but texImage2D unpacks them again. With the caller's modes it
    // would skip rows and pixels a second time and read past the buffer, so the modes describe
    // tight rows until the loop is done.
    const PixelStore saved = c.pixels;
    c.pixels.unpack[2] = c.pixels.unpack[3] = c.pixels.unpack[4] = 0;
    c.pixels.unpack[5] = 1;
    // Ends after the 1 x 1 level: 8 x 2 gives 4 x 1, 2 x 1 and 1 x 1, levels 0 to 3. The shorter
    // side stays at 1 while the longer one goes on halving, the same sizes textureComplete
    // expects.
    for (int n = 0;; ++n) {
        // Through texImage2D, so that each level is recorded when a list is being compiled.
        texImage2D(c, target, n, components, width, height, 0, format, type, level.data());
        if (width == 1 && height == 1) break;
        level = halveImage(level.data(), width, height, given);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    c.pixels = saved;
    return 0;
}

}  // namespace

// Takes the plain counts 3 and 4 as well as the named formats. 0 stands for a format not
// supported, which texImage2D reports as an invalid value.
int componentsOf(int internalFormat)
{
    switch (internalFormat) {
    case 3:
    case GL_RGB:
    case GL_RGB8: return 3;
    case 4:
    case GL_RGBA:
    case GL_RGBA8: return 4;
    default: return 0;
    }
}

// Bytes per pixel of client data, one for each component; 0 makes the callers refuse the format.
int componentsOfFormat(unsigned format)
{
    if (format == GL_RGB) return 3;
    if (format == GL_RGBA) return 4;
    return 0;
}

// The level's size, for telling whether the bound texture is complete.
void noteLevel(Context& c, int level, int width, int height, int components)
{
    // Keeps the index inside the arrays. Sixteen levels are enough for a full chain from 32768
    // down to 1.
    if (level >= maxTextureLevels) return;
    TextureInfo& t = c.textures[c.gl.r.texture];
    t.levels |= 1u << level;
    t.width[level] = width;
    t.height[level] = height;
    // Level 0 alone sets the component count, so a smaller level given in another format does not
    // change it.
    if (level == 0) t.components = components;
}

// Follows the records alone and asks ES nothing. A name without a record is incomplete.
bool textureComplete(const Context& c, unsigned name)
{
    const auto found = c.textures.find(name);
    if (found == c.textures.end()) return false;
    const TextureInfo& t = found->second;
    if (!(t.levels & 1) || t.width[0] <= 0 || t.height[0] <= 0) return false;
    // Without mipmaps level 0 is enough. A new texture starts with a mipmap filter, so one given
    // only an 8 x 2 level 0 is incomplete until its filter is changed or its smaller levels
    // arrive.
    if (t.minFilter == GL_NEAREST || t.minFilter == GL_LINEAR) return true;
    int w = t.width[0], h = t.height[0];
    // Walks the sizes down to 1 x 1, each level having to be there with exactly the halved size. A
    // 1 x 1 texture skips the loop and is complete with level 0.
    for (int level = 1; w > 1 || h > 1; ++level) {
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        // The limit is tested first, as it guards the shift and the array reads after it.
        if (level >= maxTextureLevels || !(t.levels & (1u << level)) || t.width[level] != w || t.height[level] != h) return false;
    }
    return true;
}

// Without a context the caller's array is left as it was.
void glGenTextures(GLsizei n, GLuint* textures) { if (Context* c = currentContext) genTextures(*c, n, textures); }
void glDeleteTextures(GLsizei n, const GLuint* textures)
{
    if (Context* c = currentContext) deleteTextures(*c, n, textures);
}
void glBindTexture(GLenum target, GLuint texture) { if (Context* c = currentContext) bindTexture(*c, target, texture); }
void glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    if (Context* c = currentContext) texParameter(*c, target, pname, param);
}
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels)
{
    if (Context* c = currentContext)
        texImage2D(*c, target, level, internalFormat, width, height, border, format, type, pixels);
}
GLint gluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format, GLenum type,
                        const void* data)
{
    Context* c = currentContext;
    // Without a context this gives 0, the same value as success.
    return c ? build2DMipmaps(*c, target, components, width, height, format, type, data) : 0;
}

}  // namespace gl11
