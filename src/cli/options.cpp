#include "cli/options.hpp"

#include <string_view>

#include "base/text.hpp"

namespace tarvelo::cli {

const char* const kUsage = R"(Usage: tarvelo-sim [OPTIONS] PROGRAM

Simulates the ISO part program PROGRAM (ISO, NUM or Siemens flavour) on a Z-map stock, as
the run from a file does in the application: every straight move removes material, rapids
through material and tool-holder contacts are reported.

Options:
  --situation FILE   situation file (configuration and tool library); default: Base.dat
                     beside the program
  --project FILE     take the set-up (situation, stock, origin) of a project file
  --mode exact|mesh  removal calculation (default: exact)
  --holder           test the tool holder for collisions (exact mode)
  --full             use the full interpreter (arcs, variables, sub-programs, jumps)
  --increment MM     grid step of the stock Z-map
  --stock X,Y,Z      stock size in mm (overrides the situation's)
  --origin X,Y,Z     stock origin in program coordinates (overrides the situation's)
  --stl OUT.stl      write the machined stock as an ASCII STL file
  --report OUT.json  write a report of the run as JSON
  --threads N        threads that share the large moves (default: one per processor, up
                     to 8); the result is the same with any number
  --quiet            print nothing but errors
  --help             show this help and exit
  --version          show the version and exit

Exit status:
  0  the run ended normally
  1  the run stopped on a holder collision or a refused tool change
  2  bad arguments or unreadable input files
  3  interrupted (Ctrl-C): the run stopped after the current line; outputs are still written
)";

namespace {

// "X,Y,Z": three numbers and nothing else.
std::optional<Point3> parseTriple(std::string_view text) {
  double v[3];
  for (int i = 0; i < 3; ++i) {
    const auto comma = text.find(',');
    if ((comma == std::string_view::npos) != (i == 2)) return std::nullopt;
    const auto number = readWholeNumber(text.substr(0, comma));
    if (!number) return std::nullopt;
    v[i] = *number;
    if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
  }
  return Point3{v[0], v[1], v[2]};
}

}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options o;
  auto value = [&](int& i, std::string_view name) -> const char* {
    if (i + 1 >= argc) {
      error = std::string(name) + " needs a value (see --help)";
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--quiet" || arg == "-q") {
      o.quiet = true;
    } else if (arg == "--holder") {
      o.holder = true;
    } else if (arg == "--full") {
      o.full = true;
    } else if (arg == "--situation" || arg == "--project" || arg == "--stl" || arg == "--report") {
      const char* v = value(i, arg);
      if (!v) return std::nullopt;
      (arg == "--situation" ? o.situation
       : arg == "--project" ? o.project
       : arg == "--stl"     ? o.stl
                            : o.report) = v;
    } else if (arg == "--mode") {
      const char* v = value(i, arg);
      if (!v) return std::nullopt;
      const std::string_view mode = v;
      if (mode != "exact" && mode != "mesh") {
        error = "--mode must be exact or mesh, not " + std::string(mode);
        return std::nullopt;
      }
      o.meshMode = mode == "mesh";
    } else if (arg == "--increment") {
      const char* v = value(i, arg);
      if (!v) return std::nullopt;
      const auto inc = readWholeNumber(v);
      if (!inc || !(*inc > 0)) {
        error = "--increment must be a positive number of millimetres, not " + std::string(v);
        return std::nullopt;
      }
      o.increment = inc;
    } else if (arg == "--threads") {
      const char* v = value(i, arg);
      if (!v) return std::nullopt;
      const auto n = readWholeNumber(v);
      if (!n || !(*n >= 1 && *n <= 64) || *n != static_cast<int>(*n)) {
        error = "--threads must be a whole number from 1 to 64, not " + std::string(v);
        return std::nullopt;
      }
      o.threads = static_cast<int>(*n);
    } else if (arg == "--stock" || arg == "--origin") {
      const char* v = value(i, arg);
      if (!v) return std::nullopt;
      const auto p = parseTriple(v);
      if (!p) {
        error = std::string(arg) + " must be X,Y,Z in millimetres, not " + v;
        return std::nullopt;
      }
      if (arg == "--stock" && !(p->x > 0 && p->y > 0 && p->z > 0)) {
        error = "--stock sizes must be positive, not " + std::string(v);
        return std::nullopt;
      }
      (arg == "--stock" ? o.stockSize : o.origin) = p;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + std::string(arg) + " (see --help)";
      return std::nullopt;
    } else if (o.program.empty()) {
      o.program = arg;
    } else {
      error = "only one program can be simulated at a time (see --help)";
      return std::nullopt;
    }
  }
  if (!o.help && !o.version && o.program.empty()) {
    error = "no program given (see --help)";
    return std::nullopt;
  }
  if (!o.situation.empty() && !o.project.empty()) {
    error = "--situation and --project cannot be used together";
    return std::nullopt;
  }
  return o;
}

}  // namespace tarvelo::cli
