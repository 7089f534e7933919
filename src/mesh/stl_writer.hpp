#pragma once

#include <filesystem>
#include <string>

#include "mesh/mesh_record.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo {

// Titles of the error box of each writer.
inline constexpr const char* kWriteMeshStlTitle = " Sauver STL";
inline constexpr const char* kWriteStockStlTitle = " Sauver Direct STL";
// "Sauver STL" with no mesh held.
inline constexpr const char* kNoMeshToSaveText = "Attention pas de Mesh chargé ou calculé";
inline constexpr const char* kSaveStlDialogTitle = "Sauvegarde fichier STL";
inline constexpr const char* kSaveStlDialogFilter = "Fichier STL|*.stl";

struct StlWriteResult {
  bool ok = false;
  // What went wrong, for the error box (empty on success), and the title of that box.
  std::string error;
  std::string title;
};

// Writes the mesh as ASCII STL: a "solid " line with the file's full path, seven lines per
// facet, an "endsolid " line; lines end with CR LF and every number is its shortest decimal
// text between a leading space (or its minus sign) and a trailing space. The file is written
// under a temporary name beside it and renamed over it when complete, so a failed write
// leaves the old file as it was.
StlWriteResult WriteMeshStl(const std::filesystem::path& path, const MeshRecord& mesh);

// The stock's top surface (forEachTopSurfaceFacet, stock coordinates) written the same way,
// each facet as soon as it is made: no array of facets is built, whatever the grid's size.
StlWriteResult WriteStockStl(const std::filesystem::path& path, const StockGrid& grid);

// The status texts of "Sauver STL" and of "Exporter STL" once written (or not).
std::string saveStlStatusText(bool ok, const std::filesystem::path& path);
std::string exportStlStatusText(bool ok, const std::filesystem::path& path);

}  // namespace tarvelo
