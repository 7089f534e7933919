/*
 * Sets the process-wide OpenGL surface format and checks, on a throwaway offscreen surface, that
 * the context the system gives can drive the view.
 */
#include "ui/gl_support.hpp"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace tarvelo {

void setDefaultSurfaceFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  QSurfaceFormat::setDefaultFormat(format);
}

QString probeOpenGl() {
  QOpenGLContext context;
  if (!context.create()) return QStringLiteral("no OpenGL context can be created");
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid()) return QStringLiteral("no OpenGL surface can be created");
  if (!context.makeCurrent(&surface)) return QStringLiteral("the OpenGL context cannot be used");
  const QSurfaceFormat format = context.format();
  context.doneCurrent();
  // A context that comes back core profile lacks the fixed-function calls, so it is refused with
  // its version in the reason, as in "(4.6)".
  if (format.profile() == QSurfaceFormat::CoreProfile) {
    return QStringLiteral("only a core-profile OpenGL context is available (%1.%2)")
        .arg(format.majorVersion())
        .arg(format.minorVersion());
  }
  return {};
}

}  // namespace tarvelo
