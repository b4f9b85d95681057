#pragma once

#include "ac3d_writer.h"

// The five models of the demo, each built in its own frame with y up.
MeshModel makeArmModel();      // data1: the grabber arm, origin at the grip point
MeshModel makeBoardModel();    // data2: the circuit-board slab, top face at y = 0
MeshModel makeSocketModel();   // data3: the chrome button, centred in y
MeshModel makeSparkModel();    // data4: three crossed glow quads
MeshModel makeChipModel();     // data5: the eight-pin chip, origin at its bottom
