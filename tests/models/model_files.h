#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "models/model.h"
#include "models/model_preparation.h"
#include "tests/support/temp_dir.h"

// Model files for the tests: small texts written to fresh files in the test
// run's temporary folder.
inline std::string writeTempFile(const std::string& bytes, const char* suffix = ".ac")
{
    static int serial = 0;
    std::string path = testTempPath("model_" + std::to_string(++serial) + suffix);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Model's destructor is not virtual: the tests hold their models as this
// final type.
class TestModel final : public models::Model {};

// A model loaded from the text with the empty texture prefix.
inline std::unique_ptr<TestModel> loadModelText(const std::string& text)
{
    auto model = std::make_unique<TestModel>();
    model->load(writeTempFile(text).c_str(), "");
    return model;
}

// One world holding one object with the given lines, between its OBJECT poly
// line and its "kids 0" line.
inline std::string oneObject(const std::string& objectLines)
{
    return "AC3Db\nOBJECT world\nkids 1\nOBJECT poly\n" + objectLines + "kids 0\n";
}

// Positions and corner lists (vertex indices) to an object with its face
// normals and its vertices' surface links, as the reader leaves it before
// the corners are smoothed.
inline models::ModelObject linkedObject(const std::vector<base::Vec3>& positions, const std::vector<std::vector<int32_t>>& corners)
{
    models::ModelObject object;
    for (base::Vec3 p : positions) object.vertices.push_back(models::ModelVertex{p, {}});
    for (const auto& list : corners) {
        models::ModelSurface surface;
        for (int32_t index : list) surface.refs.push_back(models::SurfaceRef{index, 0, 0, {}});
        object.surfaces.push_back(surface);
    }
    models::computeFaceNormals(object);
    models::linkVertexSurfaces(object);
    return object;
}

// Names parameterised cases after their name field.
inline constexpr auto caseName = [](const auto& testCase) { return std::string(testCase.param.name); };
