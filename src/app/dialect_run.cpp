/*
 * Runs programs in the dialects of other controls through runGcodeProgram, which reports moves,
 * tool changes, dwells, warnings and messages to a MoveSink. SessionMoveSink turns those calls
 * into stock cutting, checks, warnings and progress on a Session; ExtentSink only records the
 * bounding box of the moves. runWorldProgram connects the first to a session, and
 * worldProgramExtent connects the second to a file on disk. gcodeSetup gives both their offsets,
 * references and a safe height built from the configuration and the stock.
 */
#include "app/dialect_run.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/run_checks.hpp"
#include "app/run_moves.hpp"
#include "app/session.hpp"
#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "base/text.hpp"
#include "base/utf16.hpp"
#include "iso/program_file.hpp"

namespace tarvelo {

namespace {

// Message numbers in the session's text table for the three forms of the read-as text chosen by
// dialectText.
constexpr int32_t kReadAs = 22100;
constexpr int32_t kReadAsChosen = 22101;
constexpr int32_t kReadAsNum = 22102;
constexpr int32_t kDialectNames = 22110;   // + the dialect's number
constexpr int32_t kEvidenceNames = 22120;  // + the evidence's number
constexpr int kWarningImage = 7;
// How many stopRequested calls pass between two processEvents calls.
constexpr int64_t kBlocksPerYield = 256;

// The session as the interpreter of the world's dialects sees it: the moves cut the stock as
// the simple run's do, arcs in chords within the grid's tolerance.
class SessionMoveSink final : public MoveSink {
 public:
  // totalCharacters is the program's length in characters, the denominator of every progress
  // report.
  SessionMoveSink(Session& session, int64_t totalCharacters)
      : session_(session), total_(totalCharacters) {}

  bool move(const ProgramMove& m) override {
    RunState& run = session_.run;
    // The listener sees each move whole, arcs included, before it is cut.
    if (run.pathListener) run.pathListener(m);
    run.currentBlock = blockText(m.lineNumber);
    if (m.kind != MoveKind::Arc) {
      cut(m.from, m.to, m.kind == MoveKind::Rapid, m.feed, m.lineNumber, m.linePosition);
    } else {
      const ArcPath arc = m.arc();
      // Arcs are cut as chords. With four chords the ends fall at 0.25, 0.5 and 0.75 of the arc
      // and then exactly at m.to, so rounding in pointAt never moves the arc's end. A stop request
      // ends the chords early.
      const int32_t chords = arc.chordCount(arcChordTolerance(session_.stock));
      Point3 from = m.from;
      for (int32_t i = 1; i <= chords && !run.StopDemande; ++i) {
        const Point3 to = i == chords ? m.to : arc.pointAt(static_cast<double>(i) / chords);
        cut(from, to, false, m.feed, m.lineNumber, m.linePosition);
        from = to;
      }
    }
    // Progress is the move's character position in the program against total_.
    session_.ui.progress(m.linePosition, total_);
    // Returning false tells the interpreter to stop.
    return !run.StopDemande;
  }

  bool changeTool(int32_t T, const ProgramLineText& line) override {
    session_.run.currentBlock = line.text;
    return runToolChange(session_, T, line.text, line.number, true);
  }

  void dwell(double seconds, int32_t) override {
    noteDwellTime(session_.run, session_.interp, seconds);
  }

  void warning(std::string_view text, int32_t) override {
    addRunWarning(session_.run, session_.channel(), std::string(text));
    const std::string& file = session_.run.CleFichier;
    Tree& tree = session_.tree;
    if (!tree.contains("Event_" + file)) return;
    tree.add("Event_" + file, "W-" + file + "-" + std::to_string(++warnings_), std::string(text),
             kWarningImage);
  }

  void message(std::string_view text, int32_t) override { session_.Afficher_Statut(text, 0); }

  // Zero for a slot the magazine lacks, or for a diameter of zero or below.
  double toolRadius(int32_t T) const override {
    const Magazine& magazine = session_.magazine;
    if (!magazine.hasSlot(T)) return 0;
    const double d = magazine.tools[static_cast<size_t>(T)].Diametre;
    return d > 0 ? d / 2 : 0;
  }

  // Slot 0 is skipped, and the first non-empty tool whose trimmed name matches wins; 0 means no
  // tool matched.
  int32_t toolByName(std::string_view name) const override {
    const auto& tools = session_.magazine.tools;
    for (size_t T = 1; T < tools.size(); ++T) {
      if (tools[T].Type != kToolEmpty && trim(tools[T].Nom) == trim(name))
        return static_cast<int32_t>(T);
    }
    return 0;
  }

  std::optional<std::vector<ProgramLineText>> subProgramFile(std::string_view name) override {
    // A plain file name beside the program: a name could otherwise reach any folder.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\:") != std::string_view::npos) {
      return std::nullopt;
    }
    // Looked for beside the main program: the bare name first, then each extension in the order
    // listed. The first regular file found is used, and if reading it fails no other extension is
    // tried.
    const std::filesystem::path folder =
        std::filesystem::path(session_.run.FichierIso).parent_path();
    static constexpr const char* kExtensions[] = {"",     ".ngc", ".nc",  ".NGC", ".NC",
                                                  ".spf", ".SPF", ".mpf", ".MPF"};
    for (const char* extension : kExtensions) {
      const std::filesystem::path path = folder / (std::string(name) + extension);
      std::error_code ec;
      if (!std::filesystem::is_regular_file(path, ec)) continue;
      const auto bytes = readFileBytes(path);
      if (!bytes) return std::nullopt;
      return programLines(decodeFileText(*bytes).utf8);
    }
    return std::nullopt;
  }

  bool stopRequested() const override {
    // Asked once a block: the blocks are the run's lines for its limits. A loop of blocks
    // without moves must still let the user stop it (moves yield by themselves).
    Session& session = session_;
    // Each call counts as one executed line toward the run's limits.
    ++session.run.counters.lines;
    if (++blocks_ % kBlocksPerYield == 0) session.ui.processEvents();
    return session.run.StopDemande || runLimitReached(session.run, session.channel(), true);
  }

  // Only a pointer is kept, so the vector must outlive every move, as runWorldProgram's local
  // does.
  void setLines(const std::vector<ProgramLineText>* lines) { lines_ = lines; }

 private:
  // lineNumber is 1-based. The entry at that index is used only if it carries the same number, so
  // a move whose line is not in lines_ shows no block text.
  std::string blockText(int32_t lineNumber) const {
    if (!lines_ || lineNumber < 1 || static_cast<size_t>(lineNumber) > lines_->size()) return {};
    const ProgramLineText& line = (*lines_)[static_cast<size_t>(lineNumber - 1)];
    return line.number == lineNumber ? line.text : std::string();
  }

  void cut(const Point3& from, const Point3& to, bool rapid, double feed, int32_t lineNumber,
           int32_t linePosition) {
    // PointCourant is set to the start before Noter_Point records the end, and the checks run
    // before the stock is cut.
    session_.run.PointCourant = from;
    Noter_Point(session_.run, session_.display, to.x, to.y, to.z);
    noteMoveChecks(session_, from, to, rapid, feed);
    Execute_Deplacement_Lineaire(session_, from, to, linePosition, lineNumber, rapid);
  }

  Session& session_;
  int64_t total_;
  int32_t warnings_ = 0;
  // mutable because the const stopRequested still counts blocks.
  mutable int64_t blocks_ = 0;
  const std::vector<ProgramLineText>* lines_ = nullptr;
};

// Where the moves of a program go, without cutting anything.
class ExtentSink final : public MoveSink {
 public:
  explicit ExtentSink(const Magazine& magazine) : magazine_(magazine) {}

  // The box takes both ends of each move, and for arcs 63 interior points at i/64, so the bulge of
  // an arc counts too.
  bool move(const ProgramMove& m) override {
    take(m.from);
    take(m.to);
    if (m.kind == MoveKind::Arc) {
      const ArcPath arc = m.arc();
      for (int i = 1; i < 64; ++i)
        take(arc.pointAt(i / 64.0));
    }
    return true;
  }
  // Nothing is cut and nothing stops: every tool change goes on and the whole program is walked.
  bool changeTool(int32_t, const ProgramLineText&) override { return true; }
  void dwell(double, int32_t) override {}
  void warning(std::string_view, int32_t) override {}
  void message(std::string_view, int32_t) override {}
  double toolRadius(int32_t T) const override {
    return magazine_.hasSlot(T) ? magazine_.tools[static_cast<size_t>(T)].Diametre / 2 : 0;
  }
  // Tools named by text are never found here, and no sub-program file is opened.
  int32_t toolByName(std::string_view) const override { return 0; }
  std::optional<std::vector<ProgramLineText>> subProgramFile(std::string_view) override {
    return std::nullopt;
  }
  bool stopRequested() const override { return false; }

  std::optional<ProgramExtent> extent;

 private:
  void take(const Point3& p) {
    // The first point seeds the box; later points only widen it.
    if (!extent) extent = ProgramExtent{p, p};
    extent->min = {std::min(extent->min.x, p.x), std::min(extent->min.y, p.y),
                   std::min(extent->min.z, p.z)};
    extent->max = {std::max(extent->max.x, p.x), std::max(extent->max.y, p.y),
                   std::max(extent->max.z, p.z)};
  }
  const Magazine& magazine_;
};

}  // namespace

// Three outcomes: an outer empty when the program is not for the world interpreter, an inner empty
// when the file cannot be read, otherwise the box.
std::optional<std::optional<ProgramExtent>> worldProgramExtent(const RunState& run,
                                                               const SetupState& setup,
                                                               const StockSetup& stock,
                                                               const Magazine& magazine,
                                                               const std::filesystem::path& path) {
  const auto bytes = readFileBytes(path);
  if (!bytes) return std::optional<ProgramExtent>{};
  const std::string text = decodeFileText(*bytes).utf8;
  const RunPlan plan = planProgramRun(text, chosenDialect(run, setup), false);
  if (plan.interpreter != ProgramInterpreter::World) return std::nullopt;
  ExtentSink sink(magazine);
  const GcodeSetup gcode = gcodeSetup(setup.config.programs, stock, plan.dialect.dialect);
  runGcodeProgram(programLines(text), gcode, sink, setup.texts);
  // A program without moves has the extent of the origin, as the analysis gives it.
  return sink.extent.value_or(ProgramExtent{});
}

// A dialect asked for this run wins over the configured one; an empty request counts as none.
std::string chosenDialect(const RunState& run, const SetupState& setup) {
  return run.dialectAsked.empty() ? setup.config.programs.dialect : run.dialectAsked;
}

std::string dialectReasonText(const TextTable& texts, const DialectChoice& choice) {
  // Chosen and NothingToTell have no word or line to show; every other kind of evidence names the
  // word and its line number.
  if (choice.evidence == DialectEvidence::Chosen ||
      choice.evidence == DialectEvidence::NothingToTell)
    return texts.Msg(kEvidenceNames + static_cast<int32_t>(choice.evidence));
  return texts.Msg(kEvidenceNames + static_cast<int32_t>(choice.evidence),
                   {choice.word, std::to_string(choice.lineNumber)});
}

// The name's message number is kDialectNames plus the dialect's number; the evidence chooses one
// of the three forms.
std::string dialectText(const TextTable& texts, const DialectChoice& choice) {
  const std::string name = texts.Msg(kDialectNames + static_cast<int32_t>(choice.dialect));
  switch (choice.evidence) {
    case DialectEvidence::Chosen:
      return texts.Msg(kReadAsChosen, {name});
    case DialectEvidence::NothingToTell:
      return texts.Msg(kReadAsNum, {name});
    default:
      return texts.Msg(kReadAs, {name, dialectReasonText(texts, choice)});
  }
}

double arcChordTolerance(const StockState& stock) {
  // The grid's increment if positive, else the current increment. A step of 2 gives 0.2, clamped
  // to 0.05; a step of 0.1 gives 0.01; a step of 0.005 gives 0.0005, raised to 0.001.
  const double step = stock.grid.increment > 0 ? stock.grid.increment : stock.IncrementCourant;
  // A chord closer to the arc than a tenth of the grid step changes no node's height much;
  // a micron is as close as any machine goes.
  return std::clamp(step / 10, 0.001, 0.05);
}

GcodeSetup gcodeSetup(const ProgramSetup& programs, const StockSetup& stock, Dialect dialect) {
  GcodeSetup setup;
  setup.dialect = dialect;
  setup.workOffsets = programs.workOffsets;
  setup.referenceG28 = programs.referenceG28;
  setup.referenceG30 = programs.referenceG30;
  // Ten millimetres above the stock: clear of it, and of clamps no taller than that.
  setup.safeZ = stock.origin.z + stock.heightZ + 10;
  setup.startTool = 0;  // the start tool is mounted by the run's checks
  return setup;
}

bool runWorldProgram(Session& session, std::vector<ProgramLineText> lines, Dialect dialect) {
  int64_t total = 0;
  // total counts characters to the end of the last line: a last line at position 120 with 15
  // characters gives 135, and no lines gives 0.
  if (!lines.empty()) total = lines.back().position + textLength(lines.back().text);
  SessionMoveSink sink(session, total);
  sink.setLines(&lines);
  const GcodeSetup setup = gcodeSetup(session.setup.config.programs, session.stock.setup, dialect);
  const GcodeRunResult result = runGcodeProgram(lines, setup, sink, session.setup.texts);
  // Cleared so the last block's text does not outlast the run.
  session.run.currentBlock.clear();
  // A run succeeds unless the interpreter failed, or stopped while StopDemande is unset; a stop
  // the user asked for still counts as success.
  return !result.failed && (!result.stopped || session.run.StopDemande);
}

}  // namespace tarvelo
