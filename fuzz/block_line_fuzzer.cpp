// One program line through the block reader and the simple interpreter, then the run over
// the editor's text.

#include <cstdint>
#include <string>

#include "app/setup_directives.hpp"
#include "app/simple_run.hpp"
#include "fuzz_support.hpp"
#include "iso/block_reader.hpp"
#include "iso/simple_interpreter.hpp"
#include "ports/memory_ports.hpp"

using namespace tarvelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  fuzz::FuzzSession fs;
  Session& session = fs.session;
  // Every seventh L variable gets a value of half its index (L7 is 3.5), so expressions in the
  // input read varied values, not only zeros.
  for (size_t i = 0; i < session.interp.variables.l.size(); i += 7)
    session.interp.variables.l[i] = static_cast<double>(i) / 2;
  // An extreme value near the double range's limit, for arithmetic on it in the block to overflow.
  session.interp.variables.diese[3] = -1e300;

  const std::string cleaned = Nettoyer_Ligne(text);
  const std::string block = Normaliser_Bloc(text);
  static constexpr std::string_view kAddresses[] = {"X", "Y", "Z", "A",   "B",     "C", "I", "J",
                                                    "K", "R", "F", "S",   "T",     "H", "N", "G",
                                                    "M", "L", "#", "I1=", "X=AC(", ""};
  // Each address is read from the same normalised block, the empty one and the multi-character
  // forms included; the values are discarded.
  for (std::string_view address : kAddresses)
    Valeur_Mot(block, address, session.interp.variables);
  const BlockLine line = classifyLine(block);
  // The classified body of a non-comment line must never exceed the block it came from; a trap
  // reports the breach as a crash.
  if (!line.comment && line.body.size() > block.size()) __builtin_trap();

  session.interp.etatSimple.mCode = kNoMCode;
  Bloc_Simple(session, block);

  // The raw input, not the normalised block, becomes the editor's text, so the run sees every line
  // of it.
  MemoryEditor editor(text);
  int32_t position = 0;
  Simuler_Programme(session, editor, position, false);
  return 0;
}
