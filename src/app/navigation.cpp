/*
 * Navigates the 3D view. It builds GL-style column-major projection and modelview matrices from
 * the view values, projects and unprojects points with them, and turns mouse, keyboard and toolbar
 * commands into changes of the view's angles, zoom and position. Mouse handling is kept in
 * NavigationState: a button press picks a mode (zoom box, shift drag, right-drag zoom, or pan), a
 * move applies it, and a release ends every drag. Pan and the zoom box read world points back
 * through ViewProbe's matrices and depth. A saved view is seven numbers in the situation file.
 */
#include "app/navigation.hpp"

#include <cmath>
#include <numbers>

#include "base/text.hpp"
#include "config/ini_file.hpp"
#include "stock/stock_setup.hpp"

namespace tarvelo {

namespace {

// Column-major 4 x 4 matrices, as GL keeps them.
using Matrix = std::array<double, 16>;

constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// r = a·b with element (row, col) at col*4 + row. Applied to a column vector, b acts first.
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += a[k * 4 + row] * b[col * 4 + k];
      r[col * 4 + row] = sum;
    }
  }
  return r;
}

// Matrix times column vector, in the same column-major layout.
std::array<double, 4> transform(const Matrix& m, const std::array<double, 4>& v) {
  std::array<double, 4> r{};
  for (int row = 0; row < 4; ++row) {
    for (int k = 0; k < 4; ++k)
      r[row] += m[k * 4 + row] * v[k];
  }
  return r;
}

Matrix translation(double x, double y, double z) {
  Matrix m = kIdentity;
  // The translation fills the fourth column, elements 12 to 14.
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

Matrix scaling(double k) {
  Matrix m = kIdentity;
  m[0] = m[5] = m[10] = k;
  return m;
}

// glRotate about one of the axes (0 X, 1 Y, 2 Z), degrees.
Matrix rotation(double degrees, int axis) {
  const double a = degrees * std::numbers::pi / 180;
  const double c = std::cos(a);
  const double s = std::sin(a);
  Matrix m = kIdentity;
  // For axis 2 (Z), i = 0 and j = 1, giving x' = c·x − s·y and y' = s·x + c·y: a counter-clockwise
  // turn for positive degrees, as with glRotate.
  const int i = (axis + 1) % 3;  // the two coordinates the rotation turns
  const int j = (axis + 2) % 3;
  m[i * 4 + i] = c;
  m[j * 4 + j] = c;
  m[i * 4 + j] = s;
  m[j * 4 + i] = -s;
  return m;
}

Matrix orthographic(double left, double right, double bottom, double top, double nearZ,
                    double farZ) {
  Matrix m = kIdentity;
  // glOrtho's matrix: the box maps to −1..1 on each axis, with z negated.
  m[0] = 2 / (right - left);
  m[5] = 2 / (top - bottom);
  m[10] = -2 / (farZ - nearZ);
  m[12] = -(right + left) / (right - left);
  m[13] = -(top + bottom) / (top - bottom);
  m[14] = -(farZ + nearZ) / (farZ - nearZ);
  return m;
}

std::optional<Matrix> inverse(const Matrix& m) {
  // Cofactor inverse. Nothing is returned only when the determinant is exactly 0.
  Matrix inv{};
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Determinant by expansion along m[0..3], the first column in this layout.
  const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (det == 0) return std::nullopt;
  for (double& v : inv)
    v /= det;
  return inv;
}

double length(const Point3& p) {
  return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// The world point under the cursor at the depth the view reads there.
std::optional<Point3> pointUnderCursor(ViewProbe& probe, const CursorPoint& cursor) {
  const ViewProjection m = probe.matrices();
  const double depth = probe.depthAt(cursor);
  // The cursor's y counts down from the top and the viewport's counts up from the bottom, hence
  // viewport height minus y.
  return unProjectPoint(m, {cursor.x, m.viewport[3] - cursor.y, depth});
}

// A pan step this long or longer (the cursor passing over the background) is ignored.
constexpr double kPanJumpLimit = 10000;  // mm
constexpr double kZoomBoxDepth = 0.01;   // window depth of the zoom box, near the front
// The zoom taken when a zoom-out step drives it below zero.
constexpr float kSmallestZoom = 0.0001f;
constexpr double kRotationPerPixel = 0.005;  // degrees per pixel of the cursor's coordinate

void finishZoomWindow(ViewValues& view, ZoomWindow& zoom) {
  // The view shifts by the offset between the box's middle (corners 0 and 2) and the point at the
  // view's centre. The zoom then grows by ratio times itself, so a ratio of 2 gives three times
  // the zoom.
  const Point3 middle = (zoom.points[0] + zoom.points[2]) * 0.5;
  const Point3 shift = middle - zoom.centre;
  view.posX = static_cast<float>(view.posX - shift.x);
  view.posY = static_cast<float>(view.posY - shift.y);
  view.posZ = static_cast<float>(view.posZ - shift.z);
  view.zoom = view.zoom + zoom.ratio * view.zoom;
  zoom.drawing = false;
}

}  // namespace

ViewProjection viewProjectionOf(const ViewValues& view, int width, int height) {
  ViewProjection m;
  m.viewport = {0, 0, width, height};
  // A zero-size window counts as 1 to keep the divisions finite.
  const double w = width == 0 ? 1 : width;
  const double h = height == 0 ? 1 : height;
  // The shorter side spans −10..10 and the longer one stretches by the aspect: an 800×600 window
  // gives x from −13.33 to 13.33 and y from −10 to 10.
  if (w < h) {
    m.projection = orthographic(-10, 10, -10 * h / w, 10 * h / w, -1000, 1000);
  } else {
    m.projection = orthographic(-10 * w / h, 10 * w / h, -10, 10, -1000, 1000);
  }
  Matrix mv = translation(0, 0, -1);  // the look-at from (0, 0, 1) towards the origin, Y up
  // Points go through these in reverse order: shift by pos, turn about Z, then Y, then X, scale by
  // zoom, then move back by 1.
  mv = multiply(mv, scaling(view.zoom));
  mv = multiply(mv, rotation(view.xm, 0));
  mv = multiply(mv, rotation(view.ym, 1));
  mv = multiply(mv, rotation(view.zm, 2));
  m.modelview = multiply(mv, translation(view.posX, view.posY, view.posZ));
  return m;
}

Point3 projectPoint(const ViewProjection& m, const Point3& world) {
  const auto clip = transform(multiply(m.projection, m.modelview), {world.x, world.y, world.z, 1});
  // A w of 0 counts as 1. Window z is mapped to 0..1 like a depth buffer.
  const double w = clip[3] == 0 ? 1 : clip[3];
  return {m.viewport[0] + m.viewport[2] * (clip[0] / w + 1) / 2,
          m.viewport[1] + m.viewport[3] * (clip[1] / w + 1) / 2, (clip[2] / w + 1) / 2};
}

std::optional<Point3> unProjectPoint(const ViewProjection& m, const Point3& window) {
  const auto inv = inverse(multiply(m.projection, m.modelview));
  // Nothing comes back when the combined matrix has no inverse, when the viewport has zero width
  // or height, or when the result's w is 0.
  if (!inv || m.viewport[2] == 0 || m.viewport[3] == 0) return std::nullopt;
  // Window to normalized coordinates: x over 0..width and z over 0..1 both map to −1..1.
  const std::array<double, 4> ndc{(window.x - m.viewport[0]) / m.viewport[2] * 2 - 1,
                                  (window.y - m.viewport[1]) / m.viewport[3] * 2 - 1,
                                  window.z * 2 - 1, 1};
  const auto p = transform(*inv, ndc);
  if (p[3] == 0) return std::nullopt;
  return Point3{p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

bool rotationCentreMarkerShown(const NavigationState& state) {
  // Shown during a shift drag, or when switched on and no pan is under way.
  return (state.showRotationCentre && !state.panDrag) || state.shiftDrag;
}

void OnViewMouseDown(ViewValues& view, NavigationState& state, ViewProbe& probe, int button,
                     int shift, double x, double y) {
  const CursorPoint cursor{x, y};
  // A drawn zoom box takes the next left click to finish, before any other mode is tried. An armed
  // box instead takes the click as its first corner.
  if (button == kLeftButton && state.zoom.drawing) {
    finishZoomWindow(view, state.zoom);
    probe.repaint();
    return;
  }
  if (button == kLeftButton && state.zoom.armed) {
    // All four corners start at the click, so the box has zero size until the cursor moves.
    state.zoom.corners.fill(cursor);
    GetOGLPosPlanBAse(state.zoom, probe.matrices());
    state.zoom.drawing = true;
    state.zoom.armed = false;
    return;
  }
  // Shift starts the shift drag with any button.
  if (shift == kShiftKey) {
    state.shiftDrag = true;
    return;
  }
  if (button == kRightButton && shift == 0) {
    state.zoomDrag = true;
    return;
  }
  // Any other button or modifier only sets coarseStock. Only a plain left click picks a point and
  // starts a pan.
  if (button != kLeftButton || shift != 0) {
    state.coarseStock = true;
    return;
  }
  probe.pick(cursor, state);
  // The anchor changes only when a point was found under the cursor.
  if (const auto anchor = pointUnderCursor(probe, cursor)) state.panAnchor = *anchor;
  state.panDrag = true;
}

void OnViewMouseMove(ViewValues& view, NavigationState& state, ViewProbe& probe, float zoomFactor,
                     int button, int shift, double x, double y) {
  const CursorPoint cursor{x, y};
  // A zero factor falls back to 0.1, a 10 percent change per step.
  if (zoomFactor == 0) zoomFactor = 0.1f;
  if (state.panDrag) {
    if (const auto q = pointUnderCursor(probe, cursor)) {
      const Point3 d = state.panAnchor - *q;
      state.panAnchor = *q;
      // The scene follows the cursor: the point that was under it moves under it again.
      if (length(d) < kPanJumpLimit) {
        view.posX = static_cast<float>(view.posX - d.x);
        view.posY = static_cast<float>(view.posY - d.y);
        view.posZ = static_cast<float>(view.posZ - d.z);
      }
    }
  }
  ZoomWindow& zoom = state.zoom;
  if (zoom.drawing) {
    // Corner 0 stays at the first click and corner 2 follows the cursor; corners 1 and 3 complete
    // the rectangle.
    const CursorPoint c1 = zoom.corners[0];
    zoom.corners[2] = cursor;
    zoom.corners[1] = {c1.x, y};
    zoom.corners[3] = {x, c1.y};
    GetOGLPosPlanBAse(zoom, probe.matrices());
  }
  if (button == kRightButton && shift == 0) {
    // Up zooms out, down (or no vertical move) zooms in.
    if (state.last.y > y) {
      view.zoom = view.zoom - zoomFactor * view.zoom;
    } else {
      view.zoom = view.zoom + zoomFactor * view.zoom;
    }
    // A factor above 1 can drive a zoom-out below zero; the zoom is then set to kSmallestZoom.
    if (view.zoom < 0) view.zoom = kSmallestZoom;
  }
  // The rotation steps grow with the cursor's coordinate, not with its displacement.
  if (button == kLeftButton && shift == kShiftKey) {
    // The larger of the horizontal and vertical moves picks the axis: horizontal turns about Y,
    // vertical about X. At x = 400 a horizontal step turns by 400 × 0.005 = 2 degrees.
    if (std::abs(state.last.x - x) > std::abs(state.last.y - y)) {
      const auto d = static_cast<float>(x * kRotationPerPixel);
      view.ym += state.last.x < x ? d : -d;
    } else {
      const auto d = static_cast<float>(y * kRotationPerPixel);
      view.xm += state.last.y < y ? d : -d;
    }
  }
  if (button == kRightButton && shift == kShiftKey) {
    const auto d = static_cast<float>(x * kRotationPerPixel);
    // Shift with the right button turns about Z, with a step taken from x alone.
    view.zm += x > state.last.x ? d : -d;
  }
  // Only moves with a button held update last.
  if (button != 0) state.last = cursor;
  // A hover with nothing held changes nothing but the zoom box: no frame is drawn for it.
  if (button == 0 && !zoom.drawing) return;
  probe.repaint();
  if (state.panDrag) {
    // The anchor is read again after the repaint, from the view as it now stands.
    if (const auto anchor = pointUnderCursor(probe, cursor)) state.panAnchor = *anchor;
  }
}

void OnViewMouseUp(NavigationState& state, ViewProbe& probe) {
  // Every drag mode ends on release. The zoom box's state is left alone, so a drawn box waits for
  // the next left click.
  state.panDrag = false;
  state.shiftDrag = false;
  state.zoomDrag = false;
  state.coarseStock = false;
  probe.repaint();
}

void OnViewDoubleClick(ViewValues& view, const NavigationState& state) {
  CentreOnPickedPoint(view, state);
}

void GetOGLPosPlanBAse(ZoomWindow& zoom, const ViewProjection& m) {
  // Unprojects the four box corners and the view's centre at the zoom box depth, then sets the
  // ratio. A corner whose unprojection fails keeps its previous point.
  const double vw = m.viewport[2];
  const double vh = m.viewport[3];
  for (size_t i = 0; i < 4; ++i) {
    const CursorPoint& c = zoom.corners[i];
    if (const auto p = unProjectPoint(m, {c.x, vh - c.y, kZoomBoxDepth})) zoom.points[i] = *p;
  }
  if (const auto p = unProjectPoint(m, {vw / 2, vh / 2, kZoomBoxDepth})) zoom.centre = *p;
  const double bw = std::abs(zoom.corners[2].x - zoom.corners[0].x);
  const double bh = std::abs(zoom.corners[2].y - zoom.corners[0].y);
  // A zero-width box or viewport leaves the ratio unchanged.
  if (!(bw > 0 && vw > 0)) return;
  // Shapes within 0.2 in height-to-width ratio count as the view's: a 200×150 box in an 800×600
  // view gives 1000 / 250 = 4.
  if (std::abs(bh / bw - vh / vw) < 0.2) {
    // Nearly the view's shape: the diagonals compare.
    zoom.ratio = static_cast<float>(std::hypot(vw, vh) / std::hypot(bw, bh));
  } else {
    // A 100×40 box in an 800×600 view is wider than tall, so the ratio is 800 / 100 = 8.
    zoom.ratio = static_cast<float>(bw > bh ? vw / bw : vh / bh);
  }
}

void ArmZoomWindow(NavigationState& state) {
  state.zoom.armed = true;
}

void SetStandardView(ViewValues& view, int index) {
  struct Angles {
    float xm, ym, zm;
  };
  static constexpr Angles kViews[] = {
      {-90, 0, 90},   // X+
      {-90, 0, 0},    // Y+
      {-180, 0, 0},   // Z+
      {-90, 0, -90},  // X-
      {-90, 0, 180},  // Y-
      {0, 0, 0},      // Z-
  };
  // Indices 1 to 6 choose a view; any other index leaves the angles unchanged.
  if (index < 1 || index > 6) return;
  const Angles& a = kViews[index - 1];
  view.xm = a.xm;
  view.ym = a.ym;
  view.zm = a.zm;
}

void SetToolbarView(ViewValues& view, ToolbarView which) {
  view.xm = 0;
  // Dessus keeps ym at 0 and every other choice sets it to 90. Only Y also sets zm to −90.
  view.ym = which == ToolbarView::Dessus ? 0 : 90;
  view.zm = which == ToolbarView::Y ? -90 : 0;
}

void ResetPosition(ViewValues& view) {
  view.posX = view.posY = view.posZ = 0;
}

void CentreOnPickedPoint(ViewValues& view, const NavigationState& state) {
  // The position is the negative of the picked centre, so the first translation brings that point
  // to the origin, about which the rotations turn.
  view.posX = static_cast<float>(-state.rotationCentre.x);
  view.posY = static_cast<float>(-state.rotationCentre.y);
  view.posZ = static_cast<float>(-state.rotationCentre.z);
}

void ToggleRotationCentre(NavigationState& state) {
  state.showRotationCentre = !state.showRotationCentre;
}

void CentreOnStock(ViewValues& view, NavigationState& state, const StockSetup& stock) {
  // The view draws the stock from its own corner (program points are shifted by the stock's
  // origin): the middle is taken there, or a stock whose origin is not program zero would land
  // off the centre by its origin.
  const Point3 b0{0, 0, 0};
  const Point3 b1{stock.lengthX, stock.lengthY, stock.heightZ};
  const Point3 middle = (b0 + b1) * 0.5;
  double span = length(b1 - b0);
  if (span == 0) span = 1;
  // The zoom is a round hundredth: the stock's half diagonal plus a margin, in hundreds of mm.
  long n = std::lround((span * std::numbers::sqrt2 * 0.5 + 20) * 0.01);
  // A stock small enough to round to 0 is taken as 1.
  if (n == 0) n = 1;
  // For a 100×100×50 stock the diagonal is 150; 150 × √2 / 2 + 20 ≈ 126.1, and × 0.01 rounds to 1,
  // so n = 100 and the zoom is 20 / 100 = 0.2.
  n *= 100;
  view.zoom = 20.0f / static_cast<float>(n);
  view.posX = static_cast<float>(-middle.x);
  view.posY = static_cast<float>(-middle.y);
  view.posZ = static_cast<float>(-middle.z);
  state.last = {-middle.x, -middle.y};
}

void panWithArrow(ViewValues& view, ArrowKey key) {
  // Each arrow moves the position by 1: up and down change posX, left and right change posY.
  switch (key) {
    case ArrowKey::Down:
      view.posX += 1;
      break;
    case ArrowKey::Up:
      view.posX -= 1;
      break;
    case ArrowKey::Right:
      view.posY += 1;
      break;
    case ArrowKey::Left:
      view.posY -= 1;
      break;
  }
}

namespace {

// Keys in the order of viewFields. Each is followed by the saved view's suffix in the ini file.
constexpr const char* kViewKeys[] = {"Xm_", "Ym_", "Zm_", "Zoom_", "PosX_", "PosY_", "PosZ_"};

std::array<float*, 7> viewFields(ViewValues& v) {
  return {&v.xm, &v.ym, &v.zm, &v.zoom, &v.posX, &v.posY, &v.posZ};
}

}  // namespace

void RecallView(ViewValues& view, const std::filesystem::path& situationFile, SavedView which) {
  const std::optional<IniFile> file = IniFile::load(situationFile);
  const auto fields = viewFields(view);
  // When the file cannot be loaded, all seven values, zoom included, become 0.
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string key = std::string(kViewKeys[i]) + which.suffix;
    *fields[i] = file ? static_cast<float>(readNumber(file->get(which.section, key))) : 0.0f;
  }
}

bool SaveView(const ViewValues& current, const std::filesystem::path& path, UserChannel channel,
              SavedView which) {
  std::optional<IniFile> file = IniFile::loadForUpdate(path);
  // This default reason stays the reported one when the file cannot be loaded for update.
  std::string error = channel.Msg(20501);
  bool ok = false;
  if (file) {
    // A copy, because viewFields hands out non-const pointers.
    ViewValues view = current;
    const auto fields = viewFields(view);
    for (size_t i = 0; i < fields.size(); ++i) {
      file->set(which.section, std::string(kViewKeys[i]) + which.suffix,
                singleNumberText(*fields[i]));
    }
    ok = file->save(path, &error);
  }
  if (!ok) channel.Afficher_Statut(channel.Msg(20663, {path.string(), error}), 0);
  return ok;
}

void ShowViewInfo(const ViewValues& v, UserChannel channel) {
  // Clears the status panel, then lists the zoom, the three angles, posX and posY.
  channel.Effacer_Statut();
  channel.Afficher_Statut("INFO VUE");
  channel.Afficher_Statut("========");
  channel.Afficher_Statut("Zoom : " + singleNumberText(v.zoom));
  channel.Afficher_Statut("Xm : " + singleNumberText(v.xm));
  channel.Afficher_Statut("Ym : " + singleNumberText(v.ym));
  channel.Afficher_Statut("Zm : " + singleNumberText(v.zm));
  channel.Afficher_Statut("PosX : " + singleNumberText(v.posX));
  channel.Afficher_Statut("PosY : " + singleNumberText(v.posY));
}

}  // namespace tarvelo
