#pragma once

#include "models/vec3.h"
#include "resources/texture.h"

constexpr int screenCopyCount = 12;

// Copies the viewport's pixels into the texture, making its storage at the
// viewport's size on first use.
void copyScreenTo(Texture& texture);
// One quad over the viewport, its texture shifted by (dx, dy) pixels.
void drawScreenQuad(float dx, float dy);
// Blurs the frame in up to 12 passes; copy k keeps the frame blurred k times.
void buildBlurChain(Texture (&copies)[screenCopyCount], int count);
// Rebuilds the frame from the copies: sharp through the world origin, more
// blurred with screen distance along the direction in which depth grows.
void composeFocusBlur(Texture (&copies)[screenCopyCount]);

struct ScreenPoint {
    float x = 0;
    float y = 0;
};
// Window position of a world point, relative to the viewport's corner.
ScreenPoint projectToViewport(Vec3 p);
