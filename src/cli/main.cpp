// tarvelo-sim: runs a part program against a situation file without a window.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/console_ui.hpp"
#include "app/memory_ports.hpp"
#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "app/situation.hpp"

namespace fs = std::filesystem;
using namespace tarvelo;

namespace {

constexpr const char* kUsage = R"(Usage: tarvelo-sim [OPTIONS] PROGRAM

Simulates the ISO part program PROGRAM (ISO, NUM or Siemens flavour) line by line, as the
run from a file does in the application, and prints the status texts and a summary.

Options:
  --situation FILE   situation file (configuration and tool library); default: Base.dat
                     in the program's folder
  --help             show this help and exit
  --version          show the version and exit

Exit status: 0 run completed, 1 run stopped on a refused tool change, 2 bad arguments or
unreadable input.
)";

int fail(const std::string& reason) {
  std::fprintf(stderr, "tarvelo-sim: %s\n", reason.c_str());
  return 2;
}

bool isReadableFile(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path program;
  fs::path situation;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("Tarvelo %s\n", TARVELO_VERSION);
      return 0;
    } else if (arg == "--situation") {
      if (i + 1 >= argc) return fail("--situation needs a file");
      situation = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      return fail("unknown option " + arg + " (see --help)");
    } else if (program.empty()) {
      program = arg;
    } else {
      return fail("only one program can be simulated at a time (see --help)");
    }
  }
  if (program.empty()) return fail("no program given (see --help)");
  if (!isReadableFile(program)) return fail("cannot read program " + program.string());
  if (situation.empty()) situation = program.parent_path() / "Base.dat";
  if (!isReadableFile(situation)) return fail("cannot read situation file " + situation.string());

  ConsoleUi ui;
  Session session(ui);
  session.applicationFolder = situation.parent_path();
  session.CheminSituation = situation;
  Charger_Situation(session, situation);
  noteOpenedProgram(session, program);

  MemoryEditor editor;
  const bool completed = runFileCommand(session, editor);

  std::printf("%lld lines, %lld moves, %lld tool changes\n",
              static_cast<long long>(session.counters.lines),
              static_cast<long long>(session.counters.moves),
              static_cast<long long>(session.counters.toolChanges));
  return completed ? 0 : 1;
}
