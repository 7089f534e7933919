#include "render/tool_drawing.hpp"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/view_model.hpp"
#include "render/quadric.hpp"

namespace tarvelo {

namespace {

constexpr GLint kSlices = 16;
constexpr GLint kStacks = 16;
constexpr double kDegToRad = std::numbers::pi / 180.0;

// The shapes of one solid, all with the same slices.
class Solid : public Quadric {
 public:
  void frustum(double bottomRadius, double topRadius, double height) {
    gluCylinder(get(), bottomRadius, topRadius, height, kSlices, 1);
  }
  void sphere(double radius) { gluSphere(get(), radius, kSlices, kStacks); }
  // A flat ring in the current plane; `facingDown` turns its normals to -Z so that a face
  // seen from below is lit as one.
  void disk(double inner, double outer, bool facingDown) {
    gluQuadricOrientation(get(), facingDown ? GLU_INSIDE : GLU_OUTSIDE);
    gluDisk(get(), inner, outer, kSlices, 1);
    gluQuadricOrientation(get(), GLU_OUTSIDE);
  }
};

// Lines keep their exact colour: the lights would shade them by whatever normal was last set.
class UnlitLines {
 public:
  UnlitLines() {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
  }
  ~UnlitLines() { glPopAttrib(); }
  UnlitLines(const UnlitLines&) = delete;
  UnlitLines& operator=(const UnlitLines&) = delete;
};

void vertex(const PathPoint& p) {
  glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

void vertex(const Point3& p) {
  glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// The flat bottom one corner radius below the reference height, then the lower quarter of
// the torus up to the outer equator at the reference height, in ten-degree frustums.
void drawCornerRadius(Solid& q, double radius, double corner) {
  glTranslated(0, 0, -corner);
  q.disk(0, radius - corner, true);
  for (int step = 0; step < 9; ++step) {
    const double a = step * 10 * kDegToRad;
    const double b = (step + 1) * 10 * kDegToRad;
    const double height = corner * (1 - std::cos(b)) - corner * (1 - std::cos(a));
    q.frustum(radius - corner * (1 - std::sin(a)), radius - corner * (1 - std::sin(b)), height);
    glTranslated(0, 0, height);
  }
  q.frustum(radius - corner, radius, corner);
}

}  // namespace

void drawPath(const ViewModel& model) {
  const auto& points = model.display.PathPoints;
  if (points.size() < 2) return;
  UnlitLines unlit;
  glColor3f(1, 0, 0);
  glBegin(GL_LINE_STRIP);
  for (size_t i = 1; i < points.size(); ++i)
    vertex(points[i]);
  glEnd();
}

void drawMeshEnvelope(const ViewModel& model) {
  if (model.options.ModeCalcul) return;  // exact mode: the list may hold an old move
  const auto triangles = model.stock.envelope.triangles();
  if (triangles.empty()) return;
  const Point3& origin = model.stock.setup.origin;
  UnlitLines unlit;
  glPushMatrix();
  glTranslated(origin.x, origin.y, origin.z);
  glColor3f(1, 1, 0);
  for (const EnvelopeTriangle& t : triangles) {
    glBegin(GL_LINE_LOOP);
    vertex(t.a);
    vertex(t.b);
    vertex(t.c);
    glEnd();
  }
  glPopMatrix();
}

void drawTool(const ToolRecord& tool, const Point3& position) {
  Solid q;
  if (!q) return;
  const double radius = tool.Diametre / 2;
  glPushAttrib(GL_CURRENT_BIT);
  glPushMatrix();
  glColor4f(kToolColour[0], kToolColour[1], kToolColour[2], 1);
  glTranslated(position.x, position.y, position.z);
  switch (tool.Type) {
    case kToolBall:
      q.sphere(radius);
      break;
    case kToolFlat:
      q.disk(0, radius, true);
      break;
    case kToolTorus:
      drawCornerRadius(q, radius, tool.RayonCoin);
      break;
    case kToolCone:
      q.disk(0, tool.DiametreBou / 2, true);
      q.frustum(tool.DiametreBou / 2, radius, tool.LgCone);
      glTranslated(0, 0, tool.LgCone);
      break;
    case kToolDrill:
      q.frustum(0, radius, tool.LgCone);
      glTranslated(0, 0, tool.LgCone);
      break;
    default:
      break;
  }
  // The cutting part starts at the reference point, or where the cone of a cone or drill ends.
  q.frustum(radius, radius, tool.LG_Coupe);
  glTranslated(0, 0, tool.LG_Coupe);
  const double body = tool.DiametreCorp / 2;
  q.disk(std::min(body, radius), std::max(body, radius), body > radius);
  q.frustum(body, body, tool.LG - tool.LG_Coupe);
  // Closed at the top: a tool without a holder is seen from above.
  glTranslated(0, 0, tool.LG - tool.LG_Coupe);
  q.disk(0, body, false);
  glPopMatrix();
  glPopAttrib();
}

void drawHolder(const HolderRecord& holder, const Point3& position) {
  const auto& points = holder.points;
  if (points.empty()) return;
  Solid q;
  if (!q) return;
  glPushAttrib(GL_CURRENT_BIT);
  glPushMatrix();
  glColor4f(kHolderColour[0], kHolderColour[1], kHolderColour[2], 1);
  glTranslated(position.x, position.y, position.z + points.front().y);
  q.disk(0, points.front().x, true);
  for (size_t i = 1; i < points.size(); ++i) {
    const HolderPoint& a = points[i - 1];
    const HolderPoint& b = points[i];
    if (b.y != a.y) {
      q.frustum(a.x, b.x, b.y - a.y);
    } else {
      // Walking up the outside, a step outwards is a ledge seen from below.
      q.disk(std::min(a.x, b.x), std::max(a.x, b.x), b.x > a.x);
    }
    glTranslated(0, 0, b.y - a.y);
  }
  q.disk(0, points.back().x, false);
  glPopMatrix();
  glPopAttrib();
}

void drawToolAndHolder(const ViewModel& model) {
  const Magazine& magazine = model.magazine;
  if (magazine.currentTool <= 0 || !magazine.hasSlot(magazine.currentTool)) return;
  const auto slot = static_cast<size_t>(magazine.currentTool);
  const Point3& at = model.toolPosition;
  if (slot < magazine.holders.size()) {
    const HolderRecord& holder = magazine.holders[slot];
    drawHolder(holder, {at.x, at.y, at.z + holder.Dec_Z});
  }
  drawTool(magazine.tools[slot], at);
}

}  // namespace tarvelo
