// Runs the tarvelo-sim binary itself, as scripts and pipelines do.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/stl_reader.hpp"
#include "shared_data.hpp"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0)
    text.append(buf, n);
  return text;
}

// Starts tarvelo-sim with the arguments (in the folder `cwd` when given); stdout and stderr
// come back through pipes.
pid_t start(const std::vector<std::string>& args, int& outFd, int& errFd,
            const std::string& cwd = {}) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(TARVELO_SIM_PATH)};
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TARVELO_SIM_PATH, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  outFd = out[0];
  errFd = err[0];
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Result run(const std::vector<std::string>& args, const std::string& cwd = {}) {
  int outFd, errFd;
  const pid_t pid = start(args, outFd, errFd, cwd);
  Result r;
  r.out = slurp(outFd);  // the outputs are small: reading one then the other cannot block
  r.err = slurp(errFd);
  close(outFd);
  close(errFd);
  r.status = waitFor(pid);
  return r;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tarvelo-sim-" +
           std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }

  const std::string example = std::string(TARVELO_SOURCE_DIR) + "/examples/pocket.nc";
  const std::string base = std::string(TARVELO_SOURCE_DIR) + "/examples/Base.dat";
  fs::path dir;
};

TEST_F(SimTest, HelpAndVersion) {
  const Result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: tarvelo-sim"), std::string::npos);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  const Result version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("Tarvelo ", 0), 0u);
}

TEST_F(SimTest, BadArgumentsAndInputsGiveOneLineReasonsAndStatusTwo) {
  const std::string missing = (dir / "missing.nc").string();
  const std::string missingSituation = (dir / "missing.dat").string();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no program given (see --help)"},
      {{"--bogus", example}, "unknown option --bogus (see --help)"},
      {{"--help", "--bogus"}, "unknown option --bogus (see --help)"},
      {{"--mode", "fast", example}, "--mode must be exact or mesh, not fast"},
      {{"--mode", "fast", "--mode", "mesh", example}, "--mode must be exact or mesh, not fast"},
      {{"--increment", "-1", example},
       "--increment must be a positive number of millimetres, not -1"},
      {{"--increment", "abc", example},
       "--increment must be a positive number of millimetres, not abc"},
      {{"--stock", "0,10,10", example}, "--stock sizes must be positive, not 0,10,10"},
      {{"--stock", "10,10", example}, "--stock must be X,Y,Z in millimetres, not 10,10"},
      {{"--origin", "1,2,x", example}, "--origin must be X,Y,Z in millimetres, not 1,2,x"},
      {{"--threads", "0", example}, "--threads must be a whole number from 1 to 64, not 0"},
      {{"--threads", "2.5", example}, "--threads must be a whole number from 1 to 64, not 2.5"},
      {{"--situation"}, "--situation needs a value (see --help)"},
      {{example, "--report"}, "--report needs a value (see --help)"},
      {{dir.string()}, "cannot read program " + dir.string() + ": is a directory"},
      {{missing}, "cannot read program " + missing + ": no such file"},
      {{"--situation", missingSituation, example},
       "cannot read situation file " + missingSituation + ": no such file"},
      {{"--situation", base, "--project", "p.prj", example},
       "--situation and --project cannot be used together"},
      {{example, example}, "only one program can be simulated at a time (see --help)"},
      {{"--view", "side", example}, "--view must be iso, top, front or right, not side"},
      {{"--size", "640", example}, "--size must be WxH, each 16 to 8192 pixels, not 640"},
      {{"--size", "10x10", example}, "--size must be WxH, each 16 to 8192 pixels, not 10x10"},
      {{"--tool", "0", example}, "--tool must be a tool number from 1, not 0"},
      {{"--tool", "4", "--situation", base, example},
       "--tool 4: the situation " + base + " has no such tool"},
      {{"--stock", "auto,-1", example},
       "--stock auto,MARGIN needs a margin of 0 mm or more, not auto,-1"},
      {{"--stock", "automatic", example}, "--stock must be X,Y,Z in millimetres, not automatic"},
      {{"--max-lines", "0", example}, "--max-lines must be a whole number of lines from 1, not 0"},
      {{"--timeout", "soon", example}, "--timeout must be a positive number of seconds, not soon"},
      {{"--stl-format", "stl", example}, "--stl-format must be ascii or binary, not stl"},
      {{"--max-nodes", "0", example},
       "--max-nodes must be a whole number of nodes from 1 to 500000000, not 0"},
      {{"--max-nodes", "1e12", example},
       "--max-nodes must be a whole number of nodes from 1 to 500000000, not 1e12"},
  };
  for (const auto& [args, reason] : cases) {
    const Result r = run(args);
    std::string joined;
    for (const auto& a : args)
      joined += a + " ";
    EXPECT_EQ(r.status, 2) << joined;
    EXPECT_EQ(r.err, "tarvelo-sim: " + reason + "\n") << joined;
  }
}

// Scripts append options to a default command line: the last value given is the one used.
TEST_F(SimTest, ARepeatedOptionTakesItsLastValue) {
  const fs::path report = dir / "last.json";
  const Result r =
      run({"-q", "--mode", "exact", "--threads", "4", "--report", (dir / "first.json").string(),
           "--mode", "mesh", "--threads", "2", "--report", report.string(), example});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string json = readFile(report);
  EXPECT_NE(json.find("\"mode\": \"mesh\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"threads\": 2,"), std::string::npos) << json;
  EXPECT_FALSE(fs::exists(dir / "first.json"));
}

TEST_F(SimTest, ExampleRunWritesAReport) {
  const fs::path report = dir / "run.json";
  const Result r = run({"--quiet", "--report", report.string(), example});
  // The example ends on a deliberate rapid through material.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string json = readFile(report);
  EXPECT_NE(json.find("\"outcome\": \"rapid-through-material\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"lines\": 82"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"line\": 63, \"T\": 5, \"designation\": \"T5  Foret 8\", \"seconds\": "),
            std::string::npos)
      << json;
  EXPECT_FALSE(fs::exists(dir / "run.json.tmp"));
}

// A file name is any bytes: the report escapes what JSON requires and reads bytes that are not
// UTF-8 as Windows-1252 characters.
TEST_F(SimTest, ReportTextsAreJsonStrings) {
  const auto program = write("a\"b\\c\td\x01\x80\xe9.nc", "G0 X0 Y0 Z10\n");
  const fs::path report = dir / "names.json";
  const Result r = run({"-q", "--situation", base, "--report", report.string(), program.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string json = readFile(report);
  EXPECT_NE(json.find("/a\\\"b\\\\c\\td\\u0001\u20ac\u00e9.nc\","), std::string::npos) << json;
}

// A G77 H sub-program is part of the full run that calls it: what it cuts and meets adds to
// the run's report, the tool goes on from where it left off, and the sub-program is found
// beside a program named without a folder.
TEST_F(SimTest, SubProgramsAddToTheRunThatCallsThem) {
  fs::copy_file(base, dir / "Base.dat");
  // Each sub-program plunges with a rapid through the stock's top (Z0 in the example's set-up).
  write("5", "G0 X30 Y30 Z5\nG0 Z-2\nG1 X40\nM2\n");
  write("6", "G0 X60 Y30 Z5\nG0 Z-2\nG1 X70\nM2\n");
  write("main.nc", "%\nN10 T1 M6\nN20 G0 X0 Y0 Z20\nN30 G77 H5\nN40 G77 H6\nN50 G0 Z-5\nN60 M30\n");
  const Result r = run({"-q", "--full", "--report", "r.json", "main.nc"}, dir.string());
  ASSERT_EQ(r.status, 1) << r.err;
  const std::string json = readFile(dir / "r.json");
  size_t rapids = 0;
  const std::string event = "{\"kind\": \"rapid-through-material\"";
  for (size_t at = json.find(event); at != std::string::npos; at = json.find(event, at + 1)) {
    ++rapids;
  }
  EXPECT_EQ(rapids, 3u) << json;
  // Seven lines of the program, four of each call.
  EXPECT_NE(json.find("\"lines\": 15"), std::string::npos) << json;
  // N50 goes down from where the second sub-program ended.
  EXPECT_NE(json.find("\"block\": \"N50 G0 Z-5\", \"position\": [70, 30, -5]"), std::string::npos)
      << json;
}

// Both interpreters report a G0 through material, and a pipeline stops on it by the exit
// status alone, as on a holder collision.
TEST_F(SimTest, ARapidThroughMaterialExitsWithStatusOne) {
  const auto program = write("rapid.nc", "T1 M6\nG0 X10 Y10 Z20\nG0 Z-3\nM30\n");
  const fs::path report = dir / "rapid.json";
  for (const char* interpreter : {"--full", "--mode=exact"}) {
    SCOPED_TRACE(interpreter);
    const Result r = run(
        {"-q", interpreter, "--situation", base, "--report", report.string(), program.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string json = readFile(report);
    EXPECT_NE(json.find("\"rapid-through-material\", \"line\": 3"), std::string::npos) << json;
    EXPECT_NE(json.find("\"outcome\": \"rapid-through-material\""), std::string::npos) << json;
  }
  // The same move at a feed is a cut.
  write("rapid.nc", "T1 M6\nG0 X10 Y10 Z20\nG1 Z-3 F500\nM30\n");
  EXPECT_EQ(run({"-q", "--situation", base, program.string()}).status, 0);
}

TEST_F(SimTest, CollisionsAreReportedAndAHolderCollisionStopsWithStatusOne) {
  const std::string program = std::string(TARVELO_SOURCE_DIR) + "/examples/collisions.nc";
  const fs::path report = dir / "c.json";
  const Result withHolder = run({"-q", "--holder", "--report", report.string(), program});
  EXPECT_EQ(withHolder.status, 1);
  std::string json = readFile(report);
  EXPECT_NE(json.find("{\"kind\": \"rapid-through-material\", \"line\": 6, \"text\": "
                      "\"Ligne :6\", \"block\": \"N40 G0 X60\", \"position\": [60, 40, -3], "
                      "\"depth\": 3}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"kind\": \"holder-collision\", \"line\": 9"), std::string::npos);
  EXPECT_NE(json.find("\"outcome\": \"holder-collision\""), std::string::npos);

  // Without the holder test the run goes to its end, its rapid through material still a
  // stop for a pipeline; mesh mode measures no collision.
  EXPECT_EQ(run({"-q", "--report", report.string(), program}).status, 1);
  EXPECT_NE(readFile(report).find("\"lines\": 12"), std::string::npos);
  EXPECT_EQ(run({"-q", "--mode", "mesh", "--report", report.string(), program}).status, 0);
  json = readFile(report);
  EXPECT_NE(json.find("\"events\": []"), std::string::npos) << json;
  EXPECT_EQ(json.find("\"removedVolume\": 0,"), std::string::npos) << json;
}

TEST_F(SimTest, MachinedStockIsWrittenAsStl) {
  const fs::path stl = dir / "out.stl";
  const Result r = run({"-q", "--increment", "2", "--stl", stl.string(), example});
  EXPECT_EQ(r.status, 1) << r.err;  // the example's deliberate rapid
  const std::string text = readFile(stl);
  EXPECT_EQ(text.rfind("solid ", 0), 0u);
  // 120 x 80 mm at a 2 mm step: 60 x 40 squares of two facets.
  size_t facets = 0;
  for (size_t at = 0; (at = text.find("facet normal", at)) != std::string::npos; ++at)
    ++facets;
  EXPECT_EQ(facets, 60u * 40u * 2u);
  EXPECT_NE(text.find("endsolid"), std::string::npos);
  // An STL that cannot be written is an error, and nothing is left behind.
  // (Mesh mode measures no collision: the run itself ends with 0.)
  const Result bad =
      run({"-q", "--mode", "mesh", "--stl", (dir / "no" / "x.stl").string(), example});
  EXPECT_EQ(bad.status, 2);

  // Binary: the same facets as float32, behind an 80-byte header and their count.
  const fs::path binary = dir / "out-binary.stl";
  const Result b =
      run({"-q", "--increment", "2", "--stl", binary.string(), "--stl-format", "binary", example});
  EXPECT_EQ(b.status, 1) << b.err;
  tarvelo::MeshRecord fromAscii;
  tarvelo::MeshRecord fromBinary;
  tarvelo::MeshBox box;
  ASSERT_TRUE(tarvelo::ReadStlFile(stl, fromAscii, box).ok());
  const tarvelo::StlReadResult read = tarvelo::ReadStlFile(binary, fromBinary, box);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.format, tarvelo::StlFormat::Binary);
  EXPECT_EQ(fs::file_size(binary), 84u + 50u * 60u * 40u * 2u);
  ASSERT_EQ(fromBinary.facetCount(), fromAscii.facetCount());
  for (size_t k = 0; k < fromAscii.vertices.size(); ++k) {
    const tarvelo::Point3& a = fromAscii.vertices[k];
    const tarvelo::Point3& v = fromBinary.vertices[k];
    ASSERT_EQ(v.x, static_cast<float>(a.x)) << k;
    ASSERT_EQ(v.y, static_cast<float>(a.y)) << k;
    ASSERT_EQ(v.z, static_cast<float>(a.z)) << k;
  }
}

// A grid beyond the resolution limit is coarsened by ten with the limit's message, and the
// status text and the report say which step was used and why; --max-nodes moves the limit.
TEST_F(SimTest, TheResolutionLimitCoarsensTheGridAndSaysWhy) {
  const auto program = write("r.nc", "T1 M6\nG0 X10 Y10 Z5\nG1 Z-1 F600\nG1 X70\nM30\n");
  const fs::path report = dir / "r.json";
  struct Case {
    std::vector<std::string> args;
    const char* used;
    std::string reason;  // the status text, "" when the step asked is kept
  } cases[] = {
      {{"--stock", "300,200,30", "--increment", "0.05"},
       "0.5",
       "Pas de la grille 0.5 mm au lieu de 0.05 mm : plus de 5000000 nœuds (limite de "
       "résolution)"},
      {{"--stock", "100,100,30", "--increment", "0.5", "--max-nodes", "10000"},
       "5",
       "Pas de la grille 5 mm au lieu de 0.5 mm : plus de 10000 nœuds (limite de résolution)"},
      {{"--stock", "100,100,30", "--increment", "0.5", "--max-nodes", "50000"}, "0.5", ""},
      {{"--stock", "100,100,30", "--increment", "0.5"}, "0.5", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--situation", base, "--report", report.string(), program.string()});
    const Result r = run(args);
    std::string joined;
    for (const auto& a : c.args)
      joined += a + " ";
    SCOPED_TRACE(joined);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string json = readFile(report);
    EXPECT_NE(json.find("\"increment\": " + std::string(c.used)), std::string::npos) << json;
    const bool coarsened = !c.reason.empty();
    EXPECT_EQ(r.err.find("Limite de résolution dépasssée") != std::string::npos, coarsened)
        << r.err;
    EXPECT_EQ(json.find("\"incrementReason\": \"resolution-limit\"") != std::string::npos,
              coarsened)
        << json;
    if (coarsened) {
      EXPECT_NE(json.find("\"warnings\": [\"" + c.reason + "\""), std::string::npos) << json;
      EXPECT_NE(json.find("\"" + c.reason + "\"", json.find("\"statusTexts\"")), std::string::npos)
          << json;
      EXPECT_NE(r.out.find(c.reason + "\n"), std::string::npos) << r.out;
    }
  }
}

// A batch run gets a picture of the machined stock without any display: from above, the
// pocket's middle shows T1's yellow, the corners the background of the situation.
TEST_F(SimTest, PictureOfTheMachinedStockWithoutADisplay) {
  const fs::path picture = dir / "top.png";
  const Result r = run({"-q", "--picture", picture.string(), "--view", "top", "--size", "200x150",
                        "--situation", base, example});
  // The example keeps its deliberate rapid through material: status 1, the picture written.
  ASSERT_EQ(r.status, 1) << r.err;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, picture.c_str())) << image.message;
  EXPECT_EQ(image.width, 200u);
  EXPECT_EQ(image.height, 150u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  const auto at = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * 200 + x) * 3]; };
  const uint8_t* middle = at(100, 75);
  EXPECT_GT(middle[0], 120);
  EXPECT_GT(middle[1], 120);
  EXPECT_LT(middle[2], 60);
  const uint8_t* corner = at(1, 1);
  EXPECT_EQ(corner[0], 0);
  EXPECT_EQ(corner[1], 0);
  EXPECT_EQ(corner[2], 51);  // FondEcran=0,0,0.2
  // Every side gives a picture.
  for (const std::string side : {"iso", "front", "right"}) {
    const fs::path other = dir / (side + ".png");
    EXPECT_EQ(run({"-q", "--picture", other.string(), "--view", side, "--size", "64x48",
                   "--situation", base, example})
                  .status,
              1);
    EXPECT_GT(fs::file_size(other), 0u) << side;
  }
}

// The removed volume sums every node's lowering: a node computed differently shows in its
// last digits.
TEST_F(SimTest, ThreadCountDoesNotChangeTheMachinedStock) {
  std::string volume[2];
  for (const int threads : {1, 3}) {
    const fs::path report = dir / "t.json";
    const Result r = run({"-q", "--increment", "0.2", "--threads", std::to_string(threads),
                          "--report", report.string(), example});
    ASSERT_EQ(r.status, 1) << r.err;  // the example's deliberate rapid
    const std::string json = readFile(report);
    EXPECT_NE(json.find("\"threads\": " + std::to_string(threads)), std::string::npos);
    const size_t at = json.find("\"removedVolume\": ");
    ASSERT_NE(at, std::string::npos);
    volume[threads == 1 ? 0 : 1] = json.substr(at, json.find(',', at) - at);
  }
  EXPECT_EQ(volume[0], volume[1]);
  EXPECT_GT(volume[0].size(), std::string("\"removedVolume\": 1234567.1").size());
}

TEST_F(SimTest, RefusedToolStopsWithStatusOne) {
  const auto program = write("t9.nc", "G0 X0 Y0 Z10\nT9 M6\nG1 X10\n");
  const fs::path report = dir / "t9.json";
  const Result r = run({"--situation", base, "--report", report.string(), program.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Outil Inexistant dans magasin courant"), std::string::npos);
  EXPECT_NE(readFile(report).find("\"outcome\": \"tool-refused\""), std::string::npos);
}

// With the situation's rates (10 000 mm/min, 10 s a tool change): the change, a 6 mm plunge
// and 60 mm at 10 mm/s. The grid step given is too coarse for the 10 mm tool.
TEST_F(SimTest, TheReportHoldsTheCycleTimeAndTheWarnings) {
  const auto program = write("t.nc", "T1 M6\nG0 X10 Y10 Z5\nG1 Z-1 F600\nG1 X70\nM30\n");
  const fs::path report = dir / "t.json";
  for (const char* interpreter : {"--full", "--mode=exact"}) {
    SCOPED_TRACE(interpreter);
    const Result r = run({interpreter, "--increment", "3", "--situation", base, "--report",
                          report.string(), program.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string json = readFile(report);
    EXPECT_NE(json.find("\"cycleSeconds\": 16.6,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"designation\": \"T1  FP10\", \"seconds\": 16.6}"), std::string::npos)
        << json;
    const std::string coarse =
        "Pas de grille 3 mm grossier pour l'outil T1 (rayon 5 mm) : un pas de 1 mm conviendrait";
    EXPECT_NE(json.find("\"warnings\": [\"" + coarse + "\"],"), std::string::npos) << json;
    // Said once, in the status texts and under the summary.
    EXPECT_NE(r.out.find(coarse + "\n"), r.out.rfind(coarse + "\n")) << r.out;
    EXPECT_NE(r.out.find("cycle 17 s"), std::string::npos) << r.out;
  }
}

// A program from elsewhere: no tool change, far from the situation's stock (120 x 80 from
// the origin). Each run either cuts or says why not.
TEST_F(SimTest, AProgramFromElsewhereCutsOrSaysWhyNot) {
  const auto program = write("far.nc", "G0 X300 Y300 Z5\nG1 Z-2 F500\nG1 X350\n");
  const fs::path report = dir / "far.json";
  struct Case {
    std::vector<std::string> options;
    std::string warning;  // "" when the run cuts
    std::string stock;
  };
  const Case cases[] = {
      {{}, "Aucun outil monté pendant les déplacements : rien n'est usiné", ""},
      {{"--tool", "1"},
       "Les déplacements n'atteignent jamais le brut (X 0 à 120, Y 0 à 80, Z -30 à 0) : rien "
       "n'est usiné",
       ""},
      // The extent includes the origin, as the analysis reads it.
      {{"--tool", "1", "--stock", "auto,5"},
       "",
       "\"origin\": [-5, -5, -7], \"size\": [360, 310, 7]"},
      {{"--tool", "1", "--stock", "auto"}, "", "\"origin\": [0, 0, -2], \"size\": [350, 300, 2]"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"-q", "--situation", base, "--report", report.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(program.string());
    SCOPED_TRACE(::testing::PrintToString(c.options));
    EXPECT_EQ(run(args).status, 0);
    const std::string json = readFile(report);
    if (c.warning.empty()) {
      EXPECT_NE(json.find("\"warnings\": [],"), std::string::npos) << json;
      EXPECT_EQ(json.find("\"removedVolume\": 0,"), std::string::npos) << json;
      EXPECT_NE(json.find(c.stock), std::string::npos) << json;
    } else {
      EXPECT_NE(json.find("\"warnings\": [\"" + c.warning + "\"]"), std::string::npos) << json;
      EXPECT_NE(json.find("\"removedVolume\": 0,"), std::string::npos) << json;
    }
  }
}

// A loop that never ends holds a pipeline no longer than its limits.
TEST_F(SimTest, LimitsStopAProgramThatNeverEnds) {
  const auto program = write("loop.nc", "T1 M6\nG0 X10 Y10 Z5\nN10 G1 X20 F600\nG1 X10\nG79 N10\n");
  const fs::path report = dir / "loop.json";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--max-lines", "20"}, "max-lines"},
      {{"--timeout", "0.2"}, "timeout"},
  };
  for (const auto& [limit, outcome] : cases) {
    SCOPED_TRACE(outcome);
    std::vector<std::string> args{"-q", "--full", "--situation", base, "--report", report.string()};
    args.insert(args.end(), limit.begin(), limit.end());
    args.push_back(program.string());
    EXPECT_EQ(run(args).status, 3);
    const std::string json = readFile(report);
    EXPECT_NE(json.find("\"outcome\": \"" + outcome + "\""), std::string::npos) << json;
    if (outcome == "max-lines") {
      EXPECT_NE(json.find("\"lines\": 20,"), std::string::npos) << json;
    }
  }
}

// The programs of ../shared/real-world, written for other controls, against our example
// situation, with both interpreters: each either removes material or says why it does not.
TEST_F(SimTest, RealWorldProgramsEachCutOrSayWhyNot) {
  const fs::path folder = tarvelo::testdata::sharedPath("real-world/gcode");
  TARVELO_NEED_SHARED(folder);
  const fs::path report = dir / "rw.json";
  int files = 0;
  int cut = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    ++files;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--full"},
          std::vector<std::string>{"--full", "--tool", "2", "--stock", "auto,3"}}) {
      SCOPED_TRACE(entry.path().filename().string() + " " + ::testing::PrintToString(options));
      std::vector<std::string> args{"-q", "--situation", base, "--report", report.string()};
      args.insert(args.end(), options.begin(), options.end());
      args.push_back(entry.path().string());
      const Result r = run(args);
      ASSERT_TRUE(r.status == 0 || r.status == 1) << r.err;
      const std::string json = readFile(report);
      const bool removed = json.find("\"removedVolume\": 0,") == std::string::npos;
      const bool said = json.find("\"warnings\": [],") == std::string::npos ||
                        json.find("\"outcome\": \"completed\"") == std::string::npos;
      EXPECT_TRUE(removed || said) << json;
      if (removed && options.size() > 1) ++cut;
    }
  }
  EXPECT_EQ(files, 15);
  // With a tool and a stock where they run, most of them cut.
  EXPECT_GE(cut, 8);
}

TEST_F(SimTest, CtrlCStopsAfterTheCurrentLineAndStillReports) {
  // Long enough that the run is still going when the interrupt arrives.
  std::string text;
  for (int i = 0; i < 2000000; ++i)
    text += "G1 X" + std::to_string(i % 100) + "\n";
  const auto program = write("long.nc", text);
  const fs::path report = dir / "stopped.json";
  int outFd, errFd;
  const pid_t pid =
      start({"--situation", base, "--report", report.string(), program.string()}, outFd, errFd);
  // Interrupt once the run has begun.
  std::string out;
  char c;
  while (out.find("temps departs") == std::string::npos && read(outFd, &c, 1) == 1)
    out += c;
  kill(pid, SIGINT);
  slurp(outFd);
  slurp(errFd);
  close(outFd);
  close(errFd);
  EXPECT_EQ(waitFor(pid), 3);
  const std::string json = readFile(report);
  EXPECT_NE(json.find("\"outcome\": \"interrupted\""), std::string::npos) << json;
  EXPECT_EQ(json.find("\"lines\": 2000000,"), std::string::npos);
}

// An ASCII STL box over [x0, x1] x [y0, y1] x [z0, z1]: top and bottom faces are what the
// comparison sees from above.
std::string boxStl(double x0, double y0, double x1, double y1, double z0, double z1) {
  std::string text = "solid box\n";
  const auto facet = [&](double ax, double ay, double bx, double by, double cx, double cy,
                         double z) {
    text += "facet normal 0 0 1\nouter loop\n";
    for (const auto& [x, y] : {std::pair{ax, ay}, std::pair{bx, by}, std::pair{cx, cy}})
      text +=
          "vertex " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    text += "endloop\nendfacet\n";
  };
  for (const double z : {z1, z0}) {
    facet(x0, y0, x1, y0, x1, y1, z);
    facet(x0, y0, x1, y1, x0, y1, z);
  }
  return text + "endsolid box\n";
}

// Two plunges 3 mm and 1 mm below the part's top (Z-2), and a cut beside the part that nothing
// compares; both interpreters find the lines that gouged.
TEST_F(SimTest, CompareReportsTheGougesOfPlungesDeeperThanThePart) {
  const auto part = write("part.stl", boxStl(40, 20, 80, 60, -30, -2));
  const auto program = write(
      "plunges.nc",
      "T1 M6\nG0 X50 Y40 Z5\nG1 Z-5 F200\nG0 Z5\nG0 X70 Y30\nG1 Z-3\nG0 Z5\nG0 X10 Y10\nG1 Z-1\n");
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full);
    const fs::path report = dir / "c.json";
    std::vector<std::string> args{"-q",
                                  "--situation",
                                  base,
                                  "--compare",
                                  part.string(),
                                  "--report",
                                  report.string(),
                                  program.string()};
    if (full) args.insert(args.begin(), "--full");
    const Result r = run(args);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string json = readFile(report);
    EXPECT_NE(json.find("\"outcome\": \"completed\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"compare\": {\"tolerance\": 0.05, \"maxGouge\": 3, \"maxExcess\": 2, "),
              std::string::npos)
        << json;
    // The deepest node of each line, deepest first.
    const size_t deep = json.find("{\"depth\": 3, \"x\": ");
    const size_t plunge = json.find("\"line\": 3, \"block\": \"G1 Z-5 F200\"}");
    const size_t shallow = json.find("{\"depth\": 1, \"x\": ");
    const size_t second = json.find("\"line\": 6, \"block\": \"G1 Z-3\"}");
    EXPECT_NE(second, std::string::npos) << json;
    EXPECT_TRUE(deep < plunge && plunge < shallow && shallow < second) << json;
    EXPECT_EQ(json.find("\"line\": 9,"), std::string::npos) << json;
    // Two holes of 10 mm.
    const size_t area = json.find("\"gougeArea\": ");
    ASSERT_NE(area, std::string::npos);
    EXPECT_NEAR(std::stod(json.substr(area + 13)), 2 * 25 * 3.14159, 8);
  }

  // Within a wider tolerance the program passes (the 2 mm left on the part too).
  const fs::path report = dir / "loose.json";
  const Result loose = run({"-q", "--situation", base, "--compare", part.string(), "--tolerance",
                            "3.5", "--report", report.string(), program.string()});
  EXPECT_EQ(loose.status, 0) << loose.err;
  EXPECT_NE(readFile(report).find("\"maxGouge\": 0, \"maxExcess\": 0, \"gougeArea\": 0, "
                                  "\"gougeVolume\": 0, \"worstGouges\": []}"),
            std::string::npos)
      << readFile(report);

  // A part that cannot be read costs no run.
  const Result bad = run({"-q", "--situation", base, "--compare", program.string(), "--report",
                          report.string(), program.string()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("cannot read part"), std::string::npos) << bad.err;
  EXPECT_EQ(run({"--tolerance", "-1", program.string()}).status, 2);
}

// The example stock's top is at Z0 over X0..120. A rapid that comes down beside the stock
// while moving away from it clears the stock on a straight line but not as a dog-leg (X and Z
// both move 40 first); the reverse climbs clear as a dog-leg but not on the straight line.
TEST_F(SimTest, DogLegRapidsAreTestedAsTheAxesMoveThem) {
  const struct {
    const char* name;
    const char* program;
    bool straightHits;
  } cases[] = {
      {"down", "T1 M6\nG0 X60 Y40 Z30\nG0 X200 Z-10\n", false},
      {"up", "T1 M6\nG0 X140 Y40 Z-10\nG0 X60 Z30\n", true},
  };
  for (const auto& c : cases) {
    const auto program = write(std::string(c.name) + ".nc", c.program);
    for (const bool dogLeg : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dogLeg ? " dog-leg" : " straight"));
      const fs::path report = dir / "r.json";
      std::vector<std::string> args{"-q",       "--situation",   base,
                                    "--report", report.string(), program.string()};
      if (dogLeg) args.insert(args.begin(), "--dog-leg-rapids");
      // A rapid through material may end the run with status 1; the report says which.
      ASSERT_LE(run(args).status, 1);
      const bool hit =
          readFile(report).find("\"rapid-through-material\", \"line\": 3") != std::string::npos;
      EXPECT_EQ(hit, dogLeg != c.straightHits) << readFile(report);
    }
  }
}

}  // namespace

// Programs for the controls of the world, each with what a machinist checks first: the dialect
// and why, where the moves go (the path), and the run's verdict. The expected moves are those
// of the machine, worked out by hand.
TEST_F(SimTest, ProgramsOfOtherControlsRunAsTheirMachinesDo) {
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> options;
    std::string dialect;
    std::string reason;
    // Fragments the path must hold, in this order.
    std::vector<std::string> path;
    std::string report;  // a fragment of the report
    int status;
  };
  const Case cases[] = {
      {"an inch program is scaled to mm",
       "G20\nT1 M6\nG0 X0 Y0 Z0.2\nG1 Z-0.1 F10\nG1 X1\nM30\n",
       {"--stock", "auto,0"},
       "iso",
       "unités G20 ligne 1",
       {R"("kind": "feed", "from": [0, 0, 5.08], "to": [0, 0, -2.54], "feed": 254)",
        R"("to": [25.4, 0, -2.54])"},
       R"("size": [25.4, 0.5, 2.54])",
       0},
      {"centres from the start, and a full circle",
       "G21\nT1 M6\nG0 X10 Y10 Z1\nG1 Z-1 F100\nG2 X30 Y10 I10 J0\nG3 X30 Y10 I-5 J0\nM30\n",
       {"--stock", "40,20,5", "--origin", "0,0,-5"},
       "iso",
       "unités G21 ligne 1",
       {R"("kind": "arc", "from": [10, 10, -1], "to": [30, 10, -1], "feed": 100, "tool": 1, )"
        R"("centre": [20, 10, -1], "axis": [0, 0, -1], "turns": 0)",
        R"("kind": "arc", "from": [30, 10, -1], "to": [30, 10, -1], "feed": 100, "tool": 1, )"
        R"("centre": [25, 10, -1], "axis": [0, 0, 1], "turns": 0)"},
       R"("outcome": "completed")",
       0},
      {"a drilling cycle drills, and G28 goes up through its point",
       "G21 G90 G98\nT1 M6\nG0 X10 Y10 Z20\nG81 X10 Y10 R2 Z-10 F100\nG80\nG28 Z39.\nG0 X50\n",
       {"--stock", "60,20,20", "--origin", "0,0,-20"},
       "iso",
       "unités G21 ligne 1",
       {R"("kind": "rapid", "from": [10, 10, 20], "to": [10, 10, 2])",
        R"("kind": "feed", "from": [10, 10, 2], "to": [10, 10, -10], "feed": 100)",
        R"("kind": "rapid", "from": [10, 10, -10], "to": [10, 10, 20])",
        R"("kind": "rapid", "from": [10, 10, 20], "to": [10, 10, 39])",
        R"("kind": "rapid", "from": [10, 10, 39], "to": [50, 10, 39])"},
       R"("outcome": "completed")",
       0},
      {"O-words and named parameters",
       "G21\nT1 M6\n#<depth> = 2\no100 repeat [2]\nG0 X0 Y0 Z5\nG1 Z-#<depth> F50\n"
       "#<depth> = [#<depth> + 1]\no100 endrepeat\nM2\n",
       {"--stock", "20,20,10", "--origin", "-10,-10,-10"},
       "rs274",
       "mots O, #<depth> ligne 3",
       {R"("to": [0, 0, -2], "feed": 50)", R"("to": [0, 0, -3], "feed": 50)"},
       R"("outcome": "completed")",
       0},
      {"a tool the situation lacks is refused by the full interpreter too",
       "G0 X0 Y0 Z10\nT9 M6\nG1 X10\n",
       {"--full"},
       "num",
       "rien ne l'indique",
       {},
       R"("outcome": "tool-refused")",
       1},
      {"a NUM arc runs with the full interpreter, which the run says",
       "T1 M6\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X20 Y0 I10 J0\n",
       {"--stock", "30,20,5", "--origin", "-5,-10,-5"},
       "num",
       "rien ne l'indique",
       {R"("kind": "arc", "from": [0, 0, -1], "to": [20, 0, -1], "feed": 100, "tool": 1, )"
        R"("centre": [10, 0, -1], "axis": [0, 0, -1], "turns": 0)"},
       "Le lecteur simple ne porte pas G2 (ligne 4) : l'interpréteur complet exécute le "
       "programme",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto program = write("p.nc", c.program);
    const fs::path report = dir / "p.json";
    const fs::path path = dir / "p.jsonl";
    std::vector<std::string> args{"-q",     "--situation", base, "--report", report.string(),
                                  "--path", path.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(program.string());
    const Result r = run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::string json = readFile(report);
    EXPECT_NE(json.find("\"dialect\": \"" + c.dialect + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"dialectReason\": \"" + c.reason + "\""), std::string::npos) << json;
    EXPECT_NE(json.find(c.report), std::string::npos) << json;
    const std::string moves = readFile(path);
    size_t at = 0;
    for (const std::string& fragment : c.path) {
      at = moves.find(fragment, at);
      ASSERT_NE(at, std::string::npos) << fragment << "\n" << moves;
    }
  }
}

TEST_F(SimTest, TheDialectOptionNamesItsValues) {
  const Result r = run({"--dialect", "heidenhain", example});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "tarvelo-sim: --dialect must be auto, num, iso, rs274 or siemens, not heidenhain\n");
  // A NUM program read as another dialect is the user's choice, and said so.
  const fs::path report = dir / "r.json";
  EXPECT_EQ(
      run({"-q", "--dialect", "num", "--situation", base, "--report", report.string(), example})
          .status,
      1);  // the example's deliberate rapid through material
  EXPECT_NE(readFile(report).find(R"("dialectReason": "choisi")"), std::string::npos);
}
