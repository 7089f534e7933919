#include "render/stock_drawing.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "stock/stock_grid.hpp"

namespace tarvelo {
namespace {

// One square of the sampled surface, its corners named as the drawing names them:
// L (x, y), D (x + s, y), C (x, y + s), K (x + s, y + s).
struct Square {
  int32_t column = 0;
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

// Sample coordinates 0, s, 2s... (accumulated) while <= length - s, with their node indices.
void samples(double length, double s, double increment, int32_t count, std::vector<float>& at,
             std::vector<int32_t>& index) {
  at.clear();
  index.clear();
  if (!(s > 0) || !(increment > 0) || count <= 0) return;
  for (double u = 0; u <= length - s; u += s) {
    at.push_back(static_cast<float>(u));
    index.push_back(std::clamp(CellIndex(u, increment), 0, count - 1));
  }
}

// Walks the squares in drawing order, numbering their triangles. `visit(square)` returns false
// to stop. Normals are computed only when asked.
template <bool kNormals, class Visit>
void walkSquares(const StockGrid& grid, StockSampling sampling, Visit&& visit) {
  const double s = sampling.step;
  const int32_t w = std::max<int32_t>(sampling.cellsPerStep, 1);
  const int32_t nx = grid.countX();
  const int32_t ny = grid.countY();
  thread_local std::vector<float> xs, ys;
  thread_local std::vector<int32_t> is, js;
  samples(grid.lengthX, s, grid.increment, nx, xs, is);
  samples(grid.lengthY, s, grid.increment, ny, ys, js);
  if (xs.empty() || ys.empty()) return;
  const double* h = grid.heights().data();
  const double ss = s * s;
  Square q;
  int32_t t = 0;
  for (size_t a = 0; a < xs.size(); ++a) {
    const int32_t i = is[a];
    const int32_t iw = std::min(i + w, nx - 1);
    q.column = static_cast<int32_t>(a);
    q.x0 = xs[a];
    q.x1 = static_cast<float>(xs[a] + s);
    const int32_t rowL = i * ny;
    const int32_t rowD = iw * ny;
    for (size_t b = 0; b < ys.size(); ++b) {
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
      q.y0 = ys[b];
      q.y1 = static_cast<float>(ys[b] + s);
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
                      float alpha) {
  const uint32_t* colour = grid.colours().data();
  const int32_t* line = grid.linePositions().data();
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
  const auto vertex = [&](const float* normal, bool red, uint32_t c, float x, float y, float z) {
    uint8_t* col = &colours[4 * n];
    if (red) {
      col[0] = 255;
      col[1] = 0;
      col[2] = 0;
    } else {
      col[0] = static_cast<uint8_t>(c & 0xFF);
      col[1] = static_cast<uint8_t>((c >> 8) & 0xFF);
      col[2] = static_cast<uint8_t>((c >> 16) & 0xFF);
    }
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
  walkSquares<true>(grid, sampling, [&](const Square& q) {
    if (n + 6 > kChunk) flush();
    const bool red1 = q.t1 == picked.element || (pickedLine != 0 && pickedLine == line[q.kL]);
    vertex(q.n1, red1, colour[q.kL], q.x0, q.y0, q.L);
    vertex(q.n1, red1, colour[q.kD], q.x1, q.y0, q.D);
    vertex(q.n1, red1, colour[q.kC], q.x0, q.y1, q.C);
    if (q.drawSecond) {
      const bool red2 = q.t1 + 1 == picked.element || (pickedLine != 0 && pickedLine == line[q.kK]);
      // The corners shared with a red first triangle stay red.
      const bool shared = red1 || red2;
      vertex(q.n2, red2, colour[q.kK], q.x1, q.y1, q.K);
      vertex(q.n2, shared, colour[q.kD], q.x1, q.y0, q.D);
      vertex(q.n2, shared, colour[q.kC], q.x0, q.y1, q.C);
    }
    return true;
  });
  flush();
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void drawStockWalls(const StockGrid& grid, StockSampling sampling, float alpha) {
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

  glColor4f(0, 1, 0, alpha);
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

void drawNamedStockSurface(const StockGrid& grid, StockSampling sampling, int32_t firstColumn,
                           int32_t lastColumn) {
  walkSquares<false>(grid, sampling, [&](const Square& q) {
    if (q.column < firstColumn) return true;
    if (q.column > lastColumn) return false;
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
  });
}

void drawNamedStockColumns(const StockGrid& grid, StockSampling sampling) {
  int32_t column = -1;
  walkSquares<false>(grid, sampling, [&](const Square& q) {
    if (q.column != column) {
      if (column >= 0) {
        glEnd();
        glPopName();
      }
      column = q.column;
      glPushName(static_cast<GLuint>(column + 1));
      glBegin(GL_TRIANGLES);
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
  if (column >= 0) {
    glEnd();
    glPopName();
  }
}

}  // namespace tarvelo
