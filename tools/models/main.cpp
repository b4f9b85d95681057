// Writes the five model files of the demo into the folder given as the only
// argument: data1.dat to data5.dat.
#include <cstdio>
#include <string>

#include "models.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const struct {
        const char* file;
        MeshModel (*make)();
    } files[] = {
        {"data1.dat", makeArmModel},  {"data2.dat", makeBoardModel}, {"data3.dat", makeSocketModel},
        {"data4.dat", makeSparkModel}, {"data5.dat", makeChipModel},
    };
    for (const auto& f : files) {
        if (!writeAc3d(dir + "/" + f.file, f.make())) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), f.file);
            return 1;
        }
    }
    return 0;
}
