#pragma once

namespace scene {

// The two directional lights fixed to the camera, as every frame sets them:
// light 0 towards the viewer with a white diffuse colour, light 1 from above
// and beyond with only a white specular one, both sides lit, normals
// normalised. Set while the modelview is the identity; they stay set.
void setCameraLights();

}  // namespace scene
