#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "base/point3.hpp"
#include "config/configuration.hpp"
#include "ports/user_channel.hpp"

namespace tarvelo {

struct StockSetup;

// The view's mouse buttons and modifier keys, valued as its mouse events number them; a
// move event gives the sum of the buttons held, a press the one button pressed.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;
inline constexpr int kShiftKey = 1;
inline constexpr int kCtrlKey = 2;
inline constexpr int kAltKey = 4;

// The matrices a paint leaves once the view transform is complete: they map the scene's
// world coordinates to window coordinates (y from the bottom, depth 0..1), as GL gives them
// (column-major).
struct ViewProjection {
  std::array<int, 4> viewport{0, 0, 1, 1};
  std::array<double, 16> modelview{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::array<double, 16> projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// What the paint of a `width` x `height` view computes from the view values: the
// orthographic box whose shorter side spans -10..10 units, then the look-at from (0, 0, 1),
// the zoom, the rotations about X, Y, Z and the translation.
ViewProjection viewProjectionOf(const ViewValues& view, int width, int height);
// World point to window point (x, y from the bottom, depth), as gluProject.
Point3 projectPoint(const ViewProjection& m, const Point3& world);
// Window point to world point, as gluUnProject; nullopt when the matrices cannot be inverted.
std::optional<Point3> unProjectPoint(const ViewProjection& m, const Point3& window);

// A cursor position in pixels of the view, y downwards.
struct CursorPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const CursorPoint&, const CursorPoint&) = default;
};

// The rectangle zoom of the toolbar: armed by the button, drawn between two left clicks.
struct ZoomWindow {
  bool armed = false;
  bool drawing = false;
  // Cursor corners: c1 the first click, c3 the cursor, c2 and c4 the two others.
  std::array<CursorPoint, 4> corners;
  // The corners unprojected just behind the front of the view: the box the paint outlines
  // (a line loop p1..p4, the diagonal p1-p3 green, p2-p4 blue).
  std::array<Point3, 4> points;
  Point3 centre;    // the viewport's centre at the same depth
  float ratio = 0;  // how much the second click zooms: Zoom += ratio * Zoom
  bool pressed() const { return armed || drawing; }  // the toolbar button stays down
};

// What the mouse and the navigation commands keep between events. The scene reads it to
// draw the rotation-centre marker, the zoom box and the coarse stock during drags.
struct NavigationState {
  CursorPoint last;  // the cursor at the last move with a button held
  bool panDrag = false;
  bool shiftDrag = false;
  bool zoomDrag = false;
  // The coarse stock list is drawn instead of the fine one until the button is released.
  bool coarseStock = false;
  Point3 panAnchor;  // the world point last found under the cursor during a pan drag
  // Set by the depth pick of a click; "Centrer Point" centres the view on it.
  Point3 rotationCentre;
  bool showRotationCentre = false;  // "Voir Point Rotation"
  ZoomWindow zoom;
};

// The paint draws the rotation-centre marker (after the rotations, before the translation).
bool rotationCentreMarkerShown(const NavigationState& state);
// The paint draws the picked-point marker only while no pan drag is going on.
inline bool pickedMarkerAllowed(const NavigationState& state) {
  return !state.panDrag;
}

// What navigation asks of the drawn view.
class ViewProbe {
 public:
  virtual ~ViewProbe() = default;
  // The matrices the last paint captured.
  virtual ViewProjection matrices() = 0;
  // The depth buffer (0..1) under the cursor pixel.
  virtual double depthAt(const CursorPoint& cursor) = 0;
  // Draws a frame, which captures new matrices.
  virtual void repaint() = 0;
  // A left click's pick: program-line selection, then the depth pick that sets
  // state.rotationCentre, the picked-point marker and the status texts.
  virtual void pick(const CursorPoint& cursor, NavigationState& state) = 0;
};

// A probe without a drawn view: the matrices are those the paint would capture for the
// current view values, the depth is the middle of the depth range (so a pan never jumps),
// and it neither draws nor picks. The application uses it until the view supplies its own.
class ComputedViewProbe : public ViewProbe {
 public:
  ComputedViewProbe(const ViewValues& view, int width, int height)
      : view_(view), width_(width), height_(height) {}
  void resize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  ViewProjection matrices() override { return viewProjectionOf(view_, width_, height_); }
  double depthAt(const CursorPoint&) override { return 0.5; }
  void repaint() override { ++repaints; }
  void pick(const CursorPoint&, NavigationState&) override {}
  int repaints = 0;

 private:
  const ViewValues& view_;
  int width_;
  int height_;
};

// The mouse on the view. `button` is a press's button or the sum of those a move holds,
// `shift` the sum of the modifier keys, x and y the cursor in pixels.
void OnViewMouseDown(ViewValues& view, NavigationState& state, ViewProbe& probe, int button,
                     int shift, double x, double y);
// `zoomFactor` is the zoom step of the right-button drag (Facteur_zoom).
void OnViewMouseMove(ViewValues& view, NavigationState& state, ViewProbe& probe, float zoomFactor,
                     int button, int shift, double x, double y);
void OnViewMouseUp(NavigationState& state, ViewProbe& probe);
// The double click centres on the picked point, as "Centrer Point".
void OnViewDoubleClick(ViewValues& view, const NavigationState& state);

// The zoom box's 3-D corners and viewport centre from its cursor corners, and the zoom ratio
// from its size (kept as it was while the box has no width).
void GetOGLPosPlanBAse(ZoomWindow& zoom, const ViewProjection& m);
// The toolbar's ZoomFenetre: the next left click starts the box.
void ArmZoomWindow(NavigationState& state);

// "Vue X+" (1) ... "Vue Z-" (6); zoom and position are kept. Other indexes change nothing.
void SetStandardView(ViewValues& view, int index);
// The toolbar's VueDessus, VueX and VueY.
enum class ToolbarView { Dessus, X, Y };
void SetToolbarView(ViewValues& view, ToolbarView which);

// "Raz position".
void ResetPosition(ViewValues& view);
// "Centrer Point", FixerPoint: the rotation centre becomes the centre of the view.
void CentreOnPickedPoint(ViewValues& view, const NavigationState& state);
// "Voir Point Rotation".
void ToggleRotationCentre(NavigationState& state);
// Centrer: the stock's middle at the centre of the view, at a zoom that shows it whole.
void CentreOnStock(ViewValues& view, NavigationState& state, const StockSetup& stock);

// The arrow keys pan by 1 mm: Down and Up along X, Right and Left along Y.
enum class ArrowKey { Left, Up, Right, Down };
void panWithArrow(ViewValues& view, ArrowKey key);

// The saved views: (section, key suffix) of their seven keys in the situation file.
struct SavedView {
  const char* section;
  const char* suffix;
};
inline constexpr SavedView kBaseView{"VUE", "base"};
inline constexpr SavedView kDetailView{"VUE", "Auxiliaire"};
inline constexpr SavedView kLastView{"Machine", "Last"};

// Sets the seven view values from the current situation file; a missing key (or file)
// reads as 0.
void RecallView(ViewValues& view, const std::filesystem::path& situationFile, SavedView which);
// Writes the seven values of the current view under the view's keys of the current
// situation file. False, with a status text, when the file could not be written.
bool SaveView(const ViewValues& view, const std::filesystem::path& situationFile,
              UserChannel channel, SavedView which);
// "Info Vue": the view values, one status text after the other.
void ShowViewInfo(const ViewValues& view, UserChannel channel);

}  // namespace tarvelo
