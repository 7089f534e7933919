/*
 * Implements TraceUi, a RecordingUi that turns a run into readable lines. attach points the
 * session's move trace at the TraceUi's own vector and turns each interpreted block into a note.
 * Every note first writes out the moves gathered since the last one, so moves land between the
 * block, status or box lines that surround them. finish does a last flush, then appends the state
 * the session was left in.
 */
#include "interp_trace.hpp"

#include "base/text.hpp"
#include "motion/geometry.hpp"

namespace tarvelo::testing {

std::string num(double value) {
  return numberText(Arrondi(value, 6));
}

namespace {

std::string point(const Point3& p) {
  return "(" + num(p.x) + " " + num(p.y) + " " + num(p.z) + ")";
}

std::string axes(const Axes6& p) {
  return "X" + num(p.x) + " Y" + num(p.y) + " Z" + num(p.z) + " A" + num(p.a) + " B" + num(p.b) +
         " C" + num(p.c);
}

std::string move(const MoveRecord& m) {
  return "  move L" + std::to_string(m.lineNumber) + " @" + std::to_string(m.linePosition) + " " +
         point(m.start) + " -> " + point(m.end) + (m.rapid ? " rapid" : "");
}

}  // namespace

void TraceUi::attach(Session& session) {
  session.run.moveTrace = &moves_;
  // Runs for each block the interpreter handles, so block lines show the program's order of
  // execution, loops and sub-program passes included.
  session.interp.onBlock = [this](std::string_view line, int32_t position) {
    note("block @" + std::to_string(position) + ": " + std::string(line));
  };
}

void TraceUi::flushMoves() {
  // Consecutive moves of one line (the chords of an arc) are folded to their ends.
  size_t i = flushed_;
  while (i < moves_.size()) {
    size_t j = i + 1;
    while (j < moves_.size() && moves_[j].lineNumber == moves_[i].lineNumber &&
           moves_[j].linePosition == moves_[i].linePosition) {
      ++j;
    }
    // Runs of up to three moves are listed whole; a run of five gives its first move, "... 3
    // chords ..." and its last.
    if (j - i <= 3) {
      for (size_t k = i; k < j; ++k)
        lines_.push_back(move(moves_[k]));
    } else {
      lines_.push_back(move(moves_[i]));
      lines_.push_back("  ... " + std::to_string(j - i - 2) + " chords ...");
      lines_.push_back(move(moves_[j - 1]));
    }
    i = j;
  }
  flushed_ = moves_.size();
}

void TraceUi::note(std::string line) {
  flushMoves();
  lines_.push_back(std::move(line));
}

void TraceUi::showStatus(std::string_view text, int level) {
  RecordingUi::showStatus(text, level);
  // Empty texts still reach the base recorder but leave no trace line.
  if (!text.empty()) note("  status " + std::to_string(level) + ": " + std::string(text));
}

MessageAnswer TraceUi::messageBox(std::string_view text, std::string_view title,
                                  MessageButtons buttons, MessageIcon icon) {
  note("  box: " + std::string(text) + (title.empty() ? "" : " | " + std::string(title)));
  return RecordingUi::messageBox(text, title, buttons, icon);
}

std::vector<std::string> TraceUi::finish(const Session& session, bool result) {
  flushMoves();
  // Copying lines_ leaves the trace itself unchanged.
  std::vector<std::string> out = lines_;
  out.push_back(std::string("result: ") + (result ? "completed" : "stopped"));
  out.push_back("position: " + axes(session.interp.machine.position));
  out.push_back("units: " + session.interp.machine.unitsText);
  out.push_back("program origin: " + point(session.interp.machine.ProgramOrigin));
  // Only nonzero L variables are listed, so a variable set to 0 does not appear.
  for (size_t n = 0; n < session.interp.variables.l.size(); ++n) {
    if (session.interp.variables.l[n] != 0) {
      out.push_back("L" + std::to_string(n) + " = " + num(session.interp.variables.l[n]));
    }
  }
  for (const auto& e : session.interp.EventList) {
    out.push_back("event " + std::to_string(static_cast<int>(e.kind)) + ": " + e.message + " | " +
                  e.blockText + " | at " + axes(e.position) + " | target " + point(e.target) +
                  " | line @" + std::to_string(e.programPosition) +
                  (e.inSubProgram
                       ? " | in G77 pass " + std::to_string(e.repeat) + " of " + e.callingBlock
                       : ""));
  }
  for (const auto& t : session.interp.ToolChangeList)
    out.push_back("tool change: " + t.text + " | " + t.blockText);
  const auto& zone = session.interp.programExtent;
  out.push_back("extent: " + point(zone.min) + " " + point(zone.max));
  return out;
}

}  // namespace tarvelo::testing
