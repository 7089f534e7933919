#pragma once

// The steps of one tarvelo-sim run, in the order main takes them.

#include <filesystem>
#include <optional>
#include <string>

#include "cli/options.hpp"
#include "cli/path_writer.hpp"
#include "cli/report.hpp"
#include "mesh/mesh_record.hpp"

namespace tarvelo {
struct Session;
class MemoryEditor;
}  // namespace tarvelo

namespace tarvelo::cli {

class CliUi;

// The exit statuses.
inline constexpr int kCompleted = 0;
inline constexpr int kStopped = 1;
inline constexpr int kBadInput = 2;
inline constexpr int kInterrupted = 3;

// Says why on standard error; the status of a bad input.
int fail(const std::string& reason);

// --help or --version: their text on standard output.
void printHelpOrVersion(const Options& o);

// The files a run reads before its session exists, each checked: a wrong name costs no run.
struct Inputs {
  std::filesystem::path setUp;  // the project or situation file
  MeshRecord part;              // the design part of --compare (empty without it)
};
std::optional<Inputs> readInputs(const Options& o, std::string& error);

// The session from the project or situation file, with the options' settings and stock.
bool loadSetUp(Session& session, MemoryEditor& editor, const Options& o,
               const std::filesystem::path& setUp, std::string& error);

struct RunResult {
  bool completed = false;  // the run went to its end
  double seconds = 0;      // the calculation time
};
// Runs the program, its moves into the path file when one is asked for (left open for
// writeOutputs to close). Ctrl-C asks the run to stop.
std::optional<RunResult> runProgram(Session& session, MemoryEditor& editor, CliUi& ui,
                                    const Options& o, std::optional<PathWriter>& pathWriter,
                                    std::string& error);

// The report of the run, with the comparison with the design part when one was given.
Report makeReport(Session& session, MemoryEditor& editor, CliUi& ui, const Options& o,
                  const MeshRecord& part, const RunResult& run);

// The run's outcome into the report, and the exit status that says it.
int exitStatus(const Session& session, const CliUi& ui, bool completed, Report& report);

// The path, the STL, the picture and the report files, then the summary; a file that cannot
// be written turns a completed status into a bad input.
int writeOutputs(Session& session, const Options& o, const Report& report,
                 std::optional<PathWriter>& pathWriter, int status);

}  // namespace tarvelo::cli
