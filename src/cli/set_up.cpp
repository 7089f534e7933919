// Before the run: the options' files checked, the session set up from them.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/project_file.hpp"
#include "app/session.hpp"
#include "app/simulation_tree.hpp"
#include "app/situation.hpp"
#include "app/stock_commands.hpp"
#include "app/stock_from_program.hpp"
#include "base/worker_pool.hpp"
#include "cli/steps.hpp"
#include "mesh/stl_reader.hpp"
#include "ports/memory_ports.hpp"
#include "stock/stock_grid.hpp"

namespace fs = std::filesystem;

namespace tarvelo::cli {

namespace {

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

int fail(const std::string& reason) {
  std::fprintf(stderr, "tarvelo-sim: %s\n", reason.c_str());
  return kBadInput;
}

void printHelpOrVersion(const Options& o) {
  if (o.help)
    std::fputs(kUsage, stdout);
  else
    std::printf("Tarvelo %s\n", TARVELO_VERSION);
}

std::optional<Inputs> readInputs(const Options& o, std::string& error) {
  if (auto why = unreadable(o.program); !why.empty()) {
    error = "cannot read program " + o.program.string() + ": " + why;
    return std::nullopt;
  }
  Inputs inputs;
  inputs.setUp = !o.project.empty()     ? o.project
                 : !o.situation.empty() ? o.situation
                                        : defaultSituation(o.program);
  if (auto why = unreadable(inputs.setUp); !why.empty()) {
    error = "cannot read " + std::string(o.project.empty() ? "situation" : "project") + " file " +
            inputs.setUp.string() + ": " + why;
    return std::nullopt;
  }
  if (!o.compare.empty()) {
    MeshBox box;
    if (auto why = unreadable(o.compare); !why.empty()) {
      error = "cannot read part " + o.compare.string() + ": " + why;
      return std::nullopt;
    }
    if (!ReadStlFile(o.compare, inputs.part, box).ok() || inputs.part.empty()) {
      error = "cannot read part " + o.compare.string() + ": not an STL file with facets";
      return std::nullopt;
    }
  }
  return inputs;
}

bool loadSetUp(Session& session, MemoryEditor& editor, const Options& o, const fs::path& setUp,
               std::string& error) {
  if (!o.project.empty()) {
    if (!OpenProject(session, setUp, &editor)) {
      error = "cannot read project file " + setUp.string();
      return false;
    }
  } else {
    session.setup.applicationFolder = setUp.parent_path();
    session.setup.CheminSituation = setUp;
    loadSituationAtStartUp(session, setUp);
  }
  if (!session.run.SituationChargee) {
    error = "cannot read situation file " + setUp.string();
    return false;
  }

  session.run.options.ModeCalcul = !o.meshMode;
  session.stock.useThreads(o.threads > 0 ? o.threads : defaultThreadCount());
  session.run.options.TestCollAvecHolder = o.holder;
  session.run.options.ArretSurErreur = o.full;
  session.setup.user.dogLegRapids = o.dogLegRapids;
  if (o.maxNodes) session.setup.user.maxNodes = *o.maxNodes;
  if (o.increment) session.stock.IncrementCourant = session.stock.setup.increment = *o.increment;
  if (o.stockSize) {
    session.stock.setup.lengthX = o.stockSize->x;
    session.stock.setup.lengthY = o.stockSize->y;
    session.stock.setup.heightZ = o.stockSize->z;
  }
  if (o.origin) session.stock.setup.origin = *o.origin;
  ReinitStock(session.stock, session.setup.user, session.channel());

  noteOpenedProgram(session.run, session.tree, o.program);
  if (o.stockAutoMargin && !stockFromProgramExtent(session, *o.stockAutoMargin)) {
    error = "cannot read program " + o.program.string();
    return false;
  }
  if (o.toolNumber > 0) {
    const Magazine& magazine = session.magazine;
    if (!magazine.hasSlot(o.toolNumber) || magazine.tools[o.toolNumber].Type == kToolEmpty) {
      error = "--tool " + std::to_string(o.toolNumber) + ": the situation " +
              session.setup.CheminSituation.string() + " has no such tool";
      return false;
    }
    session.run.startTool = o.toolNumber;
  }
  return true;
}

}  // namespace tarvelo::cli
