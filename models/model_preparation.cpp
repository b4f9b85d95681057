#include "models/model_preparation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <unordered_map>
#include <vector>

const float smoothingThreshold = std::cos(std::numbers::pi_v<float> / 4.0f);

namespace {

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool isFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// v scaled to unit length, or (0, 0, 0) when it has no direction a float can
// carry (zero length, or a length that over- or underflows).
Vec3 normalised(Vec3 v)
{
    float length = std::sqrt(dot(v, v));
    if (!(length > 0.0f) || !std::isfinite(length)) return {};
    Vec3 unit = v * (1.0f / length);
    return isFinite(unit) ? unit : Vec3{};
}

// The vertex a corner names, or null when the index lies outside the list.
const ModelVertex* vertexAt(const ModelObject& object, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= object.vertices.size()) return nullptr;
    return &object.vertices[index];
}

// Unit normal of the triangle p0 p1 p2, counter-clockwise seen from its front.
Vec3 triangleNormal(Vec3 p0, Vec3 p1, Vec3 p2)
{
    Vec3 n = normalised(cross(p1 - p0, p2 - p0));
    if (n.x != 0.0f || n.y != 0.0f || n.z != 0.0f) return n;
    // Zero in floats: collinear corners, or coordinates so large or so small
    // that the products left the float range. Doubles tell the two apart.
    double ax = double(p1.x) - p0.x, ay = double(p1.y) - p0.y, az = double(p1.z) - p0.z;
    double bx = double(p2.x) - p0.x, by = double(p2.y) - p0.y, bz = double(p2.z) - p0.z;
    double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length > 0.0) || !std::isfinite(length)) return {};
    return {float(nx / length), float(ny / length), float(nz / length)};
}

// Corner smoothing. A corner's normal is the normalised sum of its face
// normal and, in list order, the normals of the other surfaces listed at its
// vertex that lie within the smoothing angle of the face's own. Summed corner
// by corner that costs the square of the list's length at every vertex, and a
// vertex shared by 100 k surfaces would take minutes. Long lists are
// therefore summed once per vertex (vertexSums), giving the very same floats,
// the same terms added in the same order, save for the bounded case told
// there.

// Lists up to this long are summed corner by corner.
constexpr size_t shortList = 16;

bool sameBits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }

struct NormalKey {
    uint32_t bits[3];
    bool operator==(const NormalKey& other) const { return std::memcmp(bits, other.bits, sizeof bits) == 0; }
};

struct NormalKeyHash {
    size_t operator()(const NormalKey& key) const
    {
        uint64_t h = key.bits[0] * 0x9e3779b97f4a7c15ull;
        h ^= (h >> 29) + key.bits[1] * 0xbf58476d1ce4e5b9ull;
        h ^= (h >> 31) + key.bits[2] * 0x94d049bb133111ebull;
        return static_cast<size_t>(h ^ (h >> 32));
    }
};

NormalKey keyOf(Vec3 v)
{
    NormalKey key;
    std::memcpy(key.bits, &v, sizeof key.bits);
    return key;
}

// One corner of surface i summed over its vertex's list, as written above.
Vec3 cornerSum(const ModelObject& object, size_t i, const std::vector<int32_t>& list)
{
    const size_t surfaceCount = object.surfaces.size();
    const Vec3 own = object.surfaces[i].normal;
    Vec3 sum = own;
    for (int32_t j : list) {
        if (j < 0 || static_cast<size_t>(j) >= surfaceCount || static_cast<size_t>(j) == i) continue;
        // Always against this surface's own normal, not the sum so far.
        const Vec3 other = object.surfaces[static_cast<size_t>(j)].normal;
        if (dot(other, own) >= smoothingThreshold) sum = sum + other;
    }
    return sum;
}

// A list as linkVertexSurfaces makes it: ascending surface positions, so the
// entries of one surface stand together.
bool isLinkList(const std::vector<int32_t>& list, size_t surfaceCount)
{
    for (size_t k = 0; k < list.size(); ++k) {
        if (list[k] < 0 || static_cast<size_t>(list[k]) >= surfaceCount) return false;
        if (k > 0 && list[k] < list[k - 1]) return false;
    }
    return true;
}

// The corner sums of every surface listed at one vertex, by list position.
//
// Surfaces whose face normals are the same floats (class a) share their
// terms: the entries whose normal lies within the angle of a, in list order,
// q. A surface's sum is the fold a + q[0] + q[1] + ... with its own entries
// left out. Its own entries carry a's value, so leaving them out of a run of
// a-valued terms (the fold's start counting as one) gives the same fold
// wherever in that run they stood: one fold per run, not per surface. Folds
// are made from the shared prefix sums, and a fold that reaches a running
// sum another fold had at the same term (both past their gaps) ends there
// with that fold's result. Should a vertex's distinct runs still cost more
// than a bounded multiple of its list (they do not in any model seen), the
// rest take the fold of another run with the same terms: a copy of their
// own normal added at another place, a difference in the last bits at most.
// A surface alone in its direction is summed as written, so a vertex whose
// surfaces all face different ways (the tip of a cone) still costs the
// square of its share count.
std::vector<Vec3> vertexSums(const ModelObject& object, const std::vector<int32_t>& list)
{
    const size_t n = list.size();
    std::vector<uint32_t> classOf(n);
    std::vector<Vec3> normals;   // by class
    std::unordered_map<NormalKey, uint32_t, NormalKeyHash> classes;
    for (size_t k = 0; k < n; ++k) {
        const Vec3 normal = object.surfaces[static_cast<size_t>(list[k])].normal;
        auto [it, fresh] = classes.emplace(keyOf(normal), static_cast<uint32_t>(normals.size()));
        if (fresh) normals.push_back(normal);
        classOf[k] = it->second;
    }
    // Blocks: the entries of one surface, [start, start + count).
    struct Block {
        size_t start, count;
    };
    std::vector<std::vector<Block>> blocksOf(normals.size());
    for (size_t k = 0; k < n;) {
        size_t end = k + 1;
        while (end < n && list[end] == list[k]) ++end;
        blocksOf[classOf[k]].push_back({k, end - k});
        k = end;
    }

    std::vector<Vec3> sums(n);
    std::vector<char> within(normals.size());
    std::vector<size_t> q, qAt(n), runEnd;
    std::vector<Vec3> prefix, seen, results;
    std::vector<int32_t> seenBy;
    for (size_t a = 0; a < normals.size(); ++a) {
        const Vec3 own = normals[a];
        if (blocksOf[a].size() == 1) {
            // Alone in its direction: nothing to share, summed as written.
            const Block& block = blocksOf[a][0];
            const Vec3 sum = cornerSum(object, static_cast<size_t>(list[block.start]), list);
            for (size_t k = block.start; k < block.start + block.count; ++k) sums[k] = sum;
            continue;
        }
        for (size_t b = 0; b < normals.size(); ++b) within[b] = dot(normals[b], own) >= smoothingThreshold;
        q.clear();
        for (size_t k = 0; k < n; ++k) {
            if (!within[classOf[k]]) continue;
            qAt[k] = q.size();
            q.push_back(k);
        }
        if (!within[a]) {
            // Its own entries are not among the terms: one fold for all.
            Vec3 sum = own;
            for (size_t k : q) sum = sum + normals[classOf[k]];
            for (const Block& block : blocksOf[a])
                for (size_t k = block.start; k < block.start + block.count; ++k) sums[k] = sum;
            continue;
        }
        const size_t m = q.size();
        prefix.assign(m + 1, Vec3{});
        prefix[0] = own;
        for (size_t p = 0; p < m; ++p) prefix[p + 1] = prefix[p] + normals[classOf[q[p]]];
        // Where the run of a-valued terms through each a-valued term ends.
        runEnd.assign(m, 0);
        for (size_t p = m; p-- > 0;) {
            if (classOf[q[p]] != a) continue;
            runEnd[p] = p + 1 < m && classOf[q[p + 1]] == a ? runEnd[p + 1] : p + 1;
        }
        seen.assign(m, Vec3{});
        seenBy.assign(m, -1);
        results.clear();
        // Folds made for the current run by gap length (a surface's gap is
        // one entry, two where it uses the vertex twice), and one of any run.
        struct Done {
            size_t count;
            int32_t result;
        };
        std::vector<Done> thisRun, anyRun;
        size_t runAt = SIZE_MAX;
        size_t steps = 0;
        const size_t budget = 32 * m + 1024;
        auto find = [](const std::vector<Done>& made, size_t count) {
            for (const Done& d : made)
                if (d.count == count) return d.result;
            return int32_t{-1};
        };
        // The last runs first, so a fold can meet the folds of later gaps.
        for (size_t b = blocksOf[a].size(); b-- > 0;) {
            const Block& block = blocksOf[a][b];
            const size_t end = runEnd[qAt[block.start]];
            if (end != runAt) {
                thisRun.clear();
                runAt = end;
            }
            int32_t result = find(thisRun, block.count);
            if (result < 0 && steps > budget) result = find(anyRun, block.count);
            if (result < 0) {
                // The fold with the run's last count terms left out.
                Vec3 sum = prefix[end - block.count];
                result = static_cast<int32_t>(results.size());
                results.push_back({});
                for (size_t p = end; p < m; ++p, ++steps) {
                    if (seenBy[p] >= 0 && sameBits(seen[p], sum)) {
                        sum = results[static_cast<size_t>(seenBy[p])];
                        break;
                    }
                    seen[p] = sum;
                    seenBy[p] = result;
                    sum = sum + normals[classOf[q[p]]];
                }
                results[static_cast<size_t>(result)] = sum;
                thisRun.push_back({block.count, result});
                if (find(anyRun, block.count) < 0) anyRun.push_back({block.count, result});
            }
            for (size_t k = block.start; k < block.start + block.count; ++k) sums[k] = results[static_cast<size_t>(result)];
        }
    }
    return sums;
}

}  // namespace

void computeFaceNormals(ModelObject& object)
{
    for (ModelSurface& surface : object.surfaces) {
        surface.normal = {};
        if (surface.refs.size() < 3) continue;
        const ModelVertex* v0 = vertexAt(object, surface.refs[0].vertexIndex);
        const ModelVertex* v1 = vertexAt(object, surface.refs[1].vertexIndex);
        const ModelVertex* v2 = vertexAt(object, surface.refs[2].vertexIndex);
        if (v0 == nullptr || v1 == nullptr || v2 == nullptr) continue;
        surface.normal = triangleNormal(v0->position, v1->position, v2->position);
    }
}

void linkVertexSurfaces(ModelObject& object)
{
    for (size_t i = 0; i < object.surfaces.size(); ++i) {
        for (const SurfaceRef& ref : object.surfaces[i].refs) {
            if (vertexAt(object, ref.vertexIndex) == nullptr) continue;
            object.vertices[ref.vertexIndex].surfaceIndices.push_back(static_cast<int32_t>(i));
        }
    }
}

void computeCornerNormals(ModelObject& object)
{
    // Sums for the vertices with long lists, by list position.
    std::vector<std::vector<Vec3>> longSums(object.vertices.size());
    for (size_t v = 0; v < object.vertices.size(); ++v) {
        const std::vector<int32_t>& list = object.vertices[v].surfaceIndices;
        if (list.size() > shortList && isLinkList(list, object.surfaces.size())) longSums[v] = vertexSums(object, list);
    }
    for (size_t i = 0; i < object.surfaces.size(); ++i) {
        ModelSurface& surface = object.surfaces[i];
        for (SurfaceRef& ref : surface.refs) {
            Vec3 sum = surface.normal;
            if (vertexAt(object, ref.vertexIndex) != nullptr) {
                const size_t v = static_cast<size_t>(ref.vertexIndex);
                const std::vector<int32_t>& list = object.vertices[v].surfaceIndices;
                auto at = std::lower_bound(list.begin(), list.end(), static_cast<int32_t>(i));
                if (!longSums[v].empty() && at != list.end() && *at == static_cast<int32_t>(i))
                    sum = longSums[v][static_cast<size_t>(at - list.begin())];
                else
                    sum = cornerSum(object, i, list);
            }
            ref.normal = normalised(sum);
        }
    }
}

void Model::computeExtent()
{
    // Floats as the model is drawn; the same bounds in doubles stand in for an
    // axis whose float size overflows (coordinates near the float limit).
    bool any = false;
    Vec3 low, high;
    double lowD[3] = {}, highD[3] = {};
    for (const ModelObject& object : objects) {
        for (const ModelSurface& surface : object.surfaces) {
            for (const SurfaceRef& ref : surface.refs) {
                const ModelVertex* vertex = vertexAt(object, ref.vertexIndex);
                if (vertex == nullptr) continue;
                Vec3 p = vertex->position + object.location;
                double pd[3] = {double(vertex->position.x) + object.location.x,
                                double(vertex->position.y) + object.location.y,
                                double(vertex->position.z) + object.location.z};
                if (!any) {
                    low = high = p;
                    for (int k = 0; k < 3; ++k) lowD[k] = highD[k] = pd[k];
                    any = true;
                    continue;
                }
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
                for (int k = 0; k < 3; ++k) {
                    lowD[k] = std::min(lowD[k], pd[k]);
                    highD[k] = std::max(highD[k], pd[k]);
                }
            }
        }
    }
    if (!any) {
        extent = {};
        return;
    }
    Vec3 size = high - low;
    float* axes[3] = {&size.x, &size.y, &size.z};
    for (int k = 0; k < 3; ++k) {
        if (std::isfinite(*axes[k])) continue;
        double sizeD = highD[k] - lowD[k];
        *axes[k] = sizeD <= double(FLT_MAX) ? float(sizeD) : FLT_MAX;
    }
    extent = size;
}
