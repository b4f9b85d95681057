#pragma once

// Where the board stands and how its picture lies on it.
//
// A spark at doubled trace point (X, Y) stands at (Y E.x / 4096 - 38, 0,
// X E.z / 4096 - 26) in the board's own frame, E being the board's extent.
// The eight spark paths end on the pads of an eight-pin footprint centred on
// (X, Y) = (323, 1514); the board is drawn at (-13.7, 0, 9.5), so that
// footprint lands on the world origin, where the socket and the chip stand,
// exactly when E.x = 51.7 * 4096 / 1514 and E.z = 16.5 * 4096 / 323.
//
// The board picture holds trace point (x, y) at generated row 2x, column
// 2y - 600, and the rows are flipped before upload (row r -> 1023 - r). A
// texel's centre sits half a texel in, so point (X, Y) is sampled exactly at
// s = (Y - 600 + 0.5) / 1024, t = (1023 - X + 0.5) / 1024. With the spark
// rule this gives, for a board point (x, z):
//   u = (x + 38) * 4 / E.x - 599.5 / 1024
//   v = (1023.5 - (z + 26) * 4096 / E.z) / 1024
// The picture repeats four times along each side of the board.

constexpr double kBoardExtentX = 51.7 * 4096.0 / 1514.0;   // 139.870...
constexpr double kBoardExtentZ = 16.5 * 4096.0 / 323.0;    // 209.238...
constexpr double kBoardThickness = 1.0;                     // top face at y = 0

constexpr double boardU(double x) { return (x + 38.0) * 4.0 / kBoardExtentX - 599.5 / 1024.0; }
constexpr double boardV(double z) { return (1023.5 - (z + 26.0) * 4096.0 / kBoardExtentZ) / 1024.0; }
