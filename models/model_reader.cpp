#include "models/model_reader.h"

#include <iterator>
#include <locale>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>

#include "base/data_file.h"
#include "base/image.h"
#include "models/model_preparation.h"
#include "textures/texture.h"
#include "textures/tga_reader.h"

namespace models {

namespace {

// Reads one line; a CR before the LF belongs to the line end, so files with
// CR LF ends read the same. At the end of the file the line is empty.
bool readLine(std::istream& stream, std::string& line)
{
    if (!std::getline(stream, line)) {
        line.clear();
        return false;
    }
    if (!stream.eof() && !line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// A line of nothing but white space.
bool isBlank(const std::string& line)
{
    return line.find_first_not_of(" \t\r\v\f") == std::string::npos;
}

// Reads the next line that is not blank: a vertex or a corner takes a line
// of its own, and blank lines between them are no records. At the end of the
// file the line is empty.
bool readRecordLine(std::istream& stream, std::string& line)
{
    while (readLine(stream, line)) {
        if (!isBlank(line)) return true;
    }
    return false;
}

// True when no further line can be read: a record read now is a zero one.
bool atEnd(std::istream& stream)
{
    return !stream || stream.peek() == std::char_traits<char>::eof();
}

// Keywords count only at the very start of a line, case and all.
bool startsWith(const std::string& line, const char* keyword)
{
    return line.starts_with(keyword);
}

// The values of one line, taken in order as white-space separated tokens in
// the C locale. A value that cannot be read gives 0, and so does every value
// after it on the same line (the stream stays failed).
class LineValues {
public:
    explicit LineValues(const std::string& line) : in_(line) { in_.imbue(std::locale::classic()); }

    void skipWord()
    {
        std::string word;
        in_ >> word;
    }
    int32_t integer()
    {
        int32_t value = 0;
        // An out-of-range number fails as well; its clamped value is not kept.
        return (in_ >> value) ? value : 0;
    }
    float real()
    {
        float value = 0.0f;
        return (in_ >> value) ? value : 0.0f;
    }

private:
    std::istringstream in_;
};

// Calls read count times, appending each record. Counts read before the end
// of the file are honoured with zero records, up to maxRecordsPastEnd.
template <typename List, typename Read>
void readCounted(std::istream& stream, int32_t count, List& list, Read read)
{
    int32_t pastEnd = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (atEnd(stream) && ++pastEnd > maxRecordsPastEnd) return;
        list.push_back(read(stream));
    }
}

// "MATERIAL name rgb r g b amb r g b emis r g b spec r g b shi n trans t":
// the values are taken by position, whatever the words between them say.
ModelMaterial readMaterial(const std::string& line)
{
    ModelMaterial material;
    LineValues values(line);
    values.skipWord();   // MATERIAL
    values.skipWord();   // the name, one token
    for (float* colour : {material.diffuse, material.ambient, material.emission, material.specular}) {
        values.skipWord();
        for (int k = 0; k < 3; ++k) colour[k] = values.real();
    }
    values.skipWord();
    material.shininess = values.integer();
    values.skipWord();
    material.transparency = values.real();
    return material;
}

// The text between the first and the last double quote; the rest of the line
// after a lone quote; the whole line when there is none.
std::string textureName(const std::string& line)
{
    size_t first = line.find('"');
    if (first == std::string::npos) return line;
    size_t last = line.rfind('"');
    if (last == first) return line.substr(first + 1);
    return line.substr(first + 1, last - first - 1);
}

int32_t countOf(const std::string& line)
{
    LineValues values(line);
    values.skipWord();
    return values.integer();
}

}  // namespace

void readModelFile(Model& model, const char* fileName)
{
    const base::DataFileProblem problem = appendModelFile(model, fileName);
    if (problem != base::DataFileProblem::none) reportModelFileProblem(fileName, problem);
}

namespace {
MissingFileReporter missingFileReporter = nullptr;
void* missingFileReporterUser = nullptr;

// A file's bytes as the stream the reader takes, without a copy.
class ByteStreamBuffer : public std::streambuf {
public:
    ByteStreamBuffer(const unsigned char* bytes, size_t size)
    {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes));
        setg(begin, begin, begin + size);
    }
};
}  // namespace

void setMissingFileReporter(MissingFileReporter reporter, void* user)
{
    missingFileReporter = reporter;
    missingFileReporterUser = user;
}

void reportModelFileProblem(const char* fileName, base::DataFileProblem problem)
{
    if (missingFileReporter == nullptr || problem == base::DataFileProblem::none) return;
    missingFileReporter(base::dataFileMessage(problem, fileName != nullptr ? fileName : "", base::dataFileLimit::model).c_str(),
                        missingFileReporterUser);
}

base::DataFileProblem appendModelFile(Model& model, const char* fileName)
{
    // Read whole as bytes, within the models' limit: the line ends are taken
    // apart below, the same on every system, and a file that is not a
    // regular one (a folder, a FIFO, a device) or is empty is refused as a
    // missing one is.
    base::DataFileBytes bytes;
    const base::DataFileProblem problem = base::readDataFile(fileName, base::dataFileLimit::model, bytes);
    if (problem != base::DataFileProblem::none) return problem;
    ByteStreamBuffer buffer(bytes.begin(), bytes.size);
    std::istream file(&buffer);
    // What the records of a file within the limit take is a small multiple
    // of its size; memory that still runs out refuses the file whole.
    std::vector<ModelMaterial> materials;
    std::vector<ModelObject> objects;
    try {
        std::string line;
        while (readLine(file, line)) {
            if (startsWith(line, "MATERIAL")) {
                materials.push_back(readMaterial(line));
            } else if (startsWith(line, "OBJECT world")) {
                // The next line, whatever it holds, gives the number of objects.
                std::string kids;
                readLine(file, kids);
                readCounted(file, countOf(kids), objects, readObject);
            }
        }
        model.materials.insert(model.materials.end(), std::make_move_iterator(materials.begin()),
                               std::make_move_iterator(materials.end()));
        model.objects.insert(model.objects.end(), std::make_move_iterator(objects.begin()),
                             std::make_move_iterator(objects.end()));
    } catch (const std::bad_alloc&) {
        return base::DataFileProblem::noMemory;
    }
    return base::DataFileProblem::none;
}

ModelObject readObject(std::istream& stream)
{
    ModelObject object;
    std::string line;
    while (readLine(stream, line)) {
        if (startsWith(line, "loc")) {
            LineValues values(line);
            values.skipWord();
            object.location.x = values.real();
            object.location.y = values.real();
            object.location.z = values.real();
        } else if (startsWith(line, "texture")) {
            object.textureFile = textureName(line);
        } else if (startsWith(line, "numvert")) {
            readCounted(stream, countOf(line), object.vertices, readVertex);
        } else if (startsWith(line, "numsurf")) {
            readCounted(stream, countOf(line), object.surfaces, readSurface);
        } else if (line == "kids 0") {
            break;
        }
    }
    computeFaceNormals(object);
    linkVertexSurfaces(object);
    computeCornerNormals(object);
    return object;
}

ModelVertex readVertex(std::istream& stream)
{
    std::string line;
    readRecordLine(stream, line);
    LineValues values(line);
    ModelVertex vertex;
    vertex.position.x = values.real();
    vertex.position.y = values.real();
    vertex.position.z = values.real();
    return vertex;
}

ModelSurface readSurface(std::istream& stream)
{
    ModelSurface surface;
    std::string line;
    while (readLine(stream, line)) {
        if (startsWith(line, "mat")) {
            LineValues values(line);
            values.skipWord();
            surface.materialIndex = values.integer();
        }
        if (startsWith(line, "refs")) {
            readCounted(stream, countOf(line), surface.refs, readSurfaceRef);
            break;
        }
    }
    return surface;
}

SurfaceRef readSurfaceRef(std::istream& stream)
{
    std::string line;
    readRecordLine(stream, line);
    LineValues values(line);
    SurfaceRef ref;
    ref.vertexIndex = values.integer();
    ref.u = values.real();
    ref.v = values.real();
    return ref;
}

std::string texturePath(const char* prefix, const std::string& textureFile)
{
    std::string path = prefix != nullptr ? prefix : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += textureFile;
    return path;
}

void loadTextures(Model& model, const char* prefix)
{
    for (ModelObject& object : model.objects) {
        base::RgbaImage image = readObjectTexture(object, prefix);
        uploadObjectTexture(object, image);
        base::releaseImage(image);
    }
}

base::RgbaImage readObjectTexture(const ModelObject& object, const char* prefix)
{
    std::string path = texturePath(prefix, object.textureFile);
    if (path.empty()) return {};
    // Read ahead of the context, so bounded by what any context may hold;
    // the upload holds it to what this one can.
    return textures::readTga(path.c_str(), base::largestImageSide);
}

void uploadObjectTexture(ModelObject& object, const base::RgbaImage& image)
{
    if (image.pixels == nullptr || image.rows <= 0 || image.columns <= 0) return;
    const int32_t largest = textures::largestTextureSide();
    // Too large for this context: drawn untextured, as an unreadable file.
    if (image.rows > largest || image.columns > largest) return;
    object.texture = textures::makeMipmappedTexture(image);
}

ModelFileContent::~ModelFileContent()
{
    for (base::RgbaImage& image : textures) base::releaseImage(image);
}

void readModelFileContent(ModelFileContent& content, const char* fileName, const char* texturePrefix)
{
    content.fileName = fileName != nullptr ? fileName : "";
    Model scratch;
    content.problem = appendModelFile(scratch, fileName);
    content.opened = content.problem == base::DataFileProblem::none;
    content.materials = std::move(scratch.materials);
    content.objects = std::move(scratch.objects);
    content.textures.reserve(content.objects.size());
    for (const ModelObject& object : content.objects) content.textures.push_back(readObjectTexture(object, texturePrefix));
}

void Model::load(const char* fileName, const char* texturePrefix)
{
    readModelFile(*this, fileName);
    loadTextures(*this, texturePrefix);
    computeExtent();
}

void Model::load(ModelFileContent& content)
{
    if (!content.opened) reportModelFileProblem(content.fileName.c_str(), content.problem);
    const size_t first = objects.size();
    materials.insert(materials.end(), std::make_move_iterator(content.materials.begin()),
                     std::make_move_iterator(content.materials.end()));
    objects.insert(objects.end(), std::make_move_iterator(content.objects.begin()),
                   std::make_move_iterator(content.objects.end()));
    content.materials.clear();
    content.objects.clear();
    for (size_t i = 0; i < content.textures.size() && first + i < objects.size(); ++i) {
        uploadObjectTexture(objects[first + i], content.textures[i]);
        base::releaseImage(content.textures[i]);
    }
    content.textures.clear();
    computeExtent();
}

}  // namespace models
