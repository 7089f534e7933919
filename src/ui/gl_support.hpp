#pragma once

#include <QString>

namespace tarvelo {

// The fixed-function pipeline needs a compatibility context. Asking for 3.3 or more yields a
// core context on Mesa, so the format asks for 2.1. Set before QApplication exists.
void setDefaultSurfaceFormat();

// Creates a context on an offscreen surface and checks it is usable for the view: "" when it
// is, else the reason in words. A shown QOpenGLWidget without a context kills the process
// inside Qt, so the application asks before it shows one.
QString probeOpenGl();

}  // namespace tarvelo
