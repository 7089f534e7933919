#include "cli/picture.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/session.hpp"
#include "app/view_model.hpp"
#include "render/offscreen_context.hpp"
#include "render/scene.hpp"

namespace tarvelo::cli {

namespace {

// The rotations of the view (degrees about X, Y, Z, applied as the paint applies them).
std::array<float, 3> anglesOf(PictureView view) {
  switch (view) {
    case PictureView::Top:
      return {0, 0, 0};
    case PictureView::Front:
      return {-90, 0, 0};  // from -Y, Z up, X to the right
    case PictureView::Right:
      return {-90, 0, -90};  // from +X, Z up, Y to the right
    case PictureView::Iso:
      break;
  }
  return {-60, 0, -35};  // from the front right, above
}

// The point p turned as the paint turns the scene (zoom 1): Rx(xm) Ry(ym) Rz(zm) p.
Point3 turned(const std::array<float, 3>& a, const Point3& p) {
  const double rx = a[0] * std::numbers::pi / 180, ry = a[1] * std::numbers::pi / 180,
               rz = a[2] * std::numbers::pi / 180;
  Point3 q{p.x * std::cos(rz) - p.y * std::sin(rz), p.x * std::sin(rz) + p.y * std::cos(rz), p.z};
  q = {q.x * std::cos(ry) + q.z * std::sin(ry), q.y, -q.x * std::sin(ry) + q.z * std::cos(ry)};
  return {q.x, q.y * std::cos(rx) - q.z * std::sin(rx), q.y * std::sin(rx) + q.z * std::cos(rx)};
}

// The view values that show the box [lo, hi] (scene coordinates) whole, centred, with a margin.
ViewValues framing(PictureView view, const Point3& lo, const Point3& hi, int width, int height) {
  const auto a = anglesOf(view);
  const Point3 middle = (lo + hi) * 0.5;
  double halfX = 0, halfY = 0;
  for (int k = 0; k < 8; ++k) {
    const Point3 corner{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
    const Point3 t = turned(a, corner - middle);
    halfX = std::max(halfX, std::abs(t.x));
    halfY = std::max(halfY, std::abs(t.y));
  }
  // The projection shows 10 units from the middle to the nearer edge.
  const double w = std::max(width, 1), h = std::max(height, 1);
  const double unitsX = w < h ? 10 : 10 * w / h;
  const double unitsY = w < h ? 10 * h / w : 10;
  const double zoom =
      0.9 * std::min(unitsX / std::max(halfX, 1e-6), unitsY / std::max(halfY, 1e-6));
  return ViewValues{a[0],
                    a[1],
                    a[2],
                    static_cast<float>(zoom),
                    static_cast<float>(-middle.x),
                    static_cast<float>(-middle.y),
                    static_cast<float>(-middle.z)};
}

std::string drawPicture(Session& session, const std::filesystem::path& path, PictureView view,
                        int width, int height) {
  OffscreenContext context(width, height);
  if (!context.ok()) return context.error();
  // The stock is drawn in its own coordinates, the part in the program's.
  const StockSetup& stock = session.stock.setup;
  Point3 lo{0, 0, 0};
  Point3 hi{stock.lengthX, stock.lengthY, stock.heightZ};
  if (!session.part.mesh.empty()) {
    lo = session.part.box.min;
    hi = session.part.box.max;
  }
  const ViewValues kept = session.display.view;
  session.display.view = framing(view, lo, hi, width, height);
  Scene scene;
  const ViewModel model = viewModelOf(session);
  scene.InitOpenGL(model, width, height);
  scene.RebuildStock(model, false);
  scene.PaintScene(model, false, false);
  session.display.view = kept;

  std::vector<uint8_t> rgba = context.rgba();
  // Opaque: the background is cleared with alpha 0.
  for (size_t i = 3; i < rgba.size(); i += 4)
    rgba[i] = 255;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    return std::string("cannot write ") + path.string() + ": " + image.message;
  }
  return "";
}

}  // namespace

}  // namespace tarvelo::cli

extern "C" int tarvelo_write_picture(tarvelo::Session& session, const char* path, int view,
                                     int width, int height, char* why, size_t whySize) {
  using tarvelo::cli::PictureView;
  const std::string failure =
      tarvelo::cli::drawPicture(session, path, static_cast<PictureView>(view), width, height);
  if (failure.empty()) return 0;
  std::snprintf(why, whySize, "%s", failure.c_str());
  return 1;
}
