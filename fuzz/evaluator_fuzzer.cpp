// Expressions and conditions as programs write them in L assignments and G79 jumps.

#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "iso/evaluator.hpp"
#include "iso/sub_programs.hpp"
#include "ports/memory_ports.hpp"

using namespace tarvelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  RecordingUi ui;
  Vars vars;
  vars.Add("L1", 2);
  vars.Add("L2", -0.5);
  vars.Add("L10", 1e308);
  vars.Add("Pi", 3.141592653589793);

  Evaluer(text, vars, ui);
  Evaluer_Condition(text, vars, ui);
  Lire_G79(text, vars, ui);

  // "name=expression" defines a variable that a second evaluation then reads.
  const auto eq = text.find('=');
  if (eq != std::string_view::npos) {
    const std::string_view name = text.substr(0, eq);
    Definir_Variable(vars, ui, name, Evaluer(text.substr(eq + 1), vars, ui));
    Evaluer(text.substr(eq + 1), vars, ui);
    // Names match exactly for Existe but whatever their case for Item: "l1" sets L1.
    if (!vars.Item(name)) __builtin_trap();
    vars.Remove(name);
  }
  return 0;
}
