#include "cli/reference_path.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tarvelo::refpath {

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInch = 25.4;
// rs274 prints four decimals: half the last one, in the printed unit.
constexpr double kPrintedHalfDigit = 0.00005;
// A straight move shorter than this moves nothing: dropped from both paths.
constexpr double kNoLength = 1e-7;

double dot(const Point3& a, const Point3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point3 cross(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const Point3& a) {
  return std::sqrt(dot(a, a));
}
Point3 inPlane(const Point3& v, const Point3& axis) {
  return v - axis * dot(v, axis);
}

std::string text(const Point3& p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "[%.6f, %.6f, %.6f]", p.x, p.y, p.z);
  return buf;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  while (!s.empty()) {
    const size_t end = s.find('\n');
    lines.push_back(s.substr(0, end));
    if (end == std::string_view::npos) break;
    s.remove_prefix(end + 1);
  }
  return lines;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The sweep of an arc in radians: (0, 2π] for the first turn, 2π more per further turn.
double sweepOf(const Move& m) {
  const Point3 u = inPlane(m.from - m.centre, m.axis);
  const Point3 w = inPlane(m.to - m.centre, m.axis);
  double angle = std::atan2(dot(cross(u, w), m.axis), dot(u, w));
  if (angle <= 1e-12) angle += 2 * kPi;
  return angle + 2 * kPi * std::max(m.turns, 0);
}

// The state rs274's canonical commands build up while they are read.
class CanonReader {
 public:
  void command(std::string_view name, const std::vector<double>& args,
               const std::vector<std::string_view>& words, int32_t line) {
    if (name == "USE_LENGTH_UNITS" && !words.empty()) {
      unit_ = words[0] == "CANON_UNITS_INCHES" ? kInch : words[0] == "CANON_UNITS_CM" ? 10 : 1;
    } else if (name == "SET_G5X_OFFSET" && args.size() >= 4) {
      g5x_ = point(args[1], args[2], args[3]);
    } else if (name == "SET_G92_OFFSET" && args.size() >= 3) {
      g92_ = point(args[0], args[1], args[2]);
    } else if (name == "SET_XY_ROTATION" && !args.empty()) {
      rotation_ = args[0] * kPi / 180;
    } else if (name == "SELECT_PLANE" && !words.empty()) {
      plane_ = words[0] == "CANON_PLANE_XZ" ? 1 : words[0] == "CANON_PLANE_YZ" ? 2 : 0;
    } else if (name == "SET_FEED_MODE" && args.size() >= 2) {
      feedMode_ = static_cast<int>(args[1]);
    } else if (name == "SET_FEED_RATE" && !args.empty()) {
      feed_ = args[0] * unit_;
    } else if (name == "SELECT_TOOL" && !args.empty()) {
      selected_ = static_cast<int32_t>(args[0]);
    } else if (name == "CHANGE_TOOL") {
      tool_ = selected_;
    } else if (name == "CHANGE_TOOL_NUMBER" && !args.empty()) {
      tool_ = static_cast<int32_t>(args[0]);
    } else if ((name == "STRAIGHT_TRAVERSE" || name == "STRAIGHT_FEED" ||
                name == "STRAIGHT_PROBE") &&
               args.size() >= 3) {
      Move m = start(name == "STRAIGHT_TRAVERSE" ? Kind::Rapid : Kind::Feed, line);
      m.to = toFrame(point(args[0], args[1], args[2]));
      finish(m);
    } else if (name == "ARC_FEED" && args.size() >= 6) {
      arc(args, line);
    }
  }

  std::vector<Move> moves;

 private:
  Point3 point(double x, double y, double z) const { return Point3{x, y, z} * unit_; }

  // The canonical frame is the program's with the work offsets taken off: G92 (and G52) are
  // added, the XY rotation of G10 L2 R turns, then the G54..G59.3 offset is added.
  Point3 toFrame(const Point3& p) const { return rotate(p + g92_) + g5x_; }
  Point3 rotate(const Point3& v) const {
    const double c = std::cos(rotation_), s = std::sin(rotation_);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
  }

  Move start(Kind kind, int32_t line) const {
    Move m;
    m.kind = kind;
    m.from = position_;
    m.feed = kind == Kind::Rapid ? 0 : feedMode_ == 0 ? feed_ : -1;
    m.tool = tool_;
    m.line = line;
    m.rounding = kPrintedHalfDigit * unit_;
    return m;
  }
  void finish(const Move& m) {
    position_ = m.to;
    moves.push_back(m);
  }

  // ARC_FEED(first_end, second_end, first_axis, second_axis, rotation, axis_end, ...): the
  // first and second coordinates are X Y in G17, Z X in G18 and Y Z in G19, so that a positive
  // rotation is counter-clockwise about first × second (+Z, +Y, +X); its size less one is the
  // number of further turns.
  void arc(const std::vector<double>& a, int32_t line) {
    Move m = start(Kind::Arc, line);
    Point3 end, centre, normal;
    if (plane_ == 0) {
      end = {a[0], a[1], a[5]};
      centre = {a[2], a[3], a[5]};
      normal = {0, 0, 1};
    } else if (plane_ == 1) {
      end = {a[1], a[5], a[0]};
      centre = {a[3], a[5], a[2]};
      normal = {0, 1, 0};
    } else {
      end = {a[5], a[0], a[1]};
      centre = {a[5], a[2], a[3]};
      normal = {1, 0, 0};
    }
    const int rotation = static_cast<int>(a[4]);
    m.to = toFrame(end * unit_);
    m.axis = rotate(normal) * (rotation < 0 ? -1 : 1);
    m.turns = std::max(std::abs(rotation) - 1, 0);
    const Point3 c = toFrame(centre * unit_);
    m.centre = c + m.axis * dot(m.from - c, m.axis);
    finish(m);
  }

  double unit_ = 1;
  Point3 g5x_, g92_;
  double rotation_ = 0;
  int plane_ = 0;
  int feedMode_ = 0;
  double feed_ = 0;
  int32_t selected_ = 0;
  int32_t tool_ = 0;
  Point3 position_;
};

std::string describeMove(const Move& m) {
  static const char* const kNames[] = {"rapid", "feed", "arc"};
  std::string s =
      std::string(kNames[static_cast<int>(m.kind)]) + " " + text(m.from) + " -> " + text(m.to);
  if (m.kind == Kind::Arc) {
    s += " centre " + text(m.centre) + " axis " + text(m.axis);
    if (m.turns != 0) s += " turns " + std::to_string(m.turns);
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, " F%g T%d", m.feed, m.tool);
  return s + buf;
}

std::string lineText(int32_t line) {
  return line > 0 ? std::to_string(line) : "?";
}

std::vector<Move> withLength(const std::vector<Move>& moves) {
  std::vector<Move> kept;
  for (const Move& m : moves)
    if (m.kind == Kind::Arc || norm(m.to - m.from) > kNoLength) kept.push_back(m);
  return kept;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The number of steps of an arc, `perTurn` a turn, at least one.
int32_t stepsOf(const Move& m, int32_t perTurn) {
  if (m.kind != Kind::Arc) return 1;
  return std::max<int32_t>(
      1, static_cast<int32_t>(std::ceil(perTurn * sweepOf(m) / (2 * kPi) - 1e-9)));
}

// The ends of a move, and for an arc the n - 1 points between them that split its sweep evenly.
std::vector<Point3> pointsOf(const Move& m, int32_t n) {
  if (m.kind != Kind::Arc) return {m.from, m.to};
  const double sweep = sweepOf(m);
  const Point3 u0 = inPlane(m.from - m.centre, m.axis);
  const double r0 = norm(u0);
  const double r1 = norm(inPlane(m.to - m.centre, m.axis));
  const Point3 u = r0 > 0 ? u0 * (1 / r0) : Point3{};
  const Point3 v = cross(m.axis, u);
  const Point3 base = m.centre + m.axis * dot(m.from - m.centre, m.axis);
  const double rise = dot(m.to - m.from, m.axis);
  std::vector<Point3> points{m.from};
  for (int32_t i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    if (r0 == 0) {
      points.push_back(m.from + (m.to - m.from) * t);
      continue;
    }
    const double a = sweep * t;
    const double r = r0 + (r1 - r0) * t;
    points.push_back(base + u * (r * std::cos(a)) + v * (r * std::sin(a)) + m.axis * (rise * t));
  }
  points.push_back(m.to);
  return points;
}

}  // namespace

std::string findRs274() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    if (!dir.empty()) {
      const std::string candidate = dir + "/rs274";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return {};
}

std::string numberLines(std::string_view program) {
  std::string out;
  out.reserve(program.size() + program.size() / 4);
  const std::vector<std::string_view> lines = splitLines(program);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const int64_t number = static_cast<int64_t>(i) + 1;
    size_t k = 0;
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t'))
      ++k;
    // Block numbers stop at 99999: longer programs keep their lines as they are.
    const bool keep = k == line.size() || line[k] == '\r' || line[k] == '%' || number > 99999;
    if (keep) {
      out.append(line);
    } else {
      if (line[k] == '/') ++k;  // the block-delete mark stays first
      out.append(line.substr(0, k));
      size_t rest = k;
      while (rest < line.size() && (line[rest] == ' ' || line[rest] == '\t'))
        ++rest;
      if (rest + 1 < line.size() && (line[rest] == 'N' || line[rest] == 'n') &&
          isDigit(line[rest + 1])) {
        ++rest;
        while (rest < line.size() && (isDigit(line[rest]) || line[rest] == '.'))
          ++rest;
      } else {
        rest = k;
      }
      out += "N" + std::to_string(number);
      if (rest == line.size() || (line[rest] != ' ' && line[rest] != '\t')) out += ' ';
      out.append(line.substr(rest));
    }
    if (i + 1 < lines.size() || (!program.empty() && program.back() == '\n')) out += '\n';
  }
  return out;
}

Rs274Run parseCanon(std::string_view canon) {
  CanonReader reader;
  for (std::string_view line : splitLines(canon)) {
    // "   12 N34    STRAIGHT_FEED(1.0000, 2.0000, ...)": a counter, the block number, the call.
    line = trim(line);
    size_t k = 0;
    while (k < line.size() && isDigit(line[k]))
      ++k;
    if (k == 0) continue;
    line = trim(line.substr(k));
    if (line.empty() || line[0] != 'N') continue;
    int32_t number = 0;
    k = 1;
    while (k < line.size() && isDigit(line[k]))
      number = number * 10 + (line[k++] - '0');
    while (k < line.size() && line[k] != ' ')
      ++k;
    line = trim(line.substr(k));
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) continue;
    const std::string_view name = line.substr(0, open);
    std::vector<std::string_view> words;
    std::vector<double> args;
    if (name != "COMMENT" && name != "MESSAGE") {
      std::string_view list = line.substr(open + 1, close - open - 1);
      while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view word = trim(list.substr(0, comma));
        words.push_back(word);
        args.push_back(std::strtod(std::string(word).c_str(), nullptr));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
      }
    }
    reader.command(name, args, words, number);
  }
  Rs274Run run;
  run.moves = std::move(reader.moves);
  run.canon = std::string(canon);
  return run;
}

int runCommand(const std::vector<std::string>& args, const fs::path& dir, const fs::path& out,
               const fs::path& err, const std::vector<std::pair<std::string, std::string>>& env) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int inFd = open("/dev/null", O_RDONLY);
    if (outFd < 0 || errFd < 0 || inFd < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    for (const auto& [name, value] : env)
      setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Rs274Run runRs274(const std::string& rs274, const fs::path& program, const Rs274Setup& setup,
                  const fs::path& workDir) {
  fs::create_directories(workDir);
  {
    std::ofstream tools(workDir / "tools.tbl");
    char buf[128];
    for (const auto& [T, diameter] : setup.toolDiameters) {
      // Pocket = tool number; no length offsets: the paths are of the tool's tip.
      std::snprintf(buf, sizeof buf, "T%d P%d D%.12f Z0\n", T, T, diameter / kInch);
      tools << buf;
    }
  }
  {
    // G28 then G30 positions, in ascending order as rs274 wants them.
    std::ofstream params(workDir / "params.var");
    const Point3 g28 = setup.referenceG28 * (1 / kInch);
    const Point3 g30 = setup.referenceG30 * (1 / kInch);
    char buf[256];
    std::snprintf(buf, sizeof buf, "5161 %.12f\n5162 %.12f\n5163 %.12f\n", g28.x, g28.y, g28.z);
    params << buf;
    std::snprintf(buf, sizeof buf, "5181 %.12f\n5182 %.12f\n5183 %.12f\n", g30.x, g30.y, g30.z);
    params << buf;
  }
  std::ofstream(workDir / "program.ngc", std::ios::binary) << numberLines(readAll(program));

  const fs::path outPath = workDir / "canon.txt";
  const fs::path errPath = workDir / "stderr.txt";
  std::vector<std::string> args{rs274, "-t", "tools.tbl", "-v", "params.var"};
  if (setup.blockDelete) args.push_back("-b");
  args.push_back("-g");
  args.push_back("program.ngc");
  // rs274 shares its tool table with other LinuxCNC processes through $HOME/.tool.mmap: runs
  // side by side would read each other's tools.
  const int status = runCommand(args, workDir, outPath, errPath, {{"HOME", workDir.string()}});

  Rs274Run run = parseCanon(readAll(outPath));
  const std::string errText = readAll(errPath);
  std::string err;
  for (std::string_view line : splitLines(errText)) {
    line = trim(line);
    if (!line.empty() && line != "executing") err += std::string(line) + "\n";
  }
  const bool unended = err.rfind("File ended with no percent sign or program end", 0) == 0;
  run.completed = status == 0 || (status == 1 && unended);
  if (!run.completed)
    run.error = err.empty() ? "rs274 did not run (status " + std::to_string(status) + ")" : err;
  return run;
}

PathRead parsePathJsonl(std::string_view text) {
  PathRead read;
  const std::vector<std::string_view> lines = splitLines(text);
  const auto point = [](const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 3) throw std::runtime_error("a point is [x, y, z]");
    return Point3{j[0].get<double>(), j[1].get<double>(), j[2].get<double>()};
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    if (trim(lines[i]).empty()) continue;
    try {
      const nlohmann::json j = nlohmann::json::parse(lines[i]);
      Move m;
      const std::string kind = j.at("kind").get<std::string>();
      if (kind == "rapid")
        m.kind = Kind::Rapid;
      else if (kind == "feed")
        m.kind = Kind::Feed;
      else if (kind == "arc")
        m.kind = Kind::Arc;
      else
        throw std::runtime_error("unknown kind \"" + kind + "\"");
      m.line = j.at("line").get<int32_t>();
      m.from = point(j.at("from"));
      m.to = point(j.at("to"));
      m.feed = j.value("feed", 0.0);
      m.tool = j.value("tool", 0);
      if (m.kind == Kind::Arc) {
        m.centre = point(j.at("centre"));
        m.axis = point(j.at("axis"));
        m.turns = j.value("turns", 0);
        if (std::abs(norm(m.axis) - 1) > 1e-9) throw std::runtime_error("axis is not a unit");
      }
      read.moves.push_back(m);
    } catch (const std::exception& e) {
      read.error = "path line " + std::to_string(i + 1) + ": " + e.what();
      return read;
    }
  }
  return read;
}

std::vector<Point3> samplePoints(const Move& m, int32_t perTurn) {
  return pointsOf(m, stepsOf(m, perTurn));
}

std::string comparePaths(const std::vector<Move>& referenceIn, const std::vector<Move>& oursIn,
                         double tolerance) {
  std::vector<Move> reference = withLength(referenceIn);
  const std::vector<Move> ours = withLength(oursIn);
  // A machine that does not know where the tool stands before the program makes no first
  // move: its path begins where the reference's first straight move ends.
  if (!reference.empty() && !ours.empty() && reference[0].kind != Kind::Arc &&
      norm(ours[0].from - reference[0].to) <= tolerance + 2 * reference[0].rounding &&
      norm(ours[0].from - reference[0].from) > tolerance + 2 * reference[0].rounding)
    reference.erase(reference.begin());
  const size_t common = std::min(reference.size(), ours.size());
  for (size_t i = 0; i < common; ++i) {
    const Move& a = reference[i];
    const Move& b = ours[i];
    const std::string where = "move " + std::to_string(i + 1) + " (reference line " +
                              lineText(a.line) + ", ours line " + lineText(b.line) + "): ";
    const std::string both =
        "\n  reference: " + describeMove(a) + "\n  ours:      " + describeMove(b);
    if (a.kind != b.kind) return where + "the kinds differ" + both;
    if (a.tool != b.tool) return where + "the tools differ" + both;
    if (a.kind != Kind::Rapid && a.feed >= 0 && b.feed >= 0 &&
        std::abs(a.feed - b.feed) > 1e-9 * std::abs(a.feed) + a.rounding + b.rounding + 1e-9)
      return where + "the feeds differ" + both;
    // Rounding moves a printed centre and ends by up to a half digit each (√3 per point):
    // the points of the arc built on them move by at most twice as much.
    const double allowed = tolerance + 2 * std::sqrt(3.0) * (a.rounding + b.rounding);
    // Arcs that sweep alike are both cut at the reference's steps.
    const double radius =
        std::max(norm(inPlane(a.from - a.centre, a.axis)), norm(inPlane(a.to - a.centre, a.axis)));
    const bool sameSweep = a.kind != Kind::Arc || b.kind != Kind::Arc ||
                           std::abs(sweepOf(a) - sweepOf(b)) * radius <= allowed;
    const int32_t steps = stepsOf(a, 64);
    const std::vector<Point3> pa = pointsOf(a, steps);
    const std::vector<Point3> pb = pointsOf(b, steps);
    if (!sameSweep) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "the arcs sweep %.6f and %.6f degrees", sweepOf(a) * 180 / kPi,
                    sweepOf(b) * 180 / kPi);
      return where + buf + both;
    }
    // Where the tool stood before the program is each machine's own.
    const size_t first = i == 0 && a.kind != Kind::Arc ? 1 : 0;
    for (size_t j = first; j < pa.size(); ++j) {
      const double d = norm(pa[j] - pb[j]);
      if (d > allowed) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "point %zu of %zu is %.6f mm apart (allowed %.6f): ", j,
                      pa.size() - 1, d, allowed);
        return where + buf + text(pa[j]) + " vs " + text(pb[j]) + both;
      }
    }
  }
  if (reference.size() != ours.size()) {
    const bool moreInReference = reference.size() > ours.size();
    const Move& extra = moreInReference ? reference[common] : ours[common];
    return "the reference has " + std::to_string(reference.size()) + " moves, ours " +
           std::to_string(ours.size()) + "; the first one only in " +
           (moreInReference ? "the reference" : "ours") + " (line " + lineText(extra.line) +
           "): " + describeMove(extra);
  }
  return {};
}

}  // namespace tarvelo::refpath
