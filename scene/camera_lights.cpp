/*
 * Fixed-function light set-up that the frame draw repeats before gluLookAt, so both directions are
 * given in eye space.
 */
#include "scene/camera_lights.h"

#include "base/gl.h"

namespace scene {

void setCameraLights()
{
    // The fourth component 0 makes this a direction, not a point.
    static const GLfloat viewerDirection[4] = {0, 0, 1, 0};
    static const GLfloat fromAboveBeyond[4] = {0, 1, -1, 0};
    static const GLfloat white[4] = {1, 1, 1, 1};
    glEnable(GL_NORMALIZE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, viewerDirection);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    // Light 1 keeps its black diffuse colour: it only adds highlights.
    glEnable(GL_LIGHT1);
    glLightfv(GL_LIGHT1, GL_POSITION, fromAboveBeyond);
    glLightfv(GL_LIGHT1, GL_SPECULAR, white);
}

}  // namespace scene
