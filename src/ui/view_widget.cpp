#include "ui/view_widget.hpp"

#include <GL/gl.h>

#include "app/session.hpp"

namespace tarvelo {

ViewWidget::ViewWidget(Session& session, QWidget* parent)
    : QOpenGLWidget(parent), session_(session) {
  setMinimumSize(1, 1);
  setFocusPolicy(Qt::ClickFocus);
}

void ViewWidget::initializeGL() {
  glEnable(GL_DEPTH_TEST);
}

void ViewWidget::paintGL() {
  const Rgb& bg = session_.setup.config.background;
  glClearColor(static_cast<float>(bg.r), static_cast<float>(bg.g), static_cast<float>(bg.b), 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace tarvelo
