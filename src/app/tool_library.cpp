/*
 * Reads and writes the tool library kept in the situation file, with "OutilN" sections for tools,
 * "Porte_OutilN" sections for holders and a "LIB_OUTIL" section for the slot count. It also builds
 * the set-up tree with its stock nodes, one node per tool and a file node. Charger_Liste_Outils
 * reads the slot count, rebuilds the tree and fills tool slots from 1 up, and Charger_Porte_Outils
 * fills the holders the same way. Every write goes through updateSituationFile, which loads the
 * file, applies the edit while tracking success in one flag, saves once and reports any failure in
 * the status panel. Slot 0 is never read or written here.
 */
#include "app/tool_library.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

#include "app/session.hpp"
#include "base/text.hpp"
#include "config/configuration.hpp"
#include "config/ini_file.hpp"

namespace tarvelo {

namespace {

std::string toolSection(int n) {
  return "Outil" + std::to_string(n);
}
std::string holderSection(int n) {
  return "Porte_Outil" + std::to_string(n);
}

double number(const IniFile& file, std::string_view section, std::string_view key) {
  return readNumber(file.get(section, key));
}

// Colour numbers are 24-bit; anything else in a file names no colour: the default one.
uint32_t colourNumber(double value) {
  // For example, -1 or 0x1000000 becomes 0, the default colour.
  const int32_t colour = roundToInt32(value);
  return colour < 0 || colour > 0xFFFFFF ? 0 : static_cast<uint32_t>(colour);
}

// A tool that cuts in the default colour shows that colour, not black.
uint32_t nodeBackground(const ToolRecord& tool) {
  return tool.Couleur == 0 ? kDefaultToolColour : tool.Couleur;
}

std::string oneDecimalText(double value) {
  double rounded = roundToOneDecimal(value);
  // A non-finite value is written as "0.0".
  if (!std::isfinite(rounded)) return "0.0";
  // -0.04 rounds to -0.0, which is turned into 0 so the text is "0.0".
  if (rounded == 0) rounded = 0;  // no "-0.0"
  // Large enough for the fixed notation of any finite double, which can run to over 300 digits.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 1);
  return std::string(buf, res.ptr);
}

void setToolKeys(IniFile& file, int n, const ToolRecord& tool, bool& ok) {
  const std::string section = toolSection(n);
  // Couleur and Remarque are not in this set; changeToolColour writes Couleur on its own.
  const std::pair<const char*, std::string> keys[] = {
      {"Nom", tool.Nom},
      {"Diametre", numberText(tool.Diametre)},
      {"DiametreCorp", numberText(tool.DiametreCorp)},
      {"Type", std::to_string(tool.Type)},
      {"RayonCoin", numberText(tool.RayonCoin)},
      {"LG", numberText(tool.LG)},
      {"LG_Coupe", numberText(tool.LG_Coupe)},
      {"LG_Prog", numberText(tool.LG_Prog)},
      {"AngleCone", numberText(tool.AngleCone)},
      {"DiametreBou", numberText(tool.DiametreBou)},
      {"LgCone", numberText(tool.LgCone)},
  };
  for (const auto& [key, value] : keys)
    ok = file.set(section, key, value) && ok;
}

void setMountingLength(IniFile& file, int n, const HolderRecord& holder, bool& ok) {
  ok = file.set(holderSection(n), "Dec_Z", numberText(holder.Dec_Z)) && ok;
}

void setHolderKeys(IniFile& file, int n, const HolderRecord& holder, bool& ok) {
  const std::string section = holderSection(n);
  // NB_Point is written from the holder's count, and the points follow as P1, P2 and so on,
  // numbered from one.
  ok = file.set(section, "NB_Point", std::to_string(holder.NB_Point())) && ok;
  setMountingLength(file, n, holder, ok);
  for (size_t k = 0; k < holder.points.size(); ++k) {
    // Written at one decimal: (12.34, -0.04) becomes "12.3,0.0".
    ok = file.set(section, "P" + std::to_string(k + 1), holderPointText(holder.points[k])) && ok;
  }
}

// Loads the current situation file, lets `edit` change it, and saves it in one atomic write.
template <typename Edit>
bool updateSituationFile(const std::filesystem::path& path, UserChannel channel, Edit&& edit) {
  std::optional<IniFile> file = IniFile::loadForUpdate(path);
  // The default error covers a file that could not be loaded for update.
  std::string error = channel.Msg(20642);
  bool ok = false;
  if (file) {
    ok = true;
    edit(*file, ok);
    // An edit failure replaces the error text, and a failed save may write its own reason into
    // `error`.
    if (!ok) error = channel.Msg(20643);
    ok = ok && file->save(path, &error);
  }
  // The status text names the file and the reason.
  if (!ok) channel.Afficher_Statut(channel.Msg(20644, {path.string(), error}), 0);
  return ok;
}

}  // namespace

std::string toolNodeKey(int n) {
  // The tree key has an underscore ("Outil_3"), unlike the file section ("Outil3").
  return "Outil_" + std::to_string(n);
}

double roundToOneDecimal(double value) {
  // Guards values so large that multiplying by ten overflows; they come back unchanged.
  return std::isfinite(value * 10) ? std::round(value * 10) / 10 : value;
}

void showToolNodeType(Tree& tree, int n, const ToolRecord& tool) {
  const std::string key = toolNodeKey(n);
  // The node's image is the type plus one; an empty slot is bold on its own background.
  tree.setImage(key, tool.Type + 1);
  tree.setBold(key, tool.Type == kToolEmpty);
  tree.setBackground(key, tool.Type == kToolEmpty ? kEmptySlotBackground : nodeBackground(tool));
}

std::string toolShortName(const ToolRecord& tool, const TextTable& texts) {
  // A non-empty Nom always wins, and an empty slot returns its Nom even when that is empty.
  if (!tool.Nom.empty() || tool.Type == kToolEmpty) return tool.Nom;
  const std::string d = numberText(tool.Diametre);
  switch (tool.Type) {
    case kToolBall:
      return texts.Msg(20650, {d});
    case kToolFlat:
      return texts.Msg(20651, {d});
    case kToolTorus:
      return texts.Msg(20652, {d, numberText(tool.RayonCoin)});
    case kToolCone:
      return texts.Msg(20653, {d, numberText(tool.AngleCone)});
    case kToolDrill:
      return texts.Msg(20654, {d, numberText(tool.AngleCone)});
    default:
      return "";
  }
}

std::string Designation_Outil(const ToolRecord& tool, int n, const TextTable& texts) {
  if (tool.Type == kToolEmpty) return texts.Msg(7011);
  // For example, slot 3 gives "T3", two spaces, then the short name.
  return "T" + std::to_string(n) + "  " + toolShortName(tool, texts);
}

ToolRecord readToolSection(const IniFile& file, int n) {
  const std::string s = toolSection(n);
  ToolRecord tool;
  // A missing section gives a default-constructed record.
  if (!file.hasSection(s)) return tool;
  tool.Type = roundToInt16(number(file, s, "Type"));
  tool.Nom = file.get(s, "Nom");
  tool.Remarque = file.get(s, "Remarque");
  tool.Couleur = colourNumber(number(file, s, "Couleur"));
  tool.Diametre = number(file, s, "Diametre");
  tool.RayonCoin = number(file, s, "RayonCoin");
  tool.LG = number(file, s, "LG");
  tool.LG_Coupe = number(file, s, "LG_Coupe");
  tool.LG_Prog = number(file, s, "LG_Prog");
  tool.LgCone = number(file, s, "LgCone");
  tool.DiametreCorp = number(file, s, "DiametreCorp");
  tool.AngleCone = number(file, s, "AngleCone");
  tool.DiametreBou = number(file, s, "DiametreBou");
  return tool;
}

HolderRecord readHolderSection(const IniFile& file, int n) {
  const std::string s = holderSection(n);
  HolderRecord holder;
  if (!file.hasSection(s)) return holder;
  holder.Nom = file.get(s, "Nom");
  holder.Remarque = file.get(s, "Remarque");
  holder.Dec_Z = number(file, s, "Dec_Z");
  // A section cannot describe more points than it has keys: a count beyond that would only
  // add zero points, and an absurd one would exhaust memory.
  const int32_t wanted = roundToInt32(number(file, s, "NB_Point"));
  const int32_t count =
      std::clamp<int32_t>(wanted, 0,
                          static_cast<int32_t>(std::min<size_t>(
                              file.keyCount(s), std::numeric_limits<int16_t>::max())));
  holder.points.resize(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    const std::string value = file.get(s, "P" + std::to_string(k + 1));
    // "x,y": x is taken before the first comma and y between the first and second commas; without
    // a comma y keeps its default.
    holder.points[k].x = readNumber(Avant_Premier(value, ","));
    if (value.find(',') != std::string::npos) {
      holder.points[k].y = readNumber(Avant_Premier(Apres_Premier(value, ","), ","));
    }
  }
  return holder;
}

std::string holderPointText(const HolderPoint& point) {
  return oneDecimalText(point.x) + "," + oneDecimalText(point.y);
}

void Charger_Porte_Outils(const IniFile& file, std::vector<HolderRecord>& holders) {
  // The holder table's size, not the slot count, decides how many sections are read.
  for (size_t n = 1; n < holders.size(); ++n)
    holders[n] = readHolderSection(file, static_cast<int>(n));
}

void Charger_Liste_Outils(Magazine& magazine, LibraryHeader& library, const StockSetup& stock,
                          Tree& tree, UserChannel channel, const IniFile& file) {
  const int16_t count = readSlotCount(file);
  library.Nb_Outil = count;
  const std::string raw(trim(file.get("LIB_OUTIL", "Nb_Outil")));
  // The warning shows the raw text of Nb_Outil when it exceeds kMaxToolSlots.
  if (readNumber(raw) > kMaxToolSlots) {
    channel.Afficher_Statut(channel.Msg(20645, {raw, std::to_string(kMaxToolSlots)}), 0);
  }

  if (tree.size() >= 2) tree.clear();

  tree.add("", "BRUT", channel.Msg(20646), 8);
  const std::tuple<const char*, int32_t, double> stockNodes[] = {
      {"Increment", 20620, stock.increment}, {"X_Maxi", 20621, stock.lengthX},
      {"Y_Maxi", 20622, stock.lengthY},      {"Z_Maxi", 20623, stock.heightZ},
      {"ORIGINE_X", 20624, stock.origin.x},  {"ORIGINE_Y", 20625, stock.origin.y},
      {"ORIGINE_Z", 20626, stock.origin.z},
  };
  // The first stock node (Increment) gets image 13 and the rest get 14.
  int image = 13;
  for (const auto& [key, text, value] : stockNodes) {
    tree.add("BRUT", key, channel.Msg(text, {numberText(value)}), image);
    image = 14;
  }

  tree.add("", "LIB", channel.Msg(20647, {std::to_string(count)}), 1);
  tree.setExpanded("LIB", true);
  tree.setBold("LIB", true);

  // Bounded by the table size minus one because slot 0 is unused. Slots above the count are not
  // re-read and keep their earlier records.
  const int slots = std::min<int>(count, static_cast<int>(magazine.tools.size()) - 1);
  for (int n = 1; n <= slots; ++n) {
    ToolRecord& tool = magazine.tools[n];
    tool = readToolSection(file, n);
    const std::string key = toolNodeKey(n);
    // The node shows the stored Nom or, without one, the generated designation; showToolNodeType
    // then sets its bold state and background.
    tree.add("LIB", key, tool.Nom.empty() ? Designation_Outil(tool, n, channel.texts) : tool.Nom,
             tool.Type + 1);
    showToolNodeType(tree, n, tool);
  }

  tree.add("", "FICHIER", channel.Msg(20648), 1);
}

bool Ecrire_Outil(const Magazine& magazine, const std::filesystem::path& situationFile,
                  UserChannel channel, int n) {
  // Only slots 1 to size − 1 can be written.
  if (n < 1 || n >= static_cast<int>(magazine.tools.size())) return false;
  return updateSituationFile(situationFile, channel, [&](IniFile& file, bool& ok) {
    setToolKeys(file, n, magazine.tools[n], ok);
  });
}

bool writeToolDefinition(const Magazine& magazine, const std::filesystem::path& situationFile,
                         UserChannel channel, int n, bool withProfile) {
  if (n < 1 || n >= static_cast<int>(magazine.tools.size())) return false;
  const bool hasHolder = n < static_cast<int>(magazine.holders.size());
  return updateSituationFile(situationFile, channel, [&](IniFile& file, bool& ok) {
    setToolKeys(file, n, magazine.tools[n], ok);
    // A slot without a holder writes its tool keys only.
    if (!hasHolder) return;
    const HolderRecord& holder = magazine.holders[n];
    // Without a profile only the mounting length is written, and any stored points are left as
    // they are.
    if (withProfile) {
      setHolderKeys(file, n, holder, ok);
    } else {
      setMountingLength(file, n, holder, ok);
    }
  });
}

bool saveToolList(const Magazine& magazine, const std::filesystem::path& situationFile,
                  UserChannel channel) {
  return updateSituationFile(situationFile, channel, [&](IniFile& file, bool& ok) {
    for (size_t n = 1; n < magazine.tools.size(); ++n) {
      setToolKeys(file, static_cast<int>(n), magazine.tools[n], ok);
      // A holder's section is written only when it has two points or more; otherwise it is left
      // untouched.
      if (n < magazine.holders.size() && magazine.holders[n].points.size() >= 2) {
        setHolderKeys(file, static_cast<int>(n), magazine.holders[n], ok);
      }
    }
  });
}

bool changeToolColour(Magazine& magazine, Tree& tree, const std::filesystem::path& situationFile,
                      UserChannel channel, int n, uint32_t colour) {
  if (n < 1 || n >= static_cast<int>(magazine.tools.size())) return false;
  ToolRecord& tool = magazine.tools[n];
  // Memory and the tree change before the write, so a failed write leaves them changed anyway.
  tool.Couleur = colour;
  tree.setBackground(toolNodeKey(n), nodeBackground(tool));
  return updateSituationFile(situationFile, channel, [&](IniFile& file, bool& ok) {
    ok = file.set(toolSection(n), "Couleur", std::to_string(colour)) && ok;
  });
}

bool changeSlotCountFromLabel(Magazine& magazine, SetupState& setup, const StockSetup& stock,
                              Tree& tree, UserChannel channel, std::string_view label) {
  const double value = readNumber(label);
  // Also refuses NaN as well as zero and negative numbers.
  if (!(value > 0)) return false;
  const int32_t count = std::clamp<int32_t>(roundToInt32(value), 0, kMaxToolSlots);
  const bool written =
      updateSituationFile(setup.CheminSituation, channel, [&](IniFile& file, bool& ok) {
        ok = file.set("LIB_OUTIL", "Nb_Outil", std::to_string(count)) && ok;
      });
  if (!written) return false;
  // The file is read again so the tree shows the new count; if that read fails the result is still
  // true.
  if (std::optional<IniFile> file = IniFile::load(setup.CheminSituation)) {
    Charger_Liste_Outils(magazine, setup.config.library, stock, tree, channel, *file);
  }
  return true;
}

}  // namespace tarvelo
