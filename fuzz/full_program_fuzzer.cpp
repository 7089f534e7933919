// A short program with the full interpreter: the analysis of the file, then the continue
// run from the first line, on a small stock; then the run from the file with the simple
// interpreter. The program is the file "1" of its folder, so that "G77 H1" calls it.

#include <cstdint>
#include <string>

#include "app/full_run.hpp"
#include "app/simple_run.hpp"
#include "app/simulation_tree.hpp"
#include "app/stock_commands.hpp"
#include "base/encoding.hpp"
#include "fuzz_support.hpp"
#include "ports/memory_ports.hpp"

using namespace tarvelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::asText(data, size);
  const auto program = fuzz::writeScratch("1", bytes);
  fuzz::FuzzSession fs;
  Session& session = fs.session;
  ReinitStock(session.stock, session.setup.user, session.channel());
  noteOpenedProgram(session.run, session.tree, program);
  MemoryEditor editor(decodeFileText(bytes).utf8);
  runFullProgram(session, editor);

  session.run.StopDemande = false;
  fs.ui.yields = 0;
  Simuler_Fichier(session, program);
  return 0;
}
