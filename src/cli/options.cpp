#include "cli/options.hpp"

#include <CLI/CLI.hpp>

#include <cmath>
#include <string_view>

#include "base/text.hpp"
#include "config/user_settings.hpp"
#include "iso/dialect.hpp"

namespace tarvelo::cli {

const char* const kUsage = R"(Usage: tarvelo-sim [OPTIONS] PROGRAM

Simulates the part program PROGRAM (NUM, ISO/Fanuc, RS274NGC or Siemens dialect) on a Z-map
stock, as the run from a file does in the application: every move removes material, rapids
through material and tool-holder contacts are reported.

Options:
  --situation FILE   situation file (configuration and tool library); default: Base.dat
                     beside the program
  --project FILE     take the set-up (situation, stock, origin) of a project file
  --mode exact|mesh  removal calculation (default: exact)
  --holder           test the tool holder for collisions (exact mode)
  --dialect auto|num|iso|rs274|siemens
                     how the program's words are read (default: the situation's, else
                     auto: told from the program and said in the report)
  --full             use a full interpreter even where the simple reader of straight
                     moves would do (programs it cannot carry always get one)
  --increment MM     grid step of the stock Z-map
  --max-nodes N      resolution limit: a grid of more nodes than N is coarsened by ten until
                     it fits (default 5000000, at most 500000000)
  --stock X,Y,Z      stock size in mm (overrides the situation's)
  --stock auto[,MARGIN]
                     stock made from the program's extent (as the "Brut" command reads
                     it), widened by MARGIN mm (default 0) in X, Y and below
  --tool N           mount tool N of the situation before the first line, as if the
                     program began with TN M6
  --max-lines N      stop after N program lines (exit status 3)
  --timeout SECONDS  stop after the line running when SECONDS have passed (exit status 3)
  --origin X,Y,Z     stock origin in program coordinates (overrides the situation's)
  --stl OUT.stl      write the machined stock as an STL file
  --stl-format ascii|binary
                     layout of that file (default: ascii); binary is a fifth of the size
  --report OUT.json  write a report of the run as JSON
  --path OUT.jsonl   write every move in execution order as JSON Lines, in mm
  --picture OUT.png  write a picture of the machined stock (no display needed)
  --view SIDE        side the picture is taken from: iso (default), top, front or right
  --size WxH         size of the picture in pixels (default 1024x768)
  --compare PART.stl compare the machined stock with the design part (an STL in program
                     coordinates): the report's "compare" object; exit 1 on a gouge
  --tolerance MM     tolerance of the comparison (default 0.05)
  --dog-leg-rapids   test rapids as the axes move them, each at its own full speed,
                     instead of along the straight line
  --threads N        threads that share the large moves (default: one per processor, up
                     to 8); the result is the same with any number
  --quiet            print nothing but errors
  --help             show this help and exit
  --version          show the version and exit

Exit status:
  0  the run ended normally
  1  the run met a rapid through material or a holder collision, a tool change was
     refused, or --compare found a gouge deeper than the tolerance
  2  bad arguments or unreadable input files
  3  interrupted (Ctrl-C, --max-lines, --timeout): the run stopped after the current line;
     outputs are still written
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
  CLI::App app;
  app.set_help_flag();  // the help is kUsage, which main prints
  app.allow_extras();   // unknown options and a second program are worded below
  // Of a repeated option, the last value counts.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("-h,--help", o.help);
  app.add_flag("--version", o.version);
  app.add_flag("-q,--quiet", o.quiet);
  app.add_flag("--holder", o.holder);
  app.add_flag("--full", o.full);
  app.add_option("--situation", o.situation);
  app.add_option("--project", o.project);
  app.add_option("--stl", o.stl);
  app.add_option("--report", o.report);
  app.add_option("--picture", o.picture);
  app.add_option("--compare", o.compare);
  app.add_option("--path", o.path);
  app.add_flag("--dog-leg-rapids", o.dogLegRapids);
  app.add_option("program", o.program);
  // Each value is checked as it is read, one that a later value replaces too: the first wrong
  // value is the one reported.
  const auto checked = [&](const std::string& name, auto take) {
    app.add_option_function<std::string>(name, take)->trigger_on_parse();
  };
  checked("--mode", [&](const std::string& v) {
    if (v != "exact" && v != "mesh") {
      throw CLI::ValidationError("--mode must be exact or mesh, not " + v);
    }
    o.meshMode = v == "mesh";
  });
  checked("--dialect", [&](const std::string& v) {
    if (v != "auto" && !dialectFromName(v)) {
      throw CLI::ValidationError("--dialect must be auto, num, iso, rs274 or siemens, not " + v);
    }
    o.dialect = v == "auto" ? "auto" : v;
  });
  checked("--increment", [&](const std::string& v) {
    const auto inc = readWholeNumber(v);
    if (!inc || !(*inc > 0)) {
      throw CLI::ValidationError("--increment must be a positive number of millimetres, not " + v);
    }
    o.increment = inc;
  });
  checked("--stl-format", [&](const std::string& v) {
    if (v != "ascii" && v != "binary") {
      throw CLI::ValidationError("--stl-format must be ascii or binary, not " + v);
    }
    o.stlBinary = v == "binary";
  });
  checked("--max-nodes", [&](const std::string& v) {
    const auto n = readWholeNumber(v);
    if (!validMaxNodes(n)) {
      throw CLI::ValidationError("--max-nodes must be a whole number of nodes from 1 to " +
                                 numberText(kMaxResolutionLimit) + ", not " + v);
    }
    o.maxNodes = n;
  });
  checked("--tolerance", [&](const std::string& v) {
    const auto t = readWholeNumber(v);
    if (!validCompareTolerance(t)) {
      throw CLI::ValidationError("--tolerance must be a number of millimetres >= 0, not " + v);
    }
    o.tolerance = t;
  });
  checked("--threads", [&](const std::string& v) {
    const auto n = readWholeNumber(v);
    if (!n || !(*n >= 1 && *n <= 64) || *n != static_cast<int>(*n)) {
      throw CLI::ValidationError("--threads must be a whole number from 1 to 64, not " + v);
    }
    o.threads = static_cast<int>(*n);
  });
  checked("--view", [&](const std::string& v) {
    if (v != "iso" && v != "top" && v != "front" && v != "right") {
      throw CLI::ValidationError("--view must be iso, top, front or right, not " + v);
    }
    o.pictureView = v;
  });
  checked("--size", [&](const std::string& v) {
    const auto x = v.find('x');
    const auto w = x == std::string::npos ? std::nullopt : readWholeNumber(v.substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : readWholeNumber(v.substr(x + 1));
    const auto fits = [](const std::optional<double>& n) {
      return n && *n >= 16 && *n <= 8192 && *n == static_cast<int>(*n);
    };
    if (!fits(w) || !fits(h)) {
      throw CLI::ValidationError("--size must be WxH, each 16 to 8192 pixels, not " + v);
    }
    o.pictureWidth = static_cast<int>(*w);
    o.pictureHeight = static_cast<int>(*h);
  });
  checked("--tool", [&](const std::string& v) {
    const auto n = readWholeNumber(v);
    if (!n || !(*n >= 1 && *n <= 32767) || *n != static_cast<int>(*n)) {
      throw CLI::ValidationError("--tool must be a tool number from 1, not " + v);
    }
    o.toolNumber = static_cast<int>(*n);
  });
  checked("--max-lines", [&](const std::string& v) {
    const auto n = readWholeNumber(v);
    if (!n || !(*n >= 1 && *n <= 1e15) || *n != std::floor(*n)) {
      throw CLI::ValidationError("--max-lines must be a whole number of lines from 1, not " + v);
    }
    o.maxLines = static_cast<int64_t>(*n);
  });
  checked("--timeout", [&](const std::string& v) {
    const auto n = readWholeNumber(v);
    if (!n || !(*n > 0) || !std::isfinite(*n)) {
      throw CLI::ValidationError("--timeout must be a positive number of seconds, not " + v);
    }
    o.timeoutSeconds = *n;
  });
  for (const std::string name : {"--stock", "--origin"}) {
    checked(name, [&, name](const std::string& v) {
      if (name == "--stock" && (v == "auto" || v.starts_with("auto,"))) {
        const auto margin = v == "auto" ? std::optional<double>(0) : readWholeNumber(v.substr(5));
        if (!margin || !(*margin >= 0) || !std::isfinite(*margin)) {
          throw CLI::ValidationError("--stock auto,MARGIN needs a margin of 0 mm or more, not " +
                                     v);
        }
        o.stockAutoMargin = margin;
        o.stockSize.reset();
        return;
      }
      const auto p = parseTriple(v);
      if (!p) throw CLI::ValidationError(name + " must be X,Y,Z in millimetres, not " + v);
      if (name == "--stock" && !(p->x > 0 && p->y > 0 && p->z > 0)) {
        throw CLI::ValidationError("--stock sizes must be positive, not " + v);
      }
      (name == "--stock" ? o.stockSize : o.origin) = p;
      if (name == "--stock") o.stockAutoMargin.reset();
    });
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ArgumentMismatch&) {
    // A value is taken whatever it looks like: only an option at the end can lack one.
    error = std::string(argv[argc - 1]) + " needs a value (see --help)";
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    // Our reasons as thrown above; the library's own (a flag given "=abc", say) as it words them.
    error = e.what();
    return std::nullopt;
  }
  if (const auto extra = app.remaining(); !extra.empty()) {
    const std::string& arg = extra.front();
    error = arg.size() > 1 && arg[0] == '-'
                ? "unknown option " + arg + " (see --help)"
                : "only one program can be simulated at a time (see --help)";
    return std::nullopt;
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
