#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "base/point3.hpp"
#include "render/display_lists.hpp"
#include "render/stock_drawing.hpp"

namespace tarvelo {

struct ViewModel;
struct Configuration;

// How the stock surface is sampled for drawing.
struct StockDisplay {
  // Millimetres between drawn grid lines: the Z-map increment, ten times it for the coarse list.
  double step = 0;
  // The index stride that matches the step: 1 or 10.
  int16_t cellsPerStep = 1;
  // The list BuildStockList rebuilds and the paint calls: kCoarseStockList or kFineStockList.
  int16_t currentList = static_cast<int16_t>(kFineStockList);
};

// The overlays that navigation and picking switch on; the paint draws them.
struct ViewMarks {
  bool showRotationCentre = false;  // "Voir Point Rotation"
  bool panDrag = false;
  bool shiftDrag = false;
  // Where the last pick put the centre of rotation ("Centrer Point" moves the view there).
  Point3 rotationCentre;
  // The point found under the cursor by the last pick with a valid depth.
  std::optional<Point3> pickedPoint;
  // The zoom window's corners p1..p4 in world coordinates, while it is being drawn.
  bool zoomBoxDrawing = false;
  std::array<Point3, 4> zoomBox{};
};

// Window mapping of the last paint: world coordinates of the scene to window pixels (y up).
struct CapturedMatrices {
  std::array<int32_t, 4> viewport{};
  std::array<double, 16> modelview{};
  std::array<double, 16> projection{};
};

// What a selection pass (GL_SELECT) of the paint names on the stock: every triangle of the
// given X columns, or the columns themselves (name = column index + 1).
struct SelectionNaming {
  bool columns = false;
  int32_t firstColumn = 0;
  int32_t lastColumn = std::numeric_limits<int32_t>::max();
  // The rows (Y) of those columns whose triangles are named.
  int32_t firstRow = 0;
  int32_t lastRow = std::numeric_limits<int32_t>::max();
};

// The 3-D view's drawing state and its GL lists. Needs a current GL context for every call
// that draws or builds; one Scene per context.
class Scene {
 public:
  StockDisplay stockDisplay;
  PickedSelection picked;
  // Marks red what the program line starting at `linePosition` cut, as a pick of one of its
  // triangles would (a line that cut nothing clears the marking); the current stock list is
  // rebuilt only when the marking changes, which it returns.
  bool MarkLine(const ViewModel& model, int32_t linePosition);
  ViewMarks marks;
  CapturedMatrices captured;
  SelectionNaming selectionNaming;
  // How the stock lists put the top surface together; per square only to check the merging.
  StockSurfaceDrawing surfaceDrawing = StockSurfaceDrawing::MergedPlanes;

  // GL state for a fresh context (colour material, blending, depth LEQUAL, smooth shading,
  // normals renormalised), the projection for a view of width x height pixels, then the
  // lights, the axes marker, the current stock list and the part mesh. With `bothStockLists`
  // the coarse and fine stock lists are both built, as at start-up.
  void InitOpenGL(const ViewModel& model, int width, int height, bool bothStockLists = false);
  // Viewport, projection and an identity modelview for a view of width x height pixels.
  void Resize(int width, int height);
  // Multiplies the current matrix by the orthographic box of a width x height view: half the
  // shorter side is 10 units.
  static void SetProjection(int width, int height);
  static void ApplyLights(const Configuration& config);

  void BuildAxesList(const ViewModel& model);
  // Rebuilds the current stock list with the current display step.
  void BuildStockList(const ViewModel& model);
  // Sets the coarse (ten cells per step, list 10) or fine (list 11) sampling, makes that list
  // current and rebuilds it.
  void RebuildStock(const ViewModel& model, bool coarse);
  // Coarse then fine: both lists, the fine one current.
  void RebuildStockPair(const ViewModel& model);
  void BuildMeshList(const ViewModel& model);
  // Called when the mesh is unloaded.
  static void DeleteMeshList();

  // One frame, in the modelview matrix mode; the caller swaps buffers. In GL_SELECT render
  // mode the stock and the mesh are drawn with one name per triangle (the lists carry none, to
  // keep them fast), so a selection pass gets the triangle numbers.
  void PaintScene(const ViewModel& model, bool showAxes, bool showTool);

  // The triangle numbered `number` of the current sampling; nothing when no triangle has it.
  std::optional<StockTriangle> FindStockTriangle(const StockGrid& grid, int32_t number) const;
  // Draws the stock's top surface with names, squares of columns first..last only (indices
  // of the X traversal, 0-based), for a selection pass restricted to a few columns.
  void DrawNamedStock(const StockGrid& grid, const SelectionNaming& naming) const;

  // Overlays drawn by the paint; the navigation and picking code set their values in marks.
  void DrawRotationCentreMarker(float zoom) const;
  void DrawZoomBox(const ViewModel& model) const;
  void DrawPickedPointMarker(float zoom) const;

 private:
  void drawNamedMesh(const ViewModel& model) const;
  static std::array<double, 7> axesKey(const ViewModel& model);
  // What the axes and part lists were built from: the paint builds them again when the model
  // has changed since (the stock's origin or size, the part's revision).
  std::array<double, 7> axesBuilt_{};
  uint64_t meshBuilt_ = 0;
  // stockColumnNumbers of the last stock list built, and that list's sampling.
  std::vector<int32_t> columnNumbers_;
  StockSampling columnNumbersSampling_;
};

}  // namespace tarvelo
