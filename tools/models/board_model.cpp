#include "board_layout.h"
#include "models.h"

// The board is one thin slab. Its top is cut into a grid so that the
// sphere-mapped chrome pass varies across it; the grid does not change the
// pattern mapping, which is linear in x and z. With the depth test off in the
// chrome pass the last surface drawn wins, so the bottom comes first, then
// the sides, and the top last.
MeshModel makeBoardModel()
{
    constexpr int cellsX = 16, cellsZ = 24;
    const double hx = kBoardExtentX / 2, hz = kBoardExtentZ / 2, y0 = -kBoardThickness;

    MeshModel model;
    MeshMaterial chrome;
    chrome.name = "board";
    chrome.diffuse[0] = chrome.diffuse[1] = chrome.diffuse[2] = 1.0;
    chrome.specular[0] = chrome.specular[1] = chrome.specular[2] = 1.0;
    chrome.shininess = 64;
    model.materials.push_back(chrome);

    MeshObject board("board");
    auto xAt = [&](int i) { return i == cellsX ? hx : -hx + kBoardExtentX * i / cellsX; };
    auto zAt = [&](int k) { return k == cellsZ ? hz : -hz + kBoardExtentZ * k / cellsZ; };
    auto uv = [](double x, double z) { return UV{boardU(x), boardV(z)}; };

    // The border, once around at the top edge, starting one step before the
    // corner (x max, z min) so that the first three corners of the bottom
    // polygon are not in line.
    std::vector<std::array<double, 2>> rim;
    rim.push_back({xAt(cellsX - 1), -hz});
    for (int k = 0; k <= cellsZ; ++k) rim.push_back({hx, zAt(k)});
    for (int i = cellsX - 1; i >= 0; --i) rim.push_back({xAt(i), hz});
    for (int k = cellsZ - 1; k >= 0; --k) rim.push_back({-hx, zAt(k)});
    for (int i = 1; i < cellsX - 1; ++i) rim.push_back({xAt(i), -hz});

    std::vector<P3> bottom;
    std::vector<UV> bottomUv;
    for (const auto& p : rim) {
        bottom.push_back({p[0], y0, p[1]});
        bottomUv.push_back(uv(p[0], p[1]));
    }
    board.polygon(0, bottom, bottomUv, {0, -1, 0});

    for (size_t i = 0; i < rim.size(); ++i) {
        const auto& a = rim[i];
        const auto& b = rim[(i + 1) % rim.size()];
        const P3 out{(a[0] + b[0]) / 2, 0, (a[1] + b[1]) / 2};
        board.polygon(0, {{a[0], 0, a[1]}, {b[0], 0, b[1]}, {b[0], y0, b[1]}, {a[0], y0, a[1]}},
                      {uv(a[0], a[1]), uv(b[0], b[1]), uv(b[0], b[1]), uv(a[0], a[1])},
                      std::abs(out.x) > hx - 1e-6 ? P3{out.x, 0, 0} : P3{0, 0, out.z});
    }

    for (int k = 0; k < cellsZ; ++k) {
        for (int i = 0; i < cellsX; ++i) {
            const double x0 = xAt(i), x1 = xAt(i + 1), z0 = zAt(k), z1 = zAt(k + 1);
            board.polygon(0, {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}},
                          {uv(x0, z0), uv(x0, z1), uv(x1, z1), uv(x1, z0)}, {0, 1, 0});
        }
    }
    model.objects.push_back(std::move(board));
    return model;
}
