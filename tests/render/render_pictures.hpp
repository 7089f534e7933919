/*
 * Writes an offscreen context's picture as a binary PPM under the temp directory, so test renders
 * can be looked at.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/offscreen_context.hpp"

namespace tarvelo {

// Writes the context's picture as <temp>/tarvelo-render-pictures/<name>.ppm, to look at.
inline void writePicture(OffscreenContext& context, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "tarvelo-render-pictures";
  // Does nothing if the directory already exists, so repeated calls may share it.
  fs::create_directories(dir);
  std::ofstream out(dir / (name + ".ppm"), std::ios::binary);
  out << "P6\n" << context.width() << " " << context.height() << "\n255\n";
  const std::vector<uint8_t> rgba = context.rgba();
  // Copies red, green and blue of each 4-byte pixel and drops alpha, since P6 holds three bytes a
  // pixel.
  for (size_t k = 0; k + 3 < rgba.size(); k += 4)
    out.write(reinterpret_cast<const char*>(&rgba[k]), 3);
}

}  // namespace tarvelo
