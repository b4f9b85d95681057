#include "models.h"

namespace {

// The pads at the end of the spark paths, seen from the origin: two rows at
// z = +-3.01, four pins each at x = +-0.87 and +-2.58 (1.72 apart).
constexpr double kPinRow = 3.01;
constexpr double kPinsAlong[4] = {-2.58, -0.87, 0.87, 2.58};

// A quarter-round edge of radius `round` from the side (radius r, height y0)
// up onto the top (height y1), as profile points.
void roundedEdge(std::vector<ProfilePoint>& profile, double r, double y1, double round, int steps)
{
    for (int i = 0; i <= steps; ++i) {
        const double a = 1.5707963267948966 * i / steps;
        profile.push_back({r - round + round * std::cos(a), y1 - round + round * std::sin(a)});
    }
}

}  // namespace

// The button the arm carries, lands on and presses into the board: a chrome
// cap (material 1, sphere-mapped by the scene) with a shallow finger dish,
// on a dark housing whose eight legs stand on the footprint's pads. It spans
// y = -1.2 .. 1.2 around its origin, so h = 2.4.
// The scene lands it turned a quarter turn (its own x along the world's z),
// so the leg rows stand at x = +-3.01 and the pins run along z here.
MeshModel makeSocketModel()
{
    MeshModel model;
    model.materials = {
        material("housing", 0.10, 0.11, 0.13, 0.35, 20),   // 0
        material("chrome", 0.85, 0.87, 0.92, 1.00, 100),   // 1
        material("tin", 0.72, 0.72, 0.68, 0.80, 60),       // 2
    };

    MeshObject cap("button cap");
    std::vector<ProfilePoint> profile{{0, -0.45}, {4.2, -0.45}};
    roundedEdge(profile, 4.2, 1.2, 0.2, 3);
    profile.insert(profile.end(), {{3.3, 1.2}, {2.9, 1.15}, {2.2, 1.09}, {1.2, 1.06}, {0, 1.05}});
    addLathe(cap, 1, profile, 32);
    model.objects.push_back(std::move(cap));

    MeshObject housing("button housing");
    addBox(housing, 0, {-2.75, -1.05, -3.55}, {2.75, -0.45, 3.55});
    for (double side : {-1.0, 1.0}) {
        const Placement at = turnedAboutY(side < 0 ? 180 : 0);
        for (double along : kPinsAlong) {
            const double z0 = along - 0.2, z1 = along + 0.2;
            addBox(housing, 2, {2.75, -0.85, z0}, {kPinRow, -0.7, z1}, at);          // shoulder
            addBox(housing, 2, {kPinRow - 0.15, -1.1, z0}, {kPinRow, -0.85, z1}, at);  // drop
            addBox(housing, 2, {kPinRow - 0.2, -1.2, z0}, {kPinRow + 0.25, -1.1, z1}, at);  // foot on the pad
        }
    }
    model.objects.push_back(std::move(housing));
    return model;
}

// The chip: a black eight-pin package whose body bottom is its origin; the
// chrome legs (material 3, sphere-mapped by the scene) reach 0.6 below it,
// which is how far the pressed button sinks (a quarter of its height), so
// the legs meet the button's top when the chip is set down. Its body is
// 6.6 long, to fit between the arm's claws; the pins line up with the pads.
MeshModel makeChipModel()
{
    MeshModel model;
    model.materials = {
        material("epoxy", 0.06, 0.06, 0.07, 0.40, 30),   // 0
        material("print", 0.75, 0.75, 0.72, 0.20, 10),   // 1
        material("window", 0.30, 0.32, 0.40, 0.90, 90),  // 2
        material("chrome", 0.90, 0.90, 0.95, 1.00, 100), // 3
    };

    MeshObject body("chip body");
    // Chamfered cross-section in (z, y), run along x.
    Placement alongX;
    alongX.rows = {P3{0, 1, 0}, P3{0, 0, 1}, P3{1, 0, 0}};
    addPrism(body, 0,
             {{-2.08, 0.0}, {2.08, 0.0}, {2.2, 0.12}, {2.2, 0.85}, {1.95, 1.1}, {-1.95, 1.1}, {-2.2, 0.85},
              {-2.2, 0.12}},
             -3.3, 3.3, alongX);
    addLathe(body, 2, {{0, 1.1}, {0.95, 1.1}, {0.95, 1.14}, {0, 1.14}}, 24, placeAt({0.4, 0, 0}));   // window rim
    addLathe(body, 3, {{0, 1.14}, {0.75, 1.14}, {0.75, 1.16}, {0, 1.16}}, 24, placeAt({0.4, 0, 0})); // window
    addLathe(body, 1, {{0, 1.1}, {0.22, 1.1}, {0.22, 1.115}, {0, 1.115}}, 12, placeAt({-2.6, 0, -1.45}));  // pin 1
    model.objects.push_back(std::move(body));

    MeshObject legs("chip legs");
    for (double side : {-1.0, 1.0}) {
        for (double along : kPinsAlong) {
            const double x0 = along - 0.22, x1 = along + 0.22;
            const double sz = side;
            auto box = [&](double za, double ya, double zb, double yb, double xa, double xb) {
                addBox(legs, 3, {xa, ya, std::min(sz * za, sz * zb)}, {xb, yb, std::max(sz * za, sz * zb)});
            };
            box(2.2, 0.3, 2.78, 0.48, x0, x1);                           // shoulder out of the body
            box(2.6, -0.1, 2.78, 0.3, x0, x1);                            // bend down
            box(2.6, -0.6, 2.76, -0.1, along - 0.11, along + 0.11);       // narrow tip
        }
    }
    model.objects.push_back(std::move(legs));
    return model;
}

// The spark: three crossed quads through the origin, each carrying the whole
// glow picture. It is drawn additively without lighting and is never turned
// to the camera, so from any side at least one quad faces the viewer.
MeshModel makeSparkModel()
{
    MeshModel model;
    MeshMaterial glow;
    glow.name = "glow";
    glow.diffuse[0] = glow.diffuse[1] = glow.diffuse[2] = 1.0;
    glow.emission[0] = glow.emission[1] = glow.emission[2] = 1.0;
    model.materials.push_back(glow);

    constexpr double s = 2.0;
    const std::vector<UV> whole{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    MeshObject quads("spark", "starburst2.png.tga");
    quads.polygon(0, {{-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}}, whole, {0, 0, 1});
    quads.polygon(0, {{0, -s, -s}, {0, -s, s}, {0, s, s}, {0, s, -s}}, whole, {1, 0, 0});
    quads.polygon(0, {{-s, 0, -s}, {-s, 0, s}, {s, 0, s}, {s, 0, -s}}, whole, {0, 1, 0});
    model.objects.push_back(std::move(quads));
    return model;
}
