#pragma once

#include "base/program_records.h"
#include "base/vec3.h"
#include "textures/texture.h"

namespace textures {

constexpr int screenCopyCount = 12;

// Each takes the viewport the frame is drawn in (setViewport's).

// Copies the viewport's pixels into the texture, making its storage at the
// viewport's size on first use. The copy is filtered nearest while the
// viewport keeps the storage's size (it is then only ever sampled at texel
// centres), linear once a viewport of another size has stretched it.
void copyScreenTo(Texture& texture, const base::Viewport& viewport);
// One quad over the viewport, its texture shifted by (dx, dy) pixels. The
// effects shift by whole pixels only, which keeps a copy's texels on pixel
// centres.
void drawScreenQuad(const base::Viewport& viewport, float dx, float dy);
// Blurs the frame in up to 12 passes; copy k keeps the frame blurred k times.
void buildBlurChain(Texture (&copies)[screenCopyCount], int count, const base::Viewport& viewport);
// Rebuilds the frame from the copies: sharp through the world origin, more
// blurred with screen distance along the direction in which depth grows.
void composeFocusBlur(Texture (&copies)[screenCopyCount], const base::Viewport& viewport);
// The frame's depth of field: the same pixels as buildBlurChain (12), then
// composeFocusBlur (), without the work whose result nobody sees.
void drawDepthOfField(Texture (&copies)[screenCopyCount], const base::Viewport& viewport);

struct ScreenPoint {
    float x = 0;
    float y = 0;
};
// Window position of a world point, relative to the viewport's corner.
ScreenPoint projectToViewport(base::Vec3 p, const base::Viewport& viewport);

}  // namespace textures
