// A drawing file of the tool window loaded, then written and loaded again: what the writer
// writes the reader must take without a skipped value.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "drafting/geo_file.hpp"
#include "fuzz_support.hpp"

using namespace tarvelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(fuzz::asText(data, size)));
  DrawingSet set;
  (void)readGeo(in, set);
  const std::string written = writeGeo(set);
  std::istringstream again(written);
  DrawingSet back;
  if (readGeo(again, back).skippedValues != 0) std::abort();
  if (writeGeo(back) != written) std::abort();
  return 0;
}
