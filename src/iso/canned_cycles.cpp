#include "iso/canned_cycles.hpp"

#include <algorithm>

namespace tarvelo {

namespace {

double& along(Point3& p, int axis) {
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}
double along(const Point3& p, int axis) {
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// Appends steps, following where the tool is.
class Steps {
 public:
  Steps(const Point3& from, int normal) : at_(from), normal_(normal) {}

  double level() const { return along(at_, normal_); }
  void rapid(const Point3& to) { push(CycleStep::Kind::Rapid, to, 1); }
  void rapidTo(double level) { rapid(atLevel(level)); }
  void feedTo(double level, double factor = 1) {
    push(CycleStep::Kind::Feed, atLevel(level), factor);
  }
  void dwell(double seconds) {
    if (seconds > 0) steps_.push_back({CycleStep::Kind::Dwell, at_, seconds, 1});
  }
  Point3 atLevel(double level) const {
    Point3 p = at_;
    along(p, normal_) = level;
    return p;
  }
  std::vector<CycleStep> take() { return std::move(steps_); }

 private:
  void push(CycleStep::Kind kind, const Point3& to, double factor) {
    steps_.push_back({kind, to, 0, factor});
    at_ = to;
  }
  Point3 at_;
  int normal_;
  std::vector<CycleStep> steps_;
};

// Feeds down from `start` to `bottom` in pecks of `peck`; `between` runs after every peck
// but the last with the level reached, and returns the level the next feed starts from.
template <class Between>
void pecks(Steps& s, double start, double bottom, double peck, Between between) {
  double depth = start;
  while (depth > bottom) {
    const double next = peck > 0 ? std::max(depth - peck, bottom) : bottom;
    s.feedTo(next);
    depth = next;
    if (depth > bottom) s.rapidTo(between(depth));
  }
}

}  // namespace

std::vector<CycleStep> drillHoleSteps(const DrillHole& h, const Point3& from) {
  Steps s(from, h.normal);
  Point3 above = h.hole;
  if (h.straightToClear && s.level() <= h.r) {
    along(above, h.normal) = h.clear;
  } else {
    if (s.level() < h.r) s.rapidTo(h.r);
    along(above, h.normal) = s.level();
  }
  s.rapid(above);
  s.rapidTo(h.r);
  switch (h.pattern) {
    case DrillPattern::Drill:
      s.feedTo(h.bottom);
      s.dwell(h.dwell);
      break;
    case DrillPattern::DeepPeck:
      pecks(s, h.r, h.bottom, h.peck, [&](double depth) {
        s.rapidTo(h.r);
        return std::min(depth + kPeckClearance, h.r);
      });
      s.dwell(h.dwell);
      break;
    case DrillPattern::ChipBreak:
      pecks(s, h.r, h.bottom, h.peck,
            [&](double depth) { return std::min(depth + kPeckClearance, h.r); });
      s.dwell(h.dwell);
      break;
    case DrillPattern::FeedOut:
      s.feedTo(h.bottom);
      s.dwell(h.dwell);
      s.feedTo(h.feedOutToClear ? std::max(h.clear, h.r) : h.r);
      break;
    case DrillPattern::RapidOut:
      s.feedTo(h.bottom);
      s.dwell(h.dwell);
      break;
    case DrillPattern::BackBore: {
      const Point3 shifted = s.atLevel(h.r) + h.shift;
      s.rapid(shifted);
      Point3 deep = shifted;
      along(deep, h.normal) = h.bottom;
      s.rapid(deep);
      s.rapid(deep - h.shift);
      s.feedTo(h.backBoreTop);
      s.feedTo(h.bottom);
      s.rapid(deep);
      Point3 out = deep;
      along(out, h.normal) = h.clear;
      s.rapid(out);
      s.rapid(out - h.shift);
      return s.take();
    }
  }
  s.rapidTo(h.clear);
  return s.take();
}

std::vector<CycleStep> siemensDeepDrillSteps(const SiemensDeepDrill& c, const Point3& from) {
  Steps s(from, c.normal);
  s.rapidTo(c.approach);
  const double depth = c.reference - c.bottom;
  const double anticipation = depth > 30 ? 0.6 : std::min(0.6, depth / 50);
  double stroke = std::max(c.reference - c.firstLevel, 0.0);
  double level = c.approach;
  bool first = true;
  while (level > c.bottom) {
    const double next =
        stroke > 0 ? std::max(std::min(level, c.reference) - stroke, c.bottom) : c.bottom;
    s.feedTo(next, first ? c.firstFeedFactor : 1);
    first = false;
    s.dwell(c.bottomDwell);
    level = next;
    if (level <= c.bottom) break;
    if (c.swarfRemoval) {
      s.rapidTo(c.approach);
      s.dwell(c.startDwell);
      s.rapidTo(level + anticipation);
    } else {
      s.feedTo(level + 1);
    }
    if (c.degression > 0) stroke = std::max(stroke - c.degression, c.degression);
  }
  s.rapidTo(c.returnPlane);
  return s.take();
}

}  // namespace tarvelo
