// A DXF file imported into the tool window's drawing, then zoomed to its extents as the
// import does: every insert placed, whatever the blocks say.

#include <cstdint>
#include <sstream>
#include <string>

#include "drafting/dxf_reader.hpp"
#include "drafting/entity_outline.hpp"
#include "fuzz_support.hpp"

using namespace tarvelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(fuzz::asText(data, size)));
  DrawingSet set;
  LayerTable layers;
  const DxfImport result = readDxf(in, set, layers);
  (void)result.status();
  (void)drawingExtents(set);
  return 0;
}
