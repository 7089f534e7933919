#include "stock/stock_stl.hpp"

#include <string>
#include <string_view>

#include "base/text.hpp"
#include "stock/zmap_mesh.hpp"

namespace tarvelo {

namespace {

// The texts of the numbers of the stock's facets. A node belongs to up to six facets and a
// coordinate to a whole column or row of them; each text is made once for the square being
// written and the one before it, which share most of their nodes. Consecutive facets of a
// level area share their normal.
class StockFacetTexts {
 public:
  std::string_view x(const TopVertex& v) { return lookup(xs_[v.i & 1], v.i, 0, v.point.x); }
  std::string_view y(const TopVertex& v) { return lookup(ys_[v.j & 1], v.j, 0, v.point.y); }
  std::string_view z(const TopVertex& v) {
    return lookup(zs_[(v.i & 1) * 2 + (v.j & 1)], v.i, v.j, v.point.z);
  }

  const std::string& normal(const Point3& n) {
    if (!haveNormal_ || !(n == lastNormal_)) {
      normalText_.clear();
      stl_text::appendPoint(normalText_, n);
      lastNormal_ = n;
      haveNormal_ = true;
    }
    return normalText_;
  }

 private:
  struct Slot {
    int32_t a = -1;
    int32_t b = -1;
    std::string text;
  };

  static std::string_view lookup(Slot& slot, int32_t a, int32_t b, double value) {
    if (slot.a != a || slot.b != b) {
      slot.a = a;
      slot.b = b;
      slot.text = numberText(value);
    }
    return slot.text;
  }

  Slot xs_[2];
  Slot ys_[2];
  Slot zs_[4];
  Point3 lastNormal_;
  bool haveNormal_ = false;
  std::string normalText_;
};

}  // namespace

StlWriteResult WriteStockStl(const std::filesystem::path& path, const StockGrid& grid,
                             StlFormat format, FileSync sync) {
  if (format == StlFormat::Binary) {
    return writeBinaryStl(
        path, kWriteStockStlTitle,
        [&](auto&& add) {
          bool ok = true;
          forEachTopSurfaceFacet(
              grid, [&](const TopVertex& a, const TopVertex& b, const TopVertex& c) {
                if (ok)
                  ok = add(upwardFacetNormal(a.point, b.point, c.point), a.point, b.point, c.point);
              });
          return ok;
        },
        sync);
  }
  return writeStl(
      path, kWriteStockStlTitle,
      [&](std::string& out, auto&& spill) {
        StockFacetTexts texts;
        bool ok = true;
        forEachTopSurfaceFacet(grid,
                               [&](const TopVertex& a, const TopVertex& b, const TopVertex& c) {
                                 if (!ok) return;
                                 out += stl_text::kFacetStart;
                                 out += texts.normal(upwardFacetNormal(a.point, b.point, c.point));
                                 out += stl_text::kLoopStart;
                                 for (const TopVertex* v : {&a, &b, &c}) {
                                   out += stl_text::kVertexStart;
                                   stl_text::appendNumber(out, texts.x(*v));
                                   stl_text::appendNumber(out, texts.y(*v));
                                   stl_text::appendNumber(out, texts.z(*v));
                                   out += stl_text::kLineEnd;
                                 }
                                 out += stl_text::kFacetEnd;
                                 ok = spill();
                               });
        return ok;
      },
      sync);
}

}  // namespace tarvelo
