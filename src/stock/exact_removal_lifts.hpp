#pragma once

// The tools' profiles in the form the vector kernels take them.

#include "stock/exact_removal_lanes.hpp"
#include "tools/tool_profile.hpp"

namespace tarvelo::exact_engine {

// The tool's profile as a function of the squared distance from its axis, without branches:
// the height of the cutting surface above the reference point (d2 within the outer radius), the
// vector form of ToolProfile::heightAt.
struct BallLift {
  double r2;
  template <class V>
  TARVELO_INLINE V operator()(V d2) const {
    return V{} - root(vmax(r2 - d2, V{}));
  }
};

struct FlatLift {
  template <class V>
  TARVELO_INLINE V operator()(V) const {
    return V{};
  }
};

struct ConeLift {
  double rt, slope;
  template <class V>
  TARVELO_INLINE V operator()(V d2) const {
    return slope * vmax(root(d2) - rt, V{});
  }
};

struct TorusLift {
  double rf, rc;
  template <class V>
  TARVELO_INLINE V operator()(V d2) const {
    const V e = vmax(root(d2) - rf, V{});
    return V{} - root(vmax((rc - e) * (rc + e), V{}));
  }
};

// Calls f with the profile of the tool's type.
template <class F>
double withLift(const ToolProfile& tool, F&& f) {
  switch (tool.type) {
    case kToolBall:
      return f(BallLift{tool.outerRadius * tool.outerRadius});
    case kToolCone:
    case kToolDrill:
      return f(ConeLift{tool.tipRadius, tool.flankSlope});
    case kToolTorus:
      return f(TorusLift{tool.flatRadius, tool.cornerRadius});
    default:
      return f(FlatLift{});
  }
}

}  // namespace tarvelo::exact_engine
