#include "render/picking.hpp"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/view_model.hpp"
#include "base/text.hpp"
#include "render/scene.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo {

namespace {

struct Hit {
  GLuint minDepth;
  GLuint name;
};

// Every hit record with a name, in the order GL gives them.
std::vector<Hit> selectionPass(Scene& scene, const ViewModel& model, double x, double y) {
  // One pixel seldom meets more than a few records; room for far more than that.
  std::vector<GLuint> buffer(1 << 14);
  glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glRenderMode(GL_SELECT);
  glInitNames();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPickMatrix(x, viewport[3] - y, 1, 1, viewport);
  Scene::SetProjection(viewport[2], viewport[3]);
  glMatrixMode(GL_MODELVIEW);
  scene.PaintScene(model, false, false);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  const GLint records = glRenderMode(GL_RENDER);
  std::vector<Hit> hits;
  // An overflow gives -1: the records written are still read.
  size_t k = 0;
  for (GLint r = 0; (records < 0 || r < records) && k + 3 <= buffer.size(); ++r) {
    const GLuint count = buffer[k];
    if (count == 0 && records < 0) break;
    if (count > 0 && k + 3 < buffer.size()) hits.push_back({buffer[k + 1], buffer[k + 3]});
    k += 3 + count;
  }
  return hits;
}

uint32_t nearest(const std::vector<Hit>& hits) {
  uint32_t name = 0;
  GLuint best = std::numeric_limits<GLuint>::max();
  bool found = false;
  for (const Hit& h : hits) {
    if (!found || h.minDepth < best) {
      best = h.minDepth;
      name = h.name;
      found = true;
    }
  }
  return name;
}

}  // namespace

uint32_t selectNearestName(Scene& scene, const ViewModel& model, double x, double y) {
  return nearest(selectionPass(scene, model, x, y));
}

int32_t FindPickedElement(Scene& scene, const ViewModel& model, double x, double y) {
  const SelectionNaming saved = scene.selectionNaming;
  uint32_t name = 0;
  if (!model.part.mesh.empty()) {
    scene.selectionNaming = SelectionNaming{};
    name = selectNearestName(scene, model, x, y);
  } else {
    // The point under the cursor in the last frame tells the square: the triangles of that
    // square and its neighbours alone are named, which costs a few milliseconds where a pass
    // over the whole surface costs a hundred.
    bool onSomething = false;
    const Point3 p = UnprojectCursor(scene, x, y, &onSomething);
    const double step = scene.stockDisplay.step;
    if (onSomething && step > 0 && p.x > -step && p.x < model.stock.grid.lengthX + step &&
        p.y > -step && p.y < model.stock.grid.lengthY + step) {
      const auto column = static_cast<int32_t>(std::floor(p.x / step));
      const auto row = static_cast<int32_t>(std::floor(p.y / step));
      // The depth buffer places the point within a fraction of a millimetre: on fine grids the
      // squares around it within half a millimetre are named.
      const auto margin = static_cast<int32_t>(std::max(1.0, std::ceil(0.5 / step)));
      scene.selectionNaming = SelectionNaming{false, std::max(column - margin, 0), column + margin,
                                              std::max(row - margin, 0), row + margin};
      name = selectNearestName(scene, model, x, y);
    }
  }
  if (name == 0 && model.part.mesh.empty()) {
    // Columns first: their names are the column index + 1.
    scene.selectionNaming = SelectionNaming{true, 0, std::numeric_limits<int32_t>::max()};
    const std::vector<Hit> columns = selectionPass(scene, model, x, y);
    if (!columns.empty()) {
      int32_t first = std::numeric_limits<int32_t>::max();
      int32_t last = std::numeric_limits<int32_t>::min();
      for (const Hit& h : columns) {
        first = std::min(first, static_cast<int32_t>(h.name) - 1);
        last = std::max(last, static_cast<int32_t>(h.name) - 1);
      }
      scene.selectionNaming = SelectionNaming{false, first, last};
      name = selectNearestName(scene, model, x, y);
    }
  }
  scene.selectionNaming = saved;
  int32_t element =
      static_cast<int32_t>(std::min<uint32_t>(name, std::numeric_limits<int32_t>::max()));
  if (element > 0 && element < 100) element -= 1;
  return element;
}

int32_t PickElement(Scene& scene, const ViewModel& model, double x, double y) {
  scene.picked.element = 0;
  const int32_t element = FindPickedElement(scene, model, x, y);
  scene.picked.element = element;
  scene.BuildStockList(model);
  return element;
}

Point3 UnprojectCursor(const Scene& scene, double x, double y, bool* onSomething) {
  const auto& c = scene.captured;
  const double windowY = c.viewport[3] - y;
  GLfloat depth = 1;
  glReadPixels(static_cast<GLint>(std::floor(x)), static_cast<GLint>(std::floor(windowY)), 1, 1,
               GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  const GLint viewport[4] = {c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]};
  Point3 p{1e9, 1e9, 1e9};
  const bool unprojected = gluUnProject(x, windowY, depth, c.modelview.data(), c.projection.data(),
                                        viewport, &p.x, &p.y, &p.z) == GL_TRUE;
  // At a close zoom the far plane is nearer than 10 000 mm: its depth says background too.
  if (onSomething) *onSomething = unprojected && depth < 1.0f && isOnSomething(p);
  return p;
}

bool isOnSomething(const Point3& point) {
  return std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z) < 10000;
}

}  // namespace tarvelo
