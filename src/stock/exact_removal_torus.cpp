#include "stock/exact_removal_kernels.hpp"

// Inclined moves of the torus: the stationary point over each node from the contact-angle
// solver, one node at a time after a vectorised pre-test.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <string>

#include "base/text.hpp"
#include "stock/exact_removal_lifts.hpp"
#include "stock/exact_removal_scan.hpp"

namespace tarvelo::exact_engine {

namespace {

// The swept tool of an inclined move of the other tools. Over one node the height of the
// cutting surface, as a function of the axis position along the move, is convex: the profile
// is convex and non-decreasing in the distance, the distance is convex along a line, and the
// rise of the move is linear. Its lowest point is therefore the stationary point of the
// surface (where the tool's silhouette passes over the node) moved into the part of the move
// during which the node lies under the tool. offset(rho, m) gives that stationary point as the
// distance, along the move, from the axis forward to the node; rho is the node's distance from
// the line of the move and m = sqrt(R^2 - rho^2).
//
// The pre-test asks whether the node is within R of the axis at some moment when the tool's
// lowest point is not above the node.
template <class Offset>
struct SweepKernel {
  ToolProfile tool;
  Move mv;
  Offset offset;
  double r2, r2m, hm, invL2, invDz, lowest, lowestReach;

  struct Row {
    const SweepKernel& k;
    double wx;
    // Copied for the pre-test loop, which then reads no memory but the heights.
    double sy, sz, vx, vy, dz, r2m, hm, invL2, invDz, lowest, lowestReach;

    [[gnu::always_inline]] bool maybe(double y, double h) const {
      const double wy = y - sy;
      // The moments at which the lowest point is not above the node: tau dz <= q.
      const double q = h - sz - lowest + hm;
      const double tq = q * invDz;
      const double tlo = dz > 0 ? 0.0 : maxOf(tq, 0.0);
      const double thi = dz > 0 ? minOf(tq, 1.0) : 1.0;
      const double tau = clampTo((wx * vx + wy * vy) * invL2, tlo, maxOf(thi, tlo));
      const double dx = wx - tau * vx;
      const double dy = wy - tau * vy;
      return (h >= lowestReach) & (tlo <= thi) & (dx * dx + dy * dy <= r2m);
    }
    NodeHeight exact(double y, double) const {
      const Move& mv = k.mv;
      const double wy = y - mv.sy;
      const double wv = wx * mv.vx + wy * mv.vy;
      const Crossings cr = solveCrossings(mv.l2, 2 * wv, wx * wx + wy * wy - k.r2);
      if (cr.count == 0) return {};
      const double lo = std::max(cr.tau1, 0.0);
      const double hi = std::min(cr.tau2, 1.0);
      if (!(lo <= hi)) return {};
      const double along = wv / mv.l;
      const double rho = std::fabs(wx * mv.vy - wy * mv.vx) / mv.l;
      const double m = std::sqrt(std::max(0.0, k.r2 - rho * rho));
      const double u = k.offset(rho, m);
      double tau = std::clamp((along - u) / mv.l, lo, hi);
      if (!std::isfinite(tau)) tau = lo;
      const double dx = wx - tau * mv.vx;
      const double dy = wy - tau * mv.vy;
      const double d = std::sqrt(dx * dx + dy * dy);
      return {true, mv.sz + tau * mv.dz + k.tool.heightAt(d), tau == 0};
    }
  };
  Row row(double x) const {
    return {*this, x - mv.sx, mv.sy, mv.sz, mv.vx,  mv.vy,      mv.dz,
            r2m,   hm,        invL2, invDz, lowest, lowestReach};
  }
};

template <class Offset>
double sweep(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision,
             Offset offset) {
  const double r = tool.outerRadius;
  const Margins m = mv.margins(r);
  const SweepKernel<Offset> k{tool,
                              mv,
                              offset,
                              r * r,
                              m.r2m,
                              m.height,
                              1 / mv.l2,
                              1 / mv.dz,
                              tool.lowestPoint(),
                              std::min(mv.sz, mv.sz + mv.dz) + tool.lowestPoint()};
  return scanFiltered(grid, mv.footprint(tool), collision, k);
}

// The solver stops on a step size of 1E-3 rad, which leaves heights a few 1E-8 mm high; one
// Newton step on the slope of the surface along the move, -k + p'(r) u / r = 0, squares that.
double polishTorusOffset(double u, double rho, double k, double rf, double rc) {
  const double r = std::sqrt(u * u + rho * rho);
  const double e = r - rf;
  if (!(e > 0 && e < rc && r > 0)) return u;
  const double q = std::sqrt((rc - e) * (rc + e));
  const double slope = e / q;
  const double curvature = rc * rc / (q * q * q);
  const double g1 = -k + slope * u / r;
  const double g2 = curvature * u * u / (r * r) + slope * rho * rho / (r * r * r);
  const double next = u - g1 / g2;
  return std::isfinite(next) ? next : u;
}

}  // namespace

// Torus: the silhouette point comes from the contact angle on the corner-centre circle.
double torusInclined(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision,
                     const RemovalMessageSink& onMessage, const TextTable& texts) {
  // The limit shapes have closed forms; the solver is only needed in between.
  if (tool.cornerRadius <= 0) return flatInclined(grid, tool, mv, collision);
  if (tool.flatRadius <= 0) return ballMove(grid, tool, mv, collision, false);
  // Only the direction of the move matters: scaled to unit length the solver's tolerances
  // mean the same for every move.
  const double len = std::sqrt(mv.l2 + mv.dz * mv.dz);
  const double ln = mv.l / len;
  const double sn = std::fabs(mv.dz) / len;
  const double dir = sign(mv.dz);
  const double rf = tool.flatRadius;
  const double rc = tool.cornerRadius;
  std::mutex messageLock;
  return sweep(grid, tool, mv, collision, [&](double rho, double) {
    double phi = 0;
    if (rho > 0) {
      const ContactAngle ca = TorusContactAngle(rf, rc, ln, sn, rho);
      phi = ca.phi;
      if (!ca.converged) {
        // Rows of one move may be computed on several threads.
        const std::lock_guard lock(messageLock);
        if (onMessage) onMessage(contactAngleFailureText(ca, rho, texts));
        phi = -std::numbers::pi / 2;
      }
    }
    const double cphi = std::cos(phi);
    const double n = std::sqrt(sn * sn + ln * ln * cphi * cphi);
    const double u = dir * (rf * cphi + rc * sn * cphi / n);
    return polishTorusOffset(u, rho, mv.slope, rf, rc);
  });
}

}  // namespace tarvelo::exact_engine

namespace tarvelo {

ContactAngle TorusContactAngle(double rf, double rc, double l, double s, double rho) {
  ContactAngle out;
  const double reach = rf + rc * s / std::sqrt(s * s + l * l);
  double phi;
  if (rho > reach) {
    const double q = rc / (rho - rf);
    phi = std::numbers::pi / 2 - std::sqrt((s / l) * (s / l) * std::max(0.0, q * q - 1));
  } else {
    phi = rho / reach;
  }
  double d = std::sqrt(s * s + l * l * std::cos(phi) * std::cos(phi));
  const double f1Start = rf * std::sin(phi) + rc * s * std::sin(phi) / d - rho;
  out.d = d;
  if (std::fabs(f1Start) < 1e-6) {
    out.phi = phi;
    return out;
  }
  for (;;) {
    const double sn = std::sin(phi);
    const double cs = std::cos(phi);
    const double root = std::sqrt(s * s + l * l * cs * cs);
    const double f1 = rf * sn + rc * s * sn / d - rho;
    const double f2 = root - d;
    const double j11 = rf * cs + rc * s * cs / d;
    const double j12 = -rc * s * sn / (d * d);
    const double j21 = -l * l * cs * sn / root;
    const double j22 = -1;
    const double det = j11 * j22 - j12 * j21;
    const double dphi = (f1 * j22 - j12 * f2) / det;
    const double dd = (j11 * f2 - j21 * f1) / det;
    phi -= dphi;
    d -= dd;
    if (phi < 0) phi = std::atan(std::fabs(std::tan(phi)));
    out.eps = dphi * dphi + dd * dd;
    out.d = d;
    ++out.steps;
    // A step that is not a number never settles: it counts as running out of steps.
    if (out.steps > 100 || !std::isfinite(out.eps) || !std::isfinite(phi)) {
      out.converged = false;
      out.phi = -std::numbers::pi / 2;
      return out;
    }
    if (!(out.eps > 1e-6)) break;
  }
  if (phi > std::numbers::pi / 2) phi = std::numbers::pi - phi;
  out.phi = phi;
  return out;
}

std::string contactAngleFailureText(const ContactAngle& result, double rho,
                                    const TextTable& texts) {
  return texts.Msg(20301, {std::to_string(result.steps), numberText(rho), numberText(-90),
                           numberText(result.d), numberText(result.eps)});
}

}  // namespace tarvelo
