// STL files, ASCII and binary: the reader recognises the format from the bytes.

#include <cmath>
#include <cstdint>

#include "fuzz_support.hpp"
#include "mesh/stl_reader.hpp"

using namespace tarvelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto path = fuzz::writeScratch("part.stl", fuzz::asText(data, size));
  MeshRecord mesh;
  MeshBox box;
  const StlReadResult result = LoadPartMesh(path, 0, {1, 2, 3}, mesh, box);
  // Normals and vertex triples always pair up, whatever stopped the reading.
  if (mesh.vertices.size() != 3 * mesh.normals.size()) __builtin_trap();
  if (result.statusTexts.empty()) __builtin_trap();
  convertMeshToInch(mesh, box);
  convertMeshToMetric(mesh, box);
  return 0;
}
