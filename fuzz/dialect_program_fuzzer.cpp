// A program of a world dialect run from its file on a small stock: the dialect is told from
// the text, or the first byte chooses it (ISO, RS274NGC, Siemens), so that every reader and
// the interpreter behind it see the input. The program is the file "1" of its folder, so that
// calls by name ("o<1> call", "M98 P1", "L1") find it.

#include <cstdint>
#include <string>

#include "app/run_loop.hpp"
#include "app/simulation_tree.hpp"
#include "app/stock_commands.hpp"
#include "fuzz_support.hpp"
#include "ports/memory_ports.hpp"

using namespace tarvelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kDialects[] = {"", "iso", "rs274", "siemens"};
  const std::string_view bytes = fuzz::asText(data + 1, size - 1);
  const auto program = fuzz::writeScratch("1", bytes);
  fuzz::FuzzSession fs;
  Session& session = fs.session;
  ReinitStock(session.stock, session.setup.user, session.channel());
  noteOpenedProgram(session.run, session.tree, program);
  session.run.dialectAsked = kDialects[data[0] % 4];
  MemoryEditor editor;
  runProgramFile(session, editor, program);
  return 0;
}
