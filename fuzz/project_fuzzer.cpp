// A project file opened: it names a situation file, a part and a program, which the
// scratch folder holds under the names of the seeds.

#include <cstdint>
#include <string>

#include "app/project_file.hpp"
#include "config/ini_file.hpp"
#include "fuzz_support.hpp"
#include "ports/memory_ports.hpp"

using namespace tarvelo;

namespace {

constexpr const char* kSituation =
    "[CONFIG]\r\nVersion=x\r\n[LIB_OUTIL]\r\nNom=Base\r\nNb_Outil=2\r\n"
    "[Outil1]\r\nType=2\r\nDiametre=6\r\nLG=40\r\n[BRUT]\r\nX_LG=30\r\nY_LG=20\r\nZ_LG=10\r\n";
constexpr const char* kPart =
    "solid p\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
    "endloop\nendfacet\nendsolid p\n";
constexpr const char* kProgram = "G0 X0 Y0 Z5\nG1 Z-1\nG1 X10\nM30\n";

// The paths a project names are opened, and a situation file is written to: only names
// inside the scratch folder may reach the reader.
bool staysInFolder(const IniFile& file, const char* section, const char* key) {
  return file.get(section, key).find('/') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    std::filesystem::current_path(fuzz::scratchFolder());
    return true;
  }();
  (void)ready;
  const std::string_view bytes = fuzz::asText(data, size);
  const IniFile parsed = IniFile::parse(bytes);
  if (!staysInFolder(parsed, "Situation", "Fichier_Situation") ||
      !staysInFolder(parsed, "Piece", "Fichier_Piece") ||
      !staysInFolder(parsed, "Iso", "Fichier_Iso")) {
    return -1;
  }
  fuzz::writeScratch("Base.dat", kSituation);
  fuzz::writeScratch("part.stl", kPart);
  fuzz::writeScratch("prog.nc", kProgram);
  const auto path = fuzz::writeScratch("p.prj", bytes);

  fuzz::FuzzSession fs;
  Session& session = fs.session;
  session.run.SituationChargee = false;
  MemoryEditor editor;
  OpenProject(session, path, &editor);
  return 0;
}
