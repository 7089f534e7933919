// A situation file (configuration and tool library) loaded, rewritten whole, and loaded
// again.

#include <cstdint>

#include "app/configuration_file.hpp"
#include "app/situation.hpp"
#include "config/configuration.hpp"
#include "config/ini_file.hpp"
#include "fuzz_support.hpp"

using namespace tarvelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A magazine of up to 32767 slots is linear work that the unit tests cover; here large
  // ones would only spend the time on filling empty slots.
  if (readSlotCount(IniFile::parse(fuzz::asText(data, size))) > 256) return -1;
  const auto path = fuzz::writeScratch("Base.dat", fuzz::asText(data, size));
  fuzz::FuzzSession fs;
  Session& session = fs.session;
  session.run.SituationChargee = false;
  session.setup.CheminSituation = path;
  Charger_Situation(session, path);
  if (!session.run.SituationChargee) return 0;
  if (session.magazine.tools.size() != session.magazine.holders.size()) __builtin_trap();
  const size_t slots = session.magazine.tools.size();
  if (SaveConfiguration(session.setup, session.part, session.stock.setup, session.magazine,
                        session.ui)) {
    Charger_Situation(session, path);
    // The rewrite keeps the magazine's size.
    if (session.magazine.tools.size() != slots) __builtin_trap();
  }
  return 0;
}
