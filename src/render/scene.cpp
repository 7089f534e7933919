/*
 * Builds and calls the GL display lists for the axes marker, the stock surface and the part mesh,
 * and paints one frame from them. InitOpenGL sets the fixed GL state and then builds every list.
 * PaintScene sets the modelview from the view values and captures the matrices for later
 * unprojection. It rebuilds the axes or mesh list when its key no longer matches the model, and in
 * GL_SELECT mode it draws named geometry instead of calling lists. The public fields are state
 * shared with the picking code: BuildStockList reads `picked` to mark triangles red, and
 * `selectionNaming` chooses what a selection pass names.
 */
#include "render/scene.hpp"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

#include "app/part_compare.hpp"
#include "app/stock_commands.hpp"
#include "app/view_model.hpp"
#include "render/quadric.hpp"
#include "render/tool_drawing.hpp"

namespace tarvelo {
namespace {

// One arrow of the axes marker along the current +Z: grey shaft, coloured head.
void drawArrow(GLUquadric* q, float length, const GLfloat* headColour) {
  glColor4f(0.5f, 0.5f, 0.5f, 1);
  gluCylinder(q, 1, 1, length, 16, 1);
  // The head starts at the shaft's tip: a disk closes the cone's base (radius 2), and the cone
  // tapers to 0 over another `length`, so the arrow is 2 x length long.
  glTranslatef(0, 0, length);
  glColor4fv(headColour);
  gluDisk(q, 0, 2, 16, 1);
  gluCylinder(q, 2, 0, length, 16, 1);
  // Undoing the translation leaves the matrix as the caller set it, so the caller's rotations for
  // the next arrow compose correctly.
  glTranslatef(0, 0, -length);
}

float alphaOf(const ViewModel& model) {
  return model.config.globalAlpha;
}

}  // namespace

void Scene::InitOpenGL(const ViewModel& model, int width, int height, bool bothStockLists) {
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glClearDepth(1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glShadeModel(GL_SMOOTH);
  const Rgb& bg = model.config.background;
  glClearColor(static_cast<float>(bg.r), static_cast<float>(bg.g), static_cast<float>(bg.b), 0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_NORMALIZE);

  Resize(width, height);
  ApplyLights(model.config);
  BuildAxesList(model);
  // Coarse is built before fine, so the fine list ends up as the current one.
  if (bothStockLists) {
    RebuildStockPair(model);
  } else {
    BuildStockList(model);
  }
  BuildMeshList(model);
}

void Scene::Resize(int width, int height) {
  // A zero-sized window still gets a 1 x 1 viewport; SetProjection treats 0 as 1 in the same way.
  glViewport(0, 0, std::max(width, 1), std::max(height, 1));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  SetProjection(width, height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void Scene::SetProjection(int width, int height) {
  const double w = width == 0 ? 1 : width;
  const double h = height == 0 ? 1 : height;
  // Half the shorter side is 10 units, e.g. 800 x 600: x spans -13.33..13.33 and y spans -10..10,
  // with depth -1000..1000.
  if (w < h) {
    glOrtho(-10, 10, -10 * h / w, 10 * h / w, -1000, 1000);
  } else {
    glOrtho(-10 * w / h, 10 * w / h, -10, 10, -1000, 1000);
  }
}

void Scene::ApplyLights(const Configuration& config) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // Light 1 is on only in mode 2; any other mode lights with light 0 alone.
  if (config.lightMode == 2) {
    glEnable(GL_LIGHT1);
  } else {
    glDisable(GL_LIGHT1);
  }
  // Positions given under an identity modelview: the lights stay fixed to the eye.
  GLint mode = GL_MODELVIEW;
  // The caller's matrix mode is saved and restored, and the push/pop keeps its modelview, so
  // ApplyLights can be called at any point.
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  const GLenum ids[2] = {GL_LIGHT0, GL_LIGHT1};
  for (int k = 0; k < 2; ++k) {
    const LightValues& l = config.lights[static_cast<size_t>(k)];
    glLightfv(ids[k], GL_AMBIENT, l.ambient.data());
    glLightfv(ids[k], GL_DIFFUSE, l.diffuse.data());
    glLightfv(ids[k], GL_SPECULAR, l.specular.data());
    glLightfv(ids[k], GL_POSITION, l.position.data());
  }
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(mode));
}

// Any change of the origin, the stock sizes or PasGrille (compared exactly, as doubles) makes
// PaintScene rebuild the axes list.
std::array<double, 7> Scene::axesKey(const ViewModel& model) {
  const StockSetup& stock = model.stock.setup;
  return {stock.origin.x,
          stock.origin.y,
          stock.origin.z,
          stock.lengthX,
          stock.lengthY,
          stock.heightZ,
          static_cast<double>(model.config.PasGrille)};
}

void Scene::BuildAxesList(const ViewModel& model) {
  // The key is stored first, so the next paint finds it matching and does not rebuild again.
  axesBuilt_ = axesKey(model);
  const StockSetup& stock = model.stock.setup;
  const auto X = static_cast<float>(stock.lengthX);
  const auto Y = static_cast<float>(stock.lengthY);
  const auto Z = static_cast<float>(stock.heightZ);
  const auto L = static_cast<float>(model.config.PasGrille);
  static const GLfloat kRed[4] = {0.8f, 0, 0, 1};
  static const GLfloat kGreen[4] = {0, 0.8f, 0, 1};
  static const GLfloat kBlue[4] = {0, 0, 0.8f, 1};

  glNewList(kAxesList, GL_COMPILE);
  glPushMatrix();
  // The marker sits at the program zero.
  glTranslatef(static_cast<float>(-stock.origin.x), static_cast<float>(-stock.origin.y),
               static_cast<float>(-stock.origin.z));
  glColor4f(1, 1, 1, 1);
  glBegin(GL_LINES);
  glVertex3f(0, 0, 0);
  glVertex3f(X, 0, 0);
  glVertex3f(0, 0, 0);
  glVertex3f(0, Y, 0);
  glVertex3f(0, 0, 0);
  glVertex3f(0, 0, Z);
  glEnd();
  // Without a quadric, only the white edge lines are drawn.
  if (Quadric q; q) {
    glColor4f(0.5f, 0.5f, 0.5f, 1);
    gluSphere(q.get(), 1.5, 16, 16);
    drawArrow(q.get(), L, kRed);  // Z
    // A -90° turn about X maps +Z onto +Y, and +90° about Y maps +Z onto +X; each turn is undone
    // before the next, so every arrow starts from the unrotated frame.
    glRotatef(-90, 1, 0, 0);
    drawArrow(q.get(), L, kGreen);  // Y
    glRotatef(90, 1, 0, 0);
    glRotatef(90, 0, 1, 0);
    drawArrow(q.get(), L, kBlue);  // X
    glRotatef(-90, 0, 1, 0);
  }
  glPopMatrix();
  glEndList();
}

void Scene::BuildStockList(const ViewModel& model) {
  const StockGrid& grid = model.stock.grid;
  if (grid.countX() == 0) {
    // No stock yet: nothing to draw, and nothing to name.
    glNewList(static_cast<GLuint>(stockDisplay.currentList), GL_COMPILE);
    glEndList();
    columnNumbers_.clear();
    return;
  }
  const StockSampling sampling{stockDisplay.step, stockDisplay.cellsPerStep};
  // The picked triangle's line position first: the surface marks every triangle of that line.
  if (auto t = findStockTriangle(grid, sampling, picked.element)) {
    picked.linePosition = t->linePosition;
    picked.x = t->x;
    picked.y = t->y;
  }
  const float alpha = alphaOf(model);
  glNewList(static_cast<GLuint>(stockDisplay.currentList), GL_COMPILE);
  glPushMatrix();
  // The comparison colours replace the palette only when drawStockSurface finds one per node; a
  // non-empty map also turns the walls grey.
  const std::vector<uint32_t> map = model.display.showComparison
                                        ? comparisonMapColours(model.compare, model.stock)
                                        : std::vector<uint32_t>{};
  drawStockSurface(grid, sampling, picked, alpha, surfaceDrawing, map);
  drawStockWalls(grid, sampling, alpha, !map.empty());
  // What a pick needs to name the triangles of a few columns without walking the others.
  columnNumbers_ = stockColumnNumbers(grid, sampling);
  columnNumbersSampling_ = sampling;
  glPopMatrix();
  glEndList();
}

bool Scene::MarkLine(const ViewModel& model, int32_t linePosition) {
  const auto positions = model.stock.grid.linePositions();
  // A line position that no node carries counts as 0, which clears the marking.
  if (linePosition != 0 &&
      std::find(positions.begin(), positions.end(), linePosition) == positions.end()) {
    linePosition = 0;
  }
  // The line of a picked triangle is marked already.
  if (picked.linePosition == linePosition && (picked.element == 0 || linePosition != 0)) {
    return false;
  }
  // The picked element is dropped: only the line stays marked.
  picked = PickedSelection{0, linePosition, 0, 0};
  BuildStockList(model);
  return true;
}

void Scene::RebuildStock(const ViewModel& model, bool coarse) {
  const double increment = model.stock.grid.increment;
  // Coarse sampling steps ten cells at a time, e.g. an increment of 0.5 mm gives a 5 mm step.
  stockDisplay.cellsPerStep = static_cast<int16_t>(coarse ? 10 : 1);
  stockDisplay.step = coarse ? increment * 10 : increment;
  stockDisplay.currentList = static_cast<int16_t>(coarse ? kCoarseStockList : kFineStockList);
  BuildStockList(model);
}

void Scene::RebuildStockPair(const ViewModel& model) {
  RebuildStock(model, true);
  RebuildStock(model, false);
}

void Scene::BuildMeshList(const ViewModel& model) {
  const MeshRecord& mesh = model.part.mesh;
  // The revision is recorded even for an empty mesh, so the paint does not retry every frame; the
  // paint calls the list only when vertices exist.
  meshBuilt_ = model.part.revision;
  if (mesh.vertexCount() == 0) return;
  const float alpha = alphaOf(model);
  const auto r = static_cast<float>(mesh.red);
  const auto g = static_cast<float>(mesh.green);
  const auto b = static_cast<float>(mesh.blue);
  glNewList(kMeshList, GL_COMPILE);
  glColor4f(r, g, b, alpha);
  glBegin(GL_TRIANGLES);
  // Facets are capped at the whole triangles of vertices available.
  const int32_t facets = std::min<int32_t>(mesh.facetCount(), mesh.vertexCount() / 3);
  bool blue = false;
  for (int32_t k = 0; k < facets; ++k) {
    // Picked facets are numbered 3k + 1, like the names drawNamedMesh pushes. The colour changes
    // only at a switch, and the picked facet is drawn blue.
    const bool isPicked = 3 * k + 1 == picked.element;
    if (isPicked != blue) {
      blue = isPicked;
      blue ? glColor4f(0, 0, 1, alpha) : glColor4f(r, g, b, alpha);
    }
    const Point3& n = mesh.normals[static_cast<size_t>(k)];
    glNormal3d(n.x, n.y, n.z);
    for (int v = 0; v < 3; ++v) {
      const Point3& p = mesh.vertices[static_cast<size_t>(3 * k + v)];
      glVertex3d(p.x, p.y, p.z);
    }
  }
  glEnd();
  glEndList();
}

void Scene::DeleteMeshList() {
  glDeleteLists(kMeshList, 1);
}

void Scene::drawNamedMesh(const ViewModel& model) const {
  const MeshRecord& mesh = model.part.mesh;
  const int32_t facets = std::min<int32_t>(mesh.facetCount(), mesh.vertexCount() / 3);
  for (int32_t k = 0; k < facets; ++k) {
    // Facet 0 is named 1 and facet 2 is named 7; name 0 never occurs, so 0 can mean nothing was
    // hit.
    glPushName(static_cast<GLuint>(3 * k + 1));
    glBegin(GL_TRIANGLES);
    for (int v = 0; v < 3; ++v) {
      const Point3& p = mesh.vertices[static_cast<size_t>(3 * k + v)];
      glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
    glPopName();
  }
}

void Scene::DrawNamedStock(const StockGrid& grid, const SelectionNaming& naming) const {
  const StockSampling sampling{stockDisplay.step, stockDisplay.cellsPerStep};
  // With a different sampling, an empty span makes drawNamedStockSurface walk from column 0.
  const bool numbered = sampling.step == columnNumbersSampling_.step &&
                        sampling.cellsPerStep == columnNumbersSampling_.cellsPerStep;
  drawNamedStockSurface(
      grid, sampling, {naming.firstColumn, naming.lastColumn}, {naming.firstRow, naming.lastRow},
      numbered ? std::span<const int32_t>(columnNumbers_) : std::span<const int32_t>());
}

std::optional<StockTriangle> Scene::FindStockTriangle(const StockGrid& grid, int32_t number) const {
  return findStockTriangle(grid, {stockDisplay.step, stockDisplay.cellsPerStep}, number);
}

void Scene::DrawRotationCentreMarker(float zoom) const {
  // Sizes are divided by the zoom that already scales the modelview, so the marker keeps one
  // on-screen size, e.g. a sphere of radius 0.6 units.
  if (zoom == 0) return;
  Quadric q;
  if (!q) return;
  glColor4f(0.7f, 0, 0, 1);
  gluSphere(q.get(), 0.6 / zoom, 16, 16);
  glColor4f(0, 0.7f, 0, 1);
  gluDisk(q.get(), 0, 0.9 / zoom, 16, 1);
  glRotatef(90, 0, 1, 0);
  glColor4f(0, 0, 0.7f, 1);
  gluDisk(q.get(), 0, 0.9 / zoom, 16, 1);
  glRotatef(-90, 0, 1, 0);
}

void Scene::DrawZoomBox(const ViewModel& model) const {
  const Rgb& bg = model.config.background;
  const auto& p = marks.zoomBox;
  const auto vertex = [](const Point3& v) { glVertex3d(v.x, v.y, v.z); };
  // The box outline is drawn in the background's inverse; its diagonals p0–p2 are green and p1–p3
  // blue.
  glColor3d(1 - bg.r, 1 - bg.g, 1 - bg.b);
  glBegin(GL_LINE_LOOP);
  for (const Point3& v : p)
    vertex(v);
  glEnd();
  glBegin(GL_LINES);
  glColor3f(0, 1, 0);
  vertex(p[0]);
  vertex(p[2]);
  glColor3f(0, 0, 1);
  vertex(p[1]);
  vertex(p[3]);
  glEnd();
}

void Scene::DrawPickedPointMarker(float zoom) const {
  // Nothing is drawn until a pick has stored a point.
  if (zoom == 0 || !marks.pickedPoint) return;
  Quadric q;
  if (!q) return;
  glShadeModel(GL_SMOOTH);
  glPushMatrix();
  glTranslated(marks.pickedPoint->x, marks.pickedPoint->y, marks.pickedPoint->z);
  glColor4f(0.7f, 0, 0, 1);
  gluSphere(q.get(), 0.15 / zoom, 16, 16);
  glPopMatrix();
}

void Scene::PaintScene(const ViewModel& model, bool showAxes, bool showTool) {
  const ViewValues& v = model.display.view;
  GLint renderMode = GL_RENDER;
  // The render mode is read so the same paint serves both the frame and the selection pass.
  glGetIntegerv(GL_RENDER_MODE, &renderMode);
  const bool selecting = renderMode == GL_SELECT;

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Eye at z = 1 looking at the origin with y up, then zoom, then rotations about X, Y and Z; the
  // pan translation comes last.
  gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
  glScalef(v.zoom, v.zoom, v.zoom);
  glRotatef(v.xm, 1, 0, 0);
  glRotatef(v.ym, 0, 1, 0);
  glRotatef(v.zm, 0, 0, 1);
  if ((marks.showRotationCentre && !marks.panDrag) || marks.shiftDrag) {
    // Drawn before the pan translation, the marker sits at the rotated origin, the point the view
    // turns about.
    DrawRotationCentreMarker(v.zoom);
  }
  glTranslatef(v.posX, v.posY, v.posZ);
  if (marks.zoomBoxDrawing) DrawZoomBox(model);

  // Captured after the pan and before the path's origin shift: UnprojectCursor maps pixels with
  // exactly these matrices.
  glGetIntegerv(GL_VIEWPORT, captured.viewport.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, captured.modelview.data());
  glGetDoublev(GL_PROJECTION_MATRIX, captured.projection.data());

  // A list built from an older model is built again before it is drawn.
  if (!selecting && axesKey(model) != axesBuilt_) BuildAxesList(model);
  if (!selecting && model.part.revision != meshBuilt_) BuildMeshList(model);
  if (showAxes) glCallList(kAxesList);
  if (!marks.panDrag) DrawPickedPointMarker(v.zoom);

  // When a part mesh is loaded, it replaces the stock, the path and the tool in the frame.
  if (model.part.mesh.vertexCount() != 0) {
    selecting ? drawNamedMesh(model) : glCallList(kMeshList);
  } else {
    if (selecting && selectionNaming.columns) {
      // Column naming (name = column + 1) is the first of the two-pass pick; otherwise triangles
      // are named within the configured columns and rows.
      drawNamedStockColumns(model.stock.grid, {stockDisplay.step, stockDisplay.cellsPerStep});
    } else if (selecting) {
      DrawNamedStock(model.stock.grid, selectionNaming);
    } else {
      glCallList(static_cast<GLuint>(stockDisplay.currentList));
    }
    if (model.options.VoirParcours && model.display.PathPoints.size() >= 2) {
      const Point3& o = model.stock.setup.origin;
      // The path, envelope and tool are in program-zero coordinates, which are shifted by the
      // origin like the axes marker.
      glTranslated(-o.x, -o.y, -o.z);
      drawPath(model);
      // Mesh calculation mode only: exact mode leaves no envelope worth showing.
      if (!model.options.ModeCalcul) drawMeshEnvelope(model);
      if (model.magazine.currentTool > 0 && showTool) {
        // The tool is raised by its LG_Prog value before it is drawn.
        glTranslated(0, 0, model.magazine.mountedTool().LG_Prog);
        drawToolAndHolder(model);
      }
    }
  }

  // The modelview is left as identity for the next frame or pass.
  glPopMatrix();
  glLoadIdentity();
}

}  // namespace tarvelo
