#include "ui/view_widget.hpp"

#include <GL/gl.h>
#include <QOpenGLContext>

#include <cmath>

#include "app/session.hpp"

namespace tarvelo {

ViewWidget::ViewWidget(Session& session, QWidget* parent)
    : QOpenGLWidget(parent), session_(session) {
  setMinimumSize(1, 1);
  setFocusPolicy(Qt::ClickFocus);
}

int ViewWidget::pixelWidth() const {
  return static_cast<int>(std::lround(width() * devicePixelRatioF()));
}

int ViewWidget::pixelHeight() const {
  return static_cast<int>(std::lround(height() * devicePixelRatioF()));
}

void ViewWidget::initializeGL() {
  scene_.InitOpenGL(session_, pixelWidth(), pixelHeight(), true);
  initialised_ = true;
}

void ViewWidget::resizeGL(int /*width*/, int /*height*/) {
  // Lists live as long as the context: only the projection follows the size.
  scene_.Resize(pixelWidth(), pixelHeight());
}

void ViewWidget::paintGL() {
  scene_.PaintScene(session_, session_.display.Repere, session_.display.VoirOutil);
  // The widget is composed with its alpha: the background is cleared with alpha 0 and a
  // transparent stock leaves less than 1, so the alpha is made opaque, colours untouched.
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

template <class Work>
void ViewWidget::inContext(Work&& work) {
  // Before the first showing there is no context; initializeGL builds everything then.
  if (!initialised_) return;
  // A stock re-initialisation inside a build asks for a rebuild: the context is current then.
  const bool wasCurrent = QOpenGLContext::currentContext() == context();
  if (!wasCurrent) makeCurrent();
  work();
  if (!wasCurrent) doneCurrent();
  update();
}

void ViewWidget::rebuildStock(bool coarse) {
  inContext([&] { scene_.RebuildStock(session_, coarse); });
}

void ViewWidget::rebuildMesh() {
  inContext([&] {
    if (session_.part.mesh.empty()) {
      Scene::DeleteMeshList();
    } else {
      scene_.BuildMeshList(session_);
    }
  });
}

void ViewWidget::reinitialise() {
  inContext([&] { scene_.InitOpenGL(session_, pixelWidth(), pixelHeight(), true); });
}

}  // namespace tarvelo
