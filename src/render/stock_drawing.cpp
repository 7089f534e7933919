#include "render/stock_drawing.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "stock/stock_grid.hpp"

namespace tarvelo {
namespace {

// One square of the sampled surface, its corners named as the drawing names them:
// L (x, y), D (x + s, y), C (x, y + s), K (x + s, y + s).
struct Square {
  int32_t column = 0;
  int32_t row = 0;
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  int32_t kL = 0, kD = 0, kC = 0, kK = 0;  // node indices in the grid's arrays
  float L = 0, D = 0, C = 0, K = 0;        // heights, clamped at 0 where the triangles need it
  float n1[3] = {0, 0, 0};
  float n2[3] = {0, 0, 0};
  bool drawSecond = false;
  int32_t t1 = 0;  // numbers of the two triangles (t2 = t1 + 1 when drawn)
};

void normalise(float* n, double x, double y, double z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  if (len > 0) {
    n[0] = static_cast<float>(x / len);
    n[1] = static_cast<float>(y / len);
    n[2] = static_cast<float>(z / len);
  } else {
    n[0] = n[1] = n[2] = 0;
  }
}

// The sampled nodes along X and Y: coordinates 0, s, 2s... (accumulated) while <= length - s,
// then the far side of the last square, and the node indices of the samples. Neighbouring
// squares and merged rectangles take their corners from here, so shared corners are the same
// floats and the surface has no cracks.
struct SampleGrid {
  std::vector<float> x, y;  // one more than the squares along each axis
  std::vector<int32_t> i, j;
  size_t columns() const { return i.size(); }
  size_t rows() const { return j.size(); }
};

void samples(double length, double s, double increment, int32_t count, std::vector<float>& at,
             std::vector<int32_t>& index) {
  at.clear();
  index.clear();
  if (!(s > 0) || !(increment > 0) || count <= 0) return;
  for (double u = 0; u <= length - s; u += s) {
    at.push_back(static_cast<float>(u));
    index.push_back(std::clamp(CellIndex(u, increment), 0, count - 1));
  }
  if (!index.empty()) at.push_back(static_cast<float>(static_cast<double>(at.back()) + s));
}

const SampleGrid& sampleGrid(const StockGrid& grid, StockSampling sampling) {
  thread_local SampleGrid g;
  samples(grid.lengthX, sampling.step, grid.increment, grid.countX(), g.x, g.i);
  samples(grid.lengthY, sampling.step, grid.increment, grid.countY(), g.y, g.j);
  return g;
}

// Walks the squares in drawing order, numbering their triangles. `visit(square)` returns false
// to stop. Normals are computed only when asked.
template <bool kNormals, class Visit>
void walkSquares(const StockGrid& grid, StockSampling sampling, Visit&& visit,
                 size_t firstColumn = 0, int32_t numberBefore = 0) {
  const double s = sampling.step;
  const int32_t w = std::max<int32_t>(sampling.cellsPerStep, 1);
  const int32_t nx = grid.countX();
  const int32_t ny = grid.countY();
  const SampleGrid& g = sampleGrid(grid, sampling);
  const std::vector<float>& xs = g.x;
  const std::vector<float>& ys = g.y;
  const std::vector<int32_t>& is = g.i;
  const std::vector<int32_t>& js = g.j;
  if (is.empty() || js.empty()) return;
  const double* h = grid.heights().data();
  const double ss = s * s;
  Square q;
  int32_t t = numberBefore;
  for (size_t a = firstColumn; a < is.size(); ++a) {
    const int32_t i = is[a];
    const int32_t iw = std::min(i + w, nx - 1);
    q.column = static_cast<int32_t>(a);
    q.x0 = xs[a];
    q.x1 = xs[a + 1];
    const int32_t rowL = i * ny;
    const int32_t rowD = iw * ny;
    for (size_t b = 0; b < js.size(); ++b) {
      const int32_t j = js[b];
      const int32_t jw = std::min(j + w, ny - 1);
      q.kL = rowL + j;
      q.kD = rowD + j;
      q.kC = rowL + jw;
      q.kK = rowD + jw;
      double L = h[q.kL];
      const double D = h[q.kD];
      const double C = h[q.kC];
      const double K = h[q.kK];
      if (L < 0 && D < 0 && C < 0 && K < 0) continue;
      if (L < 0) L = 0;
      if constexpr (kNormals) {
        // From the heights before the remaining corners are clamped.
        normalise(q.n1, -(D - L) * s, -(C - L) * s, ss);
        normalise(q.n2, (C - K) * s, (D - K) * s, ss);
      }
      const double d = D < 0 ? 0 : D;
      const double c = C < 0 ? 0 : C;
      q.row = static_cast<int32_t>(b);
      q.y0 = ys[b];
      q.y1 = ys[b + 1];
      q.L = static_cast<float>(L);
      q.D = static_cast<float>(d);
      q.C = static_cast<float>(c);
      q.K = static_cast<float>(K < 0 ? 0 : K);
      q.drawSecond = !(K < 0 && d <= 0 && c <= 0);
      q.t1 = ++t;
      if (q.drawSecond) ++t;
      if (!visit(q)) return;
    }
  }
}

// Side-wall quads between z = 0 and the clamped heights along one wall, runs of equal height
// merged. `height(k)` is the clamped height of node k along the wall; `vertex(along, z)` emits.
template <class Height, class Vertex>
void walkWall(double length, double s, int32_t w, double increment, Height&& height,
              Vertex&& vertex) {
  if (!(s > 0) || !(increment > 0)) return;
  const auto quad = [&](double a, double e, double ta, double te) {
    vertex(a, ta);
    vertex(e, te);
    vertex(a, 0.0);
    vertex(a, 0.0);
    vertex(e, 0.0);
    vertex(e, te);
  };
  double a = 0;
  double A1 = 0;
  double A2 = 0;
  for (double u = 0; u <= length - 2 * s; u += s) {
    const int32_t k = CellIndex(u, increment);
    const double A0 = height(k);
    A1 = height(k + w);
    A2 = height(k + 2 * w);
    if (A2 != A1 || A0 != A2) {
      if (A0 > 0 || A1 > 0) quad(a, u + s, A0, A1);
      a = u + s;
    }
  }
  if (A1 > 0 || A2 > 0) quad(a, length, A1, A2);
}

// A node colour that no cut leaves: marks a square that cannot be merged.
constexpr uint32_t kNotFlat = 0xFFFFFFFF;
// Pure red as a node colour (red + 256 green + 65536 blue): the picked line's marking.
constexpr uint32_t kRedNode = 0x0000FF;

// Squares of columns first..last and rows first..last that share one colour and height.
struct FlatRectangle {
  int32_t firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
  uint32_t colour = 0;
  float z = 0;
};

// Greedy cover of the flat squares (colour[k] != kNotFlat, k = column * rows + row) by
// rectangles of one colour and height: a run along Y first, then grown along X while the next
// column holds the same run. Consumes the marks.
template <class Visit>
void forEachFlatRectangle(const SampleGrid& g, std::vector<uint32_t>& colour,
                          const std::vector<float>& z, Visit&& visit) {
  const auto columns = static_cast<int32_t>(g.columns());
  const auto rows = static_cast<int32_t>(g.rows());
  const auto at = [rows](int32_t u, int32_t v) {
    return static_cast<size_t>(u) * static_cast<size_t>(rows) + static_cast<size_t>(v);
  };
  for (int32_t u = 0; u < columns; ++u) {
    for (int32_t v = 0; v < rows; ++v) {
      const uint32_t c = colour[at(u, v)];
      if (c == kNotFlat) continue;
      FlatRectangle r{u, u, v, v, c, z[at(u, v)]};
      const auto same = [&](int32_t uu, int32_t vv) {
        return colour[at(uu, vv)] == c && z[at(uu, vv)] == r.z;
      };
      while (r.lastRow + 1 < rows && same(u, r.lastRow + 1))
        ++r.lastRow;
      while (r.lastColumn + 1 < columns) {
        bool whole = true;
        for (int32_t vv = v; whole && vv <= r.lastRow; ++vv)
          whole = same(r.lastColumn + 1, vv);
        if (!whole) break;
        ++r.lastColumn;
      }
      for (int32_t uu = u; uu <= r.lastColumn; ++uu)
        std::fill_n(colour.begin() + static_cast<std::ptrdiff_t>(at(uu, v)), r.lastRow - v + 1,
                    kNotFlat);
      visit(r);
    }
  }
}

}  // namespace

std::optional<StockTriangle> findStockTriangle(const StockGrid& grid, StockSampling sampling,
                                               int32_t number) {
  if (number <= 0) return std::nullopt;
  std::optional<StockTriangle> found;
  const int32_t* p = grid.linePositions().data();
  walkSquares<false>(grid, sampling, [&](const Square& q) {
    const bool first = q.t1 == number;
    const bool second = q.drawSecond && q.t1 + 1 == number;
    if (!first && !second) return q.t1 < number;
    StockTriangle t;
    t.number = number;
    t.second = second;
    t.x = q.x0;
    t.y = q.y0;
    t.i = q.kL / grid.countY();
    t.j = q.kL % grid.countY();
    t.linePosition =
        first ? std::max({p[q.kL], p[q.kD], p[q.kC]}) : std::max({p[q.kK], p[q.kD], p[q.kC]});
    found = t;
    return false;
  });
  return found;
}

int32_t countStockTriangles(const StockGrid& grid, StockSampling sampling) {
  int32_t count = 0;
  walkSquares<false>(grid, sampling, [&](const Square& q) {
    count = q.t1 + (q.drawSecond ? 1 : 0);
    return true;
  });
  return count;
}

void drawStockSurface(const StockGrid& grid, StockSampling sampling, const PickedSelection& picked,
                      float alpha, StockSurfaceDrawing drawing,
                      std::span<const uint32_t> nodeColours) {
  // Each node's colour: the replacement's, or the grid's palette entry.
  const auto indices = grid.colourIndices();
  const auto palette = grid.palette();
  const bool replaced = nodeColours.size() == indices.size();
  const auto colour = [&](int32_t k) { return replaced ? nodeColours[k] : palette[indices[k]]; };
  const int32_t* line = grid.linePositions().data();
  const double* height = grid.heights().data();
  const int32_t pickedLine = picked.linePosition;
  const auto a = static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255));
  // Vertex arrays handed over in chunks (the list being compiled copies them, so the chunk is
  // reused): measured faster to compile and to draw than a call per attribute. Node colours
  // are 24-bit red + 256 green + 65536 blue, their bytes are the colour's components.
  constexpr size_t kChunk = 3 * 32768;
  thread_local std::vector<uint8_t> colours;
  thread_local std::vector<float> normals, vertices;
  colours.resize(4 * kChunk);
  normals.resize(3 * kChunk);
  vertices.resize(3 * kChunk);
  size_t n = 0;
  const auto flush = [&] {
    if (n == 0) return;
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
    n = 0;
  };
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
  glNormalPointer(GL_FLOAT, 0, normals.data());
  glVertexPointer(3, GL_FLOAT, 0, vertices.data());
  const auto vertex = [&](const float* normal, uint32_t c, float x, float y, float z) {
    uint8_t* col = &colours[4 * n];
    col[0] = static_cast<uint8_t>(c & 0xFF);
    col[1] = static_cast<uint8_t>((c >> 8) & 0xFF);
    col[2] = static_cast<uint8_t>((c >> 16) & 0xFF);
    col[3] = a;
    float* nn = &normals[3 * n];
    nn[0] = normal[0];
    nn[1] = normal[1];
    nn[2] = normal[2];
    float* v = &vertices[3 * n];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    ++n;
  };

  // Flat squares (four corners at one height, one colour, both triangles marked alike) are
  // put aside by colour and height, then drawn as merged rectangles below; the others are
  // drawn square by square.
  // See-through, a spot drawn twice would blend twice, and blending follows the drawing order:
  // square by square then, in the traversal order.
  const bool merge = drawing == StockSurfaceDrawing::MergedPlanes && a == 255;
  const SampleGrid& g = sampleGrid(grid, sampling);
  const size_t rows = g.rows();
  thread_local std::vector<uint32_t> flatColour;
  thread_local std::vector<float> flatHeight;
  if (merge) {
    flatColour.assign(g.columns() * rows, kNotFlat);
    flatHeight.resize(g.columns() * rows);
  }
  walkSquares<true>(grid, sampling, [&](const Square& q) {
    const bool red1 = q.t1 == picked.element || (pickedLine != 0 && pickedLine == line[q.kL]);
    const bool red2 = q.drawSecond &&
                      (q.t1 + 1 == picked.element || (pickedLine != 0 && pickedLine == line[q.kK]));
    const double z = height[q.kL];
    if (merge && red1 == red2 && z >= 0 && height[q.kD] == z && height[q.kC] == z &&
        height[q.kK] == z && colour(q.kD) == colour(q.kL) && colour(q.kC) == colour(q.kL) &&
        colour(q.kK) == colour(q.kL)) {
      const size_t k = static_cast<size_t>(q.column) * rows + static_cast<size_t>(q.row);
      flatColour[k] = red1 ? kRedNode : colour(q.kL);
      flatHeight[k] = q.L;
      return true;
    }
    if (n + 6 > kChunk) flush();
    vertex(q.n1, red1 ? kRedNode : colour(q.kL), q.x0, q.y0, q.L);
    vertex(q.n1, red1 ? kRedNode : colour(q.kD), q.x1, q.y0, q.D);
    vertex(q.n1, red1 ? kRedNode : colour(q.kC), q.x0, q.y1, q.C);
    if (q.drawSecond) {
      // The corners shared with a red first triangle stay red.
      const bool shared = red1 || red2;
      vertex(q.n2, red2 ? kRedNode : colour(q.kK), q.x1, q.y1, q.K);
      vertex(q.n2, shared ? kRedNode : colour(q.kD), q.x1, q.y0, q.D);
      vertex(q.n2, shared ? kRedNode : colour(q.kC), q.x0, q.y1, q.C);
    }
    return true;
  });

  if (merge) {
    forEachFlatRectangle(g, flatColour, flatHeight, [&](const FlatRectangle& r) {
      static const float up[3] = {0, 0, 1};
      const float* xs = g.x.data();
      const float* ys = g.y.data();
      const int32_t width = r.lastColumn - r.firstColumn + 1;
      const int32_t depth = r.lastRow - r.firstRow + 1;
      const auto square = [&](int32_t u, int32_t v) {
        if (n + 6 > kChunk) flush();
        vertex(up, r.colour, xs[u], ys[v], r.z);
        vertex(up, r.colour, xs[u + 1], ys[v], r.z);
        vertex(up, r.colour, xs[u], ys[v + 1], r.z);
        vertex(up, r.colour, xs[u + 1], ys[v + 1], r.z);
        vertex(up, r.colour, xs[u + 1], ys[v], r.z);
        vertex(up, r.colour, xs[u], ys[v + 1], r.z);
      };
      const int32_t ring = 2 * (width + depth) - 4;
      if (width < 3 || depth < 3 || width * depth <= ring + 1) {
        // Too narrow to gain: its squares as they are.
        for (int32_t u = r.firstColumn; u <= r.lastColumn; ++u)
          for (int32_t v = r.firstRow; v <= r.lastRow; ++v)
            square(u, v);
        return;
      }
      // The squares of the outline as they are, so that every corner a neighbour has on the
      // outline is a corner here too (no T-junction, no crack), and one rectangle over the
      // inside reaching halfway into the outline's squares: drawn twice there, in one colour.
      for (int32_t u = r.firstColumn; u <= r.lastColumn; ++u) {
        square(u, r.firstRow);
        square(u, r.lastRow);
      }
      for (int32_t v = r.firstRow + 1; v < r.lastRow; ++v) {
        square(r.firstColumn, v);
        square(r.lastColumn, v);
      }
      const float x0 = 0.5f * (xs[r.firstColumn] + xs[r.firstColumn + 1]);
      const float x1 = 0.5f * (xs[r.lastColumn] + xs[r.lastColumn + 1]);
      const float y0 = 0.5f * (ys[r.firstRow] + ys[r.firstRow + 1]);
      const float y1 = 0.5f * (ys[r.lastRow] + ys[r.lastRow + 1]);
      if (n + 6 > kChunk) flush();
      vertex(up, r.colour, x0, y0, r.z);
      vertex(up, r.colour, x1, y0, r.z);
      vertex(up, r.colour, x0, y1, r.z);
      vertex(up, r.colour, x1, y1, r.z);
      vertex(up, r.colour, x1, y0, r.z);
      vertex(up, r.colour, x0, y1, r.z);
    });
  }
  flush();
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void drawStockWalls(const StockGrid& grid, StockSampling sampling, float alpha, bool neutral) {
  const int32_t nx = grid.countX();
  const int32_t ny = grid.countY();
  if (nx <= 0 || ny <= 0) return;
  const double s = sampling.step;
  const int32_t w = std::max<int32_t>(sampling.cellsPerStep, 1);
  const double inc = grid.increment;
  const double* h = grid.heights().data();
  const auto clamped = [](double z) { return z < 0 ? 0.0 : z; };
  const auto node = [&](int32_t i, int32_t j) {
    return clamped(h[std::clamp(i, 0, nx - 1) * ny + std::clamp(j, 0, ny - 1)]);
  };
  const int32_t lastRow = inc > 0 ? CellIndex(grid.lengthY, inc) : 0;
  const int32_t lastColumn = inc > 0 ? CellIndex(grid.lengthX, inc) : 0;
  const auto Lx = static_cast<float>(grid.lengthX);
  const auto Ly = static_cast<float>(grid.lengthY);
  const auto f = [](double v) { return static_cast<float>(v); };

  if (neutral) {
    glColor4f(0.5f, 0.5f, 0.5f, alpha);
  } else {
    glColor4f(0, 1, 0, alpha);
  }
  glBegin(GL_TRIANGLES);
  glNormal3f(0, -1, 0);
  walkWall(
      grid.lengthX, s, w, inc, [&](int32_t k) { return node(k, 0); },
      [&](double u, double z) { glVertex3f(f(u), 0, f(z)); });
  glNormal3f(-1, 0, 0);
  walkWall(
      grid.lengthY, s, w, inc, [&](int32_t k) { return node(0, k); },
      [&](double u, double z) { glVertex3f(0, f(u), f(z)); });
  glNormal3f(0, 1, 0);
  walkWall(
      grid.lengthX, s, w, inc, [&](int32_t k) { return node(k, lastRow); },
      [&](double u, double z) { glVertex3f(f(u), Ly, f(z)); });
  glNormal3f(1, 0, 0);
  walkWall(
      grid.lengthY, s, w, inc, [&](int32_t k) { return node(lastColumn, k); },
      [&](double u, double z) { glVertex3f(Lx, f(u), f(z)); });
  glEnd();
}

std::vector<int32_t> stockColumnNumbers(const StockGrid& grid, StockSampling sampling) {
  std::vector<int32_t> before;
  int32_t count = 0;
  walkSquares<false>(grid, sampling, [&](const Square& q) {
    while (before.size() <= static_cast<size_t>(q.column))
      before.push_back(count);
    count = q.t1 + (q.drawSecond ? 1 : 0);
    return true;
  });
  return before;
}

void drawNamedStockSurface(const StockGrid& grid, StockSampling sampling, IndexRange columns,
                           IndexRange rows, std::span<const int32_t> numbersBefore) {
  const int32_t firstColumn = columns.first;
  // With the numbers of the columns before, the walk starts at the first column drawn.
  size_t start = 0;
  int32_t before = 0;
  if (firstColumn > 0 && static_cast<size_t>(firstColumn) < numbersBefore.size()) {
    start = static_cast<size_t>(firstColumn);
    before = numbersBefore[start];
  }
  walkSquares<false>(
      grid, sampling,
      [&](const Square& q) {
        if (q.column < firstColumn || q.row < rows.first || q.row > rows.last) return true;
        if (q.column > columns.last) return false;
        glPushName(static_cast<GLuint>(q.t1));
        glBegin(GL_TRIANGLES);
        glVertex3f(q.x0, q.y0, q.L);
        glVertex3f(q.x1, q.y0, q.D);
        glVertex3f(q.x0, q.y1, q.C);
        glEnd();
        glPopName();
        if (q.drawSecond) {
          glPushName(static_cast<GLuint>(q.t1 + 1));
          glBegin(GL_TRIANGLES);
          glVertex3f(q.x1, q.y1, q.K);
          glVertex3f(q.x1, q.y0, q.D);
          glVertex3f(q.x0, q.y1, q.C);
          glEnd();
          glPopName();
        }
        return true;
      },
      start, before);
}

void drawNamedStockColumns(const StockGrid& grid, StockSampling sampling) {
  // A run of flat squares along Y in one column is one quad: the same surface, far fewer
  // triangles for the selection to clip.
  const double* h = grid.heights().data();
  int32_t column = -1;
  bool run = false;
  float rx0 = 0, rx1 = 0, ry0 = 0, ry1 = 0, rz = 0;
  int32_t runRow = 0;
  const auto endRun = [&] {
    if (!run) return;
    glVertex3f(rx0, ry0, rz);
    glVertex3f(rx1, ry0, rz);
    glVertex3f(rx0, ry1, rz);
    glVertex3f(rx1, ry1, rz);
    glVertex3f(rx1, ry0, rz);
    glVertex3f(rx0, ry1, rz);
    run = false;
  };
  walkSquares<false>(grid, sampling, [&](const Square& q) {
    if (q.column != column) {
      endRun();
      if (column >= 0) {
        glEnd();
        glPopName();
      }
      column = q.column;
      glPushName(static_cast<GLuint>(column + 1));
      glBegin(GL_TRIANGLES);
    }
    const double z = h[q.kL];
    const bool flat = z >= 0 && h[q.kD] == z && h[q.kC] == z && h[q.kK] == z;
    if (flat && run && q.row == runRow + 1 && q.L == rz) {
      ry1 = q.y1;
      runRow = q.row;
      return true;
    }
    endRun();
    if (flat) {
      run = true;
      rx0 = q.x0;
      rx1 = q.x1;
      ry0 = q.y0;
      ry1 = q.y1;
      rz = q.L;
      runRow = q.row;
      return true;
    }
    glVertex3f(q.x0, q.y0, q.L);
    glVertex3f(q.x1, q.y0, q.D);
    glVertex3f(q.x0, q.y1, q.C);
    if (q.drawSecond) {
      glVertex3f(q.x1, q.y1, q.K);
      glVertex3f(q.x1, q.y0, q.D);
      glVertex3f(q.x0, q.y1, q.C);
    }
    return true;
  });
  endRun();
  if (column >= 0) {
    glEnd();
    glPopName();
  }
}

}  // namespace tarvelo
