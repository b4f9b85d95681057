#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "base/data_file.h"
#include "models/model.h"

namespace models {

// The pieces of Model::load, open for the tests and the fuzzer. Every read
// takes the same open stream and advances it line by line, with no look-ahead.

// A truncated file still honours the counts read before its end: the missing
// lines read as empty ones and give zero records. So that a huge count in a
// cut-off file cannot exhaust memory, at most this many records of one count
// are made once the file has ended.
constexpr int32_t maxRecordsPastEnd = 1024;

// Who hears of a model file that cannot be read: the program that hosts
// the reader gives it (the shell and the capture show the message over the
// main window and mark the record they read to end the program,
// scene/missing_file_box.h). It is handed the whole message: "File not
// found:\n<name>" for a missing file, and in the same form why another was
// refused (a folder, a FIFO or device, a link loop, a file over the models'
// limit or empty: base/data_file.h), with the user pointer given beside it.
// The reader itself knows no window. With none given, nothing is reported
// and the model stays as it was.
using MissingFileReporter = void (*)(const char* message, void* user);
void setMissingFileReporter(MissingFileReporter reporter, void* user = nullptr);

// Appends the file's materials and objects to the model. A file that cannot
// be read goes to the reporter; the model is left as it was.
void readModelFile(Model& model, const char* fileName);
// The two halves of readModelFile. Appending touches nothing but the model,
// so it may run on any thread; it gives why the file was not read (nothing
// is reported, the model is left as it was), DataFileProblem::none when it
// was. The report hands the message to the reporter, on the main thread.
base::DataFileProblem appendModelFile(Model& model, const char* fileName);
void reportModelFileProblem(const char* fileName, base::DataFileProblem problem);
// One object, up to its "kids 0" line or the end of the file, with its face
// normals, vertex links and corner normals set.
ModelObject readObject(std::istream& stream);
// A vertex or a corner is read from the next line that is not blank (white
// space only), so every record made before the end of the file stands for
// at least one line of text: memory grows with the file, whatever its counts.
ModelVertex readVertex(std::istream& stream);
// One surface, up to and including its corner lines.
ModelSurface readSurface(std::istream& stream);
SurfaceRef readSurfaceRef(std::istream& stream);
// The path an object's texture is read from: the prefix, a "/" unless the
// prefix is empty or already ends in a separator, then the name.
std::string texturePath(const char* prefix, const std::string& textureFile);
// Gives each object with a readable texture file its own mipmapped texture;
// needs a current GL context when any file can be read.
void loadTextures(Model& model, const char* prefix);
// The two halves of loadTextures for one object: the picture read from its
// file (an empty image when there is none; no GL), and its texture made
// from it when the picture has pixels (GL).
base::RgbaImage readObjectTexture(const ModelObject& object, const char* prefix);
void uploadObjectTexture(ModelObject& object, const base::RgbaImage& image);
// Everything of Model::load that needs no GL context, for a worker thread:
// the file read and each object's texture picture decoded.
void readModelFileContent(ModelFileContent& content, const char* fileName, const char* texturePrefix);

}  // namespace models
