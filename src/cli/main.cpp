// tarvelo-sim: runs a part program against a situation file without a window.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/dialect_run.hpp"
#include "app/part_compare.hpp"
#include "app/project_file.hpp"
#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "app/situation.hpp"
#include "app/stock_commands.hpp"
#include "app/tool_library.hpp"
#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "cli/cli_ui.hpp"
#include "cli/options.hpp"
#include "cli/path_writer.hpp"
#include "cli/picture.hpp"
#include "cli/report.hpp"
#include "mesh/stl_reader.hpp"
#include "mesh/stl_writer.hpp"
#include "ports/memory_ports.hpp"
#include "stock/stock_grid.hpp"
#include "stock/stock_stl.hpp"

namespace fs = std::filesystem;
using namespace tarvelo;

namespace {

// The exit statuses.
constexpr int kCompleted = 0;
constexpr int kStopped = 1;
constexpr int kBadInput = 2;
constexpr int kInterrupted = 3;

// The STL and the report are a run's results, made again by running again: each replaces its
// file in one step, without waiting for the disk (which cost a small run half its time).
constexpr FileSync kResultSync = FileSync::Skip;

int fail(const std::string& reason) {
  std::fprintf(stderr, "tarvelo-sim: %s\n", reason.c_str());
  return kBadInput;
}

// A reason why the file cannot be read, or "" when it can.
std::string unreadable(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return "no such file";
  if (fs::is_directory(path, ec)) return "is a directory";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "cannot be opened";
  std::fclose(f);
  return "";
}

void onInterrupt(int) {
  cli::interruptRequested = 1;
}

// The situation a run uses when none is given: Base.dat beside the program, else the example
// (installed in share/tarvelo beside bin/, or in the sources).
fs::path defaultSituation(const fs::path& program) {
  const fs::path beside = program.parent_path() / "Base.dat";
  std::error_code ec;
  if (fs::is_regular_file(beside, ec)) return beside;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  const fs::path installed = self.parent_path().parent_path() / "share" / "tarvelo" / "Base.dat";
  if (!ec && fs::is_regular_file(installed, ec)) return installed;
  return fs::path(TARVELO_EXAMPLES_DIR) / "Base.dat";
}

}  // namespace

int main(int argc, char** argv) {
  // Status texts are progress too: a pipeline reading them should see each as it comes.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string error;
  const auto parsed = cli::parseOptions(argc, argv, error);
  if (!parsed) return fail(error);
  const cli::Options& o = *parsed;
  if (o.help) {
    std::fputs(cli::kUsage, stdout);
    return kCompleted;
  }
  if (o.version) {
    std::printf("Tarvelo %s\n", TARVELO_VERSION);
    return kCompleted;
  }

  if (auto why = unreadable(o.program); !why.empty()) {
    return fail("cannot read program " + o.program.string() + ": " + why);
  }
  const fs::path setup = !o.project.empty()     ? o.project
                         : !o.situation.empty() ? o.situation
                                                : defaultSituation(o.program);
  if (auto why = unreadable(setup); !why.empty()) {
    return fail("cannot read " + std::string(o.project.empty() ? "situation" : "project") +
                " file " + setup.string() + ": " + why);
  }

  // The design part is read before the run, so that a wrong name costs no run.
  MeshRecord part;
  if (!o.compare.empty()) {
    MeshBox box;
    if (auto why = unreadable(o.compare); !why.empty()) {
      return fail("cannot read part " + o.compare.string() + ": " + why);
    }
    if (!ReadStlFile(o.compare, part, box).ok() || part.empty()) {
      return fail("cannot read part " + o.compare.string() + ": not an STL file with facets");
    }
  }

  cli::CliUi ui(o.quiet, isatty(STDERR_FILENO) == 1);
  Session session(ui);
  ui.attach(&session);
  MemoryEditor editor;

  if (!o.project.empty()) {
    if (!OpenProject(session, setup, &editor)) {
      return fail("cannot read project file " + setup.string());
    }
  } else {
    session.setup.applicationFolder = setup.parent_path();
    session.setup.CheminSituation = setup;
    loadSituationAtStartUp(session, setup);
  }
  if (!session.run.SituationChargee) return fail("cannot read situation file " + setup.string());

  session.display.ModeCalcul = !o.meshMode;
  session.stock.useThreads(o.threads > 0 ? o.threads : defaultThreadCount());
  session.display.TestCollAvecHolder = o.holder;
  session.display.ArretSurErreur = o.full;
  session.setup.user.dogLegRapids = o.dogLegRapids;
  if (o.maxNodes) session.setup.user.maxNodes = *o.maxNodes;
  if (o.increment) session.stock.IncrementCourant = session.stock.setup.increment = *o.increment;
  if (o.stockSize) {
    session.stock.setup.lengthX = o.stockSize->x;
    session.stock.setup.lengthY = o.stockSize->y;
    session.stock.setup.heightZ = o.stockSize->z;
  }
  if (o.origin) session.stock.setup.origin = *o.origin;
  ReinitStock(session);

  noteOpenedProgram(session, o.program);
  if (o.stockAutoMargin && !stockFromProgramExtent(session, *o.stockAutoMargin)) {
    return fail("cannot read program " + o.program.string());
  }
  if (o.toolNumber > 0) {
    const Magazine& magazine = session.magazine;
    if (!magazine.hasSlot(o.toolNumber) || magazine.tools[o.toolNumber].Type == kToolEmpty) {
      return fail("--tool " + std::to_string(o.toolNumber) + ": the situation " +
                  session.setup.CheminSituation.string() + " has no such tool");
    }
    session.run.startTool = o.toolNumber;
  }
  std::signal(SIGINT, onInterrupt);

  const auto start = std::chrono::steady_clock::now();
  // The time limit counts from here: the analysis of a full run is part of it.
  session.run.limits = {o.maxLines, o.timeoutSeconds, start, RunLimit::None};
  session.run.dialectAsked = o.dialect;
  session.run.fullAsked = o.full;
  std::optional<cli::PathWriter> pathWriter;
  if (!o.path.empty()) {
    pathWriter.emplace(o.path);
    if (!pathWriter->ok()) return fail("cannot write path " + o.path.string());
    session.run.pathListener = [&](const ProgramMove& m) { pathWriter->write(m); };
  }
  const bool completed = runFileCommand(session, editor);
  session.run.pathListener = nullptr;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ui.finishProgress();
  std::signal(SIGINT, SIG_DFL);

  cli::Report report;
  report.program = o.program.string();
  report.situation = session.setup.CheminSituation.string();
  report.mode = o.meshMode ? "mesh" : "exact";
  const RunPlan& plan = session.run.plan;
  const bool fullNum = plan.interpreter == ProgramInterpreter::FullNum;
  report.interpreter = plan.interpreter == ProgramInterpreter::Simple ? "simple" : "full";
  report.dialect = dialectName(plan.dialect.dialect);
  report.dialectReason = dialectReasonText(session, plan.dialect);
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
    const PartCompareResult& compared = compareStockWithPart(
        session, part, o.tolerance.value_or(session.setup.user.compareTolerance), &editor);
    const PartComparison& c = compared.comparison;
    cli::ReportCompare& r = report.compare.emplace();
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
    report.warnings.insert(report.warnings.begin(), resolutionCoarseningText(session));
  }
  report.calculationSeconds = seconds;
  report.statusTexts = ui.statusTexts();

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

  if (pathWriter && !pathWriter->close()) {
    std::fprintf(stderr, "tarvelo-sim: cannot write %s\n", o.path.c_str());
    if (status == kCompleted) status = kBadInput;
  }
  if (!o.stl.empty()) {
    const StlWriteResult written = WriteStockStl(
        o.stl, session.stock.grid, o.stlBinary ? StlFormat::Binary : StlFormat::Ascii, kResultSync);
    if (!written.ok) {
      std::fprintf(stderr, "tarvelo-sim: cannot write %s: %s\n", o.stl.c_str(),
                   written.error.c_str());
      if (status == kCompleted) status = kBadInput;
    }
  }
  if (!o.picture.empty()) {
    const cli::PictureView side = o.pictureView == "top"     ? cli::PictureView::Top
                                  : o.pictureView == "front" ? cli::PictureView::Front
                                  : o.pictureView == "right" ? cli::PictureView::Right
                                                             : cli::PictureView::Iso;
    const std::string why =
        cli::writePicture(session, o.picture, side, o.pictureWidth, o.pictureHeight);
    if (!why.empty()) {
      std::fprintf(stderr, "tarvelo-sim: cannot write picture %s: %s\n", o.picture.c_str(),
                   why.c_str());
      if (status == kCompleted) status = kBadInput;
    }
  }
  if (!o.report.empty()) {
    std::string why;
    if (!writeFileAtomically(o.report, cli::reportJson(report), &why, kResultSync)) {
      std::fprintf(stderr, "tarvelo-sim: cannot write report %s: %s\n", o.report.c_str(),
                   why.c_str());
      if (status == kCompleted) status = kBadInput;
    }
  }
  if (!o.quiet) std::fputs(cli::reportSummary(report).c_str(), stdout);
  return status;
}
