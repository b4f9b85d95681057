#include "models/model_preparation.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace models {

const float smoothingThreshold = std::cos(std::numbers::pi_v<float> / 4.0f);

namespace {

float dot(base::Vec3 a, base::Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

base::Vec3 cross(base::Vec3 a, base::Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool isFinite(base::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// v scaled to unit length, or (0, 0, 0) when it has no direction a float can
// carry (zero length, or a length that over- or underflows).
base::Vec3 normalised(base::Vec3 v)
{
    float length = std::sqrt(dot(v, v));
    if (!(length > 0.0f) || !std::isfinite(length)) return {};
    base::Vec3 unit = v * (1.0f / length);
    return isFinite(unit) ? unit : base::Vec3{};
}

// The vertex a corner names, or null when the index lies outside the list.
const ModelVertex* vertexAt(const ModelObject& object, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= object.vertices.size()) return nullptr;
    return &object.vertices[index];
}

// Unit normal of the triangle p0 p1 p2, counter-clockwise seen from its front.
base::Vec3 triangleNormal(base::Vec3 p0, base::Vec3 p1, base::Vec3 p2)
{
    base::Vec3 n = normalised(cross(p1 - p0, p2 - p0));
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

bool sameBits(base::Vec3 a, base::Vec3 b) { return std::memcmp(&a, &b, sizeof(base::Vec3)) == 0; }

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

NormalKey keyOf(base::Vec3 v)
{
    NormalKey key;
    std::memcpy(key.bits, &v, sizeof key.bits);
    return key;
}

// One corner of surface i summed over its vertex's list, as written above.
base::Vec3 cornerSum(const ModelObject& object, size_t i, const std::vector<int32_t>& list)
{
    const size_t surfaceCount = object.surfaces.size();
    const base::Vec3 own = object.surfaces[i].normal;
    base::Vec3 sum = own;
    for (int32_t j : list) {
        if (j < 0 || static_cast<size_t>(j) >= surfaceCount || static_cast<size_t>(j) == i) continue;
        // Always against this surface's own normal, not the sum so far.
        const base::Vec3 other = object.surfaces[static_cast<size_t>(j)].normal;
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

// The distinct normals at one vertex by where they point: a cube over the
// unit sphere, each face cut into cells, so a normal's neighbours within the
// smoothing angle are looked for only in the cells that can hold them.
class NormalGrid {
public:
    static constexpr int side = 16;   // cells along a cube face's edge

    explicit NormalGrid(const std::vector<base::Vec3>& normals) : normals_(normals), classesOf_(6 * side * side)
    {
        for (size_t c = 0; c < normals.size(); ++c) {
            const int cell = cellOf(normals[c]);
            if (cell < 0) continue;   // no direction: within the angle of nothing
            if (classesOf_[static_cast<size_t>(cell)].empty()) occupied_.push_back(cell);
            classesOf_[static_cast<size_t>(cell)].push_back(static_cast<uint32_t>(c));
        }
        reach_.resize(classesOf_.size());
        reached_.resize(classesOf_.size());
    }

    // The cell a direction falls in, or -1 for none (zero or not finite).
    static int cellOf(base::Vec3 v)
    {
        const double a[3] = {v.x, v.y, v.z};
        int major = 0;
        for (int k = 1; k < 3; ++k)
            if (std::fabs(a[k]) > std::fabs(a[major])) major = k;
        const double m = std::fabs(a[major]);
        if (!(m > 0.0) || !std::isfinite(m)) return -1;
        const int face = major * 2 + (a[major] < 0.0 ? 1 : 0);
        auto index = [m](double t) { return std::clamp(static_cast<int>((t / m + 1.0) * 0.5 * side), 0, side - 1); };
        return (face * side + index(a[(major + 1) % 3])) * side + index(a[(major + 2) % 3]);
    }

    // The classes whose normal lies within the smoothing angle of `own`, by
    // the same float test as everywhere, appended to out; the number of
    // normals tested is added to work.
    void gather(base::Vec3 own, std::vector<uint32_t>& out, size_t& work)
    {
        const int cell = cellOf(own);
        if (cell < 0) return;
        for (int near : reach(cell)) {
            for (uint32_t c : classesOf_[static_cast<size_t>(near)]) {
                ++work;
                if (dot(normals_[c], own) >= smoothingThreshold) out.push_back(c);
            }
        }
    }

    // The sum, in doubles, of every entry's normal (counted per entry, from
    // counts by class) in the cells whose mean normal lies within the
    // smoothing angle of `own`: the bounded stand-in for a vertex whose exact
    // sums would cost too much. A cell wholly within the angle or wholly
    // outside it is taken or left as the exact sum would; one the angle's
    // edge cuts goes as its mean does.
    std::array<double, 3> cellSum(base::Vec3 own, const std::vector<uint32_t>& entriesOf)
    {
        std::array<double, 3> total{};
        const int cell = cellOf(own);
        if (cell < 0) return total;
        if (sums_.empty()) {
            sums_.resize(classesOf_.size());
            for (int c : occupied_) {
                Summed& s = sums_[static_cast<size_t>(c)];
                for (uint32_t k : classesOf_[static_cast<size_t>(c)]) {
                    const double times = entriesOf[k];
                    s.sum[0] += times * normals_[k].x;
                    s.sum[1] += times * normals_[k].y;
                    s.sum[2] += times * normals_[k].z;
                }
                const double length = std::sqrt(s.sum[0] * s.sum[0] + s.sum[1] * s.sum[1] + s.sum[2] * s.sum[2]);
                for (size_t k = 0; k < 3; ++k) s.mean[k] = length > 0.0 ? s.sum[k] / length : 0.0;
            }
        }
        for (int near : reach(cell)) {
            const Summed& s = sums_[static_cast<size_t>(near)];
            if (own.x * s.mean[0] + own.y * s.mean[1] + own.z * s.mean[2] < smoothingThreshold) continue;
            for (size_t k = 0; k < 3; ++k) total[k] += s.sum[k];
        }
        return total;
    }

private:
    struct Summed {
        std::array<double, 3> sum{}, mean{};
    };

    static std::array<double, 3> direction(int face, double u, double w)
    {
        std::array<double, 3> d{};
        const int major = face / 2;
        d[static_cast<size_t>(major)] = face % 2 ? -1.0 : 1.0;
        d[static_cast<size_t>((major + 1) % 3)] = u;
        d[static_cast<size_t>((major + 2) % 3)] = w;
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (double& x : d) x /= length;
        return d;
    }
    static std::array<double, 3> centreOf(int cell)
    {
        const int face = cell / (side * side), u = cell / side % side, w = cell % side;
        return direction(face, (u + 0.5) * 2.0 / side - 1.0, (w + 0.5) * 2.0 / side - 1.0);
    }
    // The largest angle from a cell's centre to a point of it: at a corner,
    // as the cell's edges are great circles.
    static double radiusOf(int cell)
    {
        const int face = cell / (side * side), u = cell / side % side, w = cell % side;
        const std::array<double, 3> c = centreOf(cell);
        double widest = 0.0;
        for (int du = 0; du <= 1; ++du) {
            for (int dw = 0; dw <= 1; ++dw) {
                const std::array<double, 3> p =
                    direction(face, (u + du) * 2.0 / side - 1.0, (w + dw) * 2.0 / side - 1.0);
                widest = std::max(widest, std::acos(std::clamp(c[0] * p[0] + c[1] * p[1] + c[2] * p[2], -1.0, 1.0)));
            }
        }
        return widest;
    }
    // The occupied cells that can hold a normal within the smoothing angle of
    // a normal in this one: centres at most 45 degrees and both radii apart,
    // with a margin far above the float test's rounding.
    const std::vector<int>& reach(int cell)
    {
        if (!reached_[static_cast<size_t>(cell)]) {
            const std::array<double, 3> centre = centreOf(cell);
            const double r = radiusOf(cell);
            for (int other : occupied_) {
                const std::array<double, 3> c = centreOf(other);
                const double angle =
                    std::acos(std::clamp(centre[0] * c[0] + centre[1] * c[1] + centre[2] * c[2], -1.0, 1.0));
                if (angle <= std::numbers::pi / 4.0 + r + radiusOf(other) + 1e-3)
                    reach_[static_cast<size_t>(cell)].push_back(other);
            }
            reached_[static_cast<size_t>(cell)] = true;
        }
        return reach_[static_cast<size_t>(cell)];
    }

    const std::vector<base::Vec3>& normals_;
    std::vector<std::vector<uint32_t>> classesOf_;   // by cell
    std::vector<int> occupied_;
    std::vector<std::vector<int>> reach_;   // by cell, made when first asked for
    std::vector<char> reached_;
    std::vector<Summed> sums_;
};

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
// A surface alone in its direction is summed as written. Every class looks
// for its terms only in the grid's cells that can hold them, so a vertex whose
// surfaces face many ways costs what its sums hold, not the square of its
// list. Those sums can themselves hold the square of the list: at the tip of a
// cone, thousands of surfaces facing ways within the angle of each other each
// sum all the others, and no fold can share another's rounding. A vertex is
// therefore given a budget of tested normals and gathered terms, a multiple
// of its list and never less than what the tip of a cone of 2048 surfaces
// costs, so every model seen is summed exactly. Past it the remaining sums
// are those of the grid's cells, in doubles (NormalGrid::cellSum): another
// rounding, and at the angle's edge a cell's worth of terms taken or left as
// the cell's mean goes, for a vertex that no model made for drawing has.
std::vector<base::Vec3> vertexSums(const ModelObject& object, const std::vector<int32_t>& list)
{
    const size_t n = list.size();
    std::vector<uint32_t> classOf(n);
    std::vector<base::Vec3> normals;   // by class
    std::unordered_map<NormalKey, uint32_t, NormalKeyHash> classes;
    for (size_t k = 0; k < n; ++k) {
        const base::Vec3 normal = object.surfaces[static_cast<size_t>(list[k])].normal;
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

    // Each class's entries, by list position.
    std::vector<std::vector<size_t>> positionsOf(normals.size());
    std::vector<uint32_t> entriesOf(normals.size());
    for (size_t k = 0; k < n; ++k) {
        positionsOf[classOf[k]].push_back(k);
        ++entriesOf[classOf[k]];
    }
    NormalGrid grid(normals);
    // Normals tested and terms gathered so far; past the budget the vertex's
    // remaining sums are taken from the grid's cells.
    size_t work = 0;
    const size_t workBudget = std::max<size_t>(64 * n, size_t{1} << 23);

    std::vector<base::Vec3> sums(n);
    std::vector<char> within(normals.size());
    std::vector<uint32_t> near;
    std::vector<size_t> q, qAt(n), runEnd;
    std::vector<base::Vec3> prefix, seen, results;
    std::vector<int32_t> seenBy;
    for (size_t a = 0; a < normals.size(); ++a) {
        const base::Vec3 own = normals[a];
        if (work > workBudget) {
            // Too many terms to fold one by one: the cells' sums in doubles,
            // less this surface's own entries.
            const std::array<double, 3> cells = grid.cellSum(own, entriesOf);
            for (const Block& block : blocksOf[a]) {
                const double own1 = 1.0 - static_cast<double>(block.count);
                const base::Vec3 sum{static_cast<float>(cells[0] + own1 * own.x), static_cast<float>(cells[1] + own1 * own.y),
                               static_cast<float>(cells[2] + own1 * own.z)};
                for (size_t k = block.start; k < block.start + block.count; ++k) sums[k] = sum;
            }
            continue;
        }
        // The entries within the angle of this class, in list order: those
        // the sums below take, found through the grid.
        near.clear();
        grid.gather(own, near, work);
        q.clear();
        for (uint32_t c : near) q.insert(q.end(), positionsOf[c].begin(), positionsOf[c].end());
        std::sort(q.begin(), q.end());
        work += q.size();
        if (blocksOf[a].size() == 1) {
            // Alone in its direction: nothing to share, summed as written.
            const Block& block = blocksOf[a][0];
            base::Vec3 sum = own;
            for (size_t k : q)
                if (classOf[k] != a) sum = sum + normals[classOf[k]];
            for (size_t k = block.start; k < block.start + block.count; ++k) sums[k] = sum;
            continue;
        }
        for (uint32_t c : near) within[c] = 1;
        for (size_t p = 0; p < q.size(); ++p) qAt[q[p]] = p;
        if (!within[a]) {
            // Its own entries are not among the terms: one fold for all.
            base::Vec3 sum = own;
            for (size_t k : q) sum = sum + normals[classOf[k]];
            for (const Block& block : blocksOf[a])
                for (size_t k = block.start; k < block.start + block.count; ++k) sums[k] = sum;
            for (uint32_t c : near) within[c] = 0;
            continue;
        }
        for (uint32_t c : near) within[c] = 0;
        const size_t m = q.size();
        prefix.assign(m + 1, base::Vec3{});
        prefix[0] = own;
        for (size_t p = 0; p < m; ++p) prefix[p + 1] = prefix[p] + normals[classOf[q[p]]];
        // Where the run of a-valued terms through each a-valued term ends.
        runEnd.assign(m, 0);
        for (size_t p = m; p-- > 0;) {
            if (classOf[q[p]] != a) continue;
            runEnd[p] = p + 1 < m && classOf[q[p + 1]] == a ? runEnd[p + 1] : p + 1;
        }
        seen.assign(m, base::Vec3{});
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
                base::Vec3 sum = prefix[end - block.count];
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
        work += steps;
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
    std::vector<std::vector<base::Vec3>> longSums(object.vertices.size());
    for (size_t v = 0; v < object.vertices.size(); ++v) {
        const std::vector<int32_t>& list = object.vertices[v].surfaceIndices;
        if (list.size() > shortList && isLinkList(list, object.surfaces.size())) longSums[v] = vertexSums(object, list);
    }
    for (size_t i = 0; i < object.surfaces.size(); ++i) {
        ModelSurface& surface = object.surfaces[i];
        for (SurfaceRef& ref : surface.refs) {
            base::Vec3 sum = surface.normal;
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
    base::Vec3 low, high;
    double lowD[3] = {}, highD[3] = {};
    for (const ModelObject& object : objects) {
        for (const ModelSurface& surface : object.surfaces) {
            for (const SurfaceRef& ref : surface.refs) {
                const ModelVertex* vertex = vertexAt(object, ref.vertexIndex);
                if (vertex == nullptr) continue;
                base::Vec3 p = vertex->position + object.location;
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
    base::Vec3 size = high - low;
    float* axes[3] = {&size.x, &size.y, &size.z};
    for (int k = 0; k < 3; ++k) {
        if (std::isfinite(*axes[k])) continue;
        double sizeD = highD[k] - lowD[k];
        *axes[k] = sizeD <= double(FLT_MAX) ? float(sizeD) : FLT_MAX;
    }
    extent = size;
}

}  // namespace models
