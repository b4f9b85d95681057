#include "resources/demo_scene.h"

DemoScene::DemoScene() = default;

DemoScene::~DemoScene() = default;

// Draws nothing yet: the frame draw lands with the scene's pieces.
void DemoScene::drawFrame() {}
