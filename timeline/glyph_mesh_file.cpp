/*
 * Packs glyph meshes and metrics into one run of bytes and unpacks them again. Writing appends
 * field after field to a vector; reading moves one cursor through the data in the same order, and
 * a failed read travels up through the && chains until the whole font is refused. The two sides
 * agree on the layout only by matching code, so a field added to one must be added to the other,
 * with a new version number. The file functions wrap this pair in disk access.
 */
#include "timeline/glyph_mesh_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace timeline {

namespace {

constexpr uint32_t tessellatedFlag = 1;
// 8 + 2 * 4 = 16 bytes: the magic, the version and the glyph count.
constexpr size_t headerBytes = sizeof(glyphMeshFileMagic) + 2 * 4;
constexpr size_t pointBytes = 2 * 4;
constexpr size_t wallBytes = 6 * 4;

// Shifting sends the low byte first whatever the machine's own byte order: 258 goes out as 2, 1,
// 0, 0.
void putU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A float's bits through memcpy: the browser build's C++ library has no
// std::bit_cast.
void putF32(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putU32(out, bits);
}

void putPoint(std::vector<uint8_t>& out, GlyphPoint p)
{
    putF32(out, p.x);
    putF32(out, p.y);
}

// The bytes still to read; every read says whether there were enough.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), left_(size) {}
    size_t left() const { return left_; }

    // A refused read leaves the cursor where it was. The test for zero keeps memcpy from getting a
    // null pointer, which is undefined even for no bytes.
    bool bytes(void* to, size_t n)
    {
        if (n > left_) return false;
        if (n > 0) std::memcpy(to, data_, n);
        data_ += n;
        left_ -= n;
        return true;
    }
    bool u32(uint32_t& value)
    {
        uint8_t b[4];
        if (!bytes(b, 4)) return false;
        // Widened before the shift: a bare byte would become an int, and 128 or more shifted by 24
        // does not fit one.
        value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        return true;
    }
    // Only finite values: no glyph has an infinite or undefined coordinate.
    bool f32(float& value)
    {
        uint32_t bits = 0;
        if (!u32(bits)) return false;
        std::memcpy(&value, &bits, sizeof value);
        // A value that is not finite is already stored when this refuses it, so the caller must
        // discard what it was filling.
        return std::isfinite(value);
    }
    bool point(GlyphPoint& p) { return f32(p.x) && f32(p.y); }

private:
    const uint8_t* data_;
    size_t left_;
};

bool readMetrics(ByteReader& in, GlyphMetricsFloat& m)
{
    return in.f32(m.gmfBlackBoxX) && in.f32(m.gmfBlackBoxY) && in.point(m.gmfptGlyphOrigin) && in.f32(m.gmfCellIncX) &&
           in.f32(m.gmfCellIncY);
}

bool readMesh(ByteReader& in, GlyphMesh& mesh)
{
    uint32_t flags = 0, capPoints = 0, walls = 0;
    if (!in.u32(flags) || !in.u32(capPoints) || !in.u32(walls)) return false;
    if ((flags & ~tessellatedFlag) != 0 || capPoints % 3 != 0) return false;
    mesh.tessellated = (flags & tessellatedFlag) != 0;
    // Counts against the bytes left, before anything is allocated.
    if (capPoints > in.left() / pointBytes) return false;
    // Dividing avoids the overflow that multiplying an unchecked count could give with a 32-bit
    // size_t, and the check above keeps the subtraction from wrapping. With 100 bytes left, 3 cap
    // points take 24, and 76 / 24 allows 3 walls.
    if (walls > (in.left() - capPoints * pointBytes) / wallBytes) return false;
    mesh.capTriangles.resize(capPoints);
    for (GlyphPoint& p : mesh.capTriangles) {
        if (!in.point(p)) return false;
    }
    mesh.walls.resize(walls);
    for (GlyphWall& w : mesh.walls) {
        if (!in.point(w.from) || !in.point(w.to) || !in.point(w.normal)) return false;
    }
    return true;
}

void clear(OutlineGlyphs& glyphs)
{
    glyphs.found = false;
    for (GlyphMesh& mesh : glyphs.meshes) mesh = GlyphMesh{};
    for (GlyphMetricsFloat& m : glyphs.metrics) m = GlyphMetricsFloat{};
}

}  // namespace

std::vector<uint8_t> glyphMeshBytes(const OutlineGlyphs& glyphs)
{
    std::vector<uint8_t> out;
    if (!glyphs.found) return out;
    for (char c : glyphMeshFileMagic) out.push_back(static_cast<uint8_t>(c));
    putU32(out, glyphMeshFileVersion);
    putU32(out, 256);
    for (int code = 0; code < 256; ++code) {
        const GlyphMetricsFloat& m = glyphs.metrics[code];
        putF32(out, m.gmfBlackBoxX);
        putF32(out, m.gmfBlackBoxY);
        putPoint(out, m.gmfptGlyphOrigin);
        putF32(out, m.gmfCellIncX);
        putF32(out, m.gmfCellIncY);
        const GlyphMesh& mesh = glyphs.meshes[code];
        // Flags and both counts go before the points, so the reader can check and size its vectors
        // first.
        putU32(out, mesh.tessellated ? tessellatedFlag : 0);
        putU32(out, static_cast<uint32_t>(mesh.capTriangles.size()));
        putU32(out, static_cast<uint32_t>(mesh.walls.size()));
        for (const GlyphPoint& p : mesh.capTriangles) putPoint(out, p);
        for (const GlyphWall& w : mesh.walls) {
            putPoint(out, w.from);
            putPoint(out, w.to);
            putPoint(out, w.normal);
        }
    }
    return out;
}

bool readGlyphMeshes(const uint8_t* data, size_t size, OutlineGlyphs& glyphs)
{
    clear(glyphs);
    ByteReader in(data, size);
    char magic[sizeof(glyphMeshFileMagic)];
    uint32_t version = 0, count = 0;
    // The order matters: each && stops at the first failure, so version and count are compared
    // only once they have been read.
    bool whole = size >= headerBytes && in.bytes(magic, sizeof(magic)) &&
                 std::memcmp(magic, glyphMeshFileMagic, sizeof(magic)) == 0 && in.u32(version) &&
                 version == glyphMeshFileVersion && in.u32(count) && count == 256;
    for (int code = 0; whole && code < 256; ++code) {
        whole = readMetrics(in, glyphs.metrics[code]) && readMesh(in, glyphs.meshes[code]);
    }
    // Leftover bytes refuse the font too, and the glyphs read before a failure are dropped with
    // the rest.
    if (!whole || in.left() != 0) {
        clear(glyphs);
        return false;
    }
    glyphs.found = true;
    return true;
}

bool writeGlyphMeshFile(const char* path, const OutlineGlyphs& glyphs)
{
    const std::vector<uint8_t> bytes = glyphMeshBytes(glyphs);
    if (bytes.empty()) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write; buffered bytes may fail only
    // here.
    written = std::fclose(file) == 0 && written;
    if (!written) std::remove(path);
    return written;
}

bool readGlyphMeshFile(const char* path, OutlineGlyphs& glyphs)
{
    clear(glyphs);
    // Neither a huge file nor an endless one (a device) is read whole.
    base::DataFileBytes bytes;
    if (base::readDataFile(path, glyphMeshFileMaxBytes, bytes) != base::DataFileProblem::none) return false;
    try {
        return readGlyphMeshes(bytes.begin(), bytes.size, glyphs);
    } catch (const std::bad_alloc&) {
        // The exception skipped the clean-up in readGlyphMeshes, so glyphs may be half filled.
        clear(glyphs);
        return false;
    }
}

}  // namespace timeline
