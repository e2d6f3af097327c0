#pragma once

// The OpenGL 3.3 core entry points, linked straight from glvnd's libOpenGL.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
