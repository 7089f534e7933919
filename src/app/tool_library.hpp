#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_table.hpp"
#include "ports/user_channel.hpp"
#include "tools/holder_record.hpp"
#include "tools/tool_record.hpp"

namespace tarvelo {

struct LibraryHeader;
struct Magazine;
struct SetupState;
struct StockSetup;
class IniFile;
class Tree;

// Background of the tree node of an empty slot (&HFFC0C0).
inline constexpr uint32_t kEmptySlotBackground = 0xFFC0C0;

// The key of tool n's node in the tree ("Outil_3").
std::string toolNodeKey(int n);

// The picture, weight and background of tool n's node from its type: an empty slot bold on
// &HFFC0C0, a tool on its colour.
void showToolNodeType(Tree& tree, int n, const ToolRecord& tool);

// A holder coordinate as the library keeps it: one decimal, halves away from zero (2.45 gives
// 2.5, -0.25 gives -0.3).
double roundToOneDecimal(double value);

// The tool's name, or when it has none one made of its type and sizes ("FP10", "FB6").
std::string toolShortName(const ToolRecord& tool, const TextTable& texts = defaultTexts());

// "T3  FT10R2": the slot, two spaces, then the name, or a text made from the type and the
// dimensions when there is no name. An empty slot is "Emplacement Vide" (text 7011).
std::string Designation_Outil(const ToolRecord& tool, int n,
                              const TextTable& texts = defaultTexts());

// Section "Outil" + n and "Porte_Outil" + n as a library file holds them; missing keys read as
// 0 or empty.
ToolRecord readToolSection(const IniFile& file, int n);
HolderRecord readHolderSection(const IniFile& file, int n);

// A holder point as the library stores it, "0.0" for both coordinates (roundToOneDecimal):
// 12.34, 40 gives "12.3,40.0".
std::string holderPointText(const HolderPoint& point);

// Fills slots 1.. of an already sized holder table from the file.
void Charger_Porte_Outils(const IniFile& file, std::vector<HolderRecord>& holders);

// Fills slots 1.. of the magazine's tool table from the file and builds the set-up layout of
// the tree: the stock values under "BRUT", the library under "LIB" with one node "Outil_" + n
// per slot, then the file list "FICHIER". The library is listed with the count the file
// gives now; slots beyond the table (the count grew since the last load) get no node.
void Charger_Liste_Outils(Magazine& magazine, LibraryHeader& library, const StockSetup& stock,
                          Tree& tree, UserChannel channel, const IniFile& file);

// Writes slot n of the tool table into section "Outil" + n of the current situation file,
// keeping every other key. False, with a status text, when the file could not be written.
bool Ecrire_Outil(const Magazine& magazine, const std::filesystem::path& situationFile,
                  UserChannel channel, int n);

// OK of the tool window: slot n's tool, and its holder's mounting length, written into the
// current situation file in one atomic write; withProfile writes the holder's points and their
// count too. False, with a status text, when there is no such slot or the write failed.
bool writeToolDefinition(const Magazine& magazine, const std::filesystem::path& situationFile,
                         UserChannel channel, int n, bool withProfile);

// "&Sauver Liste outils": every slot of the table, and every holder of two points or more,
// written into the current situation file in one atomic write.
bool saveToolList(const Magazine& magazine, const std::filesystem::path& situationFile,
                  UserChannel channel);

// "Changer couleur" once a colour is chosen for slot n: the tool, its tree node and the key
// Couleur of its section take it. False when there is no such slot or the write failed.
bool changeToolColour(Magazine& magazine, Tree& tree, const std::filesystem::path& situationFile,
                      UserChannel channel, int n, uint32_t colour);

// The label of the tree's first node was edited to `label`: a positive number becomes the
// file's Nb_Outil and the tools are listed again (the tables keep their size until the next
// load). False, and nothing changed, for any other text.
bool changeSlotCountFromLabel(Magazine& magazine, SetupState& setup, const StockSetup& stock,
                              Tree& tree, UserChannel channel, std::string_view label);

}  // namespace tarvelo
