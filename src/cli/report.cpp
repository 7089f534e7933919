#include "cli/report.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

#include "base/text.hpp"
#include "base/utf16.hpp"

namespace tarvelo::cli {

namespace {

std::string jsonString(std::string_view raw) {
  // Bytes that are not UTF-8 (a Windows-1252 path, say) become the characters they stand for;
  // the writer refuses text that is not UTF-8.
  return nlohmann::json(utf16ToUtf8(utf8ToUtf16(raw))).dump();
}

// JSON has no NaN or infinity.
std::string jsonNumber(double v) {
  return std::isfinite(v) ? numberText(v) : "null";
}

std::string jsonPoint(const Point3& p) {
  return "[" + jsonNumber(p.x) + ", " + jsonNumber(p.y) + ", " + jsonNumber(p.z) + "]";
}

}  // namespace

std::string reportJson(const Report& r) {
  std::string out = "{\n";
  out += "  \"program\": " + jsonString(r.program) + ",\n";
  out += "  \"situation\": " + jsonString(r.situation) + ",\n";
  out += "  \"mode\": " + jsonString(r.mode) + ",\n";
  out += "  \"interpreter\": " + jsonString(r.interpreter) + ",\n";
  out += "  \"dialect\": " + jsonString(r.dialect) + ",\n";
  out += "  \"dialectReason\": " + jsonString(r.dialectReason) + ",\n";
  out += "  \"threads\": " + std::to_string(r.threads) + ",\n";
  out += "  \"stock\": {\"origin\": " + jsonPoint(r.stockOrigin) +
         ", \"size\": " + jsonPoint(r.stockSize) + ", \"increment\": " + jsonNumber(r.increment);
  if (!r.incrementReason.empty()) {
    out += ", \"requestedIncrement\": " + jsonNumber(r.requestedIncrement) +
           ", \"maxNodes\": " + jsonNumber(r.maxNodes) +
           ", \"incrementReason\": " + jsonString(r.incrementReason);
  }
  out += "},\n";
  out += "  \"lines\": " + std::to_string(r.lines) + ",\n";
  out += "  \"moves\": " + std::to_string(r.moves) + ",\n";
  out += "  \"toolChanges\": [";
  for (size_t i = 0; i < r.toolChanges.size(); ++i) {
    const auto& t = r.toolChanges[i];
    out += (i ? ",\n    " : "\n    ");
    out += "{\"line\": " + std::to_string(t.line) + ", \"T\": " + std::to_string(t.T) +
           ", \"designation\": " + jsonString(t.designation) +
           ", \"seconds\": " + jsonNumber(t.seconds) + "}";
  }
  out += r.toolChanges.empty() ? "],\n" : "\n  ],\n";
  out += "  \"events\": [";
  for (size_t i = 0; i < r.events.size(); ++i) {
    const auto& e = r.events[i];
    out += (i ? ",\n    " : "\n    ");
    out += "{\"kind\": " + jsonString(e.kind) + ", \"line\": " + std::to_string(e.line) +
           ", \"text\": " + jsonString(e.text) + ", \"block\": " + jsonString(e.block) +
           ", \"position\": " + jsonPoint(e.position) + ", \"depth\": " + jsonNumber(e.depth) + "}";
  }
  out += r.events.empty() ? "],\n" : "\n  ],\n";
  out += "  \"removedVolume\": " + jsonNumber(r.removedVolume) + ",\n";
  if (r.compare) {
    const ReportCompare& c = *r.compare;
    out += "  \"compare\": {\"tolerance\": " + jsonNumber(c.tolerance) +
           ", \"maxGouge\": " + jsonNumber(c.maxGouge) +
           ", \"maxExcess\": " + jsonNumber(c.maxExcess) +
           ", \"gougeArea\": " + jsonNumber(c.gougeArea) +
           ", \"gougeVolume\": " + jsonNumber(c.gougeVolume) + ", \"worstGouges\": [";
    for (size_t i = 0; i < c.worstGouges.size(); ++i) {
      const ReportGouge& g = c.worstGouges[i];
      out += (i ? ",\n    " : "\n    ");
      out += "{\"depth\": " + jsonNumber(g.depth) + ", \"x\": " + jsonNumber(g.x) +
             ", \"y\": " + jsonNumber(g.y) + ", \"line\": " + std::to_string(g.line) +
             ", \"block\": " + jsonString(g.block) + "}";
    }
    out += c.worstGouges.empty() ? "]},\n" : "\n  ]},\n";
  }
  out += "  \"cycleSeconds\": " + jsonNumber(r.cycleSeconds) + ",\n";
  out += "  \"warnings\": [";
  for (size_t i = 0; i < r.warnings.size(); ++i) {
    out += (i ? ", " : "") + jsonString(r.warnings[i]);
  }
  out += "],\n";
  out += "  \"calculationSeconds\": " + jsonNumber(r.calculationSeconds) + ",\n";
  out += "  \"outcome\": " + jsonString(r.outcome) + ",\n";
  out += "  \"statusTexts\": [";
  for (size_t i = 0; i < r.statusTexts.size(); ++i) {
    out += (i ? ", " : "") + jsonString(r.statusTexts[i]);
  }
  out += "]\n}\n";
  return out;
}

std::string reportSummary(const Report& r) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "%s: %s, %lld lines, %lld moves, %zu tool changes, %zu events, "
                "%.3f cm3 removed, cycle %.0f s, %.2f s\n",
                r.program.c_str(), r.outcome.c_str(), static_cast<long long>(r.lines),
                static_cast<long long>(r.moves), r.toolChanges.size(), r.events.size(),
                r.removedVolume / 1000.0, r.cycleSeconds, r.calculationSeconds);
  std::string out = buf;
  for (const std::string& w : r.warnings)
    out += "  " + w + "\n";
  // The events a user has to look at, each with the line that caused it; a crashed program
  // can hold thousands, so the list stops after a screenful.
  constexpr size_t kShown = 20;
  for (size_t i = 0; i < r.events.size() && i < kShown; ++i) {
    const ReportEvent& e = r.events[i];
    out += "  line " + std::to_string(e.line) + ": " +
           (e.kind == "holder-collision" ? "holder collision" : "rapid through material") +
           ", depth " + numberText(e.depth) + " mm: " + e.block + "\n";
  }
  if (r.events.size() > kShown) {
    out += "  ... and " + std::to_string(r.events.size() - kShown) + " more events\n";
  }
  if (r.compare) {
    const ReportCompare& c = *r.compare;
    out += "  compare: deepest gouge " + numberText(c.maxGouge) + " mm, largest excess " +
           numberText(c.maxExcess) + " mm (tolerance " + numberText(c.tolerance) + " mm)\n";
    for (const ReportGouge& g : c.worstGouges) {
      out += "  line " + std::to_string(g.line) + ": gouge " + numberText(g.depth) + " mm at X" +
             numberText(g.x) + " Y" + numberText(g.y) + ": " + g.block + "\n";
    }
  }
  return out;
}

}  // namespace tarvelo::cli
