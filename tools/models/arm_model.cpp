#include "models.h"

namespace {

// A cylinder of radius r from z0 to z1 along the part's z axis, at `centre`.
void addAxle(MeshObject& object, int material, double r, double z0, double z1, P3 centre, int segments = 20)
{
    addLathe(object, material, {{0, z0}, {r, z0}, {r, z1}, {0, z1}}, segments, turnedAboutX(90, centre));
}

}  // namespace

// The grabber: two claws whose tips are the grip point (the origin) hang
// from a palm bar; above it a wrist, a vertical forearm, an elbow and an
// upper arm that leans away to a shoulder on a column reaching into the sky.
// The claws stand 6.9 apart inside, wide enough for the chip's body, and
// their tips rest on the button's top when it is carried.
// Panels carry the vignette picture so that every face reads as a plate
// with a dark rim; the joints are bare dark metal.
MeshModel makeArmModel()
{
    MeshModel model;
    model.materials = {
        material("paint", 0.95, 0.52, 0.10, 0.55, 40),   // 0: orange panels
        material("steel", 0.70, 0.72, 0.76, 0.90, 80),   // 1: claws and rods
        material("joint", 0.20, 0.21, 0.24, 0.70, 50),   // 2: dark joints
        material("rubber", 0.05, 0.05, 0.05, 0.10, 10),  // 3: claw pads
    };

    MeshObject panels("arm panels", "arm.tga");
    // Claws and the palm bar they slide on.
    for (double side : {-1.0, 1.0}) {
        const double inner = 3.45, outer = 3.95;
        addBox(panels, 1, {inner, 0.0, -0.5}, {outer, 2.2, 0.5}, turnedAboutY(side < 0 ? 180 : 0));
        addBox(panels, 1, {3.05, 1.75, -0.45}, {inner, 2.2, 0.45}, turnedAboutY(side < 0 ? 180 : 0));
    }
    addBox(panels, 0, {-4.35, 2.2, -0.85}, {4.35, 2.95, 0.85});
    addBox(panels, 0, {-0.95, 3.6, -0.95}, {0.95, 6.2, 0.95});     // wrist housing
    addBox(panels, 0, {-0.7, 7.8, -0.7}, {0.7, 15.3, 0.7});        // forearm
    addBeam(panels, 0, {-0.3, 16.4, 0}, {-11.7, 27.6, 0}, 0.75, 0.75, {0, 0, 1});   // upper arm
    addBox(panels, 0, {-14.2, 25.6, -1.9}, {-9.8, 30.4, 1.9});     // shoulder housing
    addBox(panels, 0, {-13.1, 30.4, -1.2}, {-10.9, 80.0, 1.2});    // column into the sky
    model.objects.push_back(std::move(panels));

    MeshObject joints("arm joints");
    addLathe(joints, 2, {{0, 2.95}, {1.15, 2.95}, {1.15, 3.6}, {0, 3.6}}, 24);           // wrist turntable
    addAxle(joints, 2, 1.15, -1.05, 1.05, {0, 7.0, 0});                                 // wrist pivot
    addAxle(joints, 2, 1.35, -1.15, 1.15, {0, 16.4, 0});                                // elbow
    addAxle(joints, 2, 2.1, -2.05, 2.05, {-12.0, 28.0, 0});                             // shoulder
    addLathe(joints, 1, {{0, -4.1}, {0.22, -4.1}, {0.22, 4.1}, {0, 4.1}}, 10,
             turnedAboutZ(90, {0, 2.55, 0.98}));                                        // palm rail along x
    for (double side : {-1.0, 1.0}) {
        // Hydraulic rods from the wrist housing up to the forearm, and the
        // rubber pads on the inside of the claw tips.
        addBeam(joints, 1, {side * 0.6, 6.2, 0.75}, {side * 0.45, 10.5, 0.75}, 0.13, 0.13, {0, 0, 1});
        addBox(joints, 3, {3.32, 0.05, -0.5}, {3.45, 0.7, 0.5}, turnedAboutY(side < 0 ? 180 : 0));
    }
    model.objects.push_back(std::move(joints));
    return model;
}
