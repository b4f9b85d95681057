#pragma once

#include "resources/post_effects.h"
#include "resources/texture.h"

// Everything the frames draw. Building it is the program's whole loading
// phase; destroying it releases the members in reverse order. Needs a
// current GL context for its whole life. It grows as the scene's pieces land.
class DemoScene {
public:
    DemoScene();
    ~DemoScene();
    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;

    void drawFrame();

    Texture skyFaces[6];
    Texture sphereMap;
    Texture logo;
    Texture logoTitled;
    Texture screenCopies[screenCopyCount];
};
