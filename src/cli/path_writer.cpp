#include "cli/path_writer.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarvelo::cli {

namespace {

// The shortest text that reads back as the same double; JSON has no NaN or infinity.
void appendNumber(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  for (int precision = 15; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  out += buf;
}

void appendPoint(std::string& out, const char* key, const Point3& p) {
  out += ", \"";
  out += key;
  out += "\": [";
  appendNumber(out, p.x);
  out += ", ";
  appendNumber(out, p.y);
  out += ", ";
  appendNumber(out, p.z);
  out += ']';
}

}  // namespace

std::string pathLine(const ProgramMove& m) {
  std::string out = "{\"line\": " + std::to_string(m.lineNumber) + ", \"kind\": \"";
  out += m.kind == MoveKind::Rapid ? "rapid" : m.kind == MoveKind::Feed ? "feed" : "arc";
  out += '"';
  appendPoint(out, "from", m.from);
  appendPoint(out, "to", m.to);
  out += ", \"feed\": ";
  appendNumber(out, m.feed);
  out += ", \"tool\": " + std::to_string(m.tool);
  if (m.kind == MoveKind::Arc) {
    appendPoint(out, "centre", m.centre);
    appendPoint(out, "axis", m.axis);
    out += ", \"turns\": " + std::to_string(m.turns);
  }
  out += '}';
  return out;
}

PathWriter::PathWriter(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "wb")) {}

PathWriter::~PathWriter() {
  if (file_) std::fclose(file_);
}

void PathWriter::write(const ProgramMove& move) {
  if (!file_) return;
  line_ = pathLine(move);
  line_ += '\n';
  if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size()) failed_ = true;
}

bool PathWriter::close() {
  if (!file_) return false;
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return flushed && closed && !failed_;
}

}  // namespace tarvelo::cli
