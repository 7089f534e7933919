#include "ui/view_widget.hpp"

#include <GL/gl.h>
#include <QOpenGLContext>

#include <cmath>

#include "app/session.hpp"
#include "app/stock_commands.hpp"
#include "app/view_model.hpp"
#include "render/picking.hpp"
#include "ui/view_navigation.hpp"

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
  scene_.InitOpenGL(viewModelOf(session_), pixelWidth(), pixelHeight(), true);
  initialised_ = true;
}

void ViewWidget::resizeGL(int /*width*/, int /*height*/) {
  // Lists live as long as the context: only the projection follows the size.
  scene_.Resize(pixelWidth(), pixelHeight());
}

void ViewWidget::paintGL() {
  // The overlays and the coarse list during drags follow the navigation's state.
  const int16_t currentList = scene_.stockDisplay.currentList;
  if (const ViewNavigation* navigation = ViewNavigation::of(this)) {
    const NavigationState& state = navigation->state();
    scene_.marks.showRotationCentre = state.showRotationCentre;
    scene_.marks.panDrag = state.panDrag;
    scene_.marks.shiftDrag = state.shiftDrag;
    scene_.marks.rotationCentre = state.rotationCentre;
    scene_.marks.zoomBoxDrawing = state.zoom.drawing;
    scene_.marks.zoomBox = state.zoom.points;
    if (state.coarseStock) scene_.stockDisplay.currentList = static_cast<int16_t>(kCoarseStockList);
  }
  scene_.PaintScene(viewModelOf(session_), session_.display.Repere, session_.display.VoirOutil);
  scene_.stockDisplay.currentList = currentList;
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
  inContext([&] { scene_.RebuildStock(viewModelOf(session_), coarse); });
}

void ViewWidget::removePickedBlock() {
  if (scene_.picked.element == 0) return;
  removeCutBlockCommand(session_.stock.grid, session_.ui, scene_.picked.x, scene_.picked.y);
  scene_.picked.element = 0;
  inContext([&] { scene_.RebuildStockPair(viewModelOf(session_)); });
}

void ViewWidget::markLine(int32_t linePosition) {
  if (!initialised_) return;
  makeCurrent();
  if (scene_.MarkLine(viewModelOf(session_), linePosition)) update();
  doneCurrent();
}

void ViewWidget::rebuildMesh() {
  inContext([&] {
    if (session_.part.mesh.empty()) {
      Scene::DeleteMeshList();
    } else {
      scene_.BuildMeshList(viewModelOf(session_));
    }
  });
}

void ViewWidget::reinitialise() {
  inContext([&] { scene_.InitOpenGL(viewModelOf(session_), pixelWidth(), pixelHeight(), true); });
}

ViewProjection ViewWidget::matrices() {
  ViewProjection m;
  const CapturedMatrices& c = scene_.captured;
  for (int i = 0; i < 4; ++i)
    m.viewport[i] = c.viewport[i];
  m.modelview = c.modelview;
  m.projection = c.projection;
  return m;
}

double ViewWidget::depthAt(const CursorPoint& cursor) {
  if (!initialised_) return 0.5;
  makeCurrent();
  const double dpr = devicePixelRatioF();
  GLfloat depth = 1;
  glReadPixels(static_cast<GLint>(cursor.x * dpr),
               static_cast<GLint>(scene_.captured.viewport[3] - cursor.y * dpr), 1, 1,
               GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  doneCurrent();
  return depth;
}

void ViewWidget::repaint() {
  if (!initialised_) return;
  makeCurrent();
  paintGL();
  doneCurrent();
  update();
}

void ViewWidget::pick(const CursorPoint& cursor, NavigationState& state) {
  if (!initialised_) return;
  makeCurrent();
  const double dpr = devicePixelRatioF();
  const int32_t element =
      PickElement(scene_, viewModelOf(session_), cursor.x * dpr, cursor.y * dpr);
  // The selection pass draws nothing: the depth buffer still holds the last frame.
  bool onSomething = false;
  const Point3 point = UnprojectCursor(scene_, cursor.x * dpr, cursor.y * dpr, &onSomething);
  if (element >= 0 && onSomething) {
    state.rotationCentre = point;
    scene_.marks.rotationCentre = point;
    scene_.marks.pickedPoint = point;
  }
  doneCurrent();
  update();
  Q_EMIT picked(element, scene_.picked.linePosition, point, onSomething);
}

}  // namespace tarvelo
