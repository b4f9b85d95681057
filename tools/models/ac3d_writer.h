#pragma once

#include <string>
#include <vector>

#include "mesh_builder.h"

// One material line of a model file. The name is written as one token (the
// reader takes the values by position, so a blank in a name would shift them).
struct MeshMaterial {
    std::string name;
    double diffuse[3] = {0.8, 0.8, 0.8};
    double ambient[3] = {0.2, 0.2, 0.2};
    double emission[3] = {0, 0, 0};
    double specular[3] = {0, 0, 0};
    int shininess = 0;
    double transparency = 0;
};

// A lit material: ambient at 0.3 of the diffuse colour, a grey highlight.
MeshMaterial material(const char* name, double r, double g, double b, double specular, int shininess);

struct MeshModel {
    std::vector<MeshMaterial> materials;
    std::vector<MeshObject> objects;
};

// Writes the model as an AC3D text file: the materials, then one world with
// one leaf object per MeshObject (texture line only for textured objects).
bool writeAc3d(const std::string& path, const MeshModel& model);
