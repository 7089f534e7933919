// The run itself, then what it did: its report and its exit status.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>

#include "app/dialect_run.hpp"
#include "app/part_compare.hpp"
#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "app/stock_commands.hpp"
#include "app/tool_library.hpp"
#include "cli/cli_ui.hpp"
#include "cli/steps.hpp"
#include "ports/memory_ports.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo::cli {

namespace {

void onInterrupt(int) {
  interruptRequested = 1;
}

}  // namespace

std::optional<RunResult> runProgram(Session& session, MemoryEditor& editor, CliUi& ui,
                                    const Options& o, std::optional<PathWriter>& pathWriter,
                                    std::string& error) {
  std::signal(SIGINT, onInterrupt);

  const auto start = std::chrono::steady_clock::now();
  // The time limit counts from here: the analysis of a full run is part of it.
  session.run.limits = {o.maxLines, o.timeoutSeconds, start, RunLimit::None};
  session.run.dialectAsked = o.dialect;
  session.run.fullAsked = o.full;
  if (!o.path.empty()) {
    pathWriter.emplace(o.path);
    if (!pathWriter->ok()) {
      error = "cannot write path " + o.path.string();
      return std::nullopt;
    }
    session.run.pathListener = [&pathWriter](const ProgramMove& m) { pathWriter->write(m); };
  }
  RunResult result;
  result.completed = runFileCommand(session, editor);
  session.run.pathListener = nullptr;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ui.finishProgress();
  std::signal(SIGINT, SIG_DFL);
  return result;
}

Report makeReport(Session& session, MemoryEditor& editor, CliUi& ui, const Options& o,
                  const MeshRecord& part, const RunResult& run) {
  Report report;
  report.program = o.program.string();
  report.situation = session.setup.CheminSituation.string();
  report.mode = o.meshMode ? "mesh" : "exact";
  const RunPlan& plan = session.run.plan;
  const bool fullNum = plan.interpreter == ProgramInterpreter::FullNum;
  report.interpreter = plan.interpreter == ProgramInterpreter::Simple ? "simple" : "full";
  report.dialect = dialectName(plan.dialect.dialect);
  report.dialectReason = dialectReasonText(session.setup.texts, plan.dialect);
  report.threads = session.stock.workers ? session.stock.workers->threads() : 1;
  report.stockOrigin = session.stock.setup.origin;
  report.stockSize = {session.stock.setup.lengthX, session.stock.setup.lengthY,
                      session.stock.setup.heightZ};
  report.increment = session.stock.IncrementCourant;
  report.lines = session.run.counters.lines;
  report.moves = session.run.counters.moves;
  for (const auto& t : fullNum ? session.interp.ToolChangeList : session.run.runToolChanges) {
    const bool inMagazine = t.T >= 0 && static_cast<size_t>(t.T) < session.magazine.tools.size();
    report.toolChanges.push_back(
        {t.lineNumber, t.T,
         inMagazine ? Designation_Outil(session.magazine.tools[t.T], t.T) : t.text, t.seconds});
  }
  for (const auto& e : session.run.collisions.events) {
    report.events.push_back(
        {e.kind == EventKind::HolderCollision ? "holder-collision" : "rapid-through-material",
         e.lineNumber, e.text, e.block, e.position, e.depth});
  }
  report.removedVolume = removedVolume(session.stock.grid);
  if (!o.compare.empty()) {
    const PartCompareResult& compared =
        compareStockWithPart(session.compare, session.stock, session.run, session.channel(), part,
                             o.tolerance.value_or(session.setup.user.compareTolerance), &editor);
    const PartComparison& c = compared.comparison;
    ReportCompare& r = report.compare.emplace();
    r = {c.tolerance, c.maxGouge, c.maxExcess, c.gougeArea, c.gougeVolume, {}};
    for (const GougeLine& g : compared.worstGouges)
      r.worstGouges.push_back({g.spot.depth, g.spot.x, g.spot.y, g.lineNumber, g.block});
    ui.finishProgress();  // finding the lines in the program file shows its progress
    session.display.showComparison = true;  // a picture then shows the comparison map
  }
  report.cycleSeconds = session.interp.machiningTime;
  report.warnings = session.run.watch.warnings;
  if (session.stock.resolutionCoarsenings > 0) {
    report.requestedIncrement = session.stock.requestedIncrement;
    report.maxNodes = session.setup.user.maxNodes;
    report.incrementReason = "resolution-limit";
    report.warnings.insert(
        report.warnings.begin(),
        resolutionCoarseningText(session.stock, session.setup.user, session.setup.texts));
  }
  report.calculationSeconds = run.seconds;
  report.statusTexts = ui.statusTexts();
  return report;
}

int exitStatus(const Session& session, const CliUi& ui, bool completed, Report& report) {
  int status = kCompleted;
  report.outcome = "completed";
  const RunLimit limit = session.run.limits.reached;
  const bool rapidThroughMaterial =
      std::any_of(session.run.collisions.events.begin(), session.run.collisions.events.end(),
                  [](const RunEvent& e) { return e.kind == EventKind::RapidThroughMaterial; });
  if (ui.interrupted() || limit != RunLimit::None) {
    status = kInterrupted;
    report.outcome = ui.interrupted()           ? "interrupted"
                     : limit == RunLimit::Lines ? "max-lines"
                                                : "timeout";
  } else if (!completed) {
    status = kStopped;
    report.outcome = session.run.toolRefused ? "tool-refused" : "stopped";
  } else if (session.run.StopDemande) {
    status = kStopped;
    report.outcome = "holder-collision";
  } else if (rapidThroughMaterial) {
    // A crash at full speed on the machine: a pipeline must stop without reading the report.
    status = kStopped;
    report.outcome = "rapid-through-material";
  } else if (report.compare && report.compare->maxGouge > 0) {
    // The outcome stays "completed": the run itself went to its end.
    status = kStopped;
  }
  return status;
}

}  // namespace tarvelo::cli
