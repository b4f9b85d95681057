#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "models/model.h"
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
class TestModel final : public Model {};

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

// Names parameterised cases after their name field.
inline constexpr auto caseName = [](const auto& testCase) { return std::string(testCase.param.name); };
